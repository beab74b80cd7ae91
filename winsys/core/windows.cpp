// Window classes and windows: creation, destruction, the handle table, styles,
// texts, geometry and showing. Handles count up and are not reused while the
// window system runs, so a stale handle finds nothing instead of somebody
// else's window (a new start, as tests make, counts from the beginning).
#include <algorithm>
#include <cstring>

#include "winsys/core/internal.h"

namespace winsys {

namespace {
// Null until state() is first called and again after reset_state(). find() and has_state() look at
// it without creating it.
std::unique_ptr<State> g_state;
}

// Creates the state on first use, so code that only wants to know whether there is one must ask
// has_state().
State& state()
{
    if (!g_state)
        g_state = std::make_unique<State>();
    return *g_state;
}

bool has_state()
{
    return g_state != nullptr;
}

// Takes the class table, the windows and the handle counter with it, so every Window pointer still
// held becomes invalid.
void reset_state()
{
    g_state.reset();
}

// The pointer lasts only as long as the table entry. A window procedure can destroy its window, so
// code that sends a message must look the handle up again before using the pointer.
Window* find(HWND hwnd)
{
    if (!hwnd || !g_state)
        return nullptr;
    auto it = g_state->windows.find(hwnd);
    return it == g_state->windows.end() ? nullptr : it->second.get();
}

// A top-level gives itself. Null comes back for null, and also when a parent on the way up is no
// longer in the table.
Window* top_level_of(Window* w)
{
    while (w && !w->is_top_level())
        w = find(w->parent);
    return w;
}

double scale_of(HWND hwnd)
{
    Window* top = top_level_of(find(hwnd));
    return top ? top->scale : 1.0;
}

// The same inset on all four sides: 2 for a client edge and 1 for a border, so 3 with both. A
// top-level's border is not counted here.
RECT non_client_insets(Window const* w)
{
    int n = 0;
    if (w->ex_style & WS_EX_CLIENTEDGE)
        n += 2;
    if ((w->style & WS_BORDER) && !w->is_top_level())
        n += 1;
    return {n, n, n, n};
}

// A child's rect is relative to its parent's client area, so this climbs to the top-level through
// client_origin_on_surface(), adding one origin per level. With the parent's client origin at 3, a
// child at left 10 lands at 13. The top-level itself starts at 0, 0.
RECT window_rect_on_surface(Window* w)
{
    if (w->is_top_level()) {
        RECT r = w->content;
        return {0, 0, r.width(), r.height()};
    }
    Window* parent = find(w->parent);
    POINT o = parent ? client_origin_on_surface(parent) : POINT{};
    return {o.x + w->rect.left, o.y + w->rect.top, o.x + w->rect.right, o.y + w->rect.bottom};
}

// A window smaller than its insets gets an empty client area, not an inverted one: a width of 4
// with insets of 3 gives left 3 and right 1, and right is then raised to 3.
RECT client_rect_on_surface(Window* w)
{
    RECT r = window_rect_on_surface(w);
    RECT in = non_client_insets(w);
    r = {r.left + in.left, r.top + in.top, r.right - in.right, r.bottom - in.bottom};
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

POINT client_origin_on_surface(Window* w)
{
    RECT r = client_rect_on_surface(w);
    return {r.left, r.top};
}

// Rectangles that do not overlap give the all-zero rectangle, so no caller sees edges the wrong
// way round.
static RECT intersect(RECT a, RECT b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.empty())
        return {};
    return r;
}

// What is left of the window after clipping by the client area of each ancestor, the top-level's
// included. Siblings lying over it and the visible style are not considered.
RECT visible_rect_on_surface(Window* w)
{
    RECT r = window_rect_on_surface(w);
    for (Window* p = find(w->parent); p && !w->is_top_level(); p = find(p->parent)) {
        r = intersect(r, client_rect_on_surface(p));
        if (p->is_top_level())
            break;
    }
    return r;
}

void set_show_listener(ShowListener listener)
{
    state().show_listener = std::move(listener);
}

void fail_window_creation(int nth)
{
    // Restarting the count makes nth relative to this call, whatever was created before.
    state().creations = 0;
    state().fail_creation_at = nth;
}

} // namespace winsys

