// The desktop's accessibility switch, as the session bus tells it: the
// org.a11y.Status properties IsEnabled and ScreenReaderEnabled of org.a11y.Bus,
// followed while we run. It says when to join the accessibility bus and gives
// its address. Never starts a bus or a service of its own accord.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "winsys/boundary/glib_pump.h"

namespace winsys::a11y {

class A11ySwitch {
public:
    // on_address: the accessibility bus's address when it is wanted, empty
    // when it no longer is. Called from the pump's dispatch.
    A11ySwitch(GlibPump&, std::function<void(std::string const&)> on_address);
    ~A11ySwitch();
    A11ySwitch(A11ySwitch const&) = delete;
    A11ySwitch& operator=(A11ySwitch const&) = delete;

    // Connects to the session bus without waiting; false when there is none
    // to connect to (DBUS_SESSION_BUS_ADDRESS unset: we do not autolaunch).
    bool start();

private:
    static void connected(GObject*, GAsyncResult*, gpointer);
    static void owner_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer);
    static void owner_vanished(GDBusConnection*, const gchar*, gpointer);
    static void properties_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar*, GVariant*, gpointer);
    static void got_status(GObject*, GAsyncResult*, gpointer);
    static void got_address(GObject*, GAsyncResult*, gpointer);
    void read_status();
    void decide();

    GlibPump& m_pump;
    std::function<void(std::string const&)> m_on_address;
    GCancellable* m_cancel = nullptr;
    GDBusConnection* m_bus = nullptr;
    guint m_name_watch = 0;
    guint m_subscription = 0;
    bool m_enabled = false;       // IsEnabled
    bool m_screen_reader = false; // ScreenReaderEnabled
    bool m_wanted = false;        // what we last told on_address
};

} // namespace winsys::a11y
