#pragma once

#include <string>

#include <webkit2/webkit2.h>

#include "shell/render_choice.hpp"

namespace bramm {

// The rendering settings of this process, chosen once before the first view: every view is
// made with `settings`. `composited` tells whether WebKit composites the pages (and so draws
// `backdrop-filter`), as WebKit reports it after the choice and any variable the user set.
struct RenderSettings {
    RenderChoice choice;
    WebKitSettings* settings = nullptr;
    bool composited = true;
};

// Decides on the first call (from the machine's render nodes, its GL renderer and the
// environment); later calls answer the same.
const RenderSettings& render_settings();

// A script for the top of every page that marks the document's root with data-render="flat"
// when the pages are not composited, so the style sheet can draw the panels without blur.
std::string render_marker_script();

} // namespace bramm
