/*
 * Runs the application on GTK and WebKitGTK. GtkShellBuilder::run initialises GTK, optionally
 * takes the single-instance lock, creates one GtkApp, starts it and runs the main loop until a
 * quit. GtkApp owns the web context, whose custom URI scheme is served from the bundled assets,
 * along with one AppWindow per label and the tray icons. Pages reach native code through a script
 * message handler. on_message parses the {cmd, args} text, runs "plugin:" commands itself through
 * shell_command and passes every other name to the command handler, and replies go back to the
 * page on the main thread through send_reply. AppHandle methods may be called from any thread,
 * because on_main moves their work to the GTK thread and blocks until it is done.
 */
#include "gtk_shell.hpp"

#include <atomic>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>

#include <unistd.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "config/capability.hpp"
#include "shell/bridge_script.hpp"
#include "shell/gtk/render_settings.hpp"
#include "shell/gtk/single_instance.hpp"
#include "shell/gtk/tray_gtk.hpp"

namespace bramm {

namespace {

// Declared ahead because AppWindow points back to its owning app.
class GtkApp;

// Milliseconds since the kernel started this process.
double process_age_ms() {
    // The boot-time clock counts from boot with suspended time included, like the start time in
    // the stat file. If the stat file cannot be read, the result is 0.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    gchar* stat = nullptr;
    if (!g_file_get_contents("/proc/self/stat", &stat, nullptr, nullptr)) return 0;
    std::string text(stat);
    g_free(stat);
    // Field 22 (start time in clock ticks since boot) counts from after the command name.
    std::size_t at = text.rfind(')');
    // The last ')' is used, so a command name containing parentheses or spaces cannot shift
    // fields. Skipping the parenthesis and the space after it puts the stream at field 3.
    std::istringstream in(text.substr(at + 2));
    std::string field;
    // Each pass reads one field, so after the loop `field` holds field 22. For example, at 100
    // ticks per second a value of 12345 means the process started 123.45 s after boot.
    for (int i = 3; i <= 22 && in >> field; ++i) {}
    double start_s = std::stod(field) / double(sysconf(_SC_CLK_TCK));
    return (now.tv_sec + now.tv_nsec / 1e9 - start_s) * 1000.0;
}

// One window of the application: its label, GTK window, web view and what it was built from.
struct AppWindow {
    // Used by the signal handlers, which receive only the AppWindow, to reach its app.
    GtkApp* app = nullptr;
    std::string label;
    // Kept so queries such as is_resizable or is_decorated answer from the configuration rather
    // than from GTK.
    WindowSpec recipe;
    // Kept so a crashed web process can reload the window's own page.
    std::string url;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    // Updated from window-state-event, and read by the minimized, maximized and fullscreen queries
    // and by the maximize toggle.
    GdkWindowState state = GdkWindowState(0);
    // Updated by the focus-in and focus-out handlers.
    bool focused = false;
    // Where the primary button last went down on the page, in screen coordinates.
    std::optional<std::pair<int, int>> press;
};

// Must be owned by a shared_ptr, because handle() calls shared_from_this and every pending reply
// holds a weak_ptr from weak_from_this.
class GtkApp final : public AppHandle, public ShellApp, public std::enable_shared_from_this<GtkApp> {
  public:
    // The constructing thread is recorded as the main thread, and on_main compares against it. So
    // the app must be constructed on the thread that later runs gtk_main.
    GtkApp(config::AppContext context, std::function<bool(Call, TaskRuntime&)> commands)
        : m_context(std::move(context)), m_commands(std::move(commands)),
          m_main_thread(std::this_thread::get_id()) {}

    ~GtkApp() override = default;

    // --- building -------------------------------------------------------------------------

    Result<void> start();
    void run_setup(const std::function<Result<void>(ShellApp&)>& setup);
    int exit_code() const { return m_exit_code; }
    void shut_down();

    // --- AppHandle --------------------------------------------------------------------------

    bool window_exists(const std::string& label) override {
        return on_main([&] { return m_windows.contains(label); });
    }
    Result<bool> is_visible(const std::string& label) override {
        return on_main([&]() -> Result<bool> {
            AppWindow* w = find(label);
            if (!w) return fail(not_found(label));
            return gtk_widget_get_visible(GTK_WIDGET(w->window)) != FALSE;
        });
    }
    Result<void> show(const std::string& label) override {
        return act(label, [](AppWindow& w) { gtk_widget_show(GTK_WIDGET(w.window)); });
    }
    Result<void> hide(const std::string& label) override {
        return act(label, [](AppWindow& w) { gtk_widget_hide(GTK_WIDGET(w.window)); });
    }
    Result<void> set_focus(const std::string& label) override {
        return act(label, [](AppWindow& w) { focus(w); });
    }
    Result<void> unminimize(const std::string& label) override {
        return act(label, [](AppWindow& w) { gtk_window_deiconify(w.window); });
    }
    Result<void> close(const std::string& label) override {
        // Destroying the GTK window emits its destroy signal, which removes the entry through
        // window_gone.
        return act(label, [](AppWindow& w) { gtk_widget_destroy(GTK_WIDGET(w.window)); });
    }
    // A label that is already taken fails without creating anything.
    Result<void> create_window(const WindowSpec& recipe) override {
        return on_main([&] { return build_window(recipe); });
    }
    void emit_all(const std::string& event) override {
        on_main([&] {
            // Every window receives the event with a JSON null payload.
            deliver(event, "null", std::nullopt);
            return 0;
        });
    }
    // Only the first call quits the loop. A later call still overwrites m_exit_code, so the last
    // code set is the one run returns.
    void exit(int code) override {
        on_main([&] {
            m_exit_code = code;
            if (!m_quitting) {
                m_quitting = true;
                gtk_main_quit();
            }
            return 0;
        });
    }

