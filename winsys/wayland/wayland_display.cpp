// Connecting, the registry's globals, the outputs and the seat, the ends of
// the connection (a compositor gone, a protocol error), and the calls of the
// display interface, which mostly hand over to the top-level they name. The
// event loop is wayland_event_loop.cpp.
#include "winsys/wayland/wayland_display.h"

#include <errno.h>
#include <libdecor.h>
#include <poll.h>
#include <signal.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "primary-selection-unstable-v1-client-protocol.h"
#include "text-input-unstable-v3-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "winsys/boundary/connection_end.h"
#include "winsys/boundary/desktop_names.h"
#include "winsys/boundary/display_note.h"
#include "winsys/text/message_text.h"
#include "winsys/wayland/wayland_clipboard.h"
#include "winsys/wayland/wayland_keyboard.h"
#include "winsys/wayland/wayland_pointer.h"
#include "winsys/wayland/wayland_settings.h"
#include "winsys/wayland/wayland_surface.h"
#include "winsys/wayland/wayland_text_input.h"
#include "winsys/wayland/wayland_touch.h"
#include "winsys/wayland/wayland_window.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace winsys {

namespace {

// The compositor's name as messages show it.
std::string quoted_name()
{
    // Falls back to wayland-0 as libwayland does, so the message names the socket it would try.
    char const* name = std::getenv("WAYLAND_DISPLAY");
    return quote_for_message(name && *name ? name : "wayland-0");
}

WaylandDisplay* self(void* data)
{
    return static_cast<WaylandDisplay*>(data);
}

void registry_global(void* data, wl_registry* registry, std::uint32_t name, char const* interface,
                     std::uint32_t version)
{
    self(data)->global(registry, name, interface, version);
}

void registry_global_remove(void* data, wl_registry*, std::uint32_t name)
{
    self(data)->global_remove(name);
}

wl_registry_listener const registry_listener = {registry_global, registry_global_remove};

// The compositor uses pings to find programs that hang. The answer goes out only when events are
// dispatched, so a blocked event loop counts as not responding.
void wm_base_ping(void*, xdg_wm_base* base, std::uint32_t serial)
{
    xdg_wm_base_pong(base, serial);
}

xdg_wm_base_listener const wm_base_listener = {wm_base_ping};

void seat_capabilities(void* data, wl_seat*, std::uint32_t caps)
{
    self(data)->seat_capabilities(caps);
}

void seat_name(void*, wl_seat*, char const*) {}

wl_seat_listener const seat_listener = {seat_capabilities, seat_name};

// An output's facts arrive one event at a time and count from its "done".
struct OutputFacts {
    // One of these is allocated for each output in global() and hangs on the wl_output as its user
    // data. global_remove or the display's destructor must delete it, because destroying the proxy
    // does not.
    WaylandDisplay* display;
    int scale = 1;
    int width = 0, height = 0;
};

void output_geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     std::int32_t, char const*, char const*, std::int32_t)
{
}

// A compositor may list modes that are not in use; only the current one gives the output's size,
// in hardware pixels.
void output_mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                 std::int32_t height, std::int32_t)
{
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        auto* facts = static_cast<OutputFacts*>(data);
        facts->width = width;
        facts->height = height;
    }
}

// Hands over the whole batch at once. The facts are kept between batches, so a change that sends
// only a new scale still comes with the known width and height.
void output_done(void* data, wl_output* output)
{
    auto* facts = static_cast<OutputFacts*>(data);
    facts->display->output_event(output, facts->scale, facts->width, facts->height, true);
}

// Keeps the scale between 1 and 8, so that monitors() can divide by it and initial_scale() can use
// 0 for "none yet".
void output_scale(void* data, wl_output*, std::int32_t factor)
{
    static_cast<OutputFacts*>(data)->scale = std::clamp(factor, 1, 8);
}

void output_name(void*, wl_output*, char const*) {}
void output_description(void*, wl_output*, char const*) {}

