// The accessible objects on the accessibility bus: one D-Bus subtree under
// /org/a11y/atspi/accessible whose nodes are the application ("root") and
// one per window, answering the AT-SPI2 interfaces that fit each window's
// kind. Reads go to the window system as they come; changes go through the
// window system's ordinary interface, so its rules hold for them too.
#pragma once

#include <gio/gio.h>

#include <string>

namespace winsys::a11y {

class AccessibleObjects {
public:
    explicit AccessibleObjects(GDBusConnection*);
    ~AccessibleObjects();
    AccessibleObjects(AccessibleObjects const&) = delete;
    AccessibleObjects& operator=(AccessibleObjects const&) = delete;

    bool registered() const { return m_registration != 0; }
    // Where the registry put us: the desktop, our root's parent.
    void set_parent(std::string bus_name, std::string path);

private:
    friend struct Dispatch;
    GDBusConnection* m_bus;
    guint m_registration = 0;
    guint m_cache = 0; // an empty cache: clients then ask each object itself
    std::string m_parent_bus;
    std::string m_parent_path = "/org/a11y/atspi/null";
    int m_app_id = 0; // the registry gives it through the Id property
};

} // namespace winsys::a11y
