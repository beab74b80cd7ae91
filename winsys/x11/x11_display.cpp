// Opening and closing the connection, Xlib's error handlers, what we learn of
// the window manager, and the calls of the display interface, which mostly
// hand over to the top-level they name. The event loop is x11_event_loop.cpp.
#include "winsys/x11/x11_display.h"

#include "winsys/x11/x11_xlib.h"
#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "winsys/boundary/connection_end.h"
#include "winsys/boundary/desktop_names.h"
#include "winsys/text/message_text.h"
#include "winsys/x11/x11_atoms.h"
#include "winsys/x11/x11_clipboard.h"
#include "winsys/x11/x11_keyboard.h"
#include "winsys/x11/x11_look.h"
#include "winsys/x11/x11_monitors.h"
#include "winsys/x11/x11_property.h"
#include "winsys/x11/x11_resources.h"
#include "winsys/x11/x11_settings.h"
#include "winsys/x11/x11_window.h"

namespace winsys {

namespace {

// The one open display: Xlib's error handlers are process-wide.
X11Display* g_display = nullptr;
int g_errors_reported = 0;
constexpr int max_errors_reported = 20;

int on_x_error(::Display* dpy, XErrorEvent* e)
{
    // Windows of other clients (a selection requestor, the settings manager,
    // the window manager's frame) can be destroyed between our learning of
    // them and our request reaching the server, and so can our own, by
    // another client, between its destroying them and our handling of the
    // DestroyNotify that is already on its way. BadWindow and BadDrawable are
    // that race, and harmless: the request had nothing left to act on.
    if (e->error_code == BadWindow || e->error_code == BadDrawable)
        return 0;
    if (g_errors_reported >= max_errors_reported)
        return 0;
    char text[128] = {};
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    std::fprintf(stderr, "%s: X error: %s (request %d.%d, resource 0x%lx)%s\n",
                 program_invocation_short_name, text, e->request_code, e->minor_code, e->resourceid,
                 ++g_errors_reported == max_errors_reported ? "; further errors not shown" : "");
    return 0;
}

// The display's name as messages show it, set before the connection opens:
// the I/O error path must not need the display object to say what was lost.
std::string g_quoted_name;

// The connection is gone. Xlib's I/O error handler must not return into
// Xlib: after it the connection is in no state to be used, nor even closed
// (extensions keep half-torn-down state, and XCloseDisplay on it has
// crashed), so the process ends here (connection_end.h).
[[noreturn]] void connection_lost()
{
    end_lost_connection("display", g_quoted_name);
}

int on_io_error(::Display*)
{
    connection_lost();
}

void on_io_error_exit(::Display*, void*)
{
    connection_lost(); // not reached: on_io_error does not return
}

// The user's cursor theme comes through libXcursor, loaded with the first
// cursor that is asked for: linked in, it would cost every start-up its
// loading and relocation, and many windows are closed before the pointer
// ever enters them. Without it, the core cursor font serves.
struct ThemeCursorLibrary {
    unsigned long (*load)(::Display*, char const*) = nullptr;
    int (*set_theme)(::Display*, char const*) = nullptr;
    int (*set_size)(::Display*, int) = nullptr;
    int (*get_size)(::Display*) = nullptr;
};

ThemeCursorLibrary const& theme_cursor_library()
{
    static ThemeCursorLibrary library = [] {
        ThemeCursorLibrary l;
        void* lib = dlopen("libXcursor.so.1", RTLD_LAZY | RTLD_LOCAL);
        if (!lib)
            return l;
        l.load = reinterpret_cast<decltype(l.load)>(dlsym(lib, "XcursorLibraryLoadCursor"));
        l.set_theme = reinterpret_cast<decltype(l.set_theme)>(dlsym(lib, "XcursorSetTheme"));
        l.set_size = reinterpret_cast<decltype(l.set_size)>(dlsym(lib, "XcursorSetDefaultSize"));
        l.get_size = reinterpret_cast<decltype(l.get_size)>(dlsym(lib, "XcursorGetDefaultSize"));
        return l;
    }();
    return library;
}

// A number from a setting, or nothing if it is not one.
std::optional<double> number(std::string const& text)
{
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    if (errno || end == text.c_str() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

std::unique_ptr<Display> make_x11_display(std::string& error)
{
    return X11Display::open(error);
}

std::unique_ptr<X11Display> X11Display::open(std::string& error)
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        error = "cannot open display: DISPLAY is not set";
        return nullptr;
    }
    if (g_display) {
        error = "the X display is already open";
        return nullptr;
    }
    g_quoted_name = quote_for_message(name);
    ignore_sigpipe();
    // Before the connection opens: XOpenDisplay makes requests of its own.
    XSetIOErrorHandler(on_io_error);
    ::Display* dpy = XOpenDisplay(name);
    if (!dpy) {
        error = "cannot open display " + g_quoted_name;
        return nullptr;
    }
    std::unique_ptr<X11Display> display(new X11Display(dpy, name));
    if (!display->init(error))
        return nullptr;
    return display;
}

X11Display::X11Display(::Display* dpy, std::string name) : m_dpy(dpy), m_name(std::move(name))
{
    g_display = this;
    g_errors_reported = 0;
    XSetErrorHandler(on_x_error);
    XSetIOErrorExitHandler(m_dpy, on_io_error_exit, nullptr);
    m_screen = DefaultScreen(m_dpy);
    m_root = RootWindow(m_dpy, m_screen);
    m_atoms = std::make_unique<X11Atoms>();
    install_read_filter();
}

bool X11Display::init(std::string& error)
{
    if (!m_atoms->intern(m_dpy, m_screen)) {
        error = "cannot talk to display " + g_quoted_name;
        return false;
    }
    if (!m_poller.ok()) {
        error = std::string("cannot create an eventfd: ") + std::strerror(m_poller.error());
        return false;
    }
    fcntl(ConnectionNumber(m_dpy), F_SETFD, FD_CLOEXEC);
    if (const char* id = std::getenv("DESKTOP_STARTUP_ID"); id && *id)
        m_startup_id = id;
    learn_window_manager();
    m_coordinates.set_scale(desktop_scale());
    m_scale_known = true;
    m_keyboard = std::make_unique<X11Keyboard>(*this);
    m_clipboard = std::make_unique<X11Clipboard>(*this);
    return true;
}

X11Display::~X11Display()
{
    remove_read_filter();
    if (m_clipboard)
        m_clipboard->hand_over();
    // Input contexts before their windows, windows before the connection.
    m_clipboard.reset();
    m_keyboard.reset();
    m_windows.clear();
    m_settings.reset();
    m_monitors.reset();
    for (unsigned long c : m_cursors)
        if (c)
            XFreeCursor(m_dpy, c);
    // The connection is alive here: a lost one ends the process where it is
    // found (connection_lost), so XCloseDisplay never meets a dead one.
    XCloseDisplay(m_dpy);
    g_display = nullptr;
}

void X11Display::report_lost_connection()
{
    // A socket that poll() calls broken though Xlib read nothing wrong from
    // it: as lost as any other, and ended the same way.
    connection_lost();
}

void X11Display::need_selection_atoms()
{
    m_atoms->intern_selection_atoms(m_dpy);
}

void X11Display::learn_window_manager()
{
    X11Atoms const& at = *m_atoms;
    m_wm.running = XGetSelectionOwner(m_dpy, at.WM_S) != None;
    m_wm.ewmh = window_manager_alive();
    if (m_wm.ewmh) {
        m_wm.running = true;
        std::vector<long> supported = read_longs(m_dpy, m_root, at.NET_SUPPORTED, XA_ATOM, 1024);
        m_wm.requests_frame_extents =
            std::find(supported.begin(), supported.end(),
                      static_cast<long>(at.NET_REQUEST_FRAME_EXTENTS)) != supported.end();
    }
}

bool X11Display::window_manager_alive()
{
    // EWMH: the check window names itself, so a stale property left by a
    // window manager that died is not mistaken for a live one.
    X11Atoms const& at = *m_atoms;
    auto names_itself = [&](::Window w) {
        std::vector<long> self = read_longs(m_dpy, w, at.NET_SUPPORTING_WM_CHECK, XA_WINDOW, 1);
        return w && self.size() == 1 && static_cast<::Window>(self[0]) == w;
    };
    if (m_wm.check_window && names_itself(m_wm.check_window))
        return true;
    std::vector<long> check = read_longs(m_dpy, m_root, at.NET_SUPPORTING_WM_CHECK, XA_WINDOW, 1);
    m_wm.check_window = check.size() == 1 ? static_cast<::Window>(check[0]) : 0;
    return m_wm.check_window && names_itself(m_wm.check_window);
}

bool X11Display::content_on_screen(TopLevelId id, IRect& device) const
{
    X11Window* w = window(id);
    if (!w)
        return false;
    device = w->content_on_screen();
    return true;
}

X11Window* X11Display::window(TopLevelId id) const
{
    auto it = m_windows.find(id);
    return it == m_windows.end() || !it->second->valid() ? nullptr : it->second.get();
}

X11Window* X11Display::window_of(unsigned long xid) const
{
    auto it = m_by_xid.find(xid);
    return it == m_by_xid.end() ? nullptr : window(it->second);
}

X11Keyboard& X11Display::keyboard()
{
    return *m_keyboard;
}

void X11Display::push(DisplayEvent e)
{
    m_pending.push_back(std::move(e));
}

void X11Display::startup_complete()
{
    m_startup_id.clear();
    unsetenv("DESKTOP_STARTUP_ID"); // so that nothing started from us inherits it
}

TopLevelId X11Display::create_top_level(TopLevelSpec const& request)
{
    TopLevelId id = m_next_id++;
    auto w = std::make_unique<X11Window>(*this, id, request);
    if (!w->valid())
        return 0;
    m_by_xid[w->xid()] = id;
    if (!request.popup)
        m_keyboard->add_window(w->xid(), id);
    m_windows[id] = std::move(w);
    return id;
}

void X11Display::top_level_destroyed(X11Window& w)
{
    if (m_grab == w.id()) {
        XUngrabPointer(m_dpy, CurrentTime);
        m_grab = 0;
    }
    m_keyboard->remove_window(w.xid());
    m_by_xid.erase(w.xid());
    m_exposed.erase(w.id());
    w.forget_destroyed();
    push(DisplayEvent::destroyed(w.id()));
}

void X11Display::destroy_top_level(TopLevelId id)
{
    auto found = m_windows.find(id);
    if (found == m_windows.end())
        return;
    X11Window* w = found->second.get();
    if (m_grab == id)
        grab_pointer(id, false);
    m_keyboard->remove_window(w->xid());
    m_by_xid.erase(w->xid());
    m_windows.erase(id);
    m_exposed.erase(id);
    // Whatever it still had to say is of no interest now.
    std::erase_if(m_pending, [id](DisplayEvent const& e) { return e.window == id; });
}

void X11Display::set_title(TopLevelId id, std::string_view utf8)
{
    if (X11Window* w = window(id); w)
        w->set_title(utf8);
}

void X11Display::set_geometry(TopLevelId id, IRect outer)
{
    if (X11Window* w = window(id); w)
        w->set_geometry(outer);
}

void X11Display::set_state(TopLevelId id, WindowState state)
{
    if (X11Window* w = window(id); w)
        w->set_state(state);
}

void X11Display::set_visible(TopLevelId id, bool visible, bool activate)
{
    if (X11Window* w = window(id); w)
        w->set_visible(visible, activate);
}

unsigned long X11Display::net_active_window()
{
    if (!m_net_active_window)
        m_net_active_window = XInternAtom(m_dpy, "_NET_ACTIVE_WINDOW", False);
    return m_net_active_window;
}

double X11Display::desktop_scale()
{
    if (std::optional<double> s = scale_from_environment()) {
        m_scale_from_environment = true;
        return *s;
    }
    // XSETTINGS: Xft/DPI is 1024 times the dots per inch; -1 means the
    // manager has no opinion. Asking whether a manager runs is one round
    // trip; its settings are read only if one does.
    if (m_settings || XGetSelectionOwner(m_dpy, m_atoms->XSETTINGS_S) != None) {
        ensure_settings();
        if (std::optional<int> dpi = m_settings->integer("Xft/DPI"); dpi && *dpi > 0)
            return clamp_scale(*dpi / (96.0 * 1024));
    }
    if (std::optional<std::string> dpi = resource("Xft.dpi"))
        if (std::optional<double> v = number(*dpi); v && *v > 0)
            return clamp_scale(*v / 96.0);
    return 1.0;
}

std::optional<std::string> X11Display::resource(char const* name) const
{
    // What the settings last read, else the string Xlib got at connecting.
    if (m_settings)
        return X11Resources(m_settings->resources()).get(name);
    char const* text = XResourceManagerString(m_dpy);
    return X11Resources(text ? text : "").get(name);
}

void X11Display::rescale(double scale)
{
    m_coordinates.set_scale(scale);
    for (auto& [id, w] : m_windows)
        if (w->valid())
            w->rescale();
    // The cursors follow at their new size, on every window that shows one.
    reload_cursors();
}

unsigned long X11Display::cursor(CursorShape shape)
{
    int index = shape == CursorShape::ibeam ? 1 : 0;
    if (!m_cursors[index]) {
        if (auto load = theme_cursor_library().load) {
            apply_cursor_theme();
            for (char const* n : cursor_names(shape))
                if (!m_cursors[index])
                    m_cursors[index] = load(m_dpy, n);
        }
        if (!m_cursors[index])
            m_cursors[index] = XCreateFontCursor(m_dpy, index ? XC_xterm : XC_left_ptr);
    }
    return m_cursors[index];
}

void X11Display::apply_cursor_theme()
{
    // libXcursor itself reads the environment and the Xcursor resources
    // when the connection opens; the theme is set here so that XSETTINGS
    // comes between them, and so that later changes are followed.
    ThemeCursorLibrary const& lib = theme_cursor_library();
    if (!lib.set_theme || !lib.set_size || !lib.get_size)
        return;
    DesktopSettings const settings = desktop_settings();
    if (m_library_cursor_size < 0)
        m_library_cursor_size = lib.get_size(m_dpy);
    lib.set_theme(m_dpy, settings.cursor_theme.empty() ? nullptr : settings.cursor_theme.c_str());
    // A size the user gave is taken as it stands; so is libXcursor's own
    // when Xft.dpi set it, as it then already follows the screen's density.
    // Otherwise its size is a size at scale 1.
    int size = settings.cursor_size;
    if (size <= 0)
        size = resource("Xft.dpi")
                   ? m_library_cursor_size
                   : static_cast<int>(std::lround(m_library_cursor_size * m_coordinates.scale()));
    lib.set_size(m_dpy, size);
}

void X11Display::reload_cursors()
{
    unsigned long old[2] = {m_cursors[0], m_cursors[1]};
    m_cursors[0] = m_cursors[1] = 0;
    for (auto& [id, w] : m_windows)
        for (int i = 0; i < 2; ++i)
            if (old[i] && w->valid() && w->cursor() == old[i])
                w->set_cursor(cursor(i ? CursorShape::ibeam : CursorShape::arrow));
    for (unsigned long c : old)
        if (c)
            XFreeCursor(m_dpy, c);
}

void X11Display::settings_may_have_changed()
{
    // The scale first, so that the look is measured at the new one. Its
    // first reading is desktop_scale's own; WINSYS_SCALE is not overridden.
    if (!m_scale_from_environment && m_scale_known)
        if (double scale = desktop_scale(); scale != m_coordinates.scale())
            rescale(scale);
    DesktopSettings const before = m_last_settings;
    DesktopSettings const now = desktop_settings();
    if (now == before)
        return;
    if (now.cursor_theme != before.cursor_theme || now.cursor_size != before.cursor_size)
        reload_cursors();
    push(DisplayEvent::settings_changed());
}

DesktopSettings X11Display::desktop_settings() const
{
    ensure_settings();
    m_last_settings = desktop_settings_from(m_settings->values(), m_settings->resources(),
                                            CursorEnvironment::from_process());
    return m_last_settings;
}

void X11Display::set_cursor(TopLevelId id, CursorShape shape)
{
    if (X11Window* w = window(id); w)
        w->set_cursor(cursor(shape));
}

void X11Display::grab_pointer(TopLevelId id, bool grab)
{
    X11Window* w = window(id);
    if (!w)
        return;
    Time t = m_last_time ? m_last_time : CurrentTime;
    if (grab) {
        // Owner events: our own windows still get their events; everything
        // outside them goes to the popup, which closes on a click there.
        int status = XGrabPointer(m_dpy, w->xid(), True,
                                  ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                      EnterWindowMask | LeaveWindowMask,
                                  GrabModeAsync, GrabModeAsync, None, None, t);
        if (status == GrabSuccess)
            m_grab = id;
    } else if (m_grab) {
        XUngrabPointer(m_dpy, t);
        m_grab = 0;
    }
}

void X11Display::set_text_input(TopLevelId id, IRect caret, bool active)
{
    if (X11Window* w = window(id); w)
        m_keyboard->set_text_input(w->xid(), m_coordinates.content_to_device(caret), active);
}

_cairo* X11Display::begin_paint(TopLevelId id)
{
    X11Window* w = window(id);
    if (!w)
        return nullptr;
    return w->surface().begin();
}

void X11Display::end_paint(TopLevelId id, IRect const& dirty)
{
    X11Window* w = window(id);
    if (!w)
        return;
    w->surface().end(m_coordinates.content_to_device(dirty));
}

void X11Display::set_selection(Selection which, std::string utf8, std::uint32_t timestamp)
{
    m_clipboard->set(which, std::move(utf8), timestamp ? timestamp : m_last_time);
}

void X11Display::request_selection(Selection which, TopLevelId requestor, size_t max_bytes)
{
    m_clipboard->request(which, requestor, max_bytes);
}

void X11Display::ensure_settings() const
{
    if (m_settings)
        return;
    auto* self = const_cast<X11Display*>(this);
    m_settings = std::make_unique<X11Settings>(*self);
    m_settings->refresh();
}

X11Monitors& X11Display::monitors_read() const
{
    if (!m_monitors) {
        m_monitors = std::make_unique<X11Monitors>(m_dpy, m_root);
        m_coordinates.set_origin(m_monitors->origin_x(), m_monitors->origin_y());
    }
    return *m_monitors;
}

std::vector<Monitor> X11Display::monitors() const
{
    // The list is the root's device pixels from the primary's corner:
    // back onto the root, then into the logical screen.
    std::vector<Monitor> list = monitors_read().list();
    for (Monitor& m : list) {
        m.area = m_coordinates.screen_area_to_logical(m_monitors->to_root(m.area));
        m.work_area = m_coordinates.screen_area_to_logical(m_monitors->to_root(m.work_area));
    }
    return list;
}

bool X11Display::handle_monitors(XEvent& ev)
{
    X11Monitors::Change change;
    if (!m_monitors || !m_monitors->handle(ev, change))
        return false;
    m_coordinates.set_origin(m_monitors->origin_x(), m_monitors->origin_y());
    // A window stays where it is on the root, so its screen coordinates
    // move with the origin. A window whose monitor went is the window
    // manager's to move; what it does comes as a configure.
    if (change.origin)
        for (auto& [id, w] : m_windows)
            if (w->valid())
                w->report_again();
    if (change.monitors || change.origin)
        push(DisplayEvent::monitors_changed());
    return true;
}

} // namespace winsys