wl_output_listener const output_listener = {output_geometry, output_mode, output_done,
                                            output_scale,    output_name, output_description};

void decor_error(libdecor*, libdecor_error, char const* message)
{
    std::fprintf(stderr, "%s: client-side decorations: %s\n", program_invocation_short_name,
                 message ? message : "failed");
}

// Only the first entry is a callback; the others fill the reserved slots of the structure. It is
// not const because libdecor_new takes a pointer to non-const.
libdecor_interface decor_interface = {decor_error, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr,     nullptr, nullptr, nullptr, nullptr};

// libwayland's own messages would be lines of their own on stderr; each
// failure is one line of ours, so the latest is kept to be quoted in it.
std::string g_library_message;

// Reduces a message to what fits inside one of our own lines: "error: no such file.\n" is kept as
// "no such file". At most 120 bytes remain, and control characters become question marks, so the
// text cannot break the line. Each call replaces the message before.
void keep_library_message(char const* format, va_list args)
{
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    std::string_view t = text;
    if (t.starts_with("error: "))
        t.remove_prefix(7);
    while (!t.empty() && (t.back() == '\n' || t.back() == '.'))
        t.remove_suffix(1);
    g_library_message.clear();
    // The cast matters where char is signed: the bytes of non-ASCII UTF-8 would otherwise be
    // negative and count as control characters.
    for (char c : t.substr(0, 120))
        g_library_message += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
}

// The length of the socket's path libwayland would make of the name, or 0
// when it would make none (no runtime folder: its complaint about that is
// short). Its own check of the length names the whole path, however long.
size_t socket_path_length(char const* name)
{
    // An absolute name is the path itself; any other is put under the runtime folder. With
    // /run/user/1000 and wayland-0 that is 14 + 1 + 9 = 24, the 1 being for the slash.
    size_t length = std::strlen(name);
    if (name[0] == '/')
        return length;
    char const* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return 0;
    return std::strlen(runtime) + 1 + length;
}

void sync_done(void* data, wl_callback*, std::uint32_t)
{
    *static_cast<bool*>(data) = true;
}

wl_callback_listener const sync_listener = {sync_done};

// Binds at the lowest of three versions: what the compositor offers, what this code handles and
// what the protocol headers know. An offer of 9 with most 8 and an interface at 7 binds 7. Asking
// for more than is offered is a protocol error, and going above most could bring events the
// listeners have no entry for.
template <class T>
T* bind(wl_registry* registry, std::uint32_t name, wl_interface const& interface,
        std::uint32_t offered, std::uint32_t most)
{
    std::uint32_t version =
        std::min({offered, most, static_cast<std::uint32_t>(interface.version)});
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, version));
}

} // namespace

// Returns a connected display, or null with the reason in error as one line. Cheap checks of the
// environment come first, then the connection, then init with the first exchange.
std::unique_ptr<WaylandDisplay> WaylandDisplay::open(std::string& error)
{
    char const* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) {
        error = "cannot connect to a compositor: WAYLAND_DISPLAY is not set";
        return nullptr;
    }
    // A path that cannot be a socket's address is refused before trying,
    // in a line that quotes neither part: with the X11 display's reason
    // beside it the line stays short, however long the values are.
    if (size_t length = socket_path_length(name); length >= sizeof(sockaddr_un::sun_path)) {
        // A length equal to the size of sun_path is already too long because the terminating zero
        // needs a place: with 108 bytes, as on Linux, 107 is the most that fits.
        error = "cannot connect to a compositor: socket path too long (" + std::to_string(length) +
                " bytes)";
        return nullptr;
    }
    // The handler must be in place before connecting to catch the reason for a failure. Clearing
    // the old message keeps an earlier attempt's reason from being quoted for this one.
    wl_log_set_handler_client(keep_library_message);
    g_library_message.clear();
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        error = "cannot connect to compositor " + quoted_name();
        if (!g_library_message.empty())
            error += ": " + g_library_message;
        return nullptr;
    }
    std::unique_ptr<WaylandDisplay> d(new WaylandDisplay(display, quoted_name()));
    if (!d->init(error))
        return nullptr;
    return d;
}

