// The baseline of the shell benchmarks: a bare WebKitGTK program that opens N windows with the
// same embedded page, served the same way, each view with a web process of its own (WebKitGTK's
// default), drawn with the same rendering settings as the application. Calls from the page are
// answered with an error. With BRAMM_BENCH_MARKS set it writes the time from process start to
// the first page call, like the application. Given a URL, every window loads that instead
// (about:blank gives the floor: what one empty view costs); given a size too, every window has
// that size (a widget's, for a page drawn at the widget's size).
//   bramm-webkit-baseline [WINDOWS [URL [WIDTHxHEIGHT]]]
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include "config/app_config.hpp"
#include "shell/assets.hpp"
#include "shell/bridge_script.hpp"
#include "shell/gtk/render_settings.hpp"

namespace bramm {
std::span<const AssetEntry> embedded_assets();
}

namespace {

bramm::AssetProvider provider(bramm::embedded_assets(), {});

double process_age_ms() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    gchar* stat = nullptr;
    if (!g_file_get_contents("/proc/self/stat", &stat, nullptr, nullptr)) return 0;
    std::string text(stat);
    g_free(stat);
    std::istringstream in(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && in >> field; ++i) {}
    return (now.tv_sec + now.tv_nsec / 1e9 - std::stod(field) / double(sysconf(_SC_CLK_TCK))) * 1000;
}

void serve(WebKitURISchemeRequest* request, gpointer) {
    std::string key = provider.resolve(webkit_uri_scheme_request_get_path(request));
    std::string bytes = provider.get(key).value_or("");
    std::string type = bramm::content_type(key, bytes);
    GBytes* body = g_bytes_new(bytes.data(), bytes.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    g_bytes_unref(body);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(bytes.size()));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (type == "text/html")
        soup_message_headers_append(headers, "Content-Security-Policy",
                                    std::string(bramm::config::content_security_policy).c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer) {
    static bool marked = false;
    if (!marked && std::getenv("BRAMM_BENCH_MARKS")) {
        marked = true;
        std::fprintf(stderr, "first-page-call-ms %.1f\n", process_age_ms());
    }
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "{\"err\":\"baseline\"}");
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    int windows = argc > 1 ? std::atoi(argv[1]) : 1;
    const char* url = argc > 2 ? argv[2] : nullptr;
    int width = 0, height = 0;
    if (argc > 3 && std::sscanf(argv[3], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "bramm-webkit-baseline: the size is WIDTHxHEIGHT, not %s\n", argv[3]);
        return 2;
    }
    WebKitWebContext* context = webkit_web_context_new();
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "bramm");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bramm");
    webkit_web_context_register_uri_scheme(context, "bramm", serve, nullptr, nullptr);
    const char* routes[] = {"/index.html",          "/#/selector",      "/#/widget/turn-count",
                            "/#/widget/hook-status", "/#/widget/quick-actions", "/#/widget/bramm"};
    for (int i = 0; i < windows; ++i) {
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        std::string script = bramm::bridge_script(i == 0 ? "main" : "widget");
        WebKitUserScript* user = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                        nullptr, nullptr);
        webkit_user_content_manager_add_script(content, user);
        webkit_user_script_unref(user);
        webkit_user_content_manager_register_script_message_handler_with_reply(content, "bramm", nullptr);
        g_signal_connect(content, "script-message-with-reply-received::bramm", G_CALLBACK(on_message), nullptr);
        GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                  "settings", bramm::render_settings().settings,
                                                  "user-content-manager", content, nullptr));
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window), ("baseline " + std::to_string(i)).c_str());
        if (width > 0 && height > 0)
            gtk_window_set_default_size(GTK_WINDOW(window), width, height);
        else
            gtk_window_set_default_size(GTK_WINDOW(window), i == 0 ? 900 : 240, i == 0 ? 640 : 160);
        gtk_container_add(GTK_CONTAINER(window), view);
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url ? url : bramm::app_url(routes[i % 6]).c_str());
        g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
        gtk_widget_show_all(window);
    }
    gtk_main();
    return 0;
}
