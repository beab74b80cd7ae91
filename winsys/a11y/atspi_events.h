// The window system's facts told on the accessibility bus as AT-SPI2 events,
// in the order screen readers expect them: focus, text changes then the
// caret, selections, a label's new text and name, activation; and each key
// forwarded to the registry's device event controller before it becomes a
// message. Lives only while we are on the accessibility bus.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "winsys/observer.h"

namespace winsys::a11y {

class EventEmitter final : public Observer {
public:
    EventEmitter(GDBusConnection*, std::function<void()> sent);
    ~EventEmitter();
    EventEmitter(EventEmitter const&) = delete;
    EventEmitter& operator=(EventEmitter const&) = delete;

    // Follows every edit box in the tree (those made later when first asked).
    void follow_edit_boxes();

    // Observer.
    void window_destroying(HWND) override;
    void text_set(HWND, std::string_view before) override;
    void focus_moved(HWND lost, HWND gained) override;
    void activation_changed(HWND top_level, bool active) override;
    void key(HWND target, KeyFact const&) override;
    void closing() override {}

    // An event on a window's object: org.a11y.atspi.Event.<iface>.<member>.
    void emit(HWND, const char* iface, const char* member, const char* detail, int detail1,
              int detail2, GVariant* any);

private:
    struct EditFollower;
    GDBusConnection* m_bus;
    std::function<void()> m_sent; // something went out: the pump must run
    std::map<HWND, std::unique_ptr<EditFollower>> m_edits;
};

} // namespace winsys::a11y
