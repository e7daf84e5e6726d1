#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace bramm {

// One icon in the desktop's tray. Where a StatusNotifier host runs on the session bus the icon
// is a StatusNotifier item (its menu on a right click; the host decides about left clicks);
// otherwise an XEmbed tray icon that reports left clicks and opens the menu on a right click.
class GtkTray {
  public:
    virtual ~GtkTray() = default;
    const std::string& id() const { return m_id; }

    // `app` must outlive the icon; handlers run on the GTK main thread.
    static Result<std::unique_ptr<GtkTray>> create(std::string id, TrayIconSpec recipe,
                                                   std::string tooltip, AppHandle& app);

    // At the exit: removes the icons, then waits a bounded time for the session bus to take
    // what is still queued for it, such as the answer to the menu click that quits.
    static void remove_all(std::vector<std::unique_ptr<GtkTray>>& trays);

  protected:
    std::string m_id;
};

} // namespace bramm