    // --- ShellApp ---------------------------------------------------------------------------

    std::shared_ptr<AppHandle> handle() override {
        return std::static_pointer_cast<AppHandle>(shared_from_this());
    }
    TaskRuntime& runtime() override { return m_runtime; }
    std::optional<config::Image> default_window_icon() override { return m_context.window_icon; }
    Result<std::string> create_tray_icon(TrayIconSpec recipe) override {
        // Ids count from 1 ("tray-1", "tray-2"). The counter advances even when creation fails, so
        // an id is never handed out twice.
        std::string id = "tray-" + std::to_string(++m_tray_counter);
        auto tray = GtkTray::create(id, std::move(recipe), "", *this);
        if (!tray) return fail(tray.error());
        m_trays.push_back(std::move(*tray));
        return id;
    }

  private:
    // Runs `f` on the GTK main thread and waits for its result.
    template <class F> auto on_main(F&& f) -> decltype(f()) {
        using R = decltype(f());
        // On the main thread f runs directly. This also avoids waiting on a future that only this
        // same thread could fulfil.
        if (std::this_thread::get_id() == m_main_thread) return f();
        // The task lives on the calling thread's stack and the job captures it by reference. That
        // holds because result.get() below blocks until the task has run.
        std::packaged_task<R()> task(std::forward<F>(f));
        auto result = task.get_future();
        auto* job = new std::function<void()>([&task] { task(); });
        // With the default main context, the job runs in the main loop. The destroy notify then
        // deletes the heap-allocated std::function.
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        // Blocks the caller until the task has run; an exception thrown by f is rethrown here
        // through the future.
        return result.get();
    }

    // Looks up the window on the main thread and applies f, turning a missing label into the
    // not-found error.
    template <class F> Result<void> act(const std::string& label, F&& f) {
        return on_main([&]() -> Result<void> {
            AppWindow* w = find(label);
            if (!w) return fail(not_found(label));
            f(*w);
            return {};
        });
    }

    static std::string not_found(const std::string& label) {
        return "window not found: no window with the label `" + label + "`";
    }

    AppWindow* find(const std::string& label) {
        auto it = m_windows.find(label);
        return it == m_windows.end() ? nullptr : it->second.get();
    }

    // On X11 the presentation carries the X server's current time instead of GDK_CURRENT_TIME.
    static void focus(AppWindow& w) {
        guint32 time = GDK_CURRENT_TIME;
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
        if (gdk && GDK_IS_X11_WINDOW(gdk)) time = gdk_x11_get_server_time(gdk);
        gtk_window_present_with_time(w.window, time);
    }

    Result<void> build_window(const WindowSpec& recipe);
    WebKitWebView* new_view(const std::string& label, bool automation = false);
    void deliver(const std::string& event, const std::string& payload_json,
                 std::optional<std::string> target);
    void on_message(AppWindow& w, WebKitWebView* view, JSCValue* value,
                    WebKitScriptMessageReply* reply);
    Result<json::Value> shell_command(AppWindow& caller, const std::string& name,
                                      const json::Value& args);
    void window_gone(AppWindow* w);
    void serve(WebKitURISchemeRequest* request);
    void enable_automation();