using namespace winsys;

// A name can be registered once; a second attempt fails and leaves the first class as it was.
BOOL RegisterClass(const WNDCLASS* wc)
{
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc)
        return FALSE;
    auto& classes = state().classes;
    if (classes.count(wc->lpszClassName))
        return FALSE;
    WindowClass& c = classes[wc->lpszClassName];
    c.name = wc->lpszClassName;
    c.wc = *wc;
    // Points the stored class at its own copy of the name, as the caller's string may not outlive
    // this call.
    c.wc.lpszClassName = c.name.c_str();
    return TRUE;
}

// A null out only asks whether the class exists. Asking before the window system has any state
// does not create it.
BOOL GetClassInfo(HINSTANCE, const char* name, WNDCLASS* out)
{
    if (!name || !has_state())
        return FALSE;
    auto it = state().classes.find(name);
    if (it == state().classes.end())
        return FALSE;
    if (out)
        *out = it->second.wc;
    return TRUE;
}

int GetClassName(HWND hwnd, char* buffer, int size)
{
    Window* w = find(hwnd);
    if (!w || !buffer || size <= 0)
        return 0;
    // Cuts to the buffer and leaves room for the terminator: "Button" into 5 bytes gives "Butt"
    // and returns 4.
    int n = std::min<int>(size - 1, static_cast<int>(w->cls->name.size()));
    std::memcpy(buffer, w->cls->name.data(), n);
    buffer[n] = 0;
    return n;
}

// Creation fails on purpose at the nth window when a test asks for it
// (fail_window_creation), to show that callers survive a refusal.
static bool creation_fails_on_purpose()
{
    State& s = state();
    ++s.creations;
    // An exact match, so one creation fails and later ones succeed again without a reset.
    return s.fail_creation_at && s.creations == s.fail_creation_at;
}

