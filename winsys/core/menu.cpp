// Popup menus: the handle table, the items, the popup top-level that shows
// them and the modal loop that tracks them. While a menu is open it is the
// focus and the capture, and the display grabs the pointer for it, so every
// key and click comes here; the loop also ends when anything takes those away
// (the owner deactivated or destroyed, WM_QUIT, the display gone).
#include "winsys/core/menu.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "winsys/core/internal.h"
#include "winsys/look/theme.h"

namespace winsys {

namespace {

// menu_of_popup() also compares this name to recognise a popup, so no other kind of window may use
// it.
constexpr const char* menu_class = "winsys.popupmenu";
constexpr int frame = 3;       // the raised edge and a pixel of air
constexpr int text_left = 22;  // from the frame: room for a check mark column
constexpr int text_right = 24; // after the widest text
constexpr int separator_height = 7;

// paint() centres the text line in this height, so the 6 extra pixels become 3 above and 3 below.
int item_height(double scale)
{
    return line_height(scale) + 6;
}

// Menu handles are never reused, not even by a later session, so that a
// stale one finds nothing; the menus themselves go with the session.
std::uintptr_t g_next_menu = 0x1000;

// The map holds each Menu by unique_ptr, so the pointer stays good until DestroyMenu or the end of
// the session.
Menu* find_menu(HMENU h)
{
    if (!has_state())
        return nullptr;
    auto& menus = state().menus;
    auto it = menus.find(h);
    return it == menus.end() ? nullptr : it->second.get();
}

// Ties the popup to its Menu: track() passes this to CreateWindowEx, WM_NCCREATE stores it in the
// user data, and later messages find it there. Messages that come before that find null and get
// the default handling.
LRESULT menu_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
        SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        return TRUE;
    }
    auto* menu = reinterpret_cast<Menu*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (!menu || msg == WM_NCDESTROY)
        return DefWindowProc(hwnd, msg, wp, lp);
    return menu->handle(hwnd, msg, wp, lp);
}

void register_menu_class()
{
    WNDCLASS wc;
    // The first track() registers the class and later ones find it here.
    if (GetClassInfo(nullptr, menu_class, &wc))
        return;
    wc = WNDCLASS{};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = menu_proc;
    wc.hCursor = IDC_ARROW;
    wc.lpszClassName = menu_class;
    RegisterClass(&wc);
}

// The caller owns the layout returned and must unref it. The text is the same as layout()
// measured; only the underline is added.
PangoLayout* item_layout(MenuItem const& item, double scale)
{
    PangoLayout* layout = make_layout(item.text, scale);
    if (item.mnemonic >= 0) {
        PangoAttrList* attrs = pango_attr_list_new();
        PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        underline->start_index = static_cast<guint>(item.mnemonic);
        // Attribute ranges are in bytes, so the end is where the next character starts: a two-byte
        // letter at offset 4 is underlined from 4 to 6.
        underline->end_index = static_cast<guint>(
            g_utf8_next_char(item.text.c_str() + item.mnemonic) - item.text.c_str());
        // The list takes over the attribute here, and the layout keeps its own reference to the
        // list, so only ours on the list is dropped.
        pango_attr_list_insert(attrs, underline);
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    return layout;
}

} // namespace

// Splits the marked text into plain text and one mnemonic. "&Save && E&xit" becomes "Save & Exit"
// with mnemonic 0 and 's': the first single & marks, a doubled one stands for itself, and later
// single ones or one at the end are dropped. Going byte by byte is fine in UTF-8, where & never
// occurs inside a longer character. Null text counts as empty.
void Menu::append(UINT flags, UINT_PTR id, const char* text)
{
    MenuItem item;
    item.flags = flags;
    item.id = flags & MF_SEPARATOR ? 0 : id;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '&' && p[1] && p[1] != '&' && item.mnemonic < 0) {
            item.mnemonic = static_cast<int>(item.text.size());
            item.mnemonic_char = g_unichar_tolower(g_utf8_get_char_validated(p + 1, -1));
            continue;
        }
        if (*p == '&' && p[1] == '&')
            ++p;
        else if (*p == '&')
            continue;
        item.text += *p;
    }
    m_items.push_back(std::move(item));
}