    config::AppContext m_context;
    std::function<bool(Call, TaskRuntime&)> m_commands;
    std::thread::id m_main_thread;
    TaskRuntime m_runtime;
    WebKitWebContext* m_web_context = nullptr;
    // Keyed by label, with each AppWindow owned here. Its address is the user data of its signal
    // handlers, so it must stay alive while GTK can still call them, which is why window_gone
    // delays the delete.
    std::map<std::string, std::unique_ptr<AppWindow>> m_windows;
    std::vector<std::unique_ptr<GtkTray>> m_trays;
    int m_tray_counter = 0;
    // Source of the ids returned by event|listen.
    int m_listen_counter = 0;
    int m_exit_code = 0;
    bool m_quitting = false;
    bool m_automation = false; // test host driven by WebDriver: every view under its control
    friend struct Callbacks;
};

// Signal handlers, with the window they belong to as user data.
struct Callbacks {
    // The user data is the AppWindow given when the signal was connected.
    static void message(WebKitUserContentManager*, JSCValue* value,
                        WebKitScriptMessageReply* reply, gpointer data) {
        auto* w = static_cast<AppWindow*>(data);
        w->app->on_message(*w, w->view, value, reply);
    }
    // Calls are answered later, so the handler returns TRUE and keeps the reply.
    static gboolean message_with_reply(WebKitUserContentManager* m, JSCValue* value,
                                       WebKitScriptMessageReply* reply, gpointer data) {
        message(m, value, reply, data);
        return TRUE;
    }
    // New-window requests are always refused. Navigations to anything outside the app origin, or
    // with no URI, are refused. Returning FALSE for every other decision, such as responses,
    // leaves the choice to WebKit's default handling.
    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
            WebKitURIRequest* request = webkit_navigation_action_get_request(action);
            const char* uri = webkit_uri_request_get_uri(request);
            if (!uri || !is_app_uri(uri)) {
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
        }
        return FALSE;
    }
    static void web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                       gpointer data) {
        // Terminations requested through the API are left alone; any other reason reloads the
        // window's URL.
        if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
        auto* w = static_cast<AppWindow*>(data);
        // Reload the window's own page rather than leave it blank.
        webkit_web_view_load_uri(view, w->url.c_str());
    }
    // Returning FALSE lets GTK continue its own handling of the event.
    static gboolean window_state(GtkWidget*, GdkEventWindowState* e, gpointer data) {
        static_cast<AppWindow*>(data)->state = e->new_window_state;
        return FALSE;
    }
    static gboolean button_press(GtkWidget*, GdkEventButton* e, gpointer data) {
        // Only single primary presses are kept, since GDK_BUTTON_PRESS excludes the double- and
        // triple-click events. The root coordinates are what start_dragging needs as its anchor.
        if (e->type == GDK_BUTTON_PRESS && e->button == GDK_BUTTON_PRIMARY)
            static_cast<AppWindow*>(data)->press = std::pair{int(e->x_root), int(e->y_root)};
        return FALSE;
    }
    static gboolean focus_in(GtkWidget*, GdkEvent*, gpointer data) {
        static_cast<AppWindow*>(data)->focused = true;
        return FALSE;
    }
    static gboolean focus_out(GtkWidget*, GdkEvent*, gpointer data) {
        static_cast<AppWindow*>(data)->focused = false;
        return FALSE;
    }
    static void destroyed(GtkWidget*, gpointer data) {
        auto* w = static_cast<AppWindow*>(data);
        w->app->window_gone(w);
    }
    // A page's request to close its view destroys the whole GTK window, which then goes through
    // window_gone.
    static void view_close(WebKitWebView*, gpointer data) {
        auto* w = static_cast<AppWindow*>(data);
        gtk_widget_destroy(GTK_WIDGET(w->window));
    }
    // What every view of a window answers: the bridge, navigation, presses and closing.
    static void connect_view(AppWindow* w) {
        WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(w->view);
        // The handler name is the signal detail, so only messages for the bridge handler arrive.
        // This is also called for a replacement view, because all four signals belong to the view
        // or its content manager.
        g_signal_connect(content,
                         ("script-message-with-reply-received::" + std::string(bridge_handler)).c_str(),
                         G_CALLBACK(message_with_reply), w);
        g_signal_connect(w->view, "decide-policy", G_CALLBACK(decide_policy), w);
        g_signal_connect(w->view, "button-press-event", G_CALLBACK(button_press), w);
        g_signal_connect(w->view, "close", G_CALLBACK(view_close), w);
    }
};

// Builds a content manager holding the bridge script, plus a second script when
// render_marker_script returns text. Both are injected at document start into top frames only, and
// only on URLs matching the app-scheme pattern.
WebKitWebView* GtkApp::new_view(const std::string& label, bool automation) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::string script = bridge_script(label);
    const char* allow[] = {"bramm://*/*", nullptr};
    WebKitUserScript* user_script = webkit_user_script_new(
        script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
    if (std::string marker = render_marker_script(); !marker.empty()) {
        WebKitUserScript* marker_script = webkit_user_script_new(
            marker.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
        webkit_user_content_manager_add_script(content, marker_script);
        webkit_user_script_unref(marker_script);
    }
    // Registering with reply makes the page's postMessage return a promise, which is settled by
    // the native reply.
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content, std::string(bridge_handler).c_str(), nullptr);

    // Every later view shares the web process of the oldest living one.
    WebKitWebView* related = nullptr;
    // In effect the chosen view is the one labelled "main" when it exists, otherwise the first in
    // alphabetical label order.
    for (const auto& [l, w] : m_windows)
        if (w->view && (!related || l == "main")) related = w->view;
    GObject* view;
    // A view under a driver's control cannot share a web process.
    if (related && !automation)
        view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                     "settings", render_settings().settings,
                                     "user-content-manager", content,
                                     "is-controlled-by-automation", automation, nullptr));
    else
        view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_web_context,
                                     "settings", render_settings().settings,
                                     "user-content-manager", content,
                                     "is-controlled-by-automation", automation, nullptr));
    // The view keeps its own reference to the content manager, so the one from creation is dropped
    // here.
    g_object_unref(content);
    return WEBKIT_WEB_VIEW(view);
}