// Where a new window goes: a top-level without a place or size gets the
// window system's, and everything is clamped to signed 16 bits, as messages
// carry coordinates and sizes in words.
static RECT initial_rect(bool child, int x, int y, int width, int height)
{
    // x alone decides: when it asks for the default, the y passed in is ignored as well. Width
    // does the same for height further down.
    if (!child && x == CW_USEDEFAULT) {
        // The window system picks the place, cascading like a window manager.
        x = y = 40;
    }
    if (!child && width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    // Place and size are clamped separately, before the edges are added up, so the sum cannot
    // overflow, though the right edge may lie as far out as 65534.
    width = std::clamp(width, 0, 32767);
    height = std::clamp(height, 0, 32767);
    x = std::clamp(x, -32767, 32767);
    y = std::clamp(y, -32767, 32767);
    return {x, y, x + width, y + height};
}

// The window's record, from what its creation asks, in the handle table; it
// is not visible until it is shown.
static Window* add_window(WindowClass& cls, CREATESTRUCT const& cs)
{
    State& s = state();
    auto style = static_cast<DWORD>(cs.style);
    bool child = style & WS_CHILD;
    auto owned = std::make_unique<Window>();
    Window* w = owned.get();
    w->handle = reinterpret_cast<HWND>(s.next_handle++);
    w->cls = &cls;
    w->proc = cls.wc.lpfnWndProc;
    // Visibility is held back even if it was asked for, so that ShowWindow later sees a real
    // change and sends its messages.
    w->style = style & ~WS_VISIBLE;
    w->ex_style = cs.dwExStyle;
    w->text = cs.lpszName ? cs.lpszName : "";
    // Only a child records a parent. The owner of a top-level is passed to the display by
    // open_top_level() and is not kept here.
    w->parent = child ? cs.hwndParent : nullptr;
    // For a child the menu argument carries its control id.
    w->id = child ? static_cast<int>(reinterpret_cast<std::uintptr_t>(cs.hMenu)) : 0;
    w->rect = {cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
    if (!child && (style & WS_POPUP))
        w->rect = keep_on_screen(w->rect);
    // Only the owning pointer moves into the table; the window stays where it is, so w remains
    // valid.
    s.windows.emplace(w->handle, std::move(owned));
    return w;
}

// Asks the display for the top-level behind w, owned by the top-level of
// owner if there is one. On refusal w is dropped and false returned.
static bool open_top_level(Window* w, Window* owner_window)
{
    State& s = state();
    TopLevelSpec request;
    request.outer = {w->rect.left, w->rect.top, w->rect.right, w->rect.bottom};
    request.title = w->text;
    request.app_name = program_name();
    request.app_class = program_class();
    request.popup = w->style & WS_POPUP;
    // The owner given may be a control deep inside a window; its top-level is what the display
    // needs. The new window starts with the same scale.
    if (Window* owner = top_level_of(owner_window)) {
        request.owner = owner->top;
        w->scale = owner->scale;
    }
    w->top = s.display->create_top_level(request);
    if (!w->top) {
        // No message has been sent and nothing but the table knows this window yet, so dropping
        // the entry is all the cleanup needed.
        s.windows.erase(w->handle);
        return false;
    }
    // Until the display says otherwise, the content is the whole rectangle.
    w->content = w->rect;
    // Only top-levels have an invalid region; destroy_tree() frees it.
    w->invalid = cairo_region_create();
    s.top_levels[w->top] = w->handle;
    return true;
}

// WM_NCCREATE and WM_CREATE, either of which may refuse the window (it is
// then destroyed) or destroy it itself. False when the window is gone.
static bool send_create_messages(HWND hwnd, CREATESTRUCT& cs)
{
    // A refused WM_NCCREATE skips WM_CREATE. The two refuse differently: the first by returning 0,
    // the second by returning -1.
    if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return false;
    }
    // The procedure may have destroyed the window and still reported success, so only the handle
    // table can tell.
    return find(hwnd) != nullptr;
}

HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu_or_id,
                    HINSTANCE instance, void* param)
{
    State& s = state();
    if (!s.display || s.display_gone || !class_name)
        return nullptr;
    auto cls = s.classes.find(class_name);
    if (cls == s.classes.end())
        return nullptr;
    bool child = style & WS_CHILD;
    Window* parent_window = find(parent);
    // The order matters for fail_window_creation(): a child without a valid parent is turned away
    // before it is counted.
    if ((child && !parent_window) || creation_fails_on_purpose())
        return nullptr;

    RECT r = initial_rect(child, x, y, width, height);
    // Carries the resolved place and size, so the procedure sees numbers here even where the
    // caller asked for defaults.
    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu_or_id;
    cs.hwndParent = parent;
    cs.cx = r.width();
    cs.cy = r.height();
    cs.x = r.left;
    cs.y = r.top;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = window_name;
    cs.lpszClass = class_name;
    cs.dwExStyle = ex_style;
    Window* w = add_window(cls->second, cs);
    HWND hwnd = w->handle;
    // Linked before the create messages go out, so the parent can already find the child while
    // these are handled; destroy_tree() unlinks it if creation is refused.
    if (child)
        parent_window->children.push_back(hwnd);
    else if (!open_top_level(w, parent_window))
        return nullptr;
    if (!send_create_messages(hwnd, cs))
        return nullptr;
    // Comes last, when WM_CREATE has had its chance to build the contents.
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

// Messages go down and then up the tree: for A with child B the order is WM_DESTROY to A,
// WM_DESTROY and WM_NCDESTROY to B, then WM_NCDESTROY to A. On return w no longer exists.
static void destroy_tree(Window* w)
{
    HWND hwnd = w->handle;
    // Makes DestroyWindow refuse this window from here on, so a procedure that calls it while
    // handling WM_DESTROY does not start a second round.
    w->destroying = true;
    tell_observers([&](Observer& o) { o.window_destroying(hwnd); });
    forget_window(hwnd);
    deliver(w, WM_DESTROY, 0, 0);
    // Children go in creation order; each one is gone before the next starts.
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        if (Window* cw = find(c))
            destroy_tree(cw);
    if ((w = find(hwnd)) == nullptr)
        return;
    deliver(w, WM_NCDESTROY, 0, 0);
    if ((w = find(hwnd)) == nullptr)
        return;

    State& s = state();
    if (Window* parent = find(w->parent)) {
        auto& list = parent->children;
        list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
        // A parent on its way out needs no repaint.
        if (!parent->destroying) {
            RECT r = w->rect;
            InvalidateRect(parent->handle, &r, TRUE);
        }
    }
    if (w->top) {
        s.top_levels.erase(w->top);
        // With the display gone there is nobody to ask, but the region is still ours to free.
        if (!s.display_gone)
            s.display->destroy_top_level(w->top);
        cairo_region_destroy(w->invalid);
    }
    s.windows.erase(hwnd);
}

BOOL DestroyWindow(HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w || w->destroying)
        return FALSE;
    // A visible top-level is hidden first, while its tree is still whole, so that the handlers of
    // the hide messages find their children.
    if (w->is_top_level() && (w->style & WS_VISIBLE))
        ShowWindow(hwnd, SW_HIDE);
    // Handling the hide may have destroyed the window already, which is the outcome the caller
    // wanted.
    if (!(w = find(hwnd)))
        return TRUE;
    destroy_tree(w);
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    return find(hwnd) != nullptr;
}

