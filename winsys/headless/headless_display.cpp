// The headless display: top-levels are image surfaces on an in-memory screen,
// input is whatever a test pushes, and time moves only when the window system
// waits with a deadline.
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
    IRect device = rect_to_device(r, scale);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, device.width()),
                                                    std::max(1, device.height()));
    cairo_surface_set_device_scale(s, scale, scale);
    return s;
}

} // namespace

std::unique_ptr<Display> make_headless_display(std::string& reason)
{
    auto display = std::make_unique<HeadlessDisplay>();
    if (std::optional<double> scale = scale_from_environment())
        display->set_scale(*scale);
    if (int error = display->wake_error()) {
        reason = "cannot create an eventfd: " + std::string(std::strerror(error));
        return nullptr;
    }
    return display;
}

HeadlessDisplay::HeadlessDisplay(int width, int height) : m_now(TimePoint{} + std::chrono::hours(1))
{
    IRect whole{0, 0, width, height};
    m_monitors.push_back({whole, whole, true});
}

HeadlessDisplay::~HeadlessDisplay()
{
    if (m_paint)
        cairo_destroy(m_paint);
    for (auto& [id, t] : m_tops)
        if (t.surface)
            cairo_surface_destroy(t.surface);
}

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

TopLevelId HeadlessDisplay::first_top_level() const
{
    for (auto const& [id, t] : m_tops)
        if (!t.destroyed && !t.request.popup)
            return id;
    return 0;
}

void HeadlessDisplay::note(std::string entry)
{
    if (m_log_listener)
        m_log_listener(entry);
    m_log.push_back(std::move(entry));
}