// A duplicate label fails before anything is created. The raw pointer w becomes signal user data
// before ownership moves into m_windows. The insert follows load_uri but precedes showing, so
// handlers that look up the label during show find it. For example, an 800×600 recipe sets that
// default size and, when not resizable, also fixes the view at 800×600.
Result<void> GtkApp::build_window(const WindowSpec& recipe) {
    if (m_windows.contains(recipe.label))
        return fail("a window with the label `" + recipe.label + "` already exists");
    auto owned = std::make_unique<AppWindow>();
    AppWindow* w = owned.get();
    w->app = this;
    w->label = recipe.label;
    w->recipe = recipe;
    w->url = app_url(recipe.route);

    w->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(w->window, recipe.title.c_str());
    // Each window's role is its label, while the WM class from package and product names is the
    // same for all windows.
    gtk_window_set_role(w->window, recipe.label.c_str());
    gtk_window_set_wmclass(w->window, std::string(config::package_name).c_str(),
                           std::string(config::product_name).c_str());
    gtk_window_set_default_size(w->window, int(recipe.width), int(recipe.height));
    if (recipe.position) gtk_window_move(w->window, int(recipe.position->first), int(recipe.position->second));
    gtk_window_set_decorated(w->window, recipe.decorations);
    if (recipe.always_on_top) gtk_window_set_keep_above(w->window, TRUE);
    gtk_window_set_resizable(w->window, recipe.resizable);
    if (recipe.centered) gtk_window_set_position(w->window, GTK_WIN_POS_CENTER);

    w->view = new_view(recipe.label, m_automation);
    // A window that cannot be resized keeps exactly the asked inner size.
    if (!recipe.resizable)
        gtk_widget_set_size_request(GTK_WIDGET(w->view), int(recipe.width), int(recipe.height));
    gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));

    Callbacks::connect_view(w);
    g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(Callbacks::web_process_terminated), w);
    g_signal_connect(w->window, "window-state-event", G_CALLBACK(Callbacks::window_state), w);
    g_signal_connect(w->window, "focus-in-event", G_CALLBACK(Callbacks::focus_in), w);
    g_signal_connect(w->window, "focus-out-event", G_CALLBACK(Callbacks::focus_out), w);
    g_signal_connect(w->window, "destroy", G_CALLBACK(Callbacks::destroyed), w);

    webkit_web_view_load_uri(w->view, w->url.c_str());
    m_windows.emplace(recipe.label, std::move(owned));
    // The view is always shown, so showing a hidden window later needs only the top-level window.
    gtk_widget_show(GTK_WIDGET(w->view));
    if (recipe.visible) {
        gtk_widget_show(GTK_WIDGET(w->window));
    }
    return {};
}

// A label that now maps to another AppWindow, or to none, is ignored, so a stale pointer never
// erases a different window. The entry leaves the map at once, so find() and label reuse see the
// window gone immediately while the object outlives this handler.
void GtkApp::window_gone(AppWindow* w) {
    auto it = m_windows.find(w->label);
    if (it == m_windows.end() || it->second.get() != w) return;
    std::unique_ptr<AppWindow> gone = std::move(it->second);
    m_windows.erase(it);
    // The last window closed ends the application (hidden windows still count as open).
    if (m_windows.empty() && !m_quitting) {
        m_quitting = true;
        gtk_main_quit();
    }
    // GTK still runs handlers of this window after "destroy": free it on the next turn.
    g_idle_add(
        [](gpointer data) -> gboolean {
            delete static_cast<AppWindow*>(data);
            return G_SOURCE_REMOVE;
        },
        gone.release());
}

// The script is built once and evaluated in every view, or only in the view whose label equals
// target. A target naming no window delivers nothing and reports nothing, and evaluation results
// are not awaited.
void GtkApp::deliver(const std::string& event, const std::string& payload_json,
                     std::optional<std::string> target) {
    std::string script = dispatch_script(event, payload_json);
    for (const auto& [label, w] : m_windows) {
        if (target && *target != label) continue;
        webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
    }
}

// The answer of one call, carried to the main thread and sent to the page.
struct PendingReply {
    // Holds one reference to the reply and one to the JavaScript context, both taken in on_message
    // and both dropped by send_reply.
    WebKitScriptMessageReply* reply;
    JSCContext* context;
};

// The command result is JSON text. Text that does not parse is sent as {"ok": null}, not as an
// error. The envelope is dumped compactly with invalid UTF-8 replaced and handed over as a string,
// which the page script parses. The PendingReply is deleted here, so this must run at most once
// per call.
void send_reply(PendingReply* p, const Result<std::string>& result) {
    json::Value envelope;
    if (result) {
        auto value = json::parse(*result);
        envelope = value ? json::Value{{"ok", *value}} : json::Value{{"ok", nullptr}};
    } else {
        envelope = json::Value{{"err", result.error()}};
    }
    std::string text = envelope.dump(-1, ' ', false, json::Value::error_handler_t::replace);
    JSCValue* answer = jsc_value_new_string(p->context, text.c_str());
    webkit_script_message_reply_return_value(p->reply, answer);
    g_object_unref(answer);
    webkit_script_message_reply_unref(p->reply);
    g_object_unref(p->context);
    delete p;
}

