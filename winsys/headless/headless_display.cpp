// The headless display: top-levels are image surfaces on an in-memory screen,
// input is whatever a test pushes (headless_input.cpp), and time moves only
// when the window system waits with a deadline (headless_event_loop.cpp).
// Here: making it, and the top-levels as the window system asks for them.
#include "winsys/headless/headless_display.h"

#include "winsys/boundary/keysyms.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "winsys/boundary/display_scale.h"
#include "winsys/constants.h"
#include "winsys/text/text_codec.h"

namespace winsys {

namespace {

// The back buffer of a content rectangle: its device pixels, drawn in logical ones.
cairo_surface_t* make_surface(IRect r, double scale)
{
    // An empty content rectangle still gets one device pixel each way, so there is something to
    // paint on.
    IRect device = rect_to_device(r, scale);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, device.width()),
                                                    std::max(1, device.height()));
    // With this, drawing code keeps to logical coordinates: at scale 2 a point at 10,10 lands on
    // device pixel 20,20.
    cairo_surface_set_device_scale(s, scale, scale);
    return s;
}

} // namespace

std::unique_ptr<Display> make_headless_display(std::string& reason)
{
    auto display = std::make_unique<HeadlessDisplay>();
    // Applied before any top-level exists, so nothing is configured here; a scale other than the
    // default leaves just its log entry.
    if (std::optional<double> scale = scale_from_environment())
        display->set_scale(*scale);
    if (int error = display->wake_error()) {
        reason = "cannot create an eventfd: " + std::string(std::strerror(error));
        return nullptr;
    }
    return display;
}

// The clock starts an hour after a default TimePoint, so a deadline of TimePoint{} is already past
// and wait_event takes it as polling.
HeadlessDisplay::HeadlessDisplay(int width, int height) : m_now(TimePoint{} + std::chrono::hours(1))
{
    IRect whole{0, 0, width, height};
    m_monitors.push_back({whole, whole, true});
}

HeadlessDisplay::~HeadlessDisplay()
{
    if (m_paint)
        cairo_destroy(m_paint);
    // destroy_top_level keeps the record and its surface, so this frees those of destroyed
    // top-levels as well.
    for (auto& [id, t] : m_tops)
        if (t.surface)
            cairo_surface_destroy(t.surface);
}

// Finds living top-levels only, which is how the requests below turn into no-ops on a destroyed
// id. top_level() still returns the destroyed ones, so their record can be read afterwards.
HeadlessDisplay::TopLevel* HeadlessDisplay::find(TopLevelId id)
{
    auto it = m_tops.find(id);
    return it == m_tops.end() || it->second.destroyed ? nullptr : &it->second;
}

HeadlessDisplay::TopLevel const* HeadlessDisplay::top_level(TopLevelId id) const
{
    auto it = m_tops.find(id);
    return it == m_tops.end() ? nullptr : &it->second;
}

// Ids go up and the map is sorted by id, so this is the oldest top-level still alive, hidden ones
// included; 0 when there is none.
TopLevelId HeadlessDisplay::first_top_level() const
{
    for (auto const& [id, t] : m_tops)
        if (!t.destroyed && !t.request.popup)
            return id;
    return 0;
}

void HeadlessDisplay::note(std::string entry)
{
    // The listener has to come first: the entry is moved into the log after it.
    if (m_log_listener)
        m_log_listener(entry);
    m_log.push_back(std::move(entry));
}

