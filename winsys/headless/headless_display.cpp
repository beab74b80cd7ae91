// The headless display: top-levels are image surfaces on an in-memory screen,
// input is whatever a test pushes, and time moves only when the window system
// waits with a deadline.
#include "winsys/headless/headless_display.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "winsys/constants.h"

namespace winsys {

namespace {

bool is_minimizing(int cmd)
{
    return cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE ||
           cmd == SW_FORCEMINIMIZE;
}

cairo_surface_t* make_surface(IRect r)
{
    return cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, r.width()),
                                      std::max(1, r.height()));
}

} // namespace

HeadlessDisplay::HeadlessDisplay(int width, int height)
    : m_width(width), m_height(height), m_now(TimePoint{} + std::chrono::hours(1))
{
}

HeadlessDisplay::~HeadlessDisplay()
{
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
    cairo_surface_t* fresh = make_surface(t.content);
    if (t.surface) {
        cairo_t* cr = cairo_create(fresh);
        cairo_set_source_surface(cr, t.surface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(t.surface);
    }
    t.surface = fresh;
    DisplayEvent e;
    e.kind = EventKind::configure;
    e.window = id;
    e.outer = t.outer;
    e.content = t.content;
    e.maximized = t.maximized;
    push(e);
}

TopLevelId HeadlessDisplay::create_top_level(TopLevelSpec const& request)
{
    TopLevelId id = m_next++;
    TopLevel& t = m_tops[id];
    t.request = request;
    t.title = request.title;
    t.outer = request.outer;
    if (request.popup) {
        // Nobody manages a popup, so the display keeps it on the screen.
        int dx = std::max(0, t.outer.right - m_width), dy = std::max(0, t.outer.bottom - m_height);
        dx = std::min(dx, t.outer.left);
        dy = std::min(dy, t.outer.top);
        t.outer = {t.outer.left - dx, t.outer.top - dy, t.outer.right - dx, t.outer.bottom - dy};
    }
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
        t->outer = outer;
        note("geometry " + std::to_string(id));
        send_configure(id, *t);
    }
}

void HeadlessDisplay::push_state(EventKind kind, TopLevelId id)
{
    DisplayEvent e;
    e.kind = kind;
    e.window = id;
    push(e);
}

void HeadlessDisplay::make_active(TopLevelId id)
{
    if (m_active == id)
        return;
    if (m_active) {
        push_state(EventKind::deactivate, m_active);
    }
    m_active = id;
    push_state(EventKind::activate, id);
}

