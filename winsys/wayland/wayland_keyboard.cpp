// Key codes from wl_keyboard are evdev codes; xkbcommon counts from 8, as X
// does. A key's text goes through the compose state first: a dead key types
// nothing, and the end of a sequence types its result with no key of its own.
#include "winsys/wayland/wayland_keyboard.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "winsys/boundary/input_locale.h"
#include "winsys/boundary/keysyms.h"
#include "winsys/boundary/poller.h"
#include "winsys/text/text_codec.h"
#include "winsys/wayland/wayland_display.h"
#include "winsys/wayland/wayland_keymap.h"
#include "winsys/wayland/wayland_window.h"

namespace winsys {

namespace {

// Turns wl_keyboard events into DisplayEvents on the display's queue. Each C callback casts its
// data pointer back to the WaylandKeyboard and forwards to an on_ method. A press goes from on_key
// through press, which tries the compose state before the plain key text, while modifiers reach
// m_state only through on_modifiers. A held key comes back into press from repeat_due, run by the
// display's poller. Keys are dropped until a keymap has given m_state and an enter has set
// m_window.
WaylandKeyboard* self(void* data)
{
    return static_cast<WaylandKeyboard*>(data);
}

void kb_keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size)
{
    self(data)->on_keymap(format, fd, size);
}

// The array of keys already held at the enter is dropped, so they neither type nor start repeating
// in the window entered.
void kb_enter(void* data, wl_keyboard*, std::uint32_t serial, wl_surface* surface, wl_array*)
{
    self(data)->on_enter(serial, surface);
}

void kb_leave(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface)
{
    self(data)->on_leave(surface);
}

void kb_key(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t time, std::uint32_t key,
            std::uint32_t state)
{
    self(data)->on_key(serial, time, key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
}

void kb_modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                  std::uint32_t latched, std::uint32_t locked, std::uint32_t group)
{
    self(data)->on_modifiers(depressed, latched, locked, group);
}

void kb_repeat_info(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay)
{
    self(data)->on_repeat_info(rate, delay);
}

// The entries are matched to wl_keyboard's events by position, so their order is the protocol's.
wl_keyboard_listener const keyboard_listener = {kb_keymap, kb_enter,     kb_leave,
                                                kb_key,    kb_modifiers, kb_repeat_info};

} // namespace

WaylandKeyboard::WaylandKeyboard(WaylandDisplay& display)
    : m_display(display), m_keyboard(wl_seat_get_keyboard(display.globals().seat))
{
    wl_keyboard_add_listener(m_keyboard, &keyboard_listener, this);
    m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
}

