// The portal's traffic. The signal is subscribed to before ReadAll is sent,
// so that a change made between the two is not lost; values are kept as the
// portal sent them and read again as a whole after each change.
#include "winsys/portal/portal_settings.h"

#include "winsys/session_bus.h"

#include <cstdlib>
#include <iterator>

#include "winsys/portal/portal_look.h"

namespace winsys {

namespace {

constexpr char const* portal_name = "org.freedesktop.portal.Desktop";
constexpr char const* portal_path = "/org/freedesktop/portal/desktop";
constexpr char const* settings_interface = "org.freedesktop.portal.Settings";

// After a cancel the callback still comes, when its object may be gone.
bool cancelled(GError* error)
{
    return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

} // namespace

PortalSettings::PortalSettings(std::function<void()> changed)
    : m_changed(std::move(changed)), m_cancel(g_cancellable_new())
{
}

PortalSettings::~PortalSettings()
{
    g_cancellable_cancel(m_cancel);
    if (m_bus) {
        if (m_subscription)
            g_dbus_connection_signal_unsubscribe(m_bus, m_subscription);
        g_object_unref(m_bus);
    }
    g_object_unref(m_cancel);
    for (auto& [ns, keys] : m_values)
        for (auto& [key, value] : keys)
            g_variant_unref(value);
}

bool PortalSettings::start()
{
    std::string address = session_bus_address();
    if (address.empty())
        return false;
    g_dbus_connection_new_for_address(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, m_cancel, &PortalSettings::connected, this);
    return true;
}

void PortalSettings::connected(GObject*, GAsyncResult* result, gpointer data)
{
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, &error);
    if (cancelled(error)) {
        g_error_free(error);
        return;
    }
    auto* self = static_cast<PortalSettings*>(data);
    if (!bus) {
        g_error_free(error);
        self->m_answered = true; // no bus after all: the defaults stand
        return;
    }
    self->m_bus = bus;
    // The sender is left open: the bus gives signals the portal's unique
    // name, not the well-known one.
    self->m_subscription = g_dbus_connection_signal_subscribe(
        bus, nullptr, settings_interface, "SettingChanged", portal_path, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &PortalSettings::setting_changed, self, nullptr);
    GVariantBuilder namespaces;
    g_variant_builder_init(&namespaces, G_VARIANT_TYPE("as"));
    for (char const* ns : portal_namespaces)
        g_variant_builder_add(&namespaces, "s", ns);
    g_dbus_connection_call(bus, portal_name, portal_path, settings_interface, "ReadAll",
                           g_variant_new("(as)", &namespaces), G_VARIANT_TYPE("(a{sa{sv}})"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, self->m_cancel,
                           &PortalSettings::read_all, self);
}

void PortalSettings::read_all(GObject* source, GAsyncResult* result, gpointer data)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (cancelled(error)) {
        g_error_free(error);
        return;
    }
    auto* self = static_cast<PortalSettings*>(data);
    self->m_answered = true;
    if (!reply) {
        g_error_free(error); // no portal: the defaults stand
        return;
    }
    GVariant* all = g_variant_get_child_value(reply, 0);
    GVariantIter namespaces;
    g_variant_iter_init(&namespaces, all);
    char const* ns = nullptr;
    GVariantIter* keys = nullptr;
    while (g_variant_iter_next(&namespaces, "{&sa{sv}}", &ns, &keys)) {
        char const* key = nullptr;
        GVariant* value = nullptr;
        while (g_variant_iter_next(keys, "{&sv}", &key, &value)) {
            self->set(ns, key, value);
            g_variant_unref(value);
        }
        g_variant_iter_free(keys);
    }
    g_variant_unref(all);
    g_variant_unref(reply);
    self->update();
}

void PortalSettings::setting_changed(GDBusConnection*, char const*, char const*, char const*,
                                     char const*, GVariant* parameters, gpointer data)
{
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)")))
        return;
    auto* self = static_cast<PortalSettings*>(data);
    char const* ns = nullptr;
    char const* key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
    self->set(ns, key, value);
    g_variant_unref(value);
    self->update();
}

void PortalSettings::set(char const* ns, char const* key, GVariant* value)
{
    bool wanted = false;
    for (char const* n : portal_namespaces)
        wanted = wanted || g_str_equal(n, ns);
    if (!wanted)
        return;
    GVariant*& slot = m_values[ns][key];
    if (slot)
        g_variant_unref(slot);
    slot = g_variant_ref_sink(value);
}

void PortalSettings::update()
{
    GVariantBuilder all;
    g_variant_builder_init(&all, G_VARIANT_TYPE("a{sa{sv}}"));
    for (auto const& [ns, keys] : m_values) {
        GVariantBuilder one;
        g_variant_builder_init(&one, G_VARIANT_TYPE("a{sv}"));
        for (auto const& [key, value] : keys)
            g_variant_builder_add(&one, "{sv}", key.c_str(), value);
        g_variant_builder_add(&all, "{sa{sv}}", ns.c_str(), &one);
    }
    GVariant* whole = g_variant_ref_sink(g_variant_builder_end(&all));
    DesktopSettings now = desktop_settings_from_portal(whole);
    g_variant_unref(whole);
    if (now == m_settings)
        return;
    m_settings = std::move(now);
    if (m_changed)
        m_changed();
}

} // namespace winsys
