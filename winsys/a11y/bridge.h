// The bridge's life: watching the desktop's switch, and joining or leaving
// the accessibility bus as it says. One instance per open display, made by
// the module's entry once the first paint is done, and gone with the display.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "winsys/core/observer.h"

namespace winsys {
class GlibPump;
}

namespace winsys::a11y {

class A11ySwitch;
class AccessibleObjects;
class EventEmitter;

class Bridge final : public Observer {
public:
    Bridge();
    ~Bridge();
    Bridge(Bridge const&) = delete;
    Bridge& operator=(Bridge const&) = delete;

    // Observer.
    void closing() override;

private:
    void look_at_session_bus();
    void switched(std::string const& address);
    void join(std::string const& address);
    void leave();
    static void joined(GObject*, GAsyncResult*, gpointer);
    static void embedded(GObject*, GAsyncResult*, gpointer);

    std::unique_ptr<GlibPump> m_pump;
    std::unique_ptr<A11ySwitch> m_switch;
    // While on the accessibility bus.
    GCancellable* m_joining = nullptr;
    GDBusConnection* m_bus = nullptr;
    std::unique_ptr<AccessibleObjects> m_objects;
    std::unique_ptr<EventEmitter> m_events;
};

} // namespace winsys::a11y