// For the start benchmark: with BRAMM_BENCH_MARKS set, the time from process start to the
// first call of a page is written to standard error once.
void mark_first_call() {
    // The static flag limits the output to the first call of the process.
    static bool done = false;
    if (done || !std::getenv("BRAMM_BENCH_MARKS")) return;
    done = true;
    std::fprintf(stderr, "first-page-call-ms %.1f\n", process_age_ms());
}

// Every path below either calls respond or hands it to the command handler. respond holds only a
// weak pointer, so an answer arriving after the app is gone is dropped. Otherwise respond runs
// send_reply on the main thread, which lets command handlers answer from any thread.
void GtkApp::on_message(AppWindow& w, WebKitWebView* view, JSCValue* value,
                        WebKitScriptMessageReply* reply) {
    mark_first_call();
    auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                     JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
    std::weak_ptr<GtkApp> self = weak_from_this();
    auto respond = [pending, self](Result<std::string> result) {
        auto app = self.lock();
        if (!app) return;
        app->on_main([&] {
            send_reply(pending, result);
            return 0;
        });
    };

    // The origin check uses the view's current URL, not anything stated inside the message.
    const char* uri = webkit_web_view_get_uri(view);
    bool local = uri && is_app_uri(uri);
    std::string name;
    json::Value args = json::Value::object();
    {
        // Only a string value is accepted, and it must parse as a JSON object with a string cmd. A
        // missing or null args leaves an empty object. For example, {"cmd":"greet"} yields the
        // name "greet" and args {}.
        gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
        auto message = text ? json::parse(text) : fail("the call is not a JSON text");
        g_free(text);
        if (!message || !message->is_object() || !message->contains("cmd") ||
            !(*message)["cmd"].is_string()) {
            respond(fail("invalid bridge message"));
            return;
        }
        name = (*message)["cmd"].get<std::string>();
        if (auto it = message->find("args"); it != message->end() && !it->is_null()) args = *it;
    }

    // Only pages of the application's origin reach the bridge.
    if (!local) {
        respond(fail(name + " not allowed on a page from another origin"));
        return;
    }

    // plugin: commands must pass the grant check for this window's label before shell_command runs
    // them. Their JSON result is dumped to text, the form send_reply expects.
    if (name.starts_with("plugin:")) {
        auto allowed = config::check_grant(name, w.label, local);
        if (!allowed) {
            respond(fail(allowed.error()));
            return;
        }
        auto result = shell_command(w, name, args);
        if (!result)
            respond(fail(result.error()));
        else
            respond(result->dump(-1, ' ', false, json::Value::error_handler_t::replace));
        return;
    }

    // Any other name goes to the application's handler along with the app handle and respond. A
    // false return means no such command, answered with the not-found error.
    Call call{name, args, handle(), respond};
    if (!m_commands(std::move(call), m_runtime)) respond(fail(command_not_found(name)));
}