WaylandDisplay::WaylandDisplay(wl_display* display, std::string name)
    : m_display(display), m_name(std::move(name))
{
}

// The order matters: the poller is checked before anything uses it, the globals must have arrived
// before the required ones are tested, and the clipboard reads the seat and the managers in its
// constructor. On failure error is set and open() discards the display.
bool WaylandDisplay::init(std::string& error)
{
    if (!m_poller.ok()) {
        error = std::string("cannot create an eventfd: ") + std::strerror(m_poller.error());
        return false;
    }
    ignore_sigpipe();
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registry_listener, this);
    // One round trip for the globals; the outputs' and the seat's facts come
    // with the events before the first configure.
    bool silent = false;
    if (!first_roundtrip(silent)) {
        error = "cannot talk to compositor " + m_name;
        if (silent)
            error += ": no answer within " + std::to_string(answer_patience.count()) + " s";
        return false;
    }
    // Nothing can be shown without these three, so the first one missing ends the start. All other
    // globals are optional, and the code that uses them checks for null.
    char const* missing = !m_globals.compositor ? "wl_compositor"
                          : !m_globals.shm      ? "wl_shm"
                          : !m_globals.wm_base  ? "xdg_wm_base"
                                                : nullptr;
    if (missing) {
        error = "compositor " + m_name + " offers no " + missing;
        return false;
    }
    take_activation_token_from_environment();
    m_clipboard = std::make_unique<WaylandClipboard>(*this);
    m_settings = std::make_unique<WaylandSettings>(m_poller, [this] {
        // A new cursor theme or size shows at once where the pointer is.
        if (m_pointer)
            m_pointer->show_cursor();
        push(DisplayEvent::settings_changed());
    });
    return true;
}

// Returns true once the compositor has answered the sync, by which time the globals announced
// before that answer have been handled. silent is set only when the deadline passes; a broken
// connection returns false and leaves it alone.
bool WaylandDisplay::first_roundtrip(bool& silent)
{
    // wl_display_roundtrip with a deadline: libwayland's waits for ever.
    bool answered = false;
    wl_callback* sync = wl_display_sync(m_display);
    wl_callback_add_listener(sync, &sync_listener, &answered);
    TimePoint deadline = Clock::now() + answer_patience;
    bool ok = true;
    while (ok && !answered) {
        // prepare_read refuses while events are still queued. They are dispatched, and the loop
        // then starts over, since the awaited answer may have been among them.
        if (wl_display_prepare_read(m_display) != 0) {
            ok = wl_display_dispatch_pending(m_display) >= 0;
            continue;
        }
        // Requests must leave before waiting, or both sides would wait for each other. EAGAIN
        // means the socket is full: the poll below then also waits for room, and the next turn
        // flushes the rest.
        bool flushed = wl_display_flush(m_display) >= 0;
        if (!flushed && errno != EAGAIN) {
            wl_display_cancel_read(m_display);
            ok = false;
            break;
        }
        // Rounded up so that 0.4 ms left becomes a wait of 1 ms. Rounding down would give 0 and
        // end the wait as timed out before the deadline.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            wl_display_cancel_read(m_display);
            silent = true;
            ok = false;
            break;
        }
        pollfd p{wl_display_get_fd(m_display), static_cast<short>(POLLIN | (flushed ? 0 : POLLOUT)),
                 0};
        int n = poll(&p, 1, static_cast<int>(left.count()));
        // Input is looked at before a hang-up because a compositor that closes the connection may
        // have sent its reason first, and that is still to be read.
        if (n > 0 && (p.revents & POLLIN)) {
            ok = wl_display_read_events(m_display) >= 0 &&
                 wl_display_dispatch_pending(m_display) >= 0;
            continue;
        }
        // A successful prepare_read must be followed by either a read or a cancel. A timeout, room
        // for writing and an interrupted poll all end up here with ok still true, and the next
        // turn checks the deadline.
        wl_display_cancel_read(m_display);
        if (n > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            ok = false;
        else if (n < 0 && errno != EINTR)
            ok = false;
    }
    // The listener holds the address of a local variable. After a timeout the callback is still
    // pending, and a late answer would write to a stack frame that is gone.
    wl_callback_destroy(sync);
    return ok;
}