// True for descendants at any depth, but not for the window itself. The climb ends at the
// top-level, so owned windows do not count as children.
BOOL IsChild(HWND parent, HWND hwnd)
{
    for (Window* w = find(hwnd); w && !w->is_top_level(); w = find(w->parent))
        if (w->parent == parent)
            return TRUE;
    return FALSE;
}

// Null for a top-level even when it has an owner, since only children store a parent.
HWND GetParent(HWND hwnd)
{
    Window* w = find(hwnd);
    return w ? w->parent : nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    Window* w = find(hwnd);
    return w ? w->id : 0;
}

// Searches direct children only, and the earliest created wins if an id occurs twice.
HWND GetDlgItem(HWND parent, int id)
{
    Window* p = find(parent);
    if (!p)
        return nullptr;
    for (HWND c : p->children)
        if (Window* w = find(c); w && w->id == id)
            return c;
    return nullptr;
}

// Siblings run in creation order. The last child, a top-level and any relation other than these
// two give null.
HWND GetWindow(HWND hwnd, UINT relation)
{
    Window* w = find(hwnd);
    if (!w)
        return nullptr;
    if (relation == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (relation == GW_HWNDNEXT) {
        Window* p = find(w->parent);
        if (!p)
            return nullptr;
        auto it = std::find(p->children.begin(), p->children.end(), hwnd);
        if (it != p->children.end() && ++it != p->children.end())
            return *it;
    }
    return nullptr;
}

// An index not listed reads as 0, which is also the answer for a stale handle.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    Window* w = find(hwnd);
    if (!w)
        return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_ID:
        return w->id;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(w->ex_style);
    case GWLP_USERDATA:
        return w->user_data;
    }
    return 0;
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    Window* w = find(hwnd);
    if (!w)
        return 0;
    // Read before the switch changes it, so the caller can put it back later, as when it replaces
    // the window procedure and passes messages on to the old one.
    LONG_PTR old = GetWindowLongPtr(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC:
        // A null procedure is ignored, so the window keeps one that can be called.
        if (value)
            w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_ID:
        w->id = static_cast<int>(value);
        break;
    case GWL_STYLE:
        // Visibility changes only through ShowWindow.
        w->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (w->style & WS_VISIBLE);
        // Style bits can alter what is drawn; WS_BORDER, for one, moves a child's client area.
        InvalidateRect(hwnd, nullptr, TRUE);
        break;
    case GWL_EXSTYLE:
        w->ex_style = static_cast<DWORD>(value);
        break;
    case GWLP_USERDATA:
        w->user_data = value;
        break;
    }
    return old;
}

