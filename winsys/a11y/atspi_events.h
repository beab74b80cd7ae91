// The window system's facts told on the accessibility bus as AT-SPI2 events,
// in the order screen readers expect them: focus, text changes then the
// caret, selections, a label's new text and name, activation; and each key
// forwarded to the registry's device event controller before it becomes a
// message, held until the registry says whether a listener (a screen
// reader's command) took it. Lives only while we are on the accessibility bus.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "winsys/core/observer.h"

namespace winsys::a11y {

class EventEmitter final : public Observer, public KeyHolder {
public:
    // Made with the pump's context as the thread's default: the answers to
    // our calls are dispatched there.
    EventEmitter(GDBusConnection*, std::function<void()> sent);
    ~EventEmitter();
    EventEmitter(EventEmitter const&) = delete;
    EventEmitter& operator=(EventEmitter const&) = delete;

    // Follows every edit box in the tree (those made later when first asked).
    void follow_edit_boxes();
    // What a listener there from the start would have heard of the present
    // state: the active top-level's activation, then the focused control,
    // as when they happened. For a late join, once we are embedded.
    void announce_present_state();

    // Observer.
    void window_destroying(HWND) override;
    void text_set(HWND, std::string_view before) override;
    void focus_moved(HWND lost, HWND gained) override;
    void activation_changed(HWND top_level, bool active) override;
    void menu_highlight_changed(HWND popup, int was, int now) override;
    void closing() override {}

    // KeyHolder: the key goes to the registry; held for its answer while
    // the registry answers in time.
    bool hold(KeyFact const&, std::uint64_t ticket) override;

    // How long a held key waits for the registry's answer.
    static constexpr std::chrono::milliseconds key_deadline{200};

    // An event on a window's object: org.a11y.atspi.Event.<iface>.<member>.
    void emit(HWND, const char* iface, const char* member, const char* detail, int detail1,
              int detail2, GVariant* any);
    // The same on any object's path.
    void emit_at(std::string const& path, const char* iface, const char* member, const char* detail,
                 int detail1, int detail2, GVariant* any);

private:
    struct EditFollower;
    struct KeyCall;
    static void key_answered(GObject*, GAsyncResult*, gpointer);
    void give_up_waiting();
    void menu_shown(HWND);
    void top_level_gone(HWND);

    GDBusConnection* m_bus;
    std::function<void()> m_sent; // something went out: the pump must run
    std::map<HWND, std::unique_ptr<EditFollower>> m_edits;
    // Keys: whether we wait for the registry (until it misses a deadline,
    // and again once it answers), and the tickets of the keys we hold.
    GMainContext* m_context; // the pump's, where the answers are dispatched
    bool m_waiting = true;
    std::set<std::uint64_t> m_held;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // for late answers
};

} // namespace winsys::a11y
