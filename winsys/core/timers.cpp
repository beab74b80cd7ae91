// Timers and the caret. Both only ever set the deadline that the display
// sleeps until; nothing here polls. The caret blinks at the desktop's rate
// while its window has the focus, and stops blinking (staying visible) after
// a while without input, so an idle process does not wake at all.
#include <algorithm>
#include <cmath>

#include "winsys/core/internal.h"
#include "winsys/look/desktop_look.h"
#include "winsys/look/theme.h"

namespace winsys {

namespace {

// Well-kept toolkits stop blinking after this long without input.
constexpr std::chrono::seconds blink_timeout{10};

// Half a blink cycle: a desktop rate of 1200 ms gives 600 ms on, then 600 ms off. A result of zero
// makes caret_blinking() false, which leaves the caret steady.
std::chrono::milliseconds half_period()
{
    return caret_blink_time() / 2;
}

// Looks at neither focus nor blink phase. A hidden ancestor of the owner counts as hidden too,
// through IsWindowVisible.
bool caret_shown()
{
    Caret const& c = state().caret;
    return c.owner && c.hide_count == 0 && IsWindowVisible(c.owner);
}

bool caret_blinking()
{
    State& s = state();
    return caret_shown() && s.focus == s.caret.owner && half_period().count() > 0;
}

// Marks only the rectangle the caret has at this moment, so a move needs one call before the
// position changes and one after.
void invalidate_caret()
{
    State& s = state();
    Window* owner = find(s.caret.owner);
    if (!owner)
        return;
    invalidate_surface_rect(top_level_of(owner), caret_rect_on_surface());
}

void update_text_input()
{
    State& s = state();
    Window* owner = find(s.caret.owner);
    Window* top = top_level_of(owner);
    if (!top || s.display_gone)
        return;
    RECT r = caret_rect_on_surface();
    s.display->set_text_input(top->top, {r.left, r.top, r.right, r.bottom},
                              s.focus == s.caret.owner);
}

} // namespace

// In the coordinates of the top-level's surface. With the client origin at x 10, position 5 and
// width 1 this spans 15 to 16, or 14 to 17 when an exact place is set. Empty once the owner is
// gone.
RECT caret_rect_on_surface()
{
    State& s = state();
    Window* owner = find(s.caret.owner);
    if (!owner)
        return {};
    POINT o = client_origin_on_surface(owner);
    // A caret between two pixels reaches into the ones either side.
    int reach = s.caret.exact ? 1 : 0;
    return {o.x + s.caret.pos.x - reach, o.y + s.caret.pos.y,
            o.x + s.caret.pos.x + s.caret.width + reach, o.y + s.caret.pos.y + s.caret.height};
}

// Restarts the blink: the caret shows at once and stays for a whole half period, and the timeout
// counts anew from now. It needs repainting only if it was in its off phase.
void caret_input_happened()
{
    State& s = state();
    if (!s.caret.owner)
        return;
    TimePoint now = s.display->now();
    if (!s.caret.blink_on)
        invalidate_caret();
    s.caret.blink_on = true;
    s.caret.next_toggle = now + half_period();
    s.caret.blink_until = now + blink_timeout;
}

// Refines the whole-pixel position by a fraction, and only if both name nearly the same place.
// With pos.x 15, a text_left of 10 and offset 5.4 is taken (0.4 away), while offset 6.2 is ignored
// (1.2 away). SetCaretPos drops the refinement again.
void set_caret_exact_x(HWND owner, int text_left, double offset)
{
    State& s = state();
    Caret::Exact exact{text_left, offset};
    if (s.caret.owner != owner || std::abs(text_left + offset - s.caret.pos.x) >= 1.0 ||
        s.caret.exact == exact)
        return;
    invalidate_caret();
    s.caret.exact = exact;
}

void draw_caret(Window* top, cairo_t* cr)
{
    State& s = state();
    Window* owner = find(s.caret.owner);
    if (!owner || top_level_of(owner) != top || !caret_shown() || !s.caret.blink_on)
        return;
    RECT r = caret_rect_on_surface();
    RECT clip = visible_rect_on_surface(owner);
    RECT client = client_rect_on_surface(owner);
    // Cut to the owner's client area and to what its ancestors leave visible, so a caret scrolled
    // partly out of view does not paint over neighbours.
    r = {std::max({r.left, clip.left, client.left}), std::max({r.top, clip.top, client.top}),
         std::min({r.right, clip.right, client.right}),
         std::min({r.bottom, clip.bottom, client.bottom})};
    if (r.empty())
        return;
    // A line's width on the device, from the device pixel where the text's
    // glyphs meet, so that it sits between the same pixels as they do.
    cairo_save(cr);
    snapped_rectangle(cr, r.left, r.top, r.width(), r.height());
    cairo_clip(cr);
    POINT o = client_origin_on_surface(owner);
    double x = o.x + s.caret.pos.x;
    // Only the text's left edge is snapped; the offset is added afterwards, so its fraction
    // survives as it does for the glyphs.
    if (s.caret.exact)
        x = snapped_x(cr, o.x + s.caret.exact->text_left) + s.caret.exact->offset;
    // The line below is drawn at r.left, which may include the extra pixel or have been clipped,
    // so this shift brings it to x: with r.left 14 and x 15.4 it moves by 1.4.
    cairo_translate(cr, x - r.left, 0);
    fill_line(cr, {r.left, r.top, r.left + 1, r.bottom}, s.caret.width,
              GetSysColor(COLOR_WINDOWTEXT));
    cairo_restore(cr);
}

// The earliest moment at which post_due_timers() has work; no value means that neither timers nor
// caret need a wake-up.
std::optional<TimePoint> next_deadline()
{
    State& s = state();
    std::optional<TimePoint> next;
    for (Timer const& t : s.timers)
        if (!next || t.due < *next)
            next = t.due;
    // Past blink_until one more wake-up is wanted only if the caret is in its off phase, so that
    // it can be made visible for good.
    if (caret_blinking() && (s.display->now() < s.caret.blink_until || !s.caret.blink_on))
        if (!next || s.caret.next_toggle < *next)
            next = s.caret.next_toggle;
    return next;
}

void post_due_timers()
{
    State& s = state();
    TimePoint now = s.display->now();
    for (Timer& t : s.timers) {
        if (t.due > now)
            continue;
        // Counted from now, not from the missed deadline, so periods slept through are dropped: a
        // 100 ms timer due at 1000 but seen at 1350 posts one message and is next due at 1450.
        t.due = now + t.interval;
        // A timer that is already waiting in the queue is not queued twice.
        bool queued = std::any_of(s.posted.begin(), s.posted.end(), [&](MSG const& m) {
            return m.message == WM_TIMER && m.hwnd == t.hwnd && m.wParam == t.id;
        });
        if (!queued)
            post(t.hwnd, WM_TIMER, t.id, 0);
    }
    if (caret_blinking() && now >= s.caret.next_toggle) {
        if (now >= s.caret.blink_until) {
            // Done blinking: stay visible until the next input.
            if (!s.caret.blink_on) {
                s.caret.blink_on = true;
                invalidate_caret();
            }
            // This lies in the past already, but next_deadline() ignores it while the caret is on
            // and the timeout is over; caret_input_happened() sets a new one.
            s.caret.next_toggle = s.caret.blink_until;
        } else {
            s.caret.blink_on = !s.caret.blink_on;
            s.caret.next_toggle = now + half_period();
            invalidate_caret();
        }
    }
}

} // namespace winsys

