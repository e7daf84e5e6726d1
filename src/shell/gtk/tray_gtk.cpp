#include "tray_gtk.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "config/app_config.hpp"

namespace bramm {

namespace {

GdkPixbuf* pixbuf_of(const config::Image& image) {
    // The pixbuf copies the pixels so that it does not depend on the image's lifetime.
    GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    GdkPixbuf* p = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width,
                                             image.height, image.width * 4);
    g_bytes_unref(bytes);
    return p;
}

struct MenuBinding {
    std::string id;
    TrayIconSpec* recipe;
    AppHandle* app;
};

GtkWidget* build_menu(TrayIconSpec& recipe, AppHandle& app) {
    GtkWidget* menu = gtk_menu_new();
    for (const auto& item : recipe.menu) {
        GtkWidget* w = gtk_menu_item_new_with_label(item.text.c_str());
        gtk_widget_set_name(w, item.id.c_str());
        gtk_widget_set_sensitive(w, item.enabled);
        auto* binding = new MenuBinding{item.id, &recipe, &app};
        g_signal_connect_data(
            w, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                auto* b = static_cast<MenuBinding*>(data);
                if (b->recipe->on_menu_event) b->recipe->on_menu_event(*b->app, b->id);
            }),
            binding, [](gpointer data, GClosure*) { delete static_cast<MenuBinding*>(data); },
            GConnectFlags(0));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
    }
    gtk_widget_show_all(menu);
    return menu;
}

// Whether a session bus is already running. Without one, connecting would start a bus of its
// own (X11 autolaunch), which costs a tenth of a second at start-up and can hold no tray host.
bool session_bus_running() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    std::error_code ec;
    return std::filesystem::is_socket(std::filesystem::path(g_get_user_runtime_dir()) / "bus", ec);
}

bool status_notifier_host_present() {
    if (!session_bus_running()) return false;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"),
        G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 500, nullptr, nullptr);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return owned;
}

// Whether this process has put an item on the session bus.
bool items_made = false;

// How long the exit waits for the bus to take what is still queued for it.
constexpr std::chrono::milliseconds bus_flush_bound{5000};

