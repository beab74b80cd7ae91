// Watching the accessibility switch on the session bus. Every call is
// asynchronous and made with NO_AUTO_START, so that a desktop without
// accessibility starts nothing on our behalf; org.a11y.Bus appearing later
// (the user turns a screen reader on) is seen through its name's owner.
#include "winsys/a11y/a11y_switch.h"

#include "winsys/boundary/session_bus.h"

namespace winsys::a11y {

namespace {

constexpr const char* bus_name = "org.a11y.Bus";
constexpr const char* bus_path = "/org/a11y/bus";
constexpr const char* status_iface = "org.a11y.Status";

// Cancelled calls still call back, after we are gone: they must not look at us.
bool cancelled(GError* error)
{
    return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// The reply of a call, or null when it failed or was cancelled; either way
// the caller does nothing more (after a cancel its object may be gone).
GVariant* call_reply(GObject* source, GAsyncResult* result)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (error)
        g_error_free(error);
    return reply;
}

} // namespace

A11ySwitch::A11ySwitch(GlibPump& pump, std::function<void(std::string const&)> on_address)
    : m_pump(pump), m_on_address(std::move(on_address)), m_cancel(g_cancellable_new())
{
}

A11ySwitch::~A11ySwitch()
{
    g_cancellable_cancel(m_cancel);
    if (m_bus) {
        if (m_name_watch)
            g_bus_unwatch_name(m_name_watch);
        if (m_subscription)
            g_dbus_connection_signal_unsubscribe(m_bus, m_subscription);
    }
    // Let the cancelled calls finish while the context still runs.
    m_pump.drain();
    if (m_bus) {
        g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
        g_object_unref(m_bus);
    }
    m_pump.drain();
    g_object_unref(m_cancel);
}

bool A11ySwitch::start()
{
    std::string address = session_bus_address();
    if (address.empty())
        return false;
    g_main_context_push_thread_default(m_pump.context());
    g_dbus_connection_new_for_address(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, m_cancel, &A11ySwitch::connected, this);
    g_main_context_pop_thread_default(m_pump.context());
    m_pump.schedule();
    return true;
}

void A11ySwitch::connected(GObject*, GAsyncResult* result, gpointer data)
{
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, &error);
    if (cancelled(error)) {
        g_error_free(error);
        return;
    }
    auto* self = static_cast<A11ySwitch*>(data);
    if (!bus) {
        // No bus after all: as if there were none. Nothing to say to the user.
        g_error_free(error);
        return;
    }
    self->m_bus = bus;
    g_main_context_push_thread_default(self->m_pump.context());
    self->m_subscription = g_dbus_connection_signal_subscribe(
        bus, bus_name, "org.freedesktop.DBus.Properties", "PropertiesChanged", bus_path,
        status_iface, G_DBUS_SIGNAL_FLAGS_NONE, &A11ySwitch::properties_changed, self, nullptr);
    self->m_name_watch = g_bus_watch_name_on_connection(
        bus, bus_name, G_BUS_NAME_WATCHER_FLAGS_NONE, &A11ySwitch::owner_appeared,
        &A11ySwitch::owner_vanished, self, nullptr);
    g_main_context_pop_thread_default(self->m_pump.context());
}

void A11ySwitch::owner_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data)
{
    static_cast<A11ySwitch*>(data)->read_status();
}

void A11ySwitch::owner_vanished(GDBusConnection*, const gchar*, gpointer data)
{
    auto* self = static_cast<A11ySwitch*>(data);
    self->m_enabled = self->m_screen_reader = false;
    self->decide();
}

void A11ySwitch::properties_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar*, GVariant* parameters, gpointer data)
{
    auto* self = static_cast<A11ySwitch*>(data);
    const gchar* iface = nullptr;
    GVariant* changed = nullptr;
    g_variant_get(parameters, "(&s@a{sv}as)", &iface, &changed, nullptr);
    gboolean value = FALSE;
    if (g_variant_lookup(changed, "IsEnabled", "b", &value))
        self->m_enabled = value;
    if (g_variant_lookup(changed, "ScreenReaderEnabled", "b", &value))
        self->m_screen_reader = value;
    g_variant_unref(changed);
    self->decide();
}

void A11ySwitch::read_status()
{
    g_main_context_push_thread_default(m_pump.context());
    g_dbus_connection_call(m_bus, bus_name, bus_path, "org.freedesktop.DBus.Properties", "GetAll",
                           g_variant_new("(s)", status_iface), G_VARIANT_TYPE("(a{sv})"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, m_cancel, &A11ySwitch::got_status,
                           this);
    g_main_context_pop_thread_default(m_pump.context());
}

void A11ySwitch::got_status(GObject* source, GAsyncResult* result, gpointer data)
{
    // A failure means the launcher went meanwhile; its name's watch says so.
    GVariant* reply = call_reply(source, result);
    if (!reply)
        return;
    auto* self = static_cast<A11ySwitch*>(data);
    GVariant* all = nullptr;
    g_variant_get(reply, "(@a{sv})", &all);
    gboolean value = FALSE;
    self->m_enabled = g_variant_lookup(all, "IsEnabled", "b", &value) && value;
    self->m_screen_reader = g_variant_lookup(all, "ScreenReaderEnabled", "b", &value) && value;
    g_variant_unref(all);
    g_variant_unref(reply);
    self->decide();
}

// Tells on_address whether the accessibility bus is wanted; asking for its
// address first when it is.
void A11ySwitch::decide()
{
    bool wanted = m_enabled || m_screen_reader;
    if (wanted == m_wanted)
        return;
    m_wanted = wanted;
    if (!wanted) {
        m_on_address({});
        return;
    }
    g_main_context_push_thread_default(m_pump.context());
    g_dbus_connection_call(m_bus, bus_name, bus_path, bus_name, "GetAddress", nullptr,
                           G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, m_cancel,
                           &A11ySwitch::got_address, this);
    g_main_context_pop_thread_default(m_pump.context());
}

void A11ySwitch::got_address(GObject* source, GAsyncResult* result, gpointer data)
{
    GVariant* reply = call_reply(source, result);
    if (!reply)
        return;
    auto* self = static_cast<A11ySwitch*>(data);
    const gchar* address = nullptr;
    g_variant_get(reply, "(&s)", &address);
    // Turned off again while we asked: then it is not wanted any more.
    if (self->m_wanted && address && *address)
        self->m_on_address(address);
    g_variant_unref(reply);
}

} // namespace winsys::a11y
