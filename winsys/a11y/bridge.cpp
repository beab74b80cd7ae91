// Joining the accessibility bus: connect (asynchronously), put our objects
// on it, then embed our root in the registry's desktop, which is when screen
// readers see us. Leaving drops all of it; the switch may turn on again.
// Built into the module velmora-a11y.so with everything else that needs gio.
#include "winsys/a11y/bridge.h"

#include "winsys/a11y/a11y_switch.h"
#include "winsys/a11y/atspi_events.h"
#include "winsys/a11y/atspi_objects.h"
#include "winsys/a11y/atspi_tree.h"
#include "winsys/a11y/module.h"
#include "winsys/boundary/glib_pump.h"
#include "winsys/core/loop.h"

#include <string_view>

// The module's entry, called by the core (a11y_start.cpp) when the loop is
// first idle after the first paint, with a session bus there to look at.
extern "C" bool winsys_a11y_start(char const* build)
{
    if (!build || std::string_view(build) != WINSYS_A11Y_BUILD)
        return false;
    new winsys::a11y::Bridge; // deletes itself when the display closes
    return true;
}

namespace winsys::a11y {

namespace {

bool cancelled(GError* error)
{
    return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

} // namespace

Bridge::Bridge()
{
    add_observer(this);
    look_at_session_bus();
}

Bridge::~Bridge()
{
    remove_observer(this);
    leave();
    m_switch.reset();
    m_pump.reset();
}

void Bridge::closing()
{
    delete this;
}

void Bridge::look_at_session_bus()
{
    // The window system's loop runs the bridge's D-Bus traffic.
    m_pump = std::make_unique<GlibPump>(
        GlibPumpLoop{[](int fd, short events, std::function<void(short)> callback) {
                         return watch_fd(fd, events, std::move(callback));
                     },
                     [](int fd) { unwatch_fd(fd); },
                     [](std::function<void()> work) { return post_work(std::move(work)); }});
    m_switch = std::make_unique<A11ySwitch>(
        *m_pump, [this](std::string const& address) { switched(address); });
    if (!m_switch->start()) {
        m_switch.reset();
        m_pump.reset(); // no session bus: nothing more to do, ever
    }
}

void Bridge::switched(std::string const& address)
{
    leave();
    if (!address.empty())
        join(address);
}

void Bridge::join(std::string const& address)
{
    m_joining = g_cancellable_new();
    g_main_context_push_thread_default(m_pump->context());
    g_dbus_connection_new_for_address(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, m_joining, &Bridge::joined, this);
    g_main_context_pop_thread_default(m_pump->context());
    m_pump->schedule();
}

void Bridge::joined(GObject*, GAsyncResult* result, gpointer data)
{
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, &error);
    if (cancelled(error)) {
        g_error_free(error);
        return;
    }
    auto* self = static_cast<Bridge*>(data);
    if (!bus) {
        g_error_free(error); // the accessibility bus went meanwhile: stay off it
        return;
    }
    self->m_bus = bus;
    GlibPump* pump = self->m_pump.get();
    g_main_context_push_thread_default(pump->context());
    self->m_objects = std::make_unique<AccessibleObjects>(bus);
    self->m_events = std::make_unique<EventEmitter>(bus, [pump] { pump->schedule(); });
    const char* name = g_dbus_connection_get_unique_name(bus);
    g_dbus_connection_call(bus, "org.a11y.atspi.Registry", root_path, "org.a11y.atspi.Socket",
                           "Embed", g_variant_new("((so))", name, root_path),
                           G_VARIANT_TYPE("((so))"), G_DBUS_CALL_FLAGS_NONE, -1, self->m_joining,
                           &Bridge::embedded, self);
    g_main_context_pop_thread_default(pump->context());
    pump->schedule();
}

void Bridge::embedded(GObject* source, GAsyncResult* result, gpointer data)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (cancelled(error)) {
        g_error_free(error);
        return;
    }
    auto* self = static_cast<Bridge*>(data);
    if (!reply) {
        g_error_free(error); // no registry: our objects stay, unseen
        return;
    }
    const gchar* bus_name = nullptr;
    const gchar* path = nullptr;
    g_variant_get(reply, "((&s&o))", &bus_name, &path);
    if (self->m_objects)
        self->m_objects->set_parent(bus_name, path);
    g_variant_unref(reply);
    // Listeners see us from now on: whatever happened before, they missed.
    if (self->m_events)
        self->m_events->announce_present_state();
}

void Bridge::leave()
{
    if (m_joining) {
        g_cancellable_cancel(m_joining);
        m_pump->drain(); // the cancelled calls end now, while we are here
        g_object_unref(m_joining);
        m_joining = nullptr;
    }
    m_events.reset();
    m_objects.reset();
    if (m_bus) {
        g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
        g_object_unref(m_bus);
        m_bus = nullptr;
        m_pump->drain();
    }
}

} // namespace winsys::a11y