void HeadlessDisplay::send_configure(TopLevelId id, TopLevel& t)
{
    t.content = t.request.popup ? t.outer
                                : IRect{t.outer.left + frame.left, t.outer.top + frame.top,
                                        t.outer.right - frame.right, t.outer.bottom - frame.bottom};
    if (t.content.right < t.content.left)
        t.content.right = t.content.left;
    if (t.content.bottom < t.content.top)
        t.content.bottom = t.content.top;
    // A new size gets a new buffer with the old pixels in its corner, as a
    // real window keeps them until the next paint.
    cairo_surface_t* fresh = make_surface(t.content, m_scale);
    if (t.surface) {
        cairo_t* cr = cairo_create(fresh);
        cairo_set_source_surface(cr, t.surface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(t.surface);
    }
    t.surface = fresh;
    WindowState state = t.minimized   ? WindowState::minimized
                        : t.maximized ? WindowState::maximized
                                      : WindowState::normal;
    push(DisplayEvent::configure(id, t.outer, t.content, state, m_scale));
}

void HeadlessDisplay::set_scale(double scale)
{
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
    TopLevelId id = m_next++;
    TopLevel& t = m_tops[id];
    t.request = request;
    t.title = request.title;
    t.outer = request.outer;
    t.normal_outer = request.outer;
    note("create " + std::to_string(id) + " " + request.title);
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
    if (minimized == t.minimized && maximized == t.maximized)
        return;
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
    if (TopLevel* t = find(id)) {
        ++t->paints;
        cairo_surface_flush(t->surface);
    }
    if (m_paint)
        cairo_destroy(m_paint);
    m_paint = nullptr;
}

void HeadlessDisplay::set_selection(Selection s, std::string utf8, std::uint32_t)
{
    m_selection[static_cast<int>(s)] = std::move(utf8);
    m_owner[static_cast<int>(s)] = Owner::us;
}

void HeadlessDisplay::set_foreign_selection(Selection s, std::string utf8)
{
    m_selection[static_cast<int>(s)] = std::move(utf8);
    if (std::exchange(m_owner[static_cast<int>(s)], Owner::another_client) == Owner::us)
        push(DisplayEvent::selection_lost(s));
}

void HeadlessDisplay::drop_foreign_selection(Selection s)
{
    if (m_owner[static_cast<int>(s)] != Owner::another_client)
        return;
    m_owner[static_cast<int>(s)] = Owner::nobody;
    m_selection[static_cast<int>(s)].clear();
}

void HeadlessDisplay::set_selection_unanswered(Selection s, bool never)
{
    m_unanswered[static_cast<int>(s)] = never;
}

void HeadlessDisplay::request_selection(Selection s, TopLevelId requestor, size_t max_bytes)
{
    note(std::string("request ") + (s == Selection::clipboard ? "clipboard " : "primary ") +
         std::to_string(max_bytes));
    if (m_owner[static_cast<int>(s)] == Owner::nobody) {
        push(DisplayEvent::selection_failed(requestor, s)); // as the X server refuses it
        return;
    }
    if (m_unanswered[static_cast<int>(s)])
        return;
    // Only what was asked for is copied, as a transfer that stops early would.
    std::string const& all = m_selection[static_cast<int>(s)];
    push(DisplayEvent::selection_data(requestor, s, all.substr(0, utf8_prefix(all, max_bytes))));
}

Display::Wait HeadlessDisplay::wait_event(DisplayEvent& out, std::optional<TimePoint> deadline)
{
    ++m_wait_calls;
    if (m_gone && m_queue.empty())
        return Wait::gone;
    bool polling = deadline && *deadline <= m_now;
    if (m_queue.empty() && !polling && m_idle && !m_idle())
        lose_connection();
    // What is ready already (a watched fd, a wake-up from another thread)
    // comes before time moves on or the session is judged over.
    bool woken = false;
    if (m_queue.empty() && (m_poller.watching() || m_poller.woken()))
        woken = m_poller.wait({}, 0, m_queue).woken;
    if (m_queue.empty() && !woken && !deadline && m_poller.awaiting()) {
        // Only a watched fd or a wake-up can end this wait: sleep for real.
        Poller::Result r;
        do
            r = m_poller.wait({}, -1, m_queue);
        while (r.interrupted);
        woken = r.woken;
    }
    if (!m_queue.empty()) {
        out = std::move(m_queue.front());
        m_queue.pop_front();
        return Wait::event;
    }
    if (woken)
        return Wait::timeout;
    if (deadline) {
        if (*deadline > m_now) {
            m_now = *deadline;
            ++m_timeouts; // a real display would have slept until then
        }
        return Wait::timeout;
    }
    // Nothing will ever happen again: a real display would block forever.
    lose_connection();
    out = std::move(m_queue.front());
    m_queue.pop_front();
    return Wait::event;
}

void HeadlessDisplay::push(DisplayEvent e)
{
    if (m_gone)
        return;
    if (!e.timestamp)
        e.timestamp = m_time;
    m_queue.push_back(std::move(e));
}

void HeadlessDisplay::lose_connection()
{
    if (m_gone)
        return;
    push(DisplayEvent::display_lost());
    m_gone = true;
}

void HeadlessDisplay::advance(std::chrono::milliseconds t)
{
    m_now += t;
    m_time += static_cast<std::uint32_t>(t.count());
}

TopLevelId HeadlessDisplay::top_level_at(int x, int y) const
{
    TopLevelId hit = 0;
    // Later top-levels are above earlier ones; popups above everything.
    for (int pass = 0; pass < 2; ++pass)
        for (auto const& [id, t] : m_tops)
            if (t.mapped && !t.minimized && !t.destroyed && t.request.popup == (pass == 1) &&
                x >= t.outer.left && x < t.outer.right && y >= t.outer.top && y < t.outer.bottom)
                hit = id;
    return hit;
}

HeadlessDisplay::PointerTarget HeadlessDisplay::pointer_target(int x, int y)
{
    // As on X, a grab sends the pointer's events to the grabbing top-level
    // wherever the pointer is.
    PointerTarget p{m_grab && find(m_grab) ? m_grab : top_level_at(x, y), 0, 0};
    if (TopLevel* t = find(p.window)) {
        p.x = x - t->content.left;
        p.y = y - t->content.top;
    }
    return p;
}

DisplayEvent HeadlessDisplay::pointer_event(EventKind kind, int x, int y, int button, unsigned mods)
{
    PointerTarget p = pointer_target(x, y);
    return DisplayEvent::mouse(kind, p.window, p.x, p.y, button, mods, 0);
}

void HeadlessDisplay::mouse_move(int x, int y)
{
    push(pointer_event(EventKind::mouse_move, x, y, 0, 0));
}

void HeadlessDisplay::mouse_down(int x, int y, int button, unsigned mods)
{
    push(pointer_event(EventKind::mouse_move, x, y, 0, mods));
    push(pointer_event(EventKind::mouse_down, x, y, button, mods));
}

void HeadlessDisplay::mouse_up(int x, int y, int button, unsigned mods)
{
    push(pointer_event(EventKind::mouse_up, x, y, button, mods));
}

void HeadlessDisplay::wheel(int x, int y, int notches, unsigned mods)
{
    PointerTarget p = pointer_target(x, y);
    push(DisplayEvent::mouse(EventKind::mouse_move, p.window, p.x, p.y, 0, mods, 0));
    push(DisplayEvent::wheel(p.window, p.x, p.y, notches * wheel_notch, mods, 0));
}

void HeadlessDisplay::click(int x, int y, int button, unsigned mods)
{
    // Separate clicks are further apart than a double click.
    m_time += 1000;
    mouse_down(x, y, button, mods);
    mouse_up(x, y, button, mods);
    m_time += 1000;
}

void HeadlessDisplay::key_down(unsigned vk, std::string text, unsigned mods)
{
    push(DisplayEvent::key_down(m_active, vk, std::move(text), mods, false, 0,
                                {virtual_key_keysym(vk), 0}));
}

void HeadlessDisplay::key_up(unsigned vk, unsigned mods)
{
    push(DisplayEvent::key_up(m_active, vk, mods, 0, {virtual_key_keysym(vk), 0}));
}

void HeadlessDisplay::key(unsigned vk, std::string text, unsigned mods)
{
    key_down(vk, text, mods);
    key_up(vk, mods);
}

void HeadlessDisplay::type(std::string_view utf8)
{
    const char* end = utf8.data() + utf8.size();
    for (const char* p = utf8.data(); p < end;) {
        const char* next = g_utf8_find_next_char(p, end);
        size_t n = next ? static_cast<size_t>(next - p) : static_cast<size_t>(end - p);
        unsigned char c = static_cast<unsigned char>(*p);
        std::string ch(p, n);
        unsigned vk = 0;
        unsigned mods = 0;
        if (c >= 'a' && c <= 'z')
            vk = c - 'a' + 'A';
        else if (c >= 'A' && c <= 'Z') {
            vk = c;
            mods = mod_shift;
        } else if (c >= '0' && c <= '9')
            vk = c;
        else if (c == ' ')
            vk = VK_SPACE;
        key(vk, ch, mods);
        p += n;
    }
}

void HeadlessDisplay::commit_text(std::string utf8)
{
    push(DisplayEvent::text_input(m_active, std::move(utf8)));
}

void HeadlessDisplay::request_close(TopLevelId id)
{
    push(DisplayEvent::close_request(id));
}

void HeadlessDisplay::activate(TopLevelId id)
{
    TopLevel* t = find(id);
    if (!t || !t->mapped || t->request.popup)
        return;
    if (t->minimized)
        apply_state(id, *t, t->maximized ? WindowState::maximized : WindowState::normal);
    make_active(id);
}

void HeadlessDisplay::deactivate(TopLevelId id)
{
    if (m_active != id)
        return;
    m_active = 0;
    push(DisplayEvent::deactivate(id));
}

cairo_surface_t* HeadlessDisplay::screenshot() const
{
    // Every monitor's pixels, in device pixels: the decorations are drawn in
    // logical pixels, the back buffers copied pixel for pixel to where their
    // content is on the device.
    IRect device = rect_to_device(screen_bounds(), m_scale);
    cairo_surface_t* screen =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, device.width(), device.height());
    cairo_surface_set_device_scale(screen, m_scale, m_scale);
    cairo_t* cr = cairo_create(screen);
    cairo_paint(cr); // black where no monitor is
    // Whole device pixels, so that the back buffers stay on the device's grid.
    cairo_translate(cr, -device.left / m_scale, -device.top / m_scale);
    cairo_set_source_rgb(cr, 58 / 255.0, 110 / 255.0, 165 / 255.0);
    for (Monitor const& m : m_monitors)
        cairo_rectangle(cr, m.area.left, m.area.top, m.area.width(), m.area.height());
    cairo_fill(cr);
    for (int pass = 0; pass < 2; ++pass)
        for (auto const& [id, t] : m_tops) {
            if (!t.mapped || t.minimized || t.destroyed || t.request.popup != (pass == 1))
                continue;
            if (!t.request.popup) {
                // The decorations: a border and a caption bar with the title.
                bool active = m_active == id;
                cairo_rectangle(cr, t.outer.left, t.outer.top, t.outer.width(), t.outer.height());
                cairo_set_source_rgb(cr, 0.44, 0.44, 0.44);
                cairo_fill(cr);
                cairo_rectangle(cr, t.outer.left + 1, t.outer.top + 1, t.outer.width() - 2,
                                frame.top - 2);
                if (active)
                    cairo_set_source_rgb(cr, 0.24, 0.47, 0.71);
                else
                    cairo_set_source_rgb(cr, 0.60, 0.60, 0.60);
                cairo_fill(cr);
                PangoLayout* layout = pango_cairo_create_layout(cr);
                PangoFontDescription* font = pango_font_description_from_string("Sans Bold 9");
                pango_layout_set_font_description(layout, font);
                pango_layout_set_text(layout, t.title.c_str(), -1);
                int w = 0, h = 0;
                pango_layout_get_pixel_size(layout, &w, &h);
                cairo_save(cr);
                cairo_rectangle(cr, t.outer.left, t.outer.top, t.outer.width(), frame.top);
                cairo_clip(cr);
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_move_to(cr, t.outer.left + 8, t.outer.top + (frame.top - h) / 2);
                pango_cairo_show_layout(cr, layout);
                cairo_restore(cr);
                pango_font_description_free(font);
                g_object_unref(layout);
            }
            IRect at = rect_to_device(t.content, m_scale);
            double x = at.left / m_scale, y = at.top / m_scale;
            cairo_set_source_surface(cr, t.surface, x, y);
            cairo_rectangle(cr, x, y, at.width() / m_scale, at.height() / m_scale);
            cairo_fill(cr);
        }
    cairo_destroy(cr);
    cairo_surface_flush(screen);
    return screen;
}

bool HeadlessDisplay::write_png(std::string const& path) const
{
    cairo_surface_t* s = screenshot();
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

std::uint32_t HeadlessDisplay::pixel(int x, int y) const
{
    IRect device = rect_to_device(screen_bounds(), m_scale);
    x -= device.left;
    y -= device.top;
    cairo_surface_t* s = screenshot();
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) ||
        y >= cairo_image_surface_get_height(s)) {
        cairo_surface_destroy(s);
        return 0;
    }
    auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    std::uint32_t v = reinterpret_cast<std::uint32_t*>(row)[x] & 0xffffff;
    cairo_surface_destroy(s);
    return v;
}

} // namespace winsys