WaylandKeyboard::~WaylandKeyboard()
{
    // The deadline's callback holds this, so it is withdrawn before anything it would use is
    // released.
    m_display.poller().set_deadline(this, std::nullopt, {});
    if (m_compose)
        xkb_compose_state_unref(m_compose);
    if (m_compose_table)
        xkb_compose_table_unref(m_compose_table);
    if (m_state)
        xkb_state_unref(m_state);
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    if (m_context)
        xkb_context_unref(m_context);
    // The release request tells the compositor too, but exists only from a certain version of the
    // interface; before that only the client's proxy can be destroyed.
    if (wl_keyboard_get_version(m_keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(m_keyboard);
    else
        wl_keyboard_destroy(m_keyboard);
}

// Replaces the keymap and its state together, but only once the new keymap has compiled. The
// loader closes fd itself, so it is closed here only when there is no context and the loader was
// not called. The fresh state has no modifiers active until the next on_modifiers.
void WaylandKeyboard::on_keymap(std::uint32_t format, int fd, std::uint32_t size)
{
    xkb_keymap* keymap = m_context ? load_wayland_keymap(m_context, format, fd, size) : nullptr;
    if (!m_context)
        close(fd);
    if (!keymap)
        return; // the keymap we had, if any, stays
    if (m_state)
        xkb_state_unref(m_state);
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    m_keymap = keymap;
    m_state = xkb_state_new(m_keymap);
}

void WaylandKeyboard::ensure_compose()
{
    // The compose table is the locale's: read when the first key is typed,
    // which the first paint does not need.
    if (m_compose_tried || !m_context)
        return;
    // Set before loading, so a locale without a compose table is not looked up again at each key;
    // m_compose then stays null and press uses the plain text.
    m_compose_tried = true;
    std::string locale = choose_input_locale();
    m_compose_table =
        xkb_compose_table_new_from_locale(m_context, locale.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (m_compose_table)
        m_compose = xkb_compose_state_new(m_compose_table, XKB_COMPOSE_STATE_NO_FLAGS);
}

void WaylandKeyboard::on_enter(std::uint32_t serial, wl_surface* surface)
{
    m_display.set_input_serial(serial, false);
    WaylandWindow* w = m_display.window_of(surface);
    // A surface that is no window of ours gives 0, and on_key then pushes nothing.
    m_window = w ? w->id() : 0;
}

// Ends the repeat and drops a half-typed compose sequence, so that a dead key typed before leaving
// does not combine with the first key after the next enter.
void WaylandKeyboard::on_leave(wl_surface*)
{
    m_window = 0;
    m_repeat_key = 0;
    m_next_repeat.reset();
    schedule_repeat();
    if (m_compose)
        xkb_compose_state_reset(m_compose);
}

void WaylandKeyboard::forget(WaylandWindow* w)
{
    if (w && w->id() == m_window) {
        m_window = 0;
        m_repeat_key = 0;
        m_next_repeat.reset();
        schedule_repeat();
    }
}

void WaylandKeyboard::on_modifiers(std::uint32_t depressed, std::uint32_t latched,
                                   std::uint32_t locked, std::uint32_t group)
{
    // The compositor has already worked out the masks, so they are set whole rather than derived
    // from key presses. The group goes in as the locked layout, with the depressed and latched
    // layouts at 0.
    if (m_state)
        xkb_state_update_mask(m_state, depressed, latched, locked, 0, 0, group);
}

void WaylandKeyboard::on_repeat_info(int rate, int delay)
{
    // The upper bound keeps the period in repeat_due at 1 ms or more, so m_repeat_time moves on
    // with each repeat. A new delay counts from the next press.
    m_rate = std::clamp(rate, 0, 1000);
    m_delay = std::chrono::milliseconds(std::clamp(delay, 0, 10000));
}

unsigned WaylandKeyboard::modifiers() const
{
    if (!m_state)
        return 0;
    unsigned mods = 0;
    auto active = [this](char const* name) {
        // The answer is -1 when the keymap has no modifier of that name, hence the comparison with
        // 0 rather than a plain truth test.
        return xkb_state_mod_name_is_active(m_state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    if (active(XKB_MOD_NAME_SHIFT))
        mods |= mod_shift;
    if (active(XKB_MOD_NAME_CTRL))
        mods |= mod_control;
    if (active(XKB_MOD_NAME_ALT))
        mods |= mod_alt;
    return mods;
}

// Needs m_keymap; the callers check m_state first, which is built from it. The lambda gives the
// key's first symbol at level 0, without Shift, in the layout asked for, or 0 if it has none
// there.
unsigned WaylandKeyboard::virtual_key(std::uint32_t code, std::uint32_t sym) const
{
    int groups = static_cast<int>(xkb_keymap_num_layouts_for_key(m_keymap, code));
    return key_virtual_key(sym, groups, [&](int group) -> std::uint32_t {
        xkb_keysym_t const* syms = nullptr;
        int n = xkb_keymap_key_get_syms_by_level(m_keymap, code,
                                                 static_cast<xkb_layout_index_t>(group), 0, &syms);
        return n > 0 ? syms[0] : 0;
    });
}

void WaylandKeyboard::on_key(std::uint32_t serial, std::uint32_t time, std::uint32_t key,
                             bool pressed)
{
    // Passed on before the checks below, so the display learns the serial even when the key itself
    // is dropped.
    m_display.set_input_serial(serial, pressed);
    if (!m_state || !m_window)
        return;
    // For example evdev 30 (KEY_A) becomes 38. m_repeat_key holds this shifted code, and so do the
    // events.
    std::uint32_t code = key + 8;
    if (!pressed) {
        // Only the repeating key's own release stops the repeat: with A held and then B, letting
        // go of A leaves B repeating.
        if (code == m_repeat_key) {
            m_repeat_key = 0;
            m_next_repeat.reset();
            schedule_repeat();
        }
        xkb_keysym_t sym = xkb_state_key_get_one_sym(m_state, code);
        m_display.push(
            DisplayEvent::key_up(m_window, virtual_key(code, sym), modifiers(), time, {sym, code}));
        return;
    }
    press(code, time, false);
    // The last key pressed takes over the repeat. One that does not repeat, as modifiers normally
    // do not, ends the repeat of the key before it.
    if (m_rate > 0 && xkb_keymap_key_repeats(m_keymap, code)) {
        m_repeat_key = code;
        m_repeat_time = time;
        m_next_repeat = Clock::now() + m_delay;
    } else {
        m_repeat_key = 0;
        m_next_repeat.reset();
    }
    schedule_repeat();
}

void WaylandKeyboard::press(std::uint32_t code, std::uint32_t time, bool repeat)
{
    ensure_compose();
    xkb_keysym_t sym = xkb_state_key_get_one_sym(m_state, code);
    std::string text;
    // Modifier symbols are ignored by the feed, not accepted, so Shift in the middle of a sequence
    // goes on to an ordinary key_down and leaves the sequence as it was.
    if (m_compose && xkb_compose_state_feed(m_compose, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(m_compose)) {
        case XKB_COMPOSE_COMPOSING:
            return; // a dead key or the middle of a sequence types nothing yet
        case XKB_COMPOSE_COMPOSED: {
            char buf[64];
            // The result has to be read before the reset, which clears it. The length returned is
            // the full one even if the buffer was too small, so 64 or more means cut text, which
            // is not sent.
            int n = xkb_compose_state_get_utf8(m_compose, buf, sizeof buf);
            xkb_compose_state_reset(m_compose);
            if (n > 0 && static_cast<size_t>(n) < sizeof buf)
                m_display.push(
                    DisplayEvent::text_input(m_window, typed_text({buf, size_t(n)}), time));
            return;
        }
        // The key that broke the sequence is used up with it: neither text nor a key_down is
        // pushed.
        case XKB_COMPOSE_CANCELLED:
            xkb_compose_state_reset(m_compose);
            return;
        case XKB_COMPOSE_NOTHING:
            break;
        }
    }
    char buf[64];
    int n = xkb_state_key_get_utf8(m_state, code, buf, sizeof buf);
    if (n > 0 && static_cast<size_t>(n) < sizeof buf)
        text.assign(buf, static_cast<size_t>(n));
    m_display.push(DisplayEvent::key_down(m_window, virtual_key(code, sym),
                                          typed_text(std::move(text)), modifiers(), repeat, time,
                                          {sym, code}));
}

// To be called after each change to m_repeat_key or m_next_repeat, since the poller knows only
// what was last set here. With no key held the deadline is set to none.
void WaylandKeyboard::schedule_repeat()
{
    m_display.poller().set_deadline(this, m_repeat_key ? m_next_repeat : std::nullopt,
                                    [this] { repeat_due(Clock::now()); });
}

void WaylandKeyboard::repeat_due(TimePoint now)
{
    if (!m_repeat_key || !m_next_repeat || !m_window || !m_state)
        return;
    if (*m_next_repeat > now) {
        schedule_repeat(); // not yet: the poller woke a little early
        return;
    }
    // At 25 a second the period is 40000 microseconds, and m_repeat_time goes up by 40. The max
    // keeps a rate of 0 from dividing by zero.
    auto period = std::chrono::microseconds(1000000 / std::max(m_rate, 1));
    // The event's time moves on with the repeats, for the window system's
    // double-click and typing clocks.
    m_repeat_time += static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(period).count());
    press(m_repeat_key, m_repeat_time, true);
    // Late wake-ups do not pile up repeats: the next is a period from now.
    m_next_repeat = now + period;
    schedule_repeat();
}

} // namespace winsys