void HeadlessDisplay::set_show_state(TopLevelId id, int cmd)
{
    TopLevel* t = find(id);
    if (!t)
        return;
    t->show_commands.push_back(cmd);
    note("show " + std::to_string(id) + " " + std::to_string(cmd));
    if (cmd == SW_HIDE) {
        t->mapped = false;
        deactivate(id);
        return;
    }
    t->mapped = true;
    if (is_minimizing(cmd)) {
        if (!t->minimized) {
            t->minimized = true;
            push_state(EventKind::minimized, id);
        }
        deactivate(id);
        return;
    }
    if (t->minimized) {
        t->minimized = false;
        push_state(EventKind::restored, id);
    }
    if (cmd == SW_SHOWMAXIMIZED && !t->maximized) {
        t->maximized = true;
        t->outer = {0, 0, m_width, m_height};
        send_configure(id, *t);
    } else if ((cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) && t->maximized) {
        t->maximized = false;
        t->outer = t->request.outer;
        send_configure(id, *t);
    }
    if (cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA && !t->request.popup)
        make_active(id);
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

static cairo_t* g_paint_cr = nullptr;

_cairo* HeadlessDisplay::begin_paint(TopLevelId id)
{
    TopLevel* t = find(id);
    if (!t || g_paint_cr)
        return nullptr;
    g_paint_cr = cairo_create(t->surface);
    return g_paint_cr;
}

void HeadlessDisplay::end_paint(TopLevelId id, IRect const&)
{
    if (TopLevel* t = find(id)) {
        ++t->paints;
        cairo_surface_flush(t->surface);
    }
    if (g_paint_cr)
        cairo_destroy(g_paint_cr);
    g_paint_cr = nullptr;
}

void HeadlessDisplay::set_selection(Selection s, std::string utf8, std::uint32_t)
{
    m_selection[static_cast<int>(s)] = std::move(utf8);
    m_selection_ours[static_cast<int>(s)] = true;
}

void HeadlessDisplay::clear_selection(Selection s)
{
    m_selection_ours[static_cast<int>(s)] = false;
}

void HeadlessDisplay::set_foreign_selection(Selection s, std::string utf8)
{
    m_selection[static_cast<int>(s)] = std::move(utf8);
    if (m_selection_ours[static_cast<int>(s)]) {
        m_selection_ours[static_cast<int>(s)] = false;
        DisplayEvent e;
        e.kind = EventKind::selection_lost;
        e.selection = s;
        push(e);
    }
}

void HeadlessDisplay::set_selection_unanswered(Selection s, bool never)
{
    m_unanswered[static_cast<int>(s)] = never;
}

void HeadlessDisplay::request_selection(Selection s, TopLevelId requestor, size_t max_bytes)
{
    note(std::string("request ") + (s == Selection::clipboard ? "clipboard " : "primary ") +
         std::to_string(max_bytes));
    if (m_unanswered[static_cast<int>(s)])
        return;
    // Only what was asked for is copied, as a transfer that stops early
    // would; the cut steps back to the start of a UTF-8 sequence (at most
    // three bytes: further back, the text is not UTF-8 anyway).
    std::string const& all = m_selection[static_cast<int>(s)];
    size_t n = std::min(all.size(), max_bytes);
    size_t lowest = n > 3 ? n - 3 : 0;
    while (n > lowest && n < all.size() && (static_cast<unsigned char>(all[n]) & 0xC0) == 0x80)
        --n;
    DisplayEvent e;
    e.kind = EventKind::selection_data;
    e.window = requestor;
    e.selection = s;
    e.text = all.substr(0, n);
    e.ok = true;
    push(std::move(e));
}

Display::Wait HeadlessDisplay::wait_event(DisplayEvent& out, std::optional<TimePoint> deadline)
{
    ++m_wait_calls;
    if (m_gone && m_queue.empty())
        return Wait::gone;
    bool polling = deadline && *deadline <= m_now;
    if (m_queue.empty() && !polling && m_idle && !m_idle())
        lose_connection();
    if (!m_queue.empty()) {
        out = std::move(m_queue.front());
        m_queue.pop_front();
        return Wait::event;
    }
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
    DisplayEvent e;
    e.kind = EventKind::display_lost;
    push(e);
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

DisplayEvent HeadlessDisplay::pointer_event(EventKind kind, int x, int y, int button, unsigned mods)
{
    DisplayEvent e;
    e.kind = kind;
    // As on X, a grab sends the pointer's events to the grabbing top-level
    // wherever the pointer is.
    e.window = m_grab && find(m_grab) ? m_grab : top_level_at(x, y);
    e.button = button;
    e.modifiers = mods;
    if (TopLevel* t = find(e.window)) {
        e.x = x - t->content.left;
        e.y = y - t->content.top;
    }
    return e;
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
    DisplayEvent e;
    e.kind = EventKind::key_down;
    e.window = m_active;
    e.key = vk;
    e.text = std::move(text);
    e.modifiers = mods;
    push(e);
}

void HeadlessDisplay::key_up(unsigned vk, unsigned mods)
{
    DisplayEvent e;
    e.kind = EventKind::key_up;
    e.window = m_active;
    e.key = vk;
    e.modifiers = mods;
    push(e);
}

void HeadlessDisplay::key(unsigned vk, std::string text, unsigned mods)
{
    key_down(vk, text, mods);
    key_up(vk, mods);
}

void HeadlessDisplay::type(std::string_view utf8)
{
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::string ch(utf8.substr(i, n));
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
        i += n;
    }
}

void HeadlessDisplay::commit_text(std::string utf8)
{
    DisplayEvent e;
    e.kind = EventKind::text_input;
    e.window = m_active;
    e.text = std::move(utf8);
    push(e);
}

void HeadlessDisplay::request_close(TopLevelId id)
{
    push_state(EventKind::close_request, id);
}

void HeadlessDisplay::activate(TopLevelId id)
{
    make_active(id);
}

void HeadlessDisplay::deactivate(TopLevelId id)
{
    if (m_active != id)
        return;
    m_active = 0;
    push_state(EventKind::deactivate, id);
}

cairo_surface_t* HeadlessDisplay::screenshot() const
{
    cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, m_width, m_height);
    cairo_t* cr = cairo_create(screen);
    cairo_set_source_rgb(cr, 58 / 255.0, 110 / 255.0, 165 / 255.0);
    cairo_paint(cr);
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
            cairo_set_source_surface(cr, t.surface, t.content.left, t.content.top);
            cairo_rectangle(cr, t.content.left, t.content.top, t.content.width(),
                            t.content.height());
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
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    cairo_surface_t* s = screenshot();
    auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    std::uint32_t v = reinterpret_cast<std::uint32_t*>(row)[x] & 0xffffff;
    cairo_surface_destroy(s);
    return v;
}

} // namespace winsys