// Copies at most size - 1 bytes, never ending inside a UTF-8 sequence.
int GetWindowText(HWND hwnd, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Cleared first, so the caller has a valid empty string even when the handle is stale.
    buffer[0] = 0;
    if (!find(hwnd))
        return 0;
    return static_cast<int>(
        SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd)
{
    return find(hwnd) ? static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

BOOL SetWindowText(HWND hwnd, const char* text)
{
    if (!find(hwnd))
        return FALSE;
    // Null is sent as an empty string, so the procedure gets a readable pointer. It is the
    // procedure that stores the text and decides the result.
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE
                                                                                        : FALSE;
}

// In screen coordinates. A child's place on the surface is shifted by where the top-level's
// content sits: surface x 13 with the content at 100 gives 113. A top-level answers with its outer
// rectangle instead.
BOOL GetWindowRect(HWND hwnd, RECT* out)
{
    Window* w = find(hwnd);
    if (!w || !out)
        return FALSE;
    if (w->is_top_level()) {
        *out = w->rect;
        return TRUE;
    }
    Window* top = top_level_of(w);
    RECT r = window_rect_on_surface(w);
    *out = {r.left + top->content.left, r.top + top->content.top, r.right + top->content.left,
            r.bottom + top->content.top};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* out)
{
    Window* w = find(hwnd);
    if (!w || !out)
        return FALSE;
    RECT r = client_rect_on_surface(w);
    *out = {0, 0, r.width(), r.height()};
    return TRUE;
}

namespace {

// Where the window's client area starts on the screen: its place on the
// top-level's surface, plus where that surface sits.
POINT client_origin_on_screen(Window* w)
{
    Window* top = top_level_of(w);
    POINT o = client_origin_on_surface(w);
    return {o.x + top->content.left, o.y + top->content.top};
}

} // namespace

BOOL ClientToScreen(HWND hwnd, POINT* p)
{
    Window* w = find(hwnd);
    if (!w || !p)
        return FALSE;
    POINT o = client_origin_on_screen(w);
    p->x += o.x;
    p->y += o.y;
    return TRUE;
}

// The exact reverse of ClientToScreen, using the same origin.
BOOL ScreenToClient(HWND hwnd, POINT* p)
{
    Window* w = find(hwnd);
    if (!w || !p)
        return FALSE;
    POINT o = client_origin_on_screen(w);
    p->x -= o.x;
    p->y -= o.y;
    return TRUE;
}

// The window to insert after is ignored. A child changes at once and gets its messages here; a
// top-level only passes the request on to the display.
BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags)
{
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
        // The far edges move first because the distance is taken from the old left and top: 10 to
        // 110 moved to x 30 becomes 30 to 130.
        r.right += x - r.left;
        r.bottom += y - r.top;
        r.left = x;
        r.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        // Measured from the left edge after any move. A negative size counts as 0.
        r.right = r.left + std::max(cx, 0);
        r.bottom = r.top + std::max(cy, 0);
    }
    if (r == w->rect)
        return TRUE;
    if (w->is_top_level()) {
        // The display moves the real window and reports back with a configure event.
        if (w->style & WS_POPUP)
            r = keep_on_screen(r);
        state().display->set_geometry(w->top, {r.left, r.top, r.right, r.bottom});
        return TRUE;
    }
    Window* parent = find(w->parent);
    RECT old = w->rect;
    bool resized = old.width() != r.width() || old.height() != r.height();
    // Stored before any message goes out, so that handlers asking for the geometry get the new
    // one.
    w->rect = r;
    if (parent) {
        // Both places need painting: the old one is uncovered and the new one is covered.
        InvalidateRect(parent->handle, &old, TRUE);
        InvalidateRect(parent->handle, &r, TRUE);
    }
    if (resized) {
        RECT client;
        GetClientRect(hwnd, &client);
        // Carries the size of the client area, not of the window: 100 wide with insets of 3
        // reports 94.
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
    }
    // Uses the local rectangles, not w, because the WM_SIZE handler may have destroyed the window.
    if (old.left != r.left || old.top != r.top)
        SendMessage(hwnd, WM_MOVE, 0,
                    MAKELPARAM(static_cast<WORD>(r.left), static_cast<WORD>(r.top)));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A top-level is shown as planned from its state, and the display hears the
// outcome: the state first, so that a top-level being shown is handed to the
// window manager in it, then the visibility.
static void show_top_level(Window* w, int cmd)
{
    State& s = state();
    HWND hwnd = w->handle;
    // The listener hears the command as the caller gave it, before SW_SHOWDEFAULT is replaced.
    if (s.show_listener)
        s.show_listener(w->top, cmd);
    if (cmd == SW_SHOWDEFAULT)
        cmd = default_show_command();
    bool was_visible = w->style & WS_VISIBLE;
    ShowPlan plan = plan_show(cmd, {was_visible, w->planned, w->restore_maximized});
    bool show = plan.next.visible;
    if (show != was_visible) {
        // Sent before the style changes, so a handler still finds the old visibility. It may also
        // destroy the window, hence the new lookup.
        SendMessage(hwnd, WM_SHOWWINDOW, show, 0);
        if (!(w = find(hwnd)))
            return;
    }
    WindowState before = w->planned;
    WindowState next = plan.next.state;
    w->planned = next;
    w->restore_maximized = plan.next.restore_maximized;
    if (show)
        w->style |= WS_VISIBLE;
    else
        w->style &= ~WS_VISIBLE;
    w->shown_once = w->shown_once || show;
    // Asked again when the window manager has not done it (yet): asking for
    // the state a top-level is in changes nothing. A top-level being shown
    // is always told, as the window manager may have changed its state since
    // it was last asked.
    if (next != before || next != w->state || (show && !was_visible))
        s.display->set_state(w->top, next);
    // Activation is requested only if the plan wants it and the window is not active already.
    bool activate = plan.activate && s.active != hwnd;
    if (show != was_visible || activate)
        s.display->set_visible(w->top, show, activate);
    if (show)
        invalidate_surface_rect(w, window_rect_on_surface(w));
    else if (s.active == hwnd)
        deactivate(w);
}

// Child windows are only ever shown or hidden.
static void show_child(Window* w, bool show)
{
    HWND hwnd = w->handle;
    bool was_visible = w->style & WS_VISIBLE;
    if (show == was_visible)
        return;
    SendMessage(hwnd, WM_SHOWWINDOW, show, 0);
    if (!(w = find(hwnd)))
        return;
    if (show)
        w->style |= WS_VISIBLE;
    else
        w->style &= ~WS_VISIBLE;
    // Neither a hidden window nor anything inside it may keep the focus. This runs after the style
    // is cleared, so the focus messages find the window hidden.
    if (!show && (IsChild(hwnd, state().focus) || state().focus == hwnd))
        set_focus(nullptr);
    if (Window* parent = find(w->parent)) {
        RECT r = w->rect;
        InvalidateRect(parent->handle, &r, TRUE);
    }
}

// Returns whether the window was visible before, not whether the call worked: showing a hidden
// window gives FALSE. For a child every command except SW_HIDE means show.
BOOL ShowWindow(HWND hwnd, int cmd)
{
    Window* w = find(hwnd);
    if (!w || cmd < SW_HIDE || cmd > SW_FORCEMINIMIZE)
        return FALSE;
    bool was_visible = w->style & WS_VISIBLE;
    if (w->is_top_level())
        show_top_level(w, cmd);
    else
        show_child(w, cmd != SW_HIDE);
    return was_visible;
}

// The window and all its ancestors up to the top-level must carry the style, so a child in a
// hidden parent is not visible although its own bit is set.
BOOL IsWindowVisible(HWND hwnd)
{
    for (Window* w = find(hwnd); w; w = find(w->parent)) {
        if (!(w->style & WS_VISIBLE))
            return FALSE;
        if (w->is_top_level())
            return TRUE;
    }
    return FALSE;
}

// Reads state, while ShowWindow itself records its wish in planned, so the answer can lag behind a
// request. IsZoomed does the same.
BOOL IsIconic(HWND hwnd)
{
    Window* w = find(hwnd);
    return w && w->state == WindowState::minimized;
}

BOOL IsZoomed(HWND hwnd)
{
    Window* w = find(hwnd);
    return w && w->state == WindowState::maximized;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    bool was_disabled = w->style & WS_DISABLED;
    // Equal here means a change: enabling what was disabled, or disabling what was enabled.
    // Otherwise no message is sent.
    if (enable == was_disabled) {
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
        if (!enable && state().focus == hwnd)
            set_focus(nullptr);
        SendMessage(hwnd, WM_ENABLE, enable, 0);
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    // The earlier state, so TRUE says that the window was disabled before the call.
    return was_disabled;
}

// Looks at the window's own style only; a disabled parent does not show here.
BOOL IsWindowEnabled(HWND hwnd)
{
    Window* w = find(hwnd);
    return w && !(w->style & WS_DISABLED);
}