// Strips "plugin:" and compares the rest exactly, so "plugin:window|hide" becomes "window|hide".
// Window commands act on args.label when it is a string, otherwise on the calling window, and a
// label naming no window fails. A name matching no branch fails as not supported.
Result<json::Value> GtkApp::shell_command(AppWindow& caller, const std::string& name,
                                          const json::Value& args) {
    const std::string command = name.substr(std::string_view("plugin:").size());
    auto target = [&]() -> AppWindow* {
        if (args.is_object() && args.contains("label") && args["label"].is_string())
            return find(args["label"].get<std::string>());
        return &caller;
    };
    auto window_op = [&](auto&& f) -> Result<json::Value> {
        AppWindow* w = target();
        if (!w) return fail(not_found(args.value("label", std::string())));
        return f(*w);
    };
    // Reads one bit of the last reported window state, so the answer lags until GTK delivers the
    // state event.
    auto flag = [&](GdkWindowState bit) {
        return window_op([&](AppWindow& w) -> Result<json::Value> { return (w.state & bit) != 0; });
    };

    if (command == "window|hide") return window_op([](AppWindow& w) -> Result<json::Value> {
        gtk_widget_hide(GTK_WIDGET(w.window));
        return nullptr;
    });
    if (command == "window|show") return window_op([](AppWindow& w) -> Result<json::Value> {
        gtk_widget_show(GTK_WIDGET(w.window));
        return nullptr;
    });
    if (command == "window|set_focus") return window_op([](AppWindow& w) -> Result<json::Value> {
        focus(w);
        return nullptr;
    });
    if (command == "window|minimize") return window_op([](AppWindow& w) -> Result<json::Value> {
        gtk_window_iconify(w.window);
        return nullptr;
    });
    if (command == "window|close") return window_op([](AppWindow& w) -> Result<json::Value> {
        gtk_widget_destroy(GTK_WIDGET(w.window));
        return nullptr;
    });
    if (command == "window|internal_toggle_maximize")
        return window_op([](AppWindow& w) -> Result<json::Value> {
            // A window configured as not resizable or not maximizable ignores the toggle and still
            // answers null.
            if (!w.recipe.resizable || !w.recipe.maximizable) return nullptr;
            if (w.state & GDK_WINDOW_STATE_MAXIMIZED)
                gtk_window_unmaximize(w.window);
            else
                gtk_window_maximize(w.window);
            return nullptr;
        });
    if (command == "window|start_dragging")
        return window_op([](AppWindow& w) -> Result<json::Value> {
            GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window));
            GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
            // The page asks after its press reached it, and a quick click or a tap is often
            // released by then. The window manager moves the window until it sees the button
            // go up, so a move begun after the release would follow the pointer until the next
            // click: move only while the primary button is still down (the server's state).
            GdkModifierType buttons = GdkModifierType(0);
            gdk_device_get_state(pointer, gtk_widget_get_window(GTK_WIDGET(w.window)), nullptr,
                                 &buttons);
            if (!(buttons & GDK_BUTTON1_MASK))
                return nullptr;
            // The move is anchored where the button went down, not where the pointer is now: a
            // page that answers late (a busy machine, a page still loading) would otherwise
            // leave the window behind by whatever the pointer travelled in the meantime.
            int x = 0, y = 0;
            if (w.press) {
                std::tie(x, y) = *w.press;
            } else {
                // Without a recorded press, the pointer's current position becomes the anchor.
                gdk_device_get_position(pointer, nullptr, &x, &y);
            }
            gtk_window_begin_move_drag(w.window, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
            return nullptr;
        });
    if (command == "window|is_visible")
        return window_op([](AppWindow& w) -> Result<json::Value> {
            return gtk_widget_get_visible(GTK_WIDGET(w.window)) != FALSE;
        });
    if (command == "window|is_minimized") return flag(GDK_WINDOW_STATE_ICONIFIED);
    if (command == "window|is_maximized") return flag(GDK_WINDOW_STATE_MAXIMIZED);
    if (command == "window|is_fullscreen") return flag(GDK_WINDOW_STATE_FULLSCREEN);
    if (command == "window|is_focused")
        return window_op([](AppWindow& w) -> Result<json::Value> { return w.focused; });
    if (command == "window|is_decorated")
        return window_op([](AppWindow& w) -> Result<json::Value> { return w.recipe.decorations; });
    if (command == "window|is_resizable")
        return window_op([](AppWindow& w) -> Result<json::Value> { return w.recipe.resizable; });
    if (command == "window|is_maximizable")
        return window_op([](AppWindow& w) -> Result<json::Value> { return w.recipe.maximizable; });
    // These three answer true for any existing window.
    if (command == "window|is_minimizable" || command == "window|is_closable" ||
        command == "window|is_enabled")
        return window_op([](AppWindow&) -> Result<json::Value> { return true; });
    if (command == "window|is_always_on_top")
        return window_op([](AppWindow& w) -> Result<json::Value> { return w.recipe.always_on_top; });
    if (command == "window|title")
        return window_op([](AppWindow& w) -> Result<json::Value> {
            return std::string(gtk_window_get_title(w.window));
        });
    if (command == "window|scale_factor")
        return window_op([](AppWindow& w) -> Result<json::Value> {
            return gtk_widget_get_scale_factor(GTK_WIDGET(w.window));
        });
    // Sizes and positions are multiplied by the scale factor to give device pixels. For example, a
    // 400×300 view allocation at scale 2 reports 800×600.
    if (command == "window|inner_size")
        return window_op([](AppWindow& w) -> Result<json::Value> {
            int s = gtk_widget_get_scale_factor(GTK_WIDGET(w.window));
            GtkAllocation a;
            gtk_widget_get_allocation(GTK_WIDGET(w.view), &a);
            return json::Value{{"width", a.width * s}, {"height", a.height * s}};
        });
    // Outer and inner position both report the GTK window position.
    if (command == "window|outer_position" || command == "window|inner_position")
        return window_op([](AppWindow& w) -> Result<json::Value> {
            int s = gtk_widget_get_scale_factor(GTK_WIDGET(w.window));
            int x = 0, y = 0;
            gtk_window_get_position(w.window, &x, &y);
            return json::Value{{"x", x * s}, {"y", y * s}};
        });
    if (command == "window|get_all_windows") {
        json::Value labels = json::Value::array();
        for (const auto& [label, w] : m_windows) labels.push_back(label);
        return labels;
    }
    // Listen ids count up from 1 for the app's lifetime. Unlisten does nothing natively, because
    // the listeners live in the page script.
    if (command == "event|listen") return ++m_listen_counter;
    if (command == "event|unlisten") return nullptr;
    // Both need a string event name, and emit_to also needs a string target label. A missing
    // payload becomes null. emit goes to every window, emit_to only to the target.
    if (command == "event|emit" || command == "event|emit_to") {
        if (!args.is_object() || !args.contains("event") || !args["event"].is_string())
            return fail(name + ": the event name is missing");
        std::optional<std::string> to;
        if (command == "event|emit_to") {
            if (!args.contains("target") || !args["target"].is_string())
                return fail(name + ": the target label is missing");
            to = args["target"].get<std::string>();
        }
        json::Value payload = args.contains("payload") ? args["payload"] : json::Value(nullptr);
        deliver(args["event"].get<std::string>(),
                payload.dump(-1, ' ', false, json::Value::error_handler_t::replace), to);
        return nullptr;
    }
    if (command == "app|name") return m_context.package.name;
    // Both the application version and the shell version answer config::version.
    if (command == "app|version") return std::string(config::version);
    if (command == "app|identifier") return m_context.config.identifier;
    if (command == "app|shell_version") return std::string(config::version);
    // A missing or non-integer code exits with 0. This already runs on the main thread, so exit
    // acts directly.
    if (command == "process|exit") {
        int code = args.is_object() && args.contains("code") && args["code"].is_number_integer()
                       ? args["code"].get<int>()
                       : 0;
        exit(code);
        return nullptr;
    }
    return fail(name + " is not supported by this shell");
}