// Waits until everything queued for the bus has been written, or `bound` has passed. The menu
// answers a host's click before it acts on it, and the connection writes from a thread of its
// own: without this, a "Quit" click can end the process before its answer has left, and the host
// sees the program vanish without replying. The bound keeps a stuck bus from holding the exit.
void flush_within(GDBusConnection* bus, std::chrono::milliseconds bound) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    bool flushed = false;
    bool late = false;
    // After a timeout the flush may still finish, but its callback would be dispatched on
    // `context`, which is never run again: the flags on this stack are not touched.
    g_dbus_connection_flush(
        bus, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            g_dbus_connection_flush_finish(G_DBUS_CONNECTION(source), result, nullptr);
            *static_cast<bool*>(data) = true;
        },
        &flushed);
    GSource* timer = g_timeout_source_new(static_cast<guint>(bound.count()));
    g_source_set_callback(
        timer,
        [](gpointer data) -> gboolean {
            *static_cast<bool*>(data) = true;
            return G_SOURCE_REMOVE;
        },
        &late, nullptr);
    g_source_attach(timer, context);
    while (!flushed && !late) g_main_context_iteration(context, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

// An icon in an XEmbed tray.
class StatusIconTray : public GtkTray {
  public:
    StatusIconTray(std::string id, TrayIconSpec recipe, const std::string& tooltip, AppHandle& app)
        : m_spec(std::move(recipe)), m_app(app) {
        m_id = std::move(id);
        if (m_spec.icon) {
            GdkPixbuf* p = pixbuf_of(*m_spec.icon);
            m_icon = gtk_status_icon_new_from_pixbuf(p);
            g_object_unref(p);
        } else {
            m_icon = gtk_status_icon_new();
        }
        // The title names the icon's window. No gtk_status_icon_set_name: the icon is embedded as
        // soon as it exists when a tray runs, and setting the window's class then makes GTK
        // replace that window, which ends in a Gdk-CRITICAL when the new one is mapped. The class
        // stays the program's own, the same for both icons.
        gtk_status_icon_set_title(m_icon, m_id.c_str());
        if (!tooltip.empty()) gtk_status_icon_set_tooltip_text(m_icon, tooltip.c_str());
        if (!m_spec.menu.empty()) m_menu = GTK_MENU(g_object_ref_sink(build_menu(m_spec, m_app)));
        g_signal_connect(m_icon, "button-press-event", G_CALLBACK(on_button), this);
        g_signal_connect(m_icon, "button-release-event", G_CALLBACK(on_button), this);
        g_signal_connect(m_icon, "popup-menu", G_CALLBACK(on_popup), this);
        gtk_status_icon_set_visible(m_icon, TRUE);
    }
    ~StatusIconTray() override {
        gtk_status_icon_set_visible(m_icon, FALSE);
        g_object_unref(m_icon);
        if (m_menu) g_object_unref(m_menu);
    }

  private:
    static gboolean on_button(GtkStatusIcon*, GdkEventButton* e, gpointer data) {
        auto* self = static_cast<StatusIconTray*>(data);
        TrayIconEvent event;
        event.icon_id = self->m_id;
        event.kind = e->type == GDK_2BUTTON_PRESS ? TrayEventKind::DoubleClick : TrayEventKind::Click;
        event.button = e->button == 1   ? MouseButton::Left
                       : e->button == 3 ? MouseButton::Right
                                        : MouseButton::Middle;
        event.state = e->type == GDK_BUTTON_RELEASE ? ButtonState::Up : ButtonState::Down;
        if (e->button == 1 && e->type == GDK_BUTTON_PRESS && self->m_spec.show_menu_on_left_click)
            self->popup(e->button, e->time);
        if (self->m_spec.on_icon_event) self->m_spec.on_icon_event(self->m_app, event);
        return FALSE; // let a right click go on to "popup-menu"
    }
    static void on_popup(GtkStatusIcon*, guint button, guint time, gpointer data) {
        static_cast<StatusIconTray*>(data)->popup(button, time);
    }
    void popup(guint button, guint time) {
        if (!m_menu) return;
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_menu_popup(m_menu, nullptr, nullptr, gtk_status_icon_position_menu, m_icon, button,
                       time);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }

    TrayIconSpec m_spec;
    AppHandle& m_app;
    GtkStatusIcon* m_icon = nullptr;
    GtkMenu* m_menu = nullptr;
};

// A StatusNotifier item; the host draws the menu.
class IndicatorTray : public GtkTray {
  public:
    IndicatorTray(std::string id, TrayIconSpec recipe, const std::string& tooltip, AppHandle& app)
        : m_spec(std::move(recipe)), m_app(app) {
        items_made = true;
        m_id = std::move(id);
        // The item takes its image from a file: write the icon once into the runtime folder.
        std::string dir = std::string(g_get_user_runtime_dir()) + "/tavrickbramm-tray";
        std::filesystem::create_directories(dir);
        std::string icon_name = "tray-" + m_id;
        if (m_spec.icon) {
            GdkPixbuf* p = pixbuf_of(*m_spec.icon);
            gdk_pixbuf_save(p, (dir + "/" + icon_name + ".png").c_str(), "png", nullptr, nullptr);
            g_object_unref(p);
        }
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        m_indicator = app_indicator_new_with_path(
            ("tavrickbramm-" + m_id).c_str(), icon_name.c_str(),
            APP_INDICATOR_CATEGORY_APPLICATION_STATUS, dir.c_str());
        G_GNUC_END_IGNORE_DEPRECATIONS
        if (!tooltip.empty()) app_indicator_set_title(m_indicator, tooltip.c_str());
        m_menu = GTK_MENU(g_object_ref_sink(build_menu(m_spec, m_app)));
        app_indicator_set_menu(m_indicator, m_menu);
        app_indicator_set_status(m_indicator, APP_INDICATOR_STATUS_ACTIVE);
    }
    ~IndicatorTray() override {
        app_indicator_set_status(m_indicator, APP_INDICATOR_STATUS_PASSIVE);
        g_object_unref(m_indicator);
        g_object_unref(m_menu);
    }

  private:
    TrayIconSpec m_spec;
    AppHandle& m_app;
    AppIndicator* m_indicator = nullptr;
    GtkMenu* m_menu = nullptr;
};

} // namespace

void GtkTray::remove_all(std::vector<std::unique_ptr<GtkTray>>& trays) {
    // The items share the process's connection, which closes, dropping what it has not written
    // yet, when the last of them lets it go: hold it until it has been flushed.
    GDBusConnection* bus =
        items_made ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
    trays.clear();
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    if (bus) {
        flush_within(bus, bus_flush_bound);
        g_object_unref(bus);
    }
}

Result<std::unique_ptr<GtkTray>> GtkTray::create(std::string id, TrayIconSpec recipe,
                                                 std::string tooltip, AppHandle& app) {
    if (status_notifier_host_present())
        return std::unique_ptr<GtkTray>(
            new IndicatorTray(std::move(id), std::move(recipe), tooltip, app));
    return std::unique_ptr<GtkTray>(new StatusIconTray(std::move(id), std::move(recipe), tooltip, app));
}

} // namespace bramm
