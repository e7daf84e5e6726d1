#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramm {

// How the web views draw their pages.
enum class RenderPath {
    webkit_defaults, // WebKit's own choice: composited through the GPU where it works
    non_composited,  // painted on the CPU without compositing: stable and cheap without a GPU
};

// The path chosen for this run and why, in words for a log line.
struct RenderChoice {
    RenderPath path = RenderPath::webkit_defaults;
    std::string reason;
};

// What the choice is made from. `env` answers whether a variable is set (and its value);
// `render_nodes` are the GPU render nodes this process can open; `gl_renderer` is asked only
// when there is a node, and answers the renderer name of a GL context on it, or nothing when
// no context could be made.
struct RenderFacts {
    std::function<std::optional<std::string>(std::string_view)> env;
    std::vector<std::string> render_nodes;
    std::function<std::optional<std::string>()> gl_renderer;
};

// The variables by which a user picks WebKit's or the GL driver's rendering path; when any of
// them is set, the application leaves rendering to WebKit and to them.
const std::vector<std::string_view>& render_variables();

// True for the names of GL renderers that draw on the CPU (llvmpipe, softpipe and the like).
bool is_software_renderer(std::string_view renderer);

// Without a hardware GPU (no usable render node, or only a software GL renderer) the pages are
// drawn without compositing; with one, or when the user set a rendering variable, WebKit's
// defaults stay.
RenderChoice choose_render_path(const RenderFacts& facts);

// The render nodes ("renderD*") in `dir` that this process may open for reading and writing.
std::vector<std::string> usable_render_nodes(const std::string& dir = "/dev/dri");

} // namespace bramm