// The asset store maps the request path to a key, and a missing asset finishes the request with a
// GIO not-found error. Text types gain a utf-8 charset, so "text/css" becomes "text/css;
// charset=utf-8". HTML also carries a Content-Security-Policy built from the configured policy
// plus the global and per-page hashes.
void GtkApp::serve(WebKitURISchemeRequest* request) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    std::string key = m_context.assets.resolve(path);
    auto bytes = m_context.assets.get(key);
    if (!bytes) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    std::string type = content_type(key, *bytes);
    // g_bytes_new copies the asset bytes, so the response does not depend on the asset buffer's
    // lifetime.
    GBytes* body = g_bytes_new(bytes->data(), bytes->size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    g_bytes_unref(body);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes->size()));
    g_object_unref(stream);
    bool html = type == "text/html";
    std::string mime = html || type.starts_with("text/") ? type + "; charset=utf-8" : type;
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (html) {
        // The bridge is injected as user scripts, which the policy does not govern: no
        // hashes or nonces of the shell's own are needed.
        std::vector<std::string> hashes;
        for (auto& h : m_context.assets.global_hashes()) hashes.push_back(h);
        for (auto& h : m_context.assets.page_hashes(key)) hashes.push_back(h);
        std::string csp = complete_csp(m_context.config.csp, app_origin, {}, hashes);
        soup_message_headers_append(headers, "Content-Security-Policy", csp.c_str());
    }
    soup_message_headers_append(headers, "Content-Type", mime.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

// Compiles to an empty function unless BRAMM_TEST_AUTOMATION is defined.
void GtkApp::enable_automation() {
#ifdef BRAMM_TEST_AUTOMATION
    // Test builds only: a WebDriver session may open windows of its own (labels outside the
    // grant) and drive the pages.
    webkit_web_context_set_automation_allowed(m_web_context, TRUE);
    // Views are created under automation control only when WEBKIT_INSPECTOR_SERVER is set in the
    // environment.
    m_automation = std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
    g_signal_connect(
        m_web_context, "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
            auto* app = static_cast<GtkApp*>(data);
            WebKitApplicationInfo* info = webkit_application_info_new();
            webkit_application_info_set_name(info, std::string(config::package_name).c_str());
            webkit_application_info_set_version(info, 0, 1, 0);
            webkit_automation_session_set_application_info(session, info);
            webkit_application_info_unref(info);
            g_signal_connect(
                session, "create-web-view",
                G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                    auto* app = static_cast<GtkApp*>(data);
                    // The counter is static, so labels keep counting across sessions
                    // ("automation-1", "automation-2").
                    static int counter = 0;
                    std::string label = "automation-" + std::to_string(++counter);
                    WindowSpec recipe;
                    recipe.label = label;
                    recipe.route = "/index.html";
                    recipe.title = label;
                    recipe.width = 400;
                    recipe.height = 300;
                    // If the build fails, for example because the label is taken, the session gets
                    // a null view.
                    if (!app->build_window(recipe)) return nullptr;
                    AppWindow* w = app->find(label);
                    // Replace the view with one under the driver's control.
                    gtk_container_remove(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
                    w->view = app->new_view(label, true);
                    gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
                    Callbacks::connect_view(w);
                    gtk_widget_show(GTK_WIDGET(w->view));
                    return w->view;
                }),
                app);
        }),
        this);
#endif
}

// Must run after GTK is initialised and before any window exists. It creates the shared web
// context, marks the app scheme secure and CORS-enabled, and registers serve as its handler with
// this app as user data. The default icon comes from raw RGBA pixels at 4 bytes each, so a 32×32
// icon has a row stride of 128. A tray failure fails start.
Result<void> GtkApp::start() {
    // The rendering path is chosen here, before the first view exists.
    const RenderSettings& render = render_settings();
    if (std::getenv("BRAMM_BENCH_MARKS"))
        std::fprintf(stderr, "render-path %s (%s)\n", render.composited ? "composited" : "flat",
                     render.choice.reason.c_str());
    m_web_context = webkit_web_context_new();
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(m_web_context);
    const std::string scheme(app_scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    webkit_web_context_register_uri_scheme(
        m_web_context, scheme.c_str(),
        [](WebKitURISchemeRequest* request, gpointer data) {
            static_cast<GtkApp*>(data)->serve(request);
        },
        this, nullptr);
    enable_automation();

    // The application's windows get the compiled-in icon.
    const auto& icon = m_context.window_icon;
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                  icon.height, icon.width * 4);
    g_bytes_unref(bytes);
    gtk_window_set_default_icon(pixbuf);
    g_object_unref(pixbuf);

    // The configured tray entry: the product name as tooltip, no menu, no click handling.
    TrayIconSpec entry;
    entry.icon = m_context.tray_icon;
    // An empty configured tray id falls back to "main".
    std::string id = m_context.config.tray.id.empty() ? "main" : m_context.config.tray.id;
    auto tray = GtkTray::create(id, std::move(entry), m_context.config.tray.tooltip, *this);
    if (!tray) return fail(tray.error());
    m_trays.push_back(std::move(*tray));
    return {};
}