// Keeps a usable token for the first window to take. A good one stays in the environment until
// take_activation_token removes it, while a bad one is removed here.
void WaylandDisplay::take_activation_token_from_environment()
{
    char const* token = std::getenv("XDG_ACTIVATION_TOKEN");
    if (!token || !*token)
        return;
    std::string_view t = token;
    char const* wrong = nullptr;
    // The length is tested first, and then each byte must lie between 0x20 and 0x7e. Bytes from
    // 0x80 up fail whether char is signed, where they are negative, or unsigned.
    if (t.size() > activation_token_max)
        wrong = "longer than any compositor gives";
    else if (!std::all_of(t.begin(), t.end(), [](char c) { return c >= 0x20 && c < 0x7f; }))
        wrong = "not printable ASCII";
    if (!wrong) {
        m_activation_token = token;
        return;
    }
    // Sent on, it would make a request the protocol cannot carry, and the
    // compositor would end the connection; the window opens without it.
    display_note("XDG_ACTIVATION_TOKEN dropped: " + std::to_string(t.size()) + " bytes, " + wrong);
    unsetenv("XDG_ACTIVATION_TOKEN"); // as a used one is: nothing started from us gets it
}

// Takes things down in the reverse of their dependence. The settings go first because their
// callback uses the pointer and the event queue; windows and input objects go before the globals
// they were made from; the connection is closed last, since every proxy needs it.
WaylandDisplay::~WaylandDisplay()
{
    m_settings.reset();
    m_windows.clear();
    m_clipboard.reset();
    m_text_input.reset();
    m_pointer.reset();
    m_touch.reset();
    m_keyboard.reset();
    if (m_decor)
        libdecor_unref(m_decor);
    for (WaylandOutput& o : m_outputs) {
        // The facts are reached through the proxy, so they have to be deleted before it is
        // destroyed.
        delete static_cast<OutputFacts*>(wl_output_get_user_data(o.output));
        wl_output_destroy(o.output);
    }
    WaylandGlobals& g = m_globals;
    if (g.activation)
        xdg_activation_v1_destroy(g.activation);
    if (g.text_input)
        zwp_text_input_manager_v3_destroy(g.text_input);
    if (g.primary_selection)
        zwp_primary_selection_device_manager_v1_destroy(g.primary_selection);
    if (g.fractional_scale)
        wp_fractional_scale_manager_v1_destroy(g.fractional_scale);
    if (g.viewporter)
        wp_viewporter_destroy(g.viewporter);
    if (g.decoration_manager)
        zxdg_decoration_manager_v1_destroy(g.decoration_manager);
    if (g.data_device_manager)
        wl_data_device_manager_destroy(g.data_device_manager);
    if (g.wm_base)
        xdg_wm_base_destroy(g.wm_base);
    if (g.seat)
        wl_seat_destroy(g.seat);
    if (g.shm)
        wl_shm_destroy(g.shm);
    if (g.compositor)
        wl_compositor_destroy(g.compositor);
    wl_registry_destroy(m_registry);
    // The destroy requests above are only queued until now; the flush tries to send them before
    // the socket closes.
    wl_display_flush(m_display);
    wl_display_disconnect(m_display);
}