// Gives each item its top and bottom, which hit testing, painting and invalidation all read, so it
// must run before the popup shows and again when the font changes. With a line height of 16, an
// item, a separator and an item lie at 3 to 25, 25 to 32 and 32 to 54, and the popup is 57 high.
SIZE Menu::layout()
{
    int widest = 0;
    int y = frame;
    for (MenuItem& item : m_items) {
        item.top = y;
        y += item.separator() ? separator_height : item_height(m_scale);
        item.bottom = y;
        if (!item.separator()) {
            PangoLayout* layout = make_layout(item.text, m_scale);
            PangoRectangle logical;
            pango_layout_get_pixel_extents(layout, nullptr, &logical);
            g_object_unref(layout);
            widest = std::max(widest, logical.width);
        }
    }
    return {frame + text_left + widest + text_right + frame, y + frame};
}

// May return a separator or a disabled item, so callers test selectable() themselves. Bottom is
// exclusive, so a point on a shared border belongs to the lower item.
int Menu::item_at(POINT p) const
{
    RECT client;
    GetClientRect(m_popup, &client);
    if (p.x < frame || p.x >= client.right - frame)
        return -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (p.y >= m_items[i].top && p.y < m_items[i].bottom)
            return static_cast<int>(i);
    return -1;
}

// Repaints just the row that loses the highlight and the one that gains it; -1 stands for no row.
// Observers are told after m_highlight has changed, so a query from them sees the new value.
void Menu::set_highlight(int index)
{
    if (index == m_highlight)
        return;
    auto invalidate = [&](int i) {
        if (i < 0)
            return;
        RECT client;
        GetClientRect(m_popup, &client);
        RECT r{0, m_items[i].top, client.right, m_items[i].bottom};
        InvalidateRect(m_popup, &r, FALSE);
    };
    invalidate(m_highlight);
    int was = m_highlight;
    m_highlight = index;
    invalidate(m_highlight);
    HWND popup = m_popup;
    tell_observers([&](Observer& o) { o.menu_highlight_changed(popup, was, index); });
}

// Up and Down go round, over separators and disabled items.
void Menu::step_highlight(int direction)
{
    int n = static_cast<int>(m_items.size());
    // With no highlight the search starts just outside the list, so that the first step lands on
    // item 0 going down or on the last one going up.
    int start = m_highlight >= 0 ? m_highlight : (direction > 0 ? -1 : n);
    for (int k = 1; k <= n; ++k) {
        // The remainder of a negative number is negative in C++, hence the added n: from 0 upwards
        // among 4 items, -1 % 4 is -1, and this gives 3. After n steps each item has been tried
        // once; if none is selectable, the highlight stays.
        int i = ((start + direction * k) % n + n) % n;
        if (m_items[i].selectable()) {
            set_highlight(i);
            return;
        }
    }
}

// Only records the choice; the loop in track() sees m_done once the current message has been
// dispatched. A miss (-1), a separator or a disabled item changes nothing, and the menu stays
// open.
void Menu::choose(int index)
{
    if (index < 0 || !m_items[index].selectable())
        return;
    m_chosen = m_items[index].id;
    m_done = true;
}

bool Menu::choose_item(int index)
{
    // The index comes from outside, so its upper bound is checked here, which choose() leaves to
    // its callers. Once m_done is set, the first outcome stands.
    if (!m_popup || m_done || index < 0 || index >= static_cast<int>(m_items.size()) ||
        !m_items[static_cast<size_t>(index)].selectable())
        return false;
    choose(index);
    PostMessage(m_popup, WM_NULL, 0, 0); // the loop may be waiting for input
    return true;
}

// An id of 0 is how track() reports that nothing was chosen.
void Menu::dismiss()
{
    m_chosen = 0;
    m_done = true;
}

// A mnemonic that only one enabled item has chooses it; one that several
// share moves the highlight among them.
void Menu::on_mnemonic(char32_t c)
{
    char32_t lower = g_unichar_tolower(static_cast<gunichar>(c));
    std::vector<int> matches;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].selectable() && m_items[i].mnemonic >= 0 &&
            m_items[i].mnemonic_char == lower)
            matches.push_back(static_cast<int>(i));
    if (matches.size() == 1) {
        choose(matches[0]);
    } else if (!matches.empty()) {
        // The matches are in ascending order, so this finds the next one below the highlight. With
        // matches 1, 4 and 6, a highlight at 4 moves to 6, one at 6 wraps to 1, and none (-1) goes
        // to 1.
        auto next = std::upper_bound(matches.begin(), matches.end(), m_highlight);
        set_highlight(next == matches.end() ? matches.front() : *next);
    }
}