// Builds every configured window in order, then runs the setup callback. Any failure prints the
// error and ends the process at once with _Exit, which skips destructors and atexit handlers.
void GtkApp::run_setup(const std::function<Result<void>(ShellApp&)>& setup) {
    for (const auto& window : m_context.config.windows) {
        if (auto r = build_window(window.recipe); !r) {
            std::fprintf(stderr, "error while running TavrickBRAMM: %s\n", r.error().c_str());
            std::_Exit(EXIT_FAILURE);
        }
    }
    if (setup) {
        if (auto r = setup(*this); !r) {
            std::fprintf(stderr, "error while running TavrickBRAMM: %s\n", r.error().c_str());
            std::_Exit(EXIT_FAILURE);
        }
    }
}

// Each destroy runs window_gone, which erases that map entry; the loop relies on this to empty the
// map and stop.
void GtkApp::shut_down() {
    while (!m_windows.empty()) gtk_widget_destroy(GTK_WIDGET(m_windows.begin()->second->window));
    GtkTray::remove_all(m_trays);
}

// This process's command line (handed over to a running instance, which ignores it).
std::vector<std::string> command_line() {
    // The file holds NUL-terminated arguments, so splitting at each NUL yields all of them, the
    // last included. A failed read yields an empty list.
    std::vector<std::string> args;
    gchar* text = nullptr;
    gsize size = 0;
    if (g_file_get_contents("/proc/self/cmdline", &text, &size, nullptr)) {
        for (gsize start = 0, i = 0; i < size; ++i)
            if (text[i] == '\0') {
                args.emplace_back(text + start, i - start);
                start = i + 1;
            }
        g_free(text);
    }
    return args;
}

class GtkShellBuilder final : public ShellBuilder {
  public:
    void add_single_instance(SecondInstanceHandler handler) override {
        m_second_instance = std::move(handler);
    }
    void add_extension(ShellExtension extension) override {
        m_extensions.push_back(std::move(extension));
    }
    void set_command_handler(std::function<bool(Call, TaskRuntime&)> handler) override {
        m_commands = std::move(handler);
    }
    void set_setup(std::function<Result<void>(ShellApp&)> setup) override {
        m_setup = std::move(setup);
    }

    // With a second-instance handler, the lock is taken before GTK initialises. The callback
    // reaches the app through a heap weak_ptr slot that is filled once the app exists; before
    // that, the lock returns nothing and a notice from another instance is dropped.
    Result<int> run(config::AppContext context) override {
        std::shared_ptr<GtkApp> app;
        if (m_second_instance) {
            std::weak_ptr<GtkApp>* slot = new std::weak_ptr<GtkApp>();
            auto handler = m_second_instance;
            auto r = SingleInstance::acquire(
                context.config.identifier, command_line(), [slot, handler](auto args, auto cwd) {
                    if (auto a = slot->lock()) handler(*a, args, cwd);
                });
            if (!r) return fail(r.error());
            if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
            app = std::make_shared<GtkApp>(std::move(context), m_commands);
            *slot = app;
        } else {
            if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
            app = std::make_shared<GtkApp>(std::move(context), m_commands);
        }
        if (auto r = app->start(); !r) return fail(r.error());

        // When the loop starts: the configured window, then the set-up step.
        struct Start {
            GtkApp* app;
            std::function<Result<void>(ShellApp&)> setup;
        };
        // High priority makes the configured windows and the setup step the first work of the
        // loop. Running them inside the loop lets on_main calls from other threads complete during
        // setup.
        g_idle_add_full(
            G_PRIORITY_HIGH,
            [](gpointer data) -> gboolean {
                auto* s = static_cast<Start*>(data);
                s->app->run_setup(s->setup);
                return G_SOURCE_REMOVE;
            },
            new Start{app.get(), m_setup}, [](gpointer data) { delete static_cast<Start*>(data); });
        gtk_main();
        // The exit code is read after gtk_main returns and before shut_down destroys the windows
        // still open.
        int code = app->exit_code();
        app->shut_down();
        return code;
    }

  private:
    SecondInstanceHandler m_second_instance;
    std::vector<ShellExtension> m_extensions;
    std::function<bool(Call, TaskRuntime&)> m_commands;
    std::function<Result<void>(ShellApp&)> m_setup;
};

} // namespace

// Returns a builder configured with nothing; handlers are added through its setters before run.
std::unique_ptr<ShellBuilder> make_gtk_shell() { return std::make_unique<GtkShellBuilder>(); }

} // namespace bramm
