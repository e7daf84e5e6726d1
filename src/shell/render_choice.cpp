/*
 * Decides how web views render. A user-set rendering variable keeps WebKit's defaults. Without
 * that, a missing usable render node, no GL context, or a software GL renderer selects
 * non-composited drawing. The environment and the GL probe come in as functions, so the choice can
 * be computed from supplied facts.
 */
#include "render_choice.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <unistd.h>

namespace bramm {

const std::vector<std::string_view>& render_variables() {
    static const std::vector<std::string_view> names = {
        "WEBKIT_DISABLE_COMPOSITING_MODE", "WEBKIT_FORCE_COMPOSITING_MODE",
        "WEBKIT_DISABLE_DMABUF_RENDERER",  "WEBKIT_FORCE_DMABUF_RENDERER",
        "WEBKIT_DMABUF_RENDERER_FORCE_SHM", "WEBKIT_DMABUF_RENDERER_DISABLE_GBM",
        "WEBKIT_SKIA_ENABLE_CPU_RENDERING", "WEBKIT_WEB_RENDER_DEVICE_FILE",
        "LIBGL_ALWAYS_SOFTWARE",           "GALLIUM_DRIVER",
        "MESA_LOADER_DRIVER_OVERRIDE",
    };
    return names;
}

// Matching is by substring after lowercasing, so a renderer string such as "Mesa LLVMpipe" matches
// "llvmpipe".
bool is_software_renderer(std::string_view renderer) {
    std::string lower(renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (std::string_view soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                  "lavapipe", "swiftshader"})
        if (lower.find(soft) != std::string::npos) return true;
    return false;
}

RenderChoice choose_render_path(const RenderFacts& facts) {
    // The first set variable in list order is named in the reason. A variable counts as set
    // whenever `env` gives a value, including an empty one. A null `env` means no variable counts
    // as set.
    for (std::string_view name : render_variables())
        if (facts.env && facts.env(name))
            return {RenderPath::webkit_defaults, std::string(name) + " is set"};
    if (facts.render_nodes.empty())
        return {RenderPath::non_composited, "no usable GPU render node"};
    // Only reached with at least one render node; a null `gl_renderer` is treated the same as a
    // failed context.
    std::optional<std::string> renderer = facts.gl_renderer ? facts.gl_renderer() : std::nullopt;
    if (!renderer) return {RenderPath::non_composited, "no GL context on the render node"};
    if (is_software_renderer(*renderer))
        return {RenderPath::non_composited, "software GL renderer " + *renderer};
    return {RenderPath::webkit_defaults, "GL renderer " + *renderer};
}

std::vector<std::string> usable_render_nodes(const std::string& dir) {
    std::vector<std::string> nodes;
    std::error_code error;
    // The error_code overload means a missing or unreadable folder yields an empty list instead of
    // an exception; access() checks both read and write permission.
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with("renderD") && access(entry.path().c_str(), R_OK | W_OK) == 0)
            nodes.push_back(entry.path().string());
    }
    // Sorted because directory iteration order is unspecified, so callers see the same order on
    // every run.
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

} // namespace bramm