// Called for each global, at the start and whenever one appears later. The first of each kind is
// kept and others are ignored, except for outputs, which are all collected. The last argument of
// bind is the highest version this code is written for, so raising it means checking the listeners
// for new events.
void WaylandDisplay::global(wl_registry* r, std::uint32_t name, char const* interface,
                            std::uint32_t version)
{
    std::string_view i = interface;
    WaylandGlobals& g = m_globals;
    if (i == wl_compositor_interface.name && !g.compositor) {
        // 4: damage in buffer pixels.
        g.compositor = bind<wl_compositor>(r, name, wl_compositor_interface, version, 4);
        g.compositor_version = std::min(version, 4u);
    } else if (i == wl_shm_interface.name && !g.shm) {
        g.shm = bind<wl_shm>(r, name, wl_shm_interface, version, 1);
    } else if (i == wl_seat_interface.name && !g.seat) {
        // 8: the wheel in 120ths of a notch; 5: axis frames and discrete steps.
        g.seat = bind<wl_seat>(r, name, wl_seat_interface, version, 8);
        // The same minimum as in bind, kept so that other code can tell which seat requests and
        // events exist at the version really bound.
        g.seat_version = std::min({version, 8u, static_cast<unsigned>(wl_seat_interface.version)});
        wl_seat_add_listener(g.seat, &seat_listener, this);
    } else if (i == wl_output_interface.name) {
        // 2: the scale and the end of each batch of facts.
        auto* o = bind<wl_output>(r, name, wl_output_interface, version, 2);
        wl_output_add_listener(o, &output_listener, new OutputFacts{this});
        m_outputs.push_back({o, name});
    } else if (i == xdg_wm_base_interface.name && !g.wm_base) {
        g.wm_base = bind<xdg_wm_base>(r, name, xdg_wm_base_interface, version, 5);
        xdg_wm_base_add_listener(g.wm_base, &wm_base_listener, this);
    } else if (i == wl_data_device_manager_interface.name && !g.data_device_manager) {
        g.data_device_manager =
            bind<wl_data_device_manager>(r, name, wl_data_device_manager_interface, version, 3);
    } else if (i == zxdg_decoration_manager_v1_interface.name && !g.decoration_manager) {
        g.decoration_manager = bind<zxdg_decoration_manager_v1>(
            r, name, zxdg_decoration_manager_v1_interface, version, 1);
    } else if (i == wp_viewporter_interface.name && !g.viewporter) {
        g.viewporter = bind<wp_viewporter>(r, name, wp_viewporter_interface, version, 1);
    } else if (i == wp_fractional_scale_manager_v1_interface.name && !g.fractional_scale) {
        g.fractional_scale = bind<wp_fractional_scale_manager_v1>(
            r, name, wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (i == zwp_primary_selection_device_manager_v1_interface.name &&
               !g.primary_selection) {
        g.primary_selection = bind<zwp_primary_selection_device_manager_v1>(
            r, name, zwp_primary_selection_device_manager_v1_interface, version, 1);
    } else if (i == zwp_text_input_manager_v3_interface.name && !g.text_input) {
        g.text_input = bind<zwp_text_input_manager_v3>(r, name, zwp_text_input_manager_v3_interface,
                                                       version, 1);
    } else if (i == xdg_activation_v1_interface.name && !g.activation) {
        g.activation = bind<xdg_activation_v1>(r, name, xdg_activation_v1_interface, version, 1);
    }
}

// The number is the one the registry gave when it announced the global, which is why each output
// stores it. A number that belongs to no output is ignored.
void WaylandDisplay::global_remove(std::uint32_t name)
{
    // Only outputs come and go on a running desktop.
    auto it = std::find_if(m_outputs.begin(), m_outputs.end(),
                           [name](WaylandOutput const& o) { return o.name == name; });
    if (it == m_outputs.end())
        return;
    // The pointer is saved because the erase below removes the entry that holds it. By the time
    // the windows get it the proxy is destroyed, so on_leave can only compare it and must not make
    // calls on it.
    wl_output* gone = it->output;
    delete static_cast<OutputFacts*>(wl_output_get_user_data(gone));
    wl_output_destroy(gone);
    m_outputs.erase(it);
    for (auto& [id, w] : m_windows)
        w->on_leave(gone);
}

// Stores a finished batch for its output and then tells every window and the pointer, whether or
// not a value differs from before.
void WaylandDisplay::output_event(wl_output* output, int scale, int width, int height, bool)
{
    for (WaylandOutput& o : m_outputs)
        if (o.output == output) {
            o.scale = scale;
            o.width = width;
            o.height = height;
        }
    outputs_changed();
}

void WaylandDisplay::outputs_changed()
{
    for (auto& [id, w] : m_windows)
        w->outputs_changed();
    if (m_pointer)
        m_pointer->scale_changed();
}

// Returns a pointer into m_outputs, which must not be kept: adding or removing an output can make
// it invalid.
WaylandOutput const* WaylandDisplay::output(wl_output* o) const
{
    for (WaylandOutput const& out : m_outputs)
        if (out.output == o)
            return &out;
    return nullptr;
}

// A guess for a window that is not on any output yet. Outputs at 2 and 2 give 2; at 1 and 2 it
// cannot be known where the window will go, so the answer is 1, as it is with no outputs at all.
int WaylandDisplay::initial_scale() const
{
    int scale = 0;
    for (WaylandOutput const& o : m_outputs) {
        if (scale && o.scale != scale)
            return 1;
        scale = o.scale;
    }
    return scale ? scale : 1;
}

// caps is the full set the seat has now, not a change to it. Each device object is created when
// its bit appears and dropped when it goes; a repeated event with the same bits does nothing.
// Users of these members must therefore check for null each time.
void WaylandDisplay::seat_capabilities(std::uint32_t caps)
{
    bool keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
    bool pointer = caps & WL_SEAT_CAPABILITY_POINTER;
    if (keyboard && !m_keyboard)
        m_keyboard = std::make_unique<WaylandKeyboard>(*this);
    else if (!keyboard && m_keyboard) {
        m_keyboard.reset();
    }
    if (pointer && !m_pointer)
        m_pointer = std::make_unique<WaylandPointer>(*this);
    else if (!pointer && m_pointer)
        m_pointer.reset();
    bool touch = caps & WL_SEAT_CAPABILITY_TOUCH;
    if (touch && !m_touch)
        m_touch = std::make_unique<WaylandTouch>(*this);
    else if (!touch && m_touch)
        m_touch.reset();
}

// libdecor is started at the first call, and only once. If that fails the null is remembered, so
// later calls return it without trying again.
libdecor* WaylandDisplay::decorations()
{
    if (!m_decor_tried) {
        m_decor_tried = true;
        m_decor = libdecor_new(m_display, &decor_interface);
    }
    return m_decor;
}

// A token serves one activation, so a second call returns an empty string. The explicit clear is
// needed because a moved-from string may hold anything.
std::string WaylandDisplay::take_activation_token()
{
    std::string token = std::move(m_activation_token);
    m_activation_token.clear();
    if (!token.empty())
        unsetenv("XDG_ACTIVATION_TOKEN"); // so that nothing started from us inherits it
    return token;
}

// The press serial outlives the release that follows. With a press at 41 and its release at 42,
// the input serial is 42 and the press serial still 41, which is what the clipboard names when it
// takes a selection.
void WaylandDisplay::set_input_serial(std::uint32_t serial, bool press)
{
    m_input_serial = serial;
    if (press)
        m_press_serial = serial;
}

unsigned WaylandDisplay::modifiers() const
{
    return m_keyboard ? m_keyboard->modifiers() : 0;
}

void WaylandDisplay::activation(WaylandWindow* w, bool active)
{
    // The compositor's word on which top-level is active is its toplevel's
    // "activated" state, not the keyboard: sway moves the keyboard away and
    // back whenever another keyboard starts typing.
    TopLevelId top = w ? w->id() : 0;
    // Nothing happens when the focused window is activated again or another one is deactivated.
    // With focus on 1, activating 2 pushes a deactivate for 1 and an activate for 2; if the
    // compositor's deactivation of 1 comes only after that, it is ignored here and 2 keeps the
    // focus.
    if (active ? top == m_focus : top != m_focus)
        return;
    if (m_focus) {
        if (WaylandWindow* old = window(m_focus))
            old->set_focused(false);
        push(DisplayEvent::deactivate(m_focus));
        m_focus = 0;
    }
    if (active && top) {
        m_focus = top;
        w->set_focused(true);
        push(DisplayEvent::activate(m_focus));
    }
}

// Only queues the event, so it can be called from within protocol callbacks without running the
// program's handlers there. Events leave in the order in which they were pushed.
void WaylandDisplay::push(DisplayEvent e)
{
    m_pending.push_back(std::move(e));
}

// Null for an id that is unknown or already destroyed. The calls of the interface rely on this to
// ignore late requests for a closed window.
WaylandWindow* WaylandDisplay::window(TopLevelId id) const
{
    auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : it->second.get();
}

// Events may carry a null surface, for one already destroyed on our side, and a surface may belong
// to something other than a top-level; both give null.
WaylandWindow* WaylandDisplay::window_of(wl_surface* surface) const
{
    if (!surface)
        return nullptr;
    for (auto const& [id, w] : m_windows)
        if (w->surface() == surface)
            return w.get();
    return nullptr;
}

void WaylandDisplay::fail_connection()
{
    // As on X11: nothing that is left to do works without the compositor.
    if (wl_display_get_error(m_display) == EPROTO) {
        // The interface can stay null when the failing object is no longer known, hence the
        // substitute text. The message reads like "xdg_surface 12, error 3": the object's
        // interface, its id and the interface's own error code.
        wl_interface const* interface = nullptr;
        std::uint32_t id = 0;
        std::uint32_t code = wl_display_get_protocol_error(m_display, &interface, &id);
        end_connection("protocol error from compositor " + m_name + ": " +
                       (interface ? interface->name : "unknown object") + " " + std::to_string(id) +
                       ", error " + std::to_string(code));
    }
    end_lost_connection("compositor", m_name);
}

void WaylandDisplay::configure_overdue(WaylandWindow const& w)
{
    // Only what has not come by now counts: a configure may be waiting in
    // the socket while we were busy.
    read_now();
    if (w.awaiting_configure())
        end_connection("compositor " + m_name + " stopped answering: no configure within " +
                       std::to_string(answer_patience.count()) + " s");
}

// Ids count up and are not reused, so a stale one cannot reach a newer window. The window is
// entered in m_windows before set_geometry runs, because the events that call pushes carry the id
// and have to find it.
TopLevelId WaylandDisplay::create_top_level(TopLevelSpec const& request)
{
    TopLevelId id = m_next_id++;
    auto w = std::make_unique<WaylandWindow>(*this, id, request);
    WaylandWindow* raw = w.get();
    m_windows[id] = std::move(w);
    raw->set_geometry(request.outer); // reports the first configure
    return id;
}

// The input objects may hold a pointer to the window, so each has to forget it before the window
// is erased. An unknown id is ignored.
void WaylandDisplay::destroy_top_level(TopLevelId id)
{
    auto found = m_windows.find(id);
    if (found == m_windows.end())
        return;
    if (m_pointer)
        m_pointer->forget(found->second.get());
    if (m_touch)
        m_touch->forget(found->second.get());
    if (m_text_input)
        m_text_input->forget(found->second.get());
    if (m_keyboard)
        m_keyboard->forget(found->second.get());
    // The focus is dropped without a deactivate event, as there is no window left to receive it.
    if (m_focus == id) {
        m_focus = 0;
    }
    m_windows.erase(found);
    // Done after the erase, so that events pushed while the window was being torn down go as well.
    // Nobody then receives an event that names a destroyed window.
    std::erase_if(m_pending, [id](DisplayEvent const& e) { return e.window == id; });
}

void WaylandDisplay::set_title(TopLevelId id, std::string_view utf8)
{
    if (WaylandWindow* w = window(id))
        w->set_title(utf8);
}

void WaylandDisplay::set_geometry(TopLevelId id, IRect outer)
{
    if (WaylandWindow* w = window(id))
        w->set_geometry(outer);
}

void WaylandDisplay::set_state(TopLevelId id, WindowState state)
{
    if (WaylandWindow* w = window(id))
        w->set_state(state);
}

void WaylandDisplay::set_visible(TopLevelId id, bool visible, bool activate)
{
    if (WaylandWindow* w = window(id))
        w->set_visible(visible, activate);
}

// Without a pointer the shape is dropped and not stored, since there is nothing to show it on.
void WaylandDisplay::set_cursor(TopLevelId id, CursorShape shape)
{
    if (m_pointer)
        m_pointer->set_shape(window(id), shape);
}

void WaylandDisplay::grab_pointer(TopLevelId, bool)
{
    // The popup's own xdg_popup grab does this; the compositor ends it.
}

// The text input object is created with the first request that turns it on. Turning it off before
// that has nothing to undo, so none is made. The seat is needed as well as the manager, because
// text input belongs to a seat.
void WaylandDisplay::set_text_input(TopLevelId id, IRect caret, bool active)
{
    WaylandWindow* w = window(id);
    if (!w || !m_globals.text_input || !m_globals.seat)
        return;
    if (!m_text_input) {
        if (!active)
            return;
        m_text_input = std::make_unique<WaylandTextInput>(*this);
    }
    m_text_input->set(w, caret, active);
}

// Returns null for an unknown window, so the caller must check before drawing. A paint that was
// begun is finished with end_paint for the same id.
_cairo* WaylandDisplay::begin_paint(TopLevelId id)
{
    WaylandWindow* w = window(id);
    return w ? w->buffers().begin() : nullptr;
}

// The drawing is finished before it is presented, and present is told whether the window is
// mapped. If the window has gone since begin_paint, nothing happens.
void WaylandDisplay::end_paint(TopLevelId id, IRect const& dirty)
{
    if (WaylandWindow* w = window(id)) {
        w->buffers().end(dirty);
        w->buffers().present(w->mapped());
    }
}

// Once true, the answer stays true even if the window that was shown is destroyed later, and the
// windows are not searched again.
bool WaylandDisplay::painted()
{
    for (auto it = m_windows.begin(); !m_painted && it != m_windows.end(); ++it)
        m_painted = it->second->buffers().presented();
    return m_painted;
}

// The order gives the environment the last word: its cursor values are applied over those from the
// settings. Before the settings object exists the defaults serve as the base.
DesktopSettings WaylandDisplay::desktop_settings() const
{
    DesktopSettings look = m_settings ? m_settings->settings() : DesktopSettings{};
    apply_cursor_environment(look, CursorEnvironment::from_process());
    return look;
}

void WaylandDisplay::set_selection(Selection which, std::string utf8, std::uint32_t)
{
    // The compositor wants the serial of the input that caused the copy,
    // not a time.
    m_clipboard->set(which, std::move(utf8));
}

void WaylandDisplay::request_selection(Selection which, TopLevelId requestor, size_t max_bytes)
{
    m_clipboard->request(which, requestor, max_bytes);
}

std::vector<Monitor> WaylandDisplay::monitors() const
{
    // One monitor as large as the first output, in logical pixels: clients
    // know no more of where outputs are, and the compositor keeps popups on
    // the screen through their positioner.
    IRect area{0, 0, 1024, 768};
    // Outputs whose mode has not arrived have no size and are skipped. An output of 3840 x 2160 at
    // scale 2 gives an area of 1920 x 1080; if none has a size yet, the 1024 x 768 above is
    // returned, so the list is never empty.
    for (WaylandOutput const& o : m_outputs)
        if (o.width > 0 && o.height > 0) {
            area = {0, 0, o.width / o.scale, o.height / o.scale};
            break;
        }
    return {Monitor{area, area, true}};
}

} // namespace winsys