// Derives the content from the outer rectangle, replaces the back buffer and queues the configure.
// Callers set outer, the state flags and m_scale beforehand, because all of them are read here.
void HeadlessDisplay::send_configure(TopLevelId id, TopLevel& t)
{
    t.content = t.request.popup ? t.outer
                                : IRect{t.outer.left + frame.left, t.outer.top + frame.top,
                                        t.outer.right - frame.right, t.outer.bottom - frame.bottom};
    // An outer rectangle smaller than its decorations would turn the content inside out; it
    // becomes empty instead.
    if (t.content.right < t.content.left)
        t.content.right = t.content.left;
    if (t.content.bottom < t.content.top)
        t.content.bottom = t.content.top;
    // A new size gets a new buffer with the old pixels in its corner, as a
    // real window keeps them until the next paint.
    cairo_surface_t* fresh = make_surface(t.content, m_scale);
    // A top-level being created has no old pixels. After a change of scale cairo resamples them,
    // so they keep their logical size.
    if (t.surface) {
        cairo_t* cr = cairo_create(fresh);
        cairo_set_source_surface(cr, t.surface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(t.surface);
    }
    t.surface = fresh;
    // Minimised is tested first because an iconified window may still have its maximised flag set.
    WindowState state = t.minimized   ? WindowState::minimized
                        : t.maximized ? WindowState::maximized
                                      : WindowState::normal;
    push(DisplayEvent::configure(id, t.outer, t.content, state, m_scale));
}

void HeadlessDisplay::set_scale(double scale)
{
    // Clamped before the comparison, so a value out of range that ends up at the present scale
    // changes nothing.
    scale = clamp_scale(scale);
    if (scale == m_scale)
        return;
    m_scale = scale;
    note("scale " + std::to_string(scale));
    for (auto& [id, t] : m_tops)
        if (!t.destroyed)
            send_configure(id, t);
}

TopLevelId HeadlessDisplay::create_top_level(TopLevelSpec const& request)
{
    // Ids start at 1, which leaves 0 free to mean no top-level, and are not used again after a
    // destroy.
    TopLevelId id = m_next++;
    TopLevel& t = m_tops[id];
    t.request = request;
    t.title = request.title;
    t.outer = request.outer;
    t.normal_outer = request.outer;
    note("create " + std::to_string(id) + " " + request.title);
    // The first configure is queued before the caller has the id; it is read later, through
    // wait_event.
    send_configure(id, t);
    return id;
}

void HeadlessDisplay::destroy_top_level(TopLevelId id)
{
    TopLevel* t = find(id);
    if (!t)
        return;
    t->destroyed = true;
    t->mapped = false;
    if (m_active == id)
        m_active = 0;
    std::erase(m_focus_order, id);
    if (m_grab == id)
        m_grab = 0;
    note("destroy " + std::to_string(id));
    // Events still queued for this window would otherwise reach the window system after it
    // destroyed it. No deactivate is pushed either, and no other window is given the focus here.
    std::erase_if(m_queue, [id](DisplayEvent const& e) { return e.window == id; });
}

void HeadlessDisplay::set_title(TopLevelId id, std::string_view title)
{
    if (TopLevel* t = find(id)) {
        t->title = title;
        note("title " + std::to_string(id) + " " + t->title);
    }
}

void HeadlessDisplay::set_geometry(TopLevelId id, IRect outer)
{
    if (TopLevel* t = find(id)) {
        // As openbox does, a maximised window stays filling the screen, and
        // goes back to where it was before when it is restored.
        if (t->maximized && !t->request.popup) {
            note("geometry " + std::to_string(id) + " refused: maximised");
            return;
        }
        t->outer = outer;
        note("geometry " + std::to_string(id));
        send_configure(id, *t);
    }
}

// Moves the window to the end of the focus order even when it is active already: 1, 2, 3 becomes
// 2, 3, 1 for window 1. The old window's deactivate is queued before the new one's activate.
void HeadlessDisplay::make_active(TopLevelId id)
{
    std::erase(m_focus_order, id);
    m_focus_order.push_back(id);
    if (m_active == id)
        return;
    if (m_active)
        push(DisplayEvent::deactivate(m_active));
    m_active = id;
    push(DisplayEvent::activate(id));
}

// Hiding or iconifying a window without the focus changes nothing. Otherwise the order is searched
// from its end: with 2, 3, 1 and window 1 leaving, 3 is tried, then 2. Callers clear mapped or set
// minimized first.
void HeadlessDisplay::focus_fallback(TopLevelId leaving)
{
    if (m_active != leaving)
        return;
    // As openbox does (focusLast): the window that had the focus before, if
    // it can still take it.
    for (auto it = m_focus_order.rbegin(); it != m_focus_order.rend(); ++it) {
        TopLevel* t = find(*it);
        if (*it != leaving && t && t->mapped && !t->minimized && !t->request.popup) {
            make_active(*it);
            // The loop must end here, as make_active has just changed the vector it walks.
            return;
        }
    }
    deactivate(leaving);
}

// Minimising keeps the maximised state for the window's return, as openbox
// keeps _NET_WM_STATE_MAXIMIZED_* on an iconic window.
void HeadlessDisplay::apply_state(TopLevelId id, TopLevel& t, WindowState state)
{
    bool minimized = state == WindowState::minimized;
    bool maximized = state == WindowState::maximized || (minimized && t.maximized);
    // Asking for the state it already has queues no configure.
    if (minimized == t.minimized && maximized == t.maximized)
        return;
    // The normal place is saved only on the way into maximised. Going from maximised to minimised
    // leaves both rectangles alone; going on to normal then puts outer back to the saved one.
    if (maximized && !t.maximized) {
        t.normal_outer = t.outer;
        t.outer = work_area_for(t.outer);
    } else if (!maximized && t.maximized) {
        t.outer = t.normal_outer;
    }
    t.minimized = minimized;
    t.maximized = maximized;
    send_configure(id, t);
    if (minimized)
        focus_fallback(id);
}

void HeadlessDisplay::set_state(TopLevelId id, WindowState state)
{
    // Indexed by the enum's value, so the order has to match WindowState.
    static constexpr const char* names[] = {"normal", "minimized", "maximized"};
    TopLevel* t = find(id);
    if (!t)
        return;
    note("state " + std::to_string(id) + " " + names[static_cast<int>(state)]);
    // A hidden window takes its state when it is shown, as a window manager
    // reads WM_HINTS and _NET_WM_STATE when a window is mapped.
    t->asked = state;
    if (t->mapped && !t->request.popup)
        apply_state(id, *t, state);
}

// The remembered state is applied before the activation is considered, so a window shown minimised
// does not take the focus. Showing a mapped window again does not reapply the state.
void HeadlessDisplay::set_visible(TopLevelId id, bool visible, bool activate)
{
    TopLevel* t = find(id);
    if (!t)
        return;
    note("visible " + std::to_string(id) + (visible ? " on" : " off") +
         (activate ? " activate" : ""));
    if (!visible) {
        t->mapped = false;
        focus_fallback(id);
        return;
    }
    if (!t->mapped) {
        t->mapped = true;
        if (!t->request.popup)
            apply_state(id, *t, t->asked);
    }
    if (activate && !t->minimized && !t->request.popup)
        make_active(id);
}

// Leaves asked alone: if the window is hidden and shown again, the last set_state wins over what
// the user chose.
void HeadlessDisplay::user_set_state(TopLevelId id, WindowState state)
{
    if (TopLevel* t = find(id); t && t->mapped && !t->request.popup)
        apply_state(id, *t, state);
}

void HeadlessDisplay::record_show_command(TopLevelId id, int cmd)
{
    if (TopLevel* t = find(id)) {
        t->show_commands.push_back(cmd);
        note("show " + std::to_string(id) + " " + std::to_string(cmd));
    }
}

void HeadlessDisplay::set_cursor(TopLevelId id, CursorShape shape)
{
    if (TopLevel* t = find(id))
        t->cursor = shape;
}

// Only the holder can release the grab; an ungrab from another top-level is logged and otherwise
// ignored.
void HeadlessDisplay::grab_pointer(TopLevelId id, bool grab)
{
    if (grab)
        m_grab = id;
    else if (m_grab == id)
        m_grab = 0;
    note((grab ? "grab " : "ungrab ") + std::to_string(id));
}

void HeadlessDisplay::set_text_input(TopLevelId id, IRect caret, bool active)
{
    if (TopLevel* t = find(id)) {
        t->caret = caret;
        t->text_input = active;
    }
}

// One paint at a time: null while another is open or when the top-level is gone. The context stays
// the display's, and end_paint destroys it.
_cairo* HeadlessDisplay::begin_paint(TopLevelId id)
{
    TopLevel* t = find(id);
    if (!t || m_paint)
        return nullptr;
    m_paint = cairo_create(t->surface);
    return m_paint;
}

void HeadlessDisplay::end_paint(TopLevelId id, IRect const&)
{
    // The context is released below even if the top-level was destroyed during the paint.
    if (TopLevel* t = find(id)) {
        ++t->paints;
        cairo_surface_flush(t->surface);
    }
    if (m_paint)
        cairo_destroy(m_paint);
    m_paint = nullptr;
}

} // namespace winsys
