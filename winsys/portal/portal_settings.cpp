// The portal's traffic. The signal is subscribed to before the settings are
// asked for, so that a change made between the two is not lost; values are
// kept as the portal sent them and read again as a whole after each change.
// Each key is asked for on its own, with ReadOne (or Read, where the portal
// has no ReadOne): a portal with several backends may answer a ReadAll
// filtered to namespaces from another backend than the one its Read asks,
// and only Read's answer is what the desktop's own programs follow.
#include "winsys/portal/portal_settings.h"

#include "winsys/boundary/session_bus.h"

#include <cstdlib>
#include <iterator>
#include <memory>

#include "winsys/portal/portal_look.h"

namespace winsys {

namespace {

// Keeps one DesktopSettings in step with a portal over D-Bus. start() opens the connection,
// connected() subscribes and sends ReadAll, and both read_all() and setting_changed() pass values
// through set() into m_values before calling update(). update() converts the whole store again and
// calls m_changed only if the result differs. One cancellable covers the connecting and the
// ReadAll call, and their callbacks check for cancellation before they touch the object.
constexpr char const* portal_name = "org.freedesktop.portal.Desktop";
constexpr char const* portal_path = "/org/freedesktop/portal/desktop";
constexpr char const* settings_interface = "org.freedesktop.portal.Settings";

// After a cancel the callback still comes, when its object may be gone.
bool cancelled(GError* error)
{
    return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// One key's question, alive until its answer comes.
struct Question {
    PortalSettings* self;
    PortalKey key;
    bool read_one; // ReadOne; else the first version's Read
};

} // namespace

PortalSettings::PortalSettings(std::function<void()> changed)
    : m_changed(std::move(changed)), m_cancel(g_cancellable_new())
{
}

PortalSettings::~PortalSettings()
{
    // Cancelling makes the pending callbacks finish with the cancelled error, which tells them not
    // to use their data pointer.
    g_cancellable_cancel(m_cancel);
    if (m_bus) {
        // Zero means no subscription was made. It has to end here, because the signal callback
        // holds a bare pointer to this object and does not go through the cancellable.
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
    self->m_waiting = std::size(portal_keys);
    for (PortalKey const& key : portal_keys)
        self->ask(key, true);
}

void PortalSettings::ask(PortalKey key, bool read_one)
{
    g_dbus_connection_call(m_bus, portal_name, portal_path, settings_interface,
                           read_one ? "ReadOne" : "Read", g_variant_new("(ss)", key.ns, key.key),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, m_cancel,
                           &PortalSettings::answered_one, new Question{this, key, read_one});
}

void PortalSettings::answered_one(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Question> question(static_cast<Question*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (cancelled(error)) {
        g_error_free(error);
        return;
    }
    PortalSettings* self = question->self;
    if (!reply) {
        // A portal of the first version has Read only; a key the portal
        // does not know, or no portal at all, says nothing.
        bool retry =
            question->read_one && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
        g_error_free(error);
        if (retry) {
            self->ask(question->key, false);
            return;
        }
    } else {
        GVariant* value = g_variant_get_child_value(reply, 0);
        self->set(question->key.ns, question->key.key, value);
        g_variant_unref(value);
        g_variant_unref(reply);
    }
    if (--self->m_waiting == 0) {
        self->m_answered = true;
        self->update();
    }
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
    if (self->m_answered)
        self->update();
}

void PortalSettings::set(char const* ns, char const* key, GVariant* value)
{
    bool wanted = false;
    for (char const* n : portal_namespaces)
        wanted = wanted || g_str_equal(n, ns);
    // Tested before m_values is indexed, since operator[] would create entries for a namespace
    // nobody reads.
    if (!wanted)
        return;
    // A key seen for the first time gets a null slot; a repeated one releases the old value, so
    // each slot owns exactly one reference.
    GVariant*& slot = m_values[ns][key];
    if (slot)
        g_variant_unref(slot);
    // Takes a reference of its own; both callers release theirs afterwards.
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
        // Adding the inner builder ends it and uses up its contents, so it needs no clearing. The
        // stored values are only referenced and stay in m_values.
        g_variant_builder_add(&all, "{sa{sv}}", ns.c_str(), &one);
    }
    // The built variant starts out floating; sinking it gives this function a reference to release
    // once the settings are read.
    GVariant* whole = g_variant_ref_sink(g_variant_builder_end(&all));
    DesktopSettings now = desktop_settings_from_portal(whole);
    g_variant_unref(whole);
    if (now == m_settings)
        return;
    // Stored before the call, so that settings() already gives the new look inside the callback.
    m_settings = std::move(now);
    if (m_changed)
        m_changed();
}

} // namespace winsys