using namespace winsys;

// Window and id together name a timer; setting the same pair again replaces its interval and
// restarts it. Intervals under 10 ms are raised to 10, so 0 cannot make the loop spin. The
// callback argument is ignored.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, void*)
{
    State& s = state();
    if (!find(hwnd))
        return 0;
    auto interval = std::chrono::milliseconds(std::max<UINT>(elapse_ms, 10));
    TimePoint due = s.display->now() + interval;
    for (Timer& t : s.timers)
        if (t.hwnd == hwnd && t.id == id) {
            t.interval = interval;
            t.due = due;
            return id;
        }
    s.timers.push_back({hwnd, id, interval, due});
    return id;
}

// Also takes back ticks that are still queued, so that none of them reaches the window after its
// timer is gone.
BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    State& s = state();
    auto before = s.timers.size();
    std::erase_if(s.timers, [&](Timer const& t) { return t.hwnd == hwnd && t.id == id; });
    std::erase_if(s.posted, [&](MSG const& m) {
        return m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id;
    });
    return s.timers.size() != before;
}

BOOL CreateCaret(HWND hwnd, int width, int height)
{
    State& s = state();
    if (!find(hwnd))
        return FALSE;
    // Must come before the record is overwritten: it needs the old owner and position to repaint
    // the old place.
    DestroyCaret();
    s.caret = Caret{};
    s.caret.owner = hwnd;
    s.caret.width = std::max(width, 1);
    s.caret.height = std::max(height, 1);
    caret_input_happened();
    return TRUE;
}

BOOL DestroyCaret()
{
    State& s = state();
    if (!s.caret.owner)
        return FALSE;
    invalidate_caret();
    Window* top = top_level_of(find(s.caret.owner));
    if (top && !s.display_gone)
        s.display->set_text_input(top->top, {}, false);
    s.caret = Caret{};
    return TRUE;
}

BOOL SetCaretPos(int x, int y)
{
    State& s = state();
    if (!s.caret.owner)
        return FALSE;
    // An unchanged position neither restarts the blink nor loses the exact place.
    if (s.caret.pos == POINT{x, y})
        return TRUE;
    invalidate_caret();
    s.caret.pos = {x, y};
    s.caret.exact.reset();
    caret_input_happened();
    invalidate_caret();
    update_text_input();
    return TRUE;
}

// Hides nest: after two HideCaret calls only the second ShowCaret brings the caret back. A null
// window stands for the owner, whichever it is.
BOOL ShowCaret(HWND hwnd)
{
    State& s = state();
    if (!s.caret.owner || (hwnd && hwnd != s.caret.owner) || s.caret.hide_count == 0)
        return FALSE;
    if (--s.caret.hide_count == 0) {
        caret_input_happened();
        invalidate_caret();
        update_text_input();
    }
    return TRUE;
}

BOOL HideCaret(HWND hwnd)
{
    State& s = state();
    if (!s.caret.owner || (hwnd && hwnd != s.caret.owner))
        return FALSE;
    // Tests the count before raising it: only the step from 0 to 1 takes the caret off the screen.
    if (s.caret.hide_count++ == 0)
        invalidate_caret();
    return TRUE;
}
