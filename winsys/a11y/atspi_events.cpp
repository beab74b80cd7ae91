// Events from the window system's own facts. An edit box's changes come from
// its model's listeners (one follower per box), so typing, pasting, undo and
// the bridge's own EditableText calls are told alike; text set on any other
// window comes from the observer. Offsets are characters.
#include "winsys/a11y/atspi_events.h"

#include <algorithm>

#include "winsys/a11y/atspi_tree.h"
#include "winsys/a11y/text_offsets.h"
#include "winsys/api.h"
#include "winsys/boundary/display.h"
#include "winsys/boundary/keysyms.h"
#include "winsys/controls/controls.h"
#include "winsys/controls/edit_model.h"

namespace winsys::a11y {

namespace {

constexpr const char* object_events = "org.a11y.atspi.Event.Object";
constexpr const char* window_events = "org.a11y.atspi.Event.Window";

GVariant* string_value(std::string_view s)
{
    return g_variant_new_string(std::string(s).c_str());
}

} // namespace

// Hears one edit box's model.
struct EventEmitter::EditFollower final : EditListener {
    EventEmitter& emitter;
    HWND hwnd;
    EditModel* model;
    bool had_selection = false;

    EditFollower(EventEmitter& e, HWND h, EditModel* m) : emitter(e), hwnd(h), model(m)
    {
        had_selection = model->has_selection();
        model->add_listener(this);
    }
    ~EditFollower() { model->remove_listener(this); }

    void text_changed(TextChange const& c) override
    {
        auto at = static_cast<int>(c.at.character);
        if (!c.removed.empty())
            emitter.emit(hwnd, object_events, "TextChanged", "delete", at,
                         static_cast<int>(character_count(c.removed)), string_value(c.removed));
        if (!c.inserted.empty())
            emitter.emit(hwnd, object_events, "TextChanged", "insert", at,
                         static_cast<int>(character_count(c.inserted)), string_value(c.inserted));
    }

    void selection_changed(TextPosition anchor, TextPosition caret) override
    {
        bool selection = anchor.byte != caret.byte;
        // A selection appearing, changing or going is news; a bare caret move is not.
        if (selection || had_selection)
            emitter.emit(hwnd, object_events, "TextSelectionChanged", "", 0, 0,
                         g_variant_new_int32(0));
        had_selection = selection;
        emitter.emit(hwnd, object_events, "TextCaretMoved", "", static_cast<int>(caret.character),
                     0, g_variant_new_int32(0));
    }
};

EventEmitter::EventEmitter(GDBusConnection* bus, std::function<void()> sent)
    : m_bus(bus), m_sent(std::move(sent)), m_context(g_main_context_ref_thread_default())
{
    add_observer(this);
    set_key_holder(this);
    follow_edit_boxes();
}

EventEmitter::~EventEmitter()
{
    *m_alive = false;
    set_key_holder(nullptr); // what we still hold goes on
    remove_observer(this);
    m_edits.clear();
    g_main_context_unref(m_context);
}

void EventEmitter::follow_edit_boxes()
{
    std::vector<HWND> pending = children_of(nullptr);
    while (!pending.empty()) {
        HWND h = pending.back();
        pending.pop_back();
        if (EditModel* model = edit_model(h); model && !m_edits.count(h))
            m_edits.emplace(h, std::make_unique<EditFollower>(*this, h, model));
        for (HWND c : children_of(h))
            pending.push_back(c);
    }
}

void EventEmitter::emit(HWND hwnd, const char* iface, const char* member, const char* detail,
                        int detail1, int detail2, GVariant* any)
{
    emit_at(path_of(hwnd), iface, member, detail, detail1, detail2, any);
}

void EventEmitter::emit_at(std::string const& path, const char* iface, const char* member,
                           const char* detail, int detail1, int detail2, GVariant* any)
{
    GVariant* properties = g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0);
    g_dbus_connection_emit_signal(
        m_bus, nullptr, path.c_str(), iface, member,
        g_variant_new("(siiv@a{sv})", detail, detail1, detail2, any, properties), nullptr);
    m_sent();
}

