#!/usr/bin/python3
"""A StatusNotifier watcher and host for the application tests, on the session bus in
DBUS_SESSION_BUS_ADDRESS. Run it with Debian's /usr/bin/python3 (it needs python3-gi).

  sni_watcher.py watch READY_FILE   own org.kde.StatusNotifierWatcher, keep the registered items
                                    (dropping those whose owner leaves the bus) and, once the
                                    name is owned, write READY_FILE
  sni_watcher.py items              the registered items, one "BUS_NAME/OBJECT_PATH" a line
  sni_watcher.py props ITEM         the item's properties, one "Name=value" a line
  sni_watcher.py menu ITEM          the item's menu as a host reads it (AboutToShow on the root,
                                    then GetLayout): one "id<TAB>label<TAB>enabled<TAB>visible
                                    <TAB>type" line per top-level entry, id being the menu's own
  sni_watcher.py click ITEM LABEL   AboutToShow on the root, then Event(id, "clicked") on the
                                    top-level entry with this label
  sni_watcher.py click-held ITEM LABEL RELAY_PID APP_PID SECONDS
                                    the same click while the program cannot send: the relay
                                    (bus_relay.py) holds what it sends, a backlog of GetLayout
                                    calls fills its socket, then the click is sent. Once the
                                    program has ended, or after SECONDS, the relay lets its data
                                    through; exits 0 if the click then has its answer
"""
import os
import signal
import sys
import time

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""