void Menu::paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    cairo_t* cr = BeginPaint(hwnd, &ps);
    if (!cr)
        return;
    RECT client;
    GetClientRect(hwnd, &client);
    fill_rect(cr, client, GetSysColor(COLOR_MENU));
    draw_edge(cr, client, Edge::raised);
    for (size_t i = 0; i < m_items.size(); ++i) {
        MenuItem const& item = m_items[i];
        if (item.separator()) {
            // The dark line and the light one below it straddle the middle: a separator from 3 to
            // 10 gets rows 5 and 6.
            int y = (item.top + item.bottom) / 2 - 1;
            fill_rect(cr, {frame + 1, y, client.right - frame - 1, y + 1},
                      GetSysColor(COLOR_BTNSHADOW));
            fill_rect(cr, {frame + 1, y + 1, client.right - frame - 1, y + 2},
                      GetSysColor(COLOR_BTNHIGHLIGHT));
            continue;
        }
        bool lit = static_cast<int>(i) == m_highlight;
        if (lit)
            fill_rect(cr, {frame, item.top, client.right - frame, item.bottom},
                      GetSysColor(COLOR_HIGHLIGHT));
        PangoLayout* layout = item_layout(item, m_scale);
        int x = frame + text_left;
        int y = item.top + (item.bottom - item.top - line_height(m_scale)) / 2;
        if (!item.selectable()) {
            // Embossed, as disabled items have always looked.
            show_layout(cr, layout, x + 1, y + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
            // Drawn second, so that the grey text lies over its light copy one pixel down and
            // right.
            show_layout(cr, layout, x, y, GetSysColor(COLOR_GRAYTEXT));
        } else {
            show_layout(cr, layout, x, y, GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        }
        g_object_unref(layout);
    }
    EndPaint(hwnd, &ps);
}

LRESULT Menu::handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // Means something for mouse messages only. Under capture the point may lie outside the popup,
    // with negative coordinates too.
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    RECT client;
    GetClientRect(hwnd, &client);
    switch (msg) {
    case WM_ERASEBKGND:
        // paint() fills the whole client area, so erasing first would only add flicker.
        return 1;
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_MOUSEACTIVATE:
        // The popup must not become active: track() ends as soon as the active window changes.
        return MA_NOACTIVATE;
    case WM_SETTINGCHANGE: {
        // Measured again in the new font; where it opened stays.
        SIZE size = layout();
        SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_MOUSEMOVE: {
        int i = item_at(p);
        // Over a separator, a disabled item or the outside, the highlight goes out.
        set_highlight(i >= 0 && m_items[i].selectable() ? i : -1);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        // A press outside closes the menu, and goes no further.
        if (!client.contains(p))
            dismiss();
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        // Items are chosen on release, not on press. A release outside them does nothing, so the
        // one that follows the press that opened the menu can leave it open.
        choose(item_at(p));
        return 0;
    case WM_KEYDOWN:
        switch (wp) {
        case VK_UP:
            step_highlight(-1);
            break;
        case VK_DOWN:
            step_highlight(1);
            break;
        case VK_HOME:
            // Clearing the highlight first makes the step start from the edge of the list, so Home
            // finds the first selectable item and End the last.
            set_highlight(-1);
            step_highlight(1);
            break;
        case VK_END:
            set_highlight(-1);
            step_highlight(-1);
            break;
        case VK_RETURN:
            if (m_highlight >= 0)
                choose(m_highlight);
            else
                dismiss();
            break;
        case VK_ESCAPE:
        case VK_APPS:
            dismiss();
            break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Alt and F10 leave menus; Alt+letter works as a mnemonic.
        if (wp == VK_MENU || wp == VK_F10 || wp == VK_F4)
            dismiss();
        return 0;
    case WM_CHAR:
    case WM_SYSCHAR:
        // TranslateMessage makes these from the key messages, as WM_SYSCHAR when Alt is down, so a
        // mnemonic works with or without it.
        on_mnemonic(static_cast<char32_t>(wp));
        return 0;
    case WM_KILLFOCUS:
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        // Somebody else took the keyboard or the pointer. That may happen
        // while the loop waits for input, so wake it.
        if (m_popup == hwnd && !m_done) {
            dismiss();
            PostMessage(hwnd, WM_NULL, 0, 0);
        }
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

// Runs the whole life of one popup and returns the chosen id, or 0. Whatever ends the loop, the
// steps after it give back the grab, the capture and the focus before the window is destroyed.
UINT_PTR Menu::track(HMENU self, int x, int y, HWND owner)
{
    if (m_popup || !IsWindow(owner) || state().display_gone)
        return 0;
    register_menu_class();
    // Sent, not posted, so that the owner can still add items before they are measured. Its
    // handler may destroy the owner, hence the second check.
    SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(self), 0);
    if (!IsWindow(owner))
        return 0;
    // Laid out for the owner's scale, which the popup shares.
    m_scale = scale_of(owner);
    SIZE size = layout();
    // Reset before the window exists, as creating it already sends messages to handle().
    m_highlight = -1;
    m_done = false;
    m_chosen = 0;
    RECT placed = place_menu({x, y}, size);
    HWND popup =
        CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, menu_class, "", WS_POPUP, placed.left,
                       placed.top, size.cx, size.cy, owner, nullptr, nullptr, this);
    if (!popup)
        return 0;
    // From here tracking() is true, so DestroyMenu refuses this menu and a nested track() on it
    // returns 0.
    m_popup = popup;
    // Both are read before the popup takes the focus: one tells the loop whether activation moved,
    // the other is where the focus goes back to.
    HWND active = GetActiveWindow();
    HWND focus = GetFocus();
    ShowWindow(popup, SW_SHOWNA);
    SetFocus(popup);
    SetCapture(popup);
    TopLevelId top = find(popup)->top;
    state().display->grab_pointer(top, true);

    MSG msg;
    while (!m_done) {
        BOOL r = GetMessage(&msg, nullptr, 0, 0);
        if (r == 0) {
            // The quit is for the loop outside; it must still see it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (r < 0)
            break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        // The loop dispatches messages for other windows too, and their handlers may have done
        // anything, so each condition is tested again after every message. Leaving here without
        // m_done counts as dismissed.
        if (!IsWindow(popup) || !IsWindow(owner) || GetActiveWindow() != active ||
            GetCapture() != popup || GetFocus() != popup)
            break;
    }
    UINT_PTR chosen = m_done ? m_chosen : 0;

    State& s = state();
    // The loop may have ended because the popup or the display went away; then there is no grab to
    // give back.
    if (find(popup) && !s.display_gone)
        s.display->grab_pointer(top, false);
    if (GetCapture() == popup)
        ReleaseCapture();
    // If another window has taken the focus meanwhile, it keeps it. Otherwise the focus goes back
    // to the earlier window, provided that it still exists and the same top-level is active.
    if (GetFocus() == popup || !GetFocus())
        SetFocus(active && GetActiveWindow() == active && IsWindow(focus) ? focus : nullptr);
    DestroyWindow(popup);
    m_popup = nullptr;
    m_highlight = -1;
    return chosen;
}

namespace {

// The menu an open popup shows, if hwnd is one.
Menu* menu_of_popup(HWND popup)
{
    char cls[32] = {};
    if (!IsWindow(popup) || !GetClassName(popup, cls, sizeof cls) ||
        std::string_view(cls) != menu_class)
        return nullptr;
    auto* menu = reinterpret_cast<Menu*>(GetWindowLongPtr(popup, GWLP_USERDATA));
    return menu && menu->tracking() ? menu : nullptr;
}

} // namespace

// Fills items with copies, so they stay valid after the menu closes. When popup is no open menu,
// it returns false and leaves both outputs as they were.
bool popup_menu_items(HWND popup, std::vector<PopupItem>& items, int& highlight)
{
    Menu* menu = menu_of_popup(popup);
    if (!menu)
        return false;
    RECT client;
    GetClientRect(popup, &client);
    items.clear();
    for (MenuItem const& item : menu->items()) {
        PopupItem out;
        out.text = item.text;
        out.separator = item.separator();
        out.enabled = item.selectable();
        if (item.mnemonic >= 0) {
            gunichar c = g_unichar_tolower(g_utf8_get_char(item.text.c_str() + item.mnemonic));
            char buf[8] = {};
            // g_unichar_to_utf8 writes at most 6 bytes and no terminator, so the length comes from
            // its return value.
            out.mnemonic.assign(buf, static_cast<size_t>(g_unichar_to_utf8(c, buf)));
        }
        out.rect = {frame, item.top, client.right - frame, item.bottom};
        items.push_back(std::move(out));
    }
    highlight = menu->highlight();
    return true;
}

bool choose_popup_item(HWND popup, int index)
{
    Menu* menu = menu_of_popup(popup);
    return menu && menu->choose_item(index);
}

} // namespace winsys

using namespace winsys;

HMENU CreatePopupMenu()
{
    // The handle is a number to look up, not an address, and must not be dereferenced.
    auto handle = reinterpret_cast<HMENU>(g_next_menu++);
    state().menus[handle] = std::make_unique<Menu>();
    return handle;
}

BOOL DestroyMenu(HMENU h)
{
    Menu* menu = find_menu(h);
    // An open menu is in use by its own loop; it can go once that has ended.
    if (!menu || menu->tracking())
        return FALSE;
    state().menus.erase(h);
    return TRUE;
}

BOOL AppendMenu(HMENU h, UINT flags, UINT_PTR id, const char* text)
{
    Menu* menu = find_menu(h);
    if (!menu)
        return FALSE;
    menu->append(flags, id, text);
    return TRUE;
}

int GetMenuItemCount(HMENU h)
{
    Menu* menu = find_menu(h);
    // Separators count as well; -1 means there is no such menu.
    return menu ? static_cast<int>(menu->items().size()) : -1;
}

UINT GetMenuState(HMENU h, UINT item, UINT flags)
{
    Menu* menu = find_menu(h);
    if (!menu)
        return static_cast<UINT>(-1);
    auto const& items = menu->items();
    for (size_t i = 0; i < items.size(); ++i) {
        // By id, separators are passed over, since append() gave them the id 0. Where several
        // items share an id, the first one answers.
        bool match =
            flags & MF_BYPOSITION ? i == item : !items[i].separator() && items[i].id == item;
        // An enabled item gives 0, so failure needs the separate value -1.
        if (match)
            return items[i].flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR);
    }
    return static_cast<UINT>(-1);
}

// Undoes what append() did to the text: "Save & Exit" with its mnemonic at 0 comes back as "&Save
// && Exit". With null text it returns the full length in bytes, without the terminator.
int GetMenuString(HMENU h, UINT item, char* text, int max, UINT flags)
{
    Menu* menu = find_menu(h);
    if (!menu)
        return 0;
    auto const& items = menu->items();
    for (size_t i = 0; i < items.size(); ++i) {
        bool match =
            flags & MF_BYPOSITION ? i == item : !items[i].separator() && items[i].id == item;
        if (!match)
            continue;
        std::string marked;
        for (size_t at = 0; at < items[i].text.size(); ++at) {
            if (static_cast<int>(at) == items[i].mnemonic)
                marked += '&';
            if (items[i].text[at] == '&')
                marked += '&';
            marked += items[i].text[at];
        }
        if (!text)
            return static_cast<int>(marked.size());
        if (max <= 0)
            return 0;
        // max includes the terminator. With max 3 and a one-byte letter followed by a two-byte
        // one, n starts at 2, inside the second letter, and drops to 1.
        size_t n = std::min(marked.size(), static_cast<size_t>(max - 1));
        while (n > 0 && n < marked.size() && (marked[n] & 0xC0) == 0x80)
            --n; // not inside a character
        marked.copy(text, n);
        text[n] = '\0';
        return static_cast<int>(n);
    }
    return 0;
}

BOOL TrackPopupMenu(HMENU h, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    Menu* menu = find_menu(h);
    if (!menu || !has_state())
        return FALSE;
    UINT_PTR chosen = menu->track(h, x, y, owner);
    // The caller gets the id itself, and no WM_COMMAND is posted.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    // Posted, so the owner handles it in its own loop after the popup has gone. The id travels in
    // 16 bits and must fit in them to arrive whole.
    if (chosen && !(flags & TPM_NONOTIFY))
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    return chosen ? TRUE : FALSE;
}