void EventEmitter::window_destroying(HWND hwnd)
{
    m_edits.erase(hwnd);
    if (IsWindow(hwnd) && !parent_of(hwnd) && kind_of(hwnd) != Kind::other) {
        auto tops = children_of(nullptr);
        if (std::find(tops.begin(), tops.end(), hwnd) != tops.end())
            top_level_gone(hwnd);
    }
}

// The tree's changes are told where they happen: on the application, for
// its top-levels (the window, an open menu).
void EventEmitter::menu_shown(HWND menu)
{
    auto tops = children_of(nullptr);
    auto at = std::find(tops.begin(), tops.end(), menu);
    if (at == tops.end())
        return;
    emit(nullptr, object_events, "ChildrenChanged", "add", static_cast<int>(at - tops.begin()), 0,
         g_variant_new("(so)", g_dbus_connection_get_unique_name(m_bus), path_of(menu).c_str()));
    emit(menu, window_events, "Create", "", 0, 0, string_value(""));
    emit(menu, object_events, "StateChanged", "showing", 1, 0, g_variant_new_int32(0));
}

void EventEmitter::top_level_gone(HWND top)
{
    auto tops = children_of(nullptr);
    auto at = std::find(tops.begin(), tops.end(), top);
    bool menu = kind_of(top) == Kind::menu;
    if (menu)
        emit(top, object_events, "StateChanged", "showing", 0, 0, g_variant_new_int32(0));
    emit(top, window_events, "Destroy", "", 0, 0, string_value(menu ? "" : name_of(top)));
    emit(nullptr, object_events, "ChildrenChanged", "remove", static_cast<int>(at - tops.begin()),
         0, g_variant_new("(so)", g_dbus_connection_get_unique_name(m_bus), path_of(top).c_str()));
}

void EventEmitter::menu_highlight_changed(HWND popup, int was, int now)
{
    if (!popup || !IsWindow(popup) || kind_of(popup) != Kind::menu)
        return;
    // What a menu tells of its items as the user moves: the item left, then
    // the one reached, each selected and focused or no longer.
    if (was >= 0) {
        emit_at(item_path(popup, was), object_events, "StateChanged", "selected", 0, 0,
                g_variant_new_int32(0));
        emit_at(item_path(popup, was), object_events, "StateChanged", "focused", 0, 0,
                g_variant_new_int32(0));
    }
    if (now >= 0) {
        emit_at(item_path(popup, now), object_events, "StateChanged", "selected", 1, 0,
                g_variant_new_int32(0));
        emit_at(item_path(popup, now), object_events, "StateChanged", "focused", 1, 0,
                g_variant_new_int32(0));
    }
}

void EventEmitter::text_set(HWND hwnd, std::string_view before)
{
    if (!IsWindow(hwnd))
        return;
    std::string after = text_of(hwnd);
    if (kind_of(hwnd) != Kind::frame) {
        // Told even when the text is the same, as it was set again: a screen
        // reader then says the label's text after every copy.
        if (!before.empty())
            emit(hwnd, object_events, "TextChanged", "delete", 0,
                 static_cast<int>(character_count(before)), string_value(before));
        if (!after.empty())
            emit(hwnd, object_events, "TextChanged", "insert", 0,
                 static_cast<int>(character_count(after)), string_value(after));
    }
    emit(hwnd, object_events, "PropertyChange", "accessible-name", 0, 0,
         string_value(name_of(hwnd)));
}

void EventEmitter::focus_moved(HWND lost, HWND gained)
{
    // The frame holding the focus itself is not news: it has no focused state.
    if (lost && IsWindow(lost) && kind_of(lost) != Kind::frame)
        emit(lost, object_events, "StateChanged", "focused", 0, 0, g_variant_new_int32(0));
    if (gained && IsWindow(gained) && kind_of(gained) != Kind::frame) {
        if (edit_model(gained) && !m_edits.count(gained))
            follow_edit_boxes();
        // A menu takes the focus as it opens: it has just come into the tree.
        if (kind_of(gained) == Kind::menu)
            menu_shown(gained);
        emit(gained, object_events, "StateChanged", "focused", 1, 0, g_variant_new_int32(0));
    }
}