def watch(ready_file):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    iface = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
    items = []  # "bus_name/path", in registration order
    name_watches = {}

    def emit(signal, item):
        bus.emit_signal(None, WATCHER_PATH, WATCHER, signal, GLib.Variant("(s)", (item,)))

    def owner_vanished(_conn, name):
        for item in [i for i in items if i.split("/", 1)[0] == name]:
            items.remove(item)
            emit("StatusNotifierItemUnregistered", item)
        Gio.bus_unwatch_name(name_watches.pop(name))

    def on_call(_conn, sender, _path, _iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = params.unpack()
            # An item names either its object path (on the caller's connection) or a bus name
            # (with the protocol's default path).
            if service.startswith("/"):
                item = sender + service
            else:
                item = service + "/StatusNotifierItem"
            owner = item.split("/", 1)[0]
            if item not in items:
                items.append(item)
                if owner not in name_watches:
                    name_watches[owner] = Gio.bus_watch_name_on_connection(
                        bus, owner, Gio.BusNameWatcherFlags.NONE, None, owner_vanished)
                emit("StatusNotifierItemRegistered", item)
            invocation.return_value(None)
        elif method == "RegisterStatusNotifierHost":
            invocation.return_value(None)
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def on_get(_conn, _sender, _path, _iface, prop):
        if prop == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", items)
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if prop == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    bus.register_object(WATCHER_PATH, iface, on_call, on_get, None)
    loop = GLib.MainLoop()

    def acquired(_conn, _name):
        with open(ready_file, "w") as f:
            f.write("%d\n" % os.getpid())

    def lost(_conn, _name):
        sys.stderr.write("sni_watcher: could not own %s\n" % WATCHER)
        loop.quit()

    Gio.bus_own_name_on_connection(bus, WATCHER, Gio.BusNameOwnerFlags.NONE, acquired, lost)
    loop.run()
    return 1


def call(bus_name, path, iface, method, args, reply_type):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    return bus.call_sync(bus_name, path, iface, method, args, GLib.VariantType(reply_type),
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()


def split_item(item):
    name, path = item.split("/", 1)
    return name, "/" + path


def item_props(item):
    name, path = split_item(item)
    (props,) = call(name, path, "org.freedesktop.DBus.Properties", "GetAll",
                    GLib.Variant("(s)", (ITEM_IFACE,)), "(a{sv})")
    return props


def show(value):
    if isinstance(value, (list, tuple)):
        return "(" + ", ".join(show(v) for v in value) + ")"
    return str(value)


def menu_entries(item):
    name = split_item(item)[0]
    menu_path = item_props(item)["Menu"]
    # A host announces the menu before it opens it; the answer (whether it needs an update)
    # does not change what is read next.
    call(name, menu_path, MENU_IFACE, "AboutToShow", GLib.Variant("(i)", (0,)), "(b)")
    _revision, (_root, _root_props, children) = call(
        name, menu_path, MENU_IFACE, "GetLayout",
        GLib.Variant("(iias)", (0, 1, [])), "(u(ia{sv}av))")
    return name, menu_path, [(cid, cprops) for (cid, cprops, _c) in children]


def entry_id(entries, label):
    ids = [cid for cid, props in entries if props.get("label") == label]
    if len(ids) != 1:
        sys.stderr.write("sni_watcher: %d entries labelled %r\n" % (len(ids), label))
        return None
    return ids[0]


def click_args(cid):
    return GLib.Variant("(isvu)", (cid, "clicked", GLib.Variant("i", 0), int(time.time())))


def running(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def click_held(item, label, relay_pid, app_pid, seconds):
    name, menu_path, entries = menu_entries(item)
    cid = entry_id(entries, label)
    if cid is None:
        return 1
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    os.kill(relay_pid, signal.SIGUSR1)
    # Each answer is about a kilobyte: far more than a socket holds. (A call sent with no
    # callback asks for no answer.)
    for _ in range(1000):
        bus.call(name, menu_path, MENU_IFACE, "GetLayout", GLib.Variant("(iias)", (0, 1, [])),
                 None, Gio.DBusCallFlags.NONE, 60000, None, lambda *_: None)
    loop = GLib.MainLoop()
    outcome = {}

    def answered(conn, result):
        try:
            conn.call_finish(result)
            outcome["error"] = None
        except GLib.Error as e:
            outcome["error"] = e.message
        loop.quit()

    bus.call(name, menu_path, MENU_IFACE, "Event", click_args(cid), GLib.VariantType("()"),
             Gio.DBusCallFlags.NONE, 60000, None, answered)
    end = time.monotonic() + seconds
    while running(app_pid) and time.monotonic() < end:
        GLib.MainContext.default().iteration(False)
        time.sleep(0.02)
    os.kill(relay_pid, signal.SIGUSR2)
    GLib.timeout_add_seconds(60, loop.quit)
    loop.run()
    error = outcome.get("error", "none within 60 s")
    if error is not None:
        sys.stderr.write("sni_watcher: the click had no answer: %s\n" % error)
        return 1
    return 0


def main(argv):
    if len(argv) >= 2 and argv[1] == "watch":
        return watch(argv[2])
    if len(argv) == 2 and argv[1] == "items":
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        (items,) = bus.call_sync(WATCHER, WATCHER_PATH, "org.freedesktop.DBus.Properties",
                                 "Get", GLib.Variant("(ss)", (WATCHER, "RegisteredStatusNotifierItems")),
                                 GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000,
                                 None).unpack()
        for item in items:
            print(item)
        return 0
    if len(argv) == 3 and argv[1] == "props":
        for key, value in sorted(item_props(argv[2]).items()):
            print("%s=%s" % (key, show(value)))
        return 0
    if len(argv) == 3 and argv[1] == "menu":
        for cid, props in menu_entries(argv[2])[2]:
            print("%d\t%s\t%s\t%s\t%s" % (cid, props.get("label", ""),
                                          str(props.get("enabled", True)).lower(),
                                          str(props.get("visible", True)).lower(),
                                          props.get("type", "standard")))
        return 0
    if len(argv) == 4 and argv[1] == "click":
        name, menu_path, entries = menu_entries(argv[2])
        cid = entry_id(entries, argv[3])
        if cid is None:
            return 1
        call(name, menu_path, MENU_IFACE, "Event", click_args(cid), "()")
        return 0
    if len(argv) == 7 and argv[1] == "click-held":
        return click_held(argv[2], argv[3], int(argv[4]), int(argv[5]), float(argv[6]))
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
