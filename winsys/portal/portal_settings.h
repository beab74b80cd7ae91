// Following the desktop's settings portal on the session bus, for a display
// whose desktop has no XSETTINGS (Wayland): connects, reads each key once
// (ReadOne, or Read on a portal without it), and follows SettingChanged. Everything is asynchronous
// and runs on the GLib context that was the thread's default when start()
// was called, which the owner runs (a display: from its loop, once the first
// paint is done, as the accessibility bridge does). Calls are made with
// NO_AUTO_START: a desktop without a portal starts nothing on our behalf,
// and its defaults stay.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <string>

#include "winsys/boundary/desktop_settings.h"
#include "winsys/portal/portal_look.h"

namespace winsys {

class PortalSettings {
public:
    // changed: what settings() answers is not what it answered before.
    explicit PortalSettings(std::function<void()> changed);
    ~PortalSettings();
    PortalSettings(PortalSettings const&) = delete;
    PortalSettings& operator=(PortalSettings const&) = delete;

    // False when there is no session bus to ask (DBUS_SESSION_BUS_ADDRESS).
    bool start();
    DesktopSettings const& settings() const { return m_settings; }
    // The portal has answered every key (or failed to): settings() is what
    // the desktop says, not only the defaults awaiting an answer.
    bool answered() const { return m_answered; }

private:
    static void connected(GObject*, GAsyncResult*, gpointer self);
    void ask(PortalKey key, bool read_one);
    static void answered_one(GObject*, GAsyncResult*, gpointer question);
    static void setting_changed(GDBusConnection*, char const* sender, char const* path,
                                char const* interface, char const* signal, GVariant* parameters,
                                gpointer self);
    void set(char const* ns, char const* key, GVariant* value);
    void update();

    std::function<void()> m_changed;
    GCancellable* m_cancel;
    GDBusConnection* m_bus = nullptr;
    unsigned m_subscription = 0;
    // What the portal said, by namespace and key.
    std::map<std::string, std::map<std::string, GVariant*>> m_values;
    DesktopSettings m_settings;
    size_t m_waiting = 0; // keys asked for, not yet answered
    bool m_answered = false;
};

} // namespace winsys
