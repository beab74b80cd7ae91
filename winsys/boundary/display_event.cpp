// The one shape of each kind of DisplayEvent. Every display builds its events
// here, so a field means the same on each of them and a kind never arrives
// with a field its producer forgot to fill in.
#include <cassert>

#include "winsys/boundary/display.h"

namespace winsys {

namespace {

// Common start of the constructors below: it sets kind and window, and every other field keeps its
// default from the struct. A constructor therefore assigns only what its kind carries, and a
// reader finds for instance fd at -1 on anything but fd_ready.
DisplayEvent of(EventKind kind, TopLevelId window)
{
    DisplayEvent e;
    e.kind = kind;
    e.window = window;
    return e;
}

} // namespace

DisplayEvent DisplayEvent::configure(TopLevelId window, IRect outer, IRect content,
                                     WindowState state, double scale)
{
    DisplayEvent e = of(EventKind::configure, window);
    e.outer = outer;
    e.content = content;
    e.state = state;
    e.scale = scale;
    return e;
}

DisplayEvent DisplayEvent::expose(TopLevelId window, IRect dirty)
{
    DisplayEvent e = of(EventKind::expose, window);
    // The dirty rectangle travels in content, and outer stays all zero, so outer must not be read
    // from an expose event.
    e.content = dirty;
    return e;
}

DisplayEvent DisplayEvent::close_request(TopLevelId window, std::uint32_t time)
{
    DisplayEvent e = of(EventKind::close_request, window);
    e.timestamp = time;
    return e;
}

DisplayEvent DisplayEvent::activate(TopLevelId window)
{
    return of(EventKind::activate, window);
}

DisplayEvent DisplayEvent::deactivate(TopLevelId window)
{
    return of(EventKind::deactivate, window);
}

DisplayEvent DisplayEvent::mouse(EventKind kind, TopLevelId window, int x, int y, int button,
                                 unsigned modifiers, std::uint32_t time)
{
    // Checked only in builds without NDEBUG; elsewhere another kind passes through with its button
    // set to 0.
    assert(kind == EventKind::mouse_down || kind == EventKind::mouse_up ||
           kind == EventKind::mouse_move || kind == EventKind::mouse_leave);
    DisplayEvent e = of(kind, window);
    e.x = x;
    e.y = y;
    // A move or leave drops whatever button the caller passed, so a nonzero button always means a
    // press or release.
    e.button = kind == EventKind::mouse_down || kind == EventKind::mouse_up ? button : 0;
    e.modifiers = modifiers;
    e.timestamp = time;
    return e;
}

DisplayEvent DisplayEvent::wheel(TopLevelId window, int x, int y, int delta, unsigned modifiers,
                                 std::uint32_t time)
{
    DisplayEvent e = of(EventKind::wheel, window);
    e.x = x;
    e.y = y;
    // Stored as given, neither rounded to whole notches nor clamped: two notches away from the
    // user are 240, half a notch towards the user is -60.
    e.wheel_delta = delta;
    e.modifiers = modifiers;
    e.timestamp = time;
    return e;
}

DisplayEvent DisplayEvent::key_down(TopLevelId window, unsigned virtual_key, std::string text,
                                    unsigned modifiers, bool repeat, std::uint32_t time,
                                    KeyIdentity identity)
{
    DisplayEvent e = of(EventKind::key_down, window);
    e.key = virtual_key;
    e.key_identity = identity;
    // The text was taken by value, so moving it hands over the string without a second copy. It
    // may be empty for a key that types nothing, and key still tells which one it was.
    e.text = std::move(text);
    e.modifiers = modifiers;
    e.repeat = repeat;
    e.timestamp = time;
    return e;
}

DisplayEvent DisplayEvent::key_up(TopLevelId window, unsigned virtual_key, unsigned modifiers,
                                  std::uint32_t time, KeyIdentity identity)
{
    // A release has no text and leaves repeat false; only key_down carries those.
    DisplayEvent e = of(EventKind::key_up, window);
    e.key = virtual_key;
    e.key_identity = identity;
    e.modifiers = modifiers;
    e.timestamp = time;
    return e;
}

DisplayEvent DisplayEvent::text_input(TopLevelId window, std::string utf8, std::uint32_t time)
{
    DisplayEvent e = of(EventKind::text_input, window);
    // No key is set, so key stays 0, which is how committed text differs from a key press that
    // typed the same characters.
    e.text = std::move(utf8);
    e.timestamp = time;
    return e;
}

DisplayEvent DisplayEvent::preedit(TopLevelId window, std::string utf8, int caret)
{
    DisplayEvent e = of(EventKind::preedit, window);
    e.text = std::move(utf8);
    // Counted in bytes, not characters: after "é", which takes two bytes in UTF-8, the caret is 2.
    // It is not checked against the length of the text here.
    e.preedit_caret = caret;
    return e;
}

DisplayEvent DisplayEvent::selection_data(TopLevelId requestor, Selection which, std::string utf8)
{
    DisplayEvent e = of(EventKind::selection_data, requestor);
    e.selection = which;
    e.text = std::move(utf8);
    // Already the default, but written out because ok is what separates this answer from
    // selection_failed, which has the same kind. An empty text with ok true is a successful
    // answer.
    e.ok = true;
    return e;
}

DisplayEvent DisplayEvent::selection_failed(TopLevelId requestor, Selection which)
{
    // A failure is sent as selection_data too, so a requestor waits for one kind whatever the
    // outcome and must look at ok before using text, which is empty here.
    DisplayEvent e = of(EventKind::selection_data, requestor);
    e.selection = which;
    e.ok = false;
    return e;
}

DisplayEvent DisplayEvent::selection_lost(Selection which, std::uint32_t time)
{
    // Window 0 because a selection belongs to no single top-level; which says whether the
    // clipboard or the primary one went.
    DisplayEvent e = of(EventKind::selection_lost, 0);
    e.selection = which;
    e.timestamp = time;
    return e;
}

DisplayEvent DisplayEvent::display_lost()
{
    return of(EventKind::display_lost, 0);
}

DisplayEvent DisplayEvent::fd_ready(int fd, short revents,
                                    std::shared_ptr<std::function<void(short)>> ready)
{
    DisplayEvent e = of(EventKind::fd_ready, 0);
    e.fd = fd;
    e.revents = revents;
    // The event holds a share of the callback, so the function object lives at least as long as
    // the event does, even if other owners let go meanwhile.
    e.ready = std::move(ready);
    return e;
}

DisplayEvent DisplayEvent::destroyed(TopLevelId window)
{
    return of(EventKind::destroyed, window);
}

DisplayEvent DisplayEvent::settings_changed()
{
    // Carries no values: the receiver asks desktop_settings() for the new ones, just as
    // monitors_changed sends it to monitors().
    return of(EventKind::settings_changed, 0);
}

DisplayEvent DisplayEvent::monitors_changed()
{
    return of(EventKind::monitors_changed, 0);
}

} // namespace winsys
