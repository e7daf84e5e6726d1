/*
 * Decides once per process how WebKit renders, and keeps the answer in one shared settings object.
 * decide gathers facts for choose_render_path: an environment lookup, the usable render nodes, and
 * the GL probe passed as a function rather than its result. It then turns off hardware
 * acceleration for the non-composited path and reads the policy back, so `composited` also
 * reflects the user's own variables. render_settings caches that result in a function-local
 * static, and render_marker_script reads it to decide whether pages get the flat marker.
 */
#include "render_settings.hpp"

#include <cstdlib>
#include <optional>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

namespace bramm {

namespace {

// The renderer name of an OpenGL ES context made on Mesa's surfaceless platform, which opens
// the render nodes (and falls back to a software renderer without a usable one). EGL is
// loaded only for this question, so a machine without a render node never loads it here.
std::optional<std::string> probe_gl_renderer() {
    // RTLD_LOCAL keeps EGL's symbols out of the global namespace seen by libraries loaded later.
    void* lib = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return std::nullopt;
    // Every other entry point, glGetString included, is fetched through eglGetProcAddress, so only
    // this one symbol is looked up directly.
    auto get_proc = reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(lib, "eglGetProcAddress"));
    if (!get_proc) return std::nullopt;
    auto proc = [&](const char* name) { return reinterpret_cast<void*>(get_proc(name)); };
    auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYPROC>(proc("eglGetPlatformDisplay"));
    auto initialize = reinterpret_cast<PFNEGLINITIALIZEPROC>(proc("eglInitialize"));
    auto bind_api = reinterpret_cast<PFNEGLBINDAPIPROC>(proc("eglBindAPI"));
    auto create_context = reinterpret_cast<PFNEGLCREATECONTEXTPROC>(proc("eglCreateContext"));
    auto make_current = reinterpret_cast<PFNEGLMAKECURRENTPROC>(proc("eglMakeCurrent"));
    auto destroy_context = reinterpret_cast<PFNEGLDESTROYCONTEXTPROC>(proc("eglDestroyContext"));
    auto terminate = reinterpret_cast<PFNEGLTERMINATEPROC>(proc("eglTerminate"));
    using GetString = const unsigned char* (*)(unsigned);
    auto gl_get_string = reinterpret_cast<GetString>(proc("glGetString"));
    // Any missing entry point gives up before a display is touched.
    if (!get_display || !initialize || !bind_api || !create_context || !make_current ||
        !destroy_context || !terminate || !gl_get_string)
        return std::nullopt;

    // The surfaceless platform needs no window system, so the probe works before GTK has opened
    // any window.
    EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !initialize(display, nullptr, nullptr)) return std::nullopt;
    std::optional<std::string> renderer;
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    if (bind_api(EGL_OPENGL_ES_API)) {
        // With EGL_NO_CONFIG_KHR the context is created without a config, which is why it can be
        // made current with no surface below.
        EGLContext context = create_context(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (context != EGL_NO_CONTEXT) {
            if (make_current(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
                const unsigned char* name = gl_get_string(0x1F01); // GL_RENDERER
                if (name) renderer = reinterpret_cast<const char*>(name);
                // The context is released before it is destroyed so that nothing stays current on
                // this thread.
                make_current(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            }
            destroy_context(display, context);
        }
    }
    // Terminate runs whether or not a context was made; the result stays nullopt whenever any step
    // above failed.
    terminate(display);
    return renderer;
}

RenderSettings decide() {
    RenderSettings result;
    RenderFacts facts;
    // A variable that is set but empty comes back as an empty string; only an unset one gives
    // nullopt.
    facts.env = [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
    facts.render_nodes = usable_render_nodes();
    facts.gl_renderer = probe_gl_renderer;
    result.choice = choose_render_path(facts);
    // The settings object is never released: the cached static hands it to every view for the life
    // of the process.
    result.settings = webkit_settings_new();
    if (result.choice.path == RenderPath::non_composited)
        webkit_settings_set_hardware_acceleration_policy(result.settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // WebKit answers NEVER also when a variable of the user's switched compositing off.
    result.composited = webkit_settings_get_hardware_acceleration_policy(result.settings) !=
                        WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
    return result;
}

} // namespace

const RenderSettings& render_settings() {
    // C++ initializes a function-local static once, even under concurrent first calls, so decide
    // runs once and every caller sees the same object.
    static const RenderSettings settings = decide();
    return settings;
}

std::string render_marker_script() {
    // Composited pages need no marker, so the script is empty.
    if (render_settings().composited) return {};
    return "document.documentElement.setAttribute('data-render', 'flat');";
}

} // namespace bramm