void EventEmitter::activation_changed(HWND top, bool active)
{
    if (kind_of(top) != Kind::frame || (GetWindowLongPtr(top, GWL_STYLE) & WS_POPUP))
        return;
    emit(top, object_events, "StateChanged", "active", active, 0, g_variant_new_int32(0));
    emit(top, window_events, active ? "Activate" : "Deactivate", "", 0, 0,
         string_value(name_of(top)));
}

void EventEmitter::announce_present_state()
{
    HWND active = GetActiveWindow();
    if (active && IsWindow(active))
        activation_changed(active, true);
    HWND focus = GetFocus();
    if (focus && focus != active)
        focus_moved(nullptr, focus);
}

// One key's call to the registry, and what its answer is for.
struct EventEmitter::KeyCall {
    std::shared_ptr<bool> alive;
    EventEmitter* emitter;
    std::uint64_t ticket;
    bool held;
};

bool EventEmitter::hold(KeyFact const& k, std::uint64_t ticket)
{
    // X's modifier mask: Shift, Control, Mod1 (Alt).
    guint16 modifiers = ((k.modifiers & mod_shift) ? 1 : 0) |
                        ((k.modifiers & mod_control) ? 4 : 0) | ((k.modifiers & mod_alt) ? 8 : 0);
    // What a key types is its string only when it is printable: Escape's or
    // Return's control character would stand for the key's name, which a
    // listener takes from the keysym when the string is empty.
    std::string text(k.text);
    bool is_text = !text.empty() && g_unichar_isprint(g_utf8_get_char(text.c_str()));
    if (!is_text)
        text.clear();
    // A screen reader binds its commands to keycodes and keysyms: the
    // keyboard's own, as the display says them (every display does; a key
    // it has no symbol for is known by its virtual key's).
    std::uint32_t keysym = k.keysym ? k.keysym : virtual_key_keysym(k.virtual_key);
    GVariant* event = g_variant_new("((uinnisb))", k.down ? 0u : 1u, static_cast<gint32>(keysym),
                                    static_cast<gint16>(k.code), static_cast<gint16>(modifiers),
                                    static_cast<gint32>(k.timestamp), text.c_str(), is_text);
    bool held = m_waiting;
    if (held)
        m_held.insert(ticket);
    // Held, the key waits for the answer at most key_deadline: a screen
    // reader that hangs must not stop the typing. Not held (the registry
    // missed a deadline), the answer only says that it answers again.
    auto* call = new KeyCall{m_alive, this, ticket, held};
    // Keys come from the window system's dispatch, outside the pump's.
    g_main_context_push_thread_default(m_context);
    g_dbus_connection_call(
        m_bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry/deviceeventcontroller",
        "org.a11y.atspi.DeviceEventController", "NotifyListenersSync", event, G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, held ? static_cast<int>(key_deadline.count()) : -1,
        nullptr, &EventEmitter::key_answered, call);
    g_main_context_pop_thread_default(m_context);
    m_sent();
    return held;
}

void EventEmitter::key_answered(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<KeyCall> call(static_cast<KeyCall*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    bool taken = false;
    if (reply) {
        gboolean consumed = FALSE;
        g_variant_get(reply, "(b)", &consumed);
        taken = consumed;
        g_variant_unref(reply);
    }
    bool timed_out = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
    if (error)
        g_error_free(error);
    if (!*call->alive)
        return; // we left the bus meanwhile; what we held went on then
    EventEmitter& self = *call->emitter;
    if (reply)
        self.m_waiting = true; // it answers (again)
    if (!call->held || !self.m_held.erase(call->ticket))
        return; // a key we gave up on, or never held: gone on already
    if (timed_out) {
        // No answer in time: this key and every one held behind it go on,
        // and the next are not held until the registry answers again.
        release_key(call->ticket, false);
        self.give_up_waiting();
        return;
    }
    release_key(call->ticket, taken);
}

void EventEmitter::give_up_waiting()
{
    m_waiting = false;
    std::set<std::uint64_t> held;
    held.swap(m_held);
    for (std::uint64_t ticket : held)
        release_key(ticket, false);
}

} // namespace winsys::a11y
