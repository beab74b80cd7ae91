// The top-level's roles and what their configure events mean for the window
// system: sizes in logical pixels, the state, and the scale of the outputs
// the surface is on (or the compositor's preferred fractional scale).
#include "winsys/wayland/wayland_window.h"

#include <libdecor.h>
#include <wayland-client.h>

#include <algorithm>
#include <cmath>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "winsys/wayland/wayland_display.h"
#include "winsys/wayland/wayland_surface.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace winsys {

namespace {

WaylandWindow* self(void* data)
{
    return static_cast<WaylandWindow*>(data);
}

void surface_enter(void* data, wl_surface*, wl_output* output)
{
    self(data)->on_enter(output);
}

void surface_leave(void* data, wl_surface*, wl_output* output)
{
    self(data)->on_leave(output);
}

wl_surface_listener const surface_listener = {surface_enter, surface_leave};

void xdg_surface_configure(void* data, xdg_surface*, std::uint32_t serial)
{
    self(data)->on_xdg_configure(serial);
}

xdg_surface_listener const xdg_surface_listener_ = {xdg_surface_configure};

// Collects the states and passes them on; they are stored there and take effect with the
// xdg_surface configure that ends the sequence.
void toplevel_configure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                        wl_array* states)
{
    // Each configure lists the complete set of states, so one that is absent has ended; hence all
    // start as false.
    bool maximized = false, fullscreen = false, tiled = false, activated = false;
    auto* begin = static_cast<std::uint32_t const*>(states->data);
    // The array's size is in bytes: 12 bytes hold 3 states.
    for (size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i)
        switch (begin[i]) {
        case XDG_TOPLEVEL_STATE_MAXIMIZED:
            maximized = true;
            break;
        case XDG_TOPLEVEL_STATE_FULLSCREEN:
            fullscreen = true;
            break;
        case XDG_TOPLEVEL_STATE_ACTIVATED:
            activated = true;
            break;
        case XDG_TOPLEVEL_STATE_TILED_LEFT:
        case XDG_TOPLEVEL_STATE_TILED_RIGHT:
        case XDG_TOPLEVEL_STATE_TILED_TOP:
        case XDG_TOPLEVEL_STATE_TILED_BOTTOM:
            tiled = true;
            break;
        default:
            break;
        }
    self(data)->on_toplevel_configure(width, height, maximized, fullscreen, activated, tiled);
}

void toplevel_close(void* data, xdg_toplevel*)
{
    self(data)->on_close();
}

// Nothing here uses these two events, but libwayland aborts on an event whose handler is null, so
// they need empty handlers.
void toplevel_bounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void toplevel_capabilities(void*, xdg_toplevel*, wl_array*) {}

xdg_toplevel_listener const toplevel_listener = {toplevel_configure, toplevel_close,
                                                 toplevel_bounds, toplevel_capabilities};

void popup_configure(void* data, xdg_popup*, std::int32_t x, std::int32_t y, std::int32_t w,
                     std::int32_t h)
{
    self(data)->on_popup_configure(x, y, w, h);
}

void popup_done(void* data, xdg_popup*)
{
    self(data)->on_popup_done();
}

void popup_repositioned(void*, xdg_popup*, std::uint32_t) {}

xdg_popup_listener const popup_listener = {popup_configure, popup_done, popup_repositioned};

void decoration_configure(void*, zxdg_toplevel_decoration_v1*, std::uint32_t)
{
    // FIXME: a compositor that offers xdg-decoration yet answers client_side
    // leaves the window undecorated; none we know of does.
}

zxdg_toplevel_decoration_v1_listener const decoration_listener = {decoration_configure};

void preferred_scale(void* data, wp_fractional_scale_v1*, std::uint32_t scale120)
{
    self(data)->on_fractional_scale(scale120);
}

wp_fractional_scale_v1_listener const fractional_listener = {preferred_scale};

void token_done(void* data, xdg_activation_token_v1*, char const* token)
{
    self(data)->on_activation_token(token);
}

xdg_activation_token_v1_listener const token_listener = {token_done};

void decor_configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data)
{
    self(data)->on_decor_configure(frame, configuration);
}

void decor_close(libdecor_frame*, void* data)
{
    self(data)->on_close();
}

void decor_commit(libdecor_frame*, void* data)
{
    self(data)->on_decor_commit();
}

void decor_dismiss_popup(libdecor_frame*, char const*, void*)
{
    // Our popups close themselves when the compositor ends their grab.
}

// The null entries fill the slots that libdecor reserves in this struct.
libdecor_frame_interface decor_interface = {
    decor_configure, decor_close, decor_commit, decor_dismiss_popup,
    nullptr,         nullptr,     nullptr,      nullptr,
    nullptr,         nullptr,     nullptr,      nullptr,
    nullptr,         nullptr};

} // namespace

// Makes the surface and its image but no role: nothing is sent for showing until
// set_visible(true). The request's rectangle includes the frame, so the insets are taken off to
// get the content, which is at least 1 by 1.
WaylandWindow::WaylandWindow(WaylandDisplay& display, TopLevelId id, TopLevelSpec const& request)
    : m_display(display), m_id(id), m_request(request), m_title(request.title),
      m_outer(request.outer)
{
    WaylandGlobals const& g = display.globals();
    m_surface = wl_compositor_create_surface(g.compositor);
    wl_surface_add_listener(m_surface, &surface_listener, this);
    m_buffers = std::make_unique<WaylandSurface>(g.shm, m_surface);
    // libdecor is for compositors that draw no frames; popups have none.
    m_client_side = !request.popup && !g.decoration_manager;
    m_wanted = request.outer;
    Insets in = insets();
    m_width = std::max(1, m_outer.width() - in.left - in.right);
    m_height = std::max(1, m_outer.height() - in.top - in.bottom);
    m_scale = display.initial_scale();
    apply_scale(m_scale);
}

WaylandWindow::~WaylandWindow()
{
    await_configure(false);
    if (m_token_request)
        xdg_activation_token_v1_destroy(m_token_request);
    destroy_role();
    if (m_fractional)
        wp_fractional_scale_v1_destroy(m_fractional);
    if (m_viewport)
        wp_viewport_destroy(m_viewport);
    m_buffers.reset();
    wl_surface_destroy(m_surface);
}

// What the frame adds around the content on each side. It depends on the current state, so a
// change to or from fullscreen changes the outer rectangle that report() derives even when the
// content keeps its size.
Insets WaylandWindow::insets() const
{
    if (m_request.popup || m_fullscreen)
        return {};
    if (m_client_side)
        return m_decor_insets;
    return server_frame;
}

// With libdecor the xdg_surface belongs to its frame and m_xdg_surface stays null, so popups must
// ask here for their parent.
xdg_surface* WaylandWindow::role_surface() const
{
    if (m_frame)
        return libdecor_frame_get_xdg_surface(m_frame);
    return m_xdg_surface;
}

// Where the content's corner lies in the window geometry that popups are placed against. Without a
// libdecor frame the two corners coincide and the offset is 0,0.
void WaylandWindow::content_offset(int& x, int& y) const
{
    x = y = 0;
    if (m_frame)
        libdecor_frame_translate_coordinate(m_frame, 0, 0, &x, &y);
}

void WaylandWindow::set_title(std::string_view utf8)
{
    m_title = std::string(utf8);
    if (m_frame)
        libdecor_frame_set_title(m_frame, m_title.c_str());
    else if (m_toplevel)
        xdg_toplevel_set_title(m_toplevel, m_title.c_str());
}

void WaylandWindow::set_geometry(IRect outer)
{
    // As window managers keep it, a window maximised as asked stays filling
    // the output, and goes back to where it was before when it is restored.
    if (m_asked == WindowState::maximized && (m_maximized || m_fullscreen))
        return;
    m_outer.left = outer.left;
    m_outer.top = outer.top;
    m_wanted = outer;
    // Maximised by the compositor, or asked to be restored and not yet: the
    // rectangle is for when it is restored.
    if (m_maximized || m_fullscreen) {
        report();
        return;
    }
    Insets in = insets();
    resize_content(std::max(1, outer.width() - in.left - in.right),
                   std::max(1, outer.height() - in.top - in.bottom));
    if (m_frame && m_configured) {
        libdecor_state* state = libdecor_state_new(m_width, m_height);
        libdecor_frame_commit(m_frame, state, nullptr);
        libdecor_state_free(state);
    }
    report();
}

void WaylandWindow::set_state(WindowState state)
{
    m_asked = state;
    if (!m_visible) {
        // Shown again, a top-level comes back in the state the compositor
        // last had it in (a new role is a new window to the compositor, so
        // it is asked for again), unless it is now asked to be normal.
        if (state == WindowState::normal && (m_maximized || m_fullscreen)) {
            m_maximized = m_fullscreen = false;
            restore_size();
        }
        return;
    }
    switch (state) {
    case WindowState::minimized:
        // Wayland never says that a window is minimised, nor when it comes
        // back: it counts as minimised from here until it is next activated
        // after having been inactive (a compositor that ignores the request
        // leaves an active window active, and that is no coming back).
        if (m_frame && libdecor_frame_get_xdg_toplevel(m_frame))
            libdecor_frame_set_minimized(m_frame);
        else if (m_toplevel)
            xdg_toplevel_set_minimized(m_toplevel);
        m_minimized = true;
        m_inactive_since_minimized = !m_focused;
        report();
        break;
    case WindowState::maximized:
        if (m_frame && libdecor_frame_get_xdg_toplevel(m_frame))
            libdecor_frame_set_maximized(m_frame);
        else if (m_toplevel)
            xdg_toplevel_set_maximized(m_toplevel);
        if (m_minimized) {
            m_minimized = false;
            report();
        }
        break;
    case WindowState::normal:
        if (m_maximized) {
            if (m_frame)
                libdecor_frame_unset_maximized(m_frame);
            else if (m_toplevel)
                xdg_toplevel_unset_maximized(m_toplevel);
        }
        if (m_minimized) {
            m_minimized = false;
            report();
        }
        break;
    }
}

void WaylandWindow::set_visible(bool visible, bool activate)
{
    // Already in the wanted state: the role must not be made twice, so at most the window is
    // activated.
    if (visible == m_visible) {
        if (visible && activate)
            activate_with_token();
        return;
    }
    m_visible = visible;
    if (visible) {
        m_activate_on_map = activate || !m_request.popup;
        create_role();
    } else {
        destroy_role();
        // Detaching the buffer unmaps the surface. It also has to be without one before it can get
        // a new xdg_surface, which create_role() asks for when the window is shown again.
        wl_surface_attach(m_surface, nullptr, 0, 0);
        wl_surface_commit(m_surface);
        // The outputs entered belonged to the old mapping; the next one reports its own.
        m_entered.clear();
        m_activated = false;
        // No configure will announce the loss of activation once the role is gone, so the display
        // is told here.
        if (m_focused)
            m_display.activation(this, false);
    }
}

void WaylandWindow::set_focused(bool focused)
{
    m_focused = focused;
    if (!focused)
        m_inactive_since_minimized = true;
    else if (m_minimized && m_inactive_since_minimized) {
        m_minimized = false;
        report();
    }
}

void WaylandWindow::create_role()
{
    WaylandGlobals const& g = m_display.globals();
    if (g.fractional_scale && !m_fractional) {
        m_fractional =
            wp_fractional_scale_manager_v1_get_fractional_scale(g.fractional_scale, m_surface);
        wp_fractional_scale_v1_add_listener(m_fractional, &fractional_listener, this);
    }
    if (g.viewporter && g.fractional_scale && !m_viewport)
        m_viewport = wp_viewporter_get_viewport(g.viewporter, m_surface);
    m_configured = false;
    if (m_request.popup)
        create_popup();
    else if (m_client_side && m_display.decorations())
        create_decorated();
    else
        create_toplevel();
    // The compositor owes the new role its first configure; nothing of the
    // window shows until it comes.
    if (m_xdg_surface || m_frame)
        await_configure(true);
}

void WaylandWindow::await_configure(bool awaiting)
{
    std::optional<TimePoint> due;
    if (awaiting)
        due = Clock::now() + WaylandDisplay::answer_patience;
    m_display.poller().set_deadline(this, due, [this] { m_display.configure_overdue(*this); });
}

void WaylandWindow::create_toplevel()
{
    WaylandGlobals const& g = m_display.globals();
    m_client_side = false;
    m_xdg_surface = xdg_wm_base_get_xdg_surface(g.wm_base, m_surface);
    xdg_surface_add_listener(m_xdg_surface, &xdg_surface_listener_, this);
    m_toplevel = xdg_surface_get_toplevel(m_xdg_surface);
    xdg_toplevel_add_listener(m_toplevel, &toplevel_listener, this);
    xdg_toplevel_set_title(m_toplevel, m_title.c_str());
    if (!m_request.app_name.empty())
        xdg_toplevel_set_app_id(m_toplevel, m_request.app_name.c_str());
    if (g.decoration_manager) {
        m_decoration =
            zxdg_decoration_manager_v1_get_toplevel_decoration(g.decoration_manager, m_toplevel);
        zxdg_toplevel_decoration_v1_add_listener(m_decoration, &decoration_listener, this);
        zxdg_toplevel_decoration_v1_set_mode(m_decoration,
                                             ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    if (m_asked == WindowState::maximized || m_maximized)
        xdg_toplevel_set_maximized(m_toplevel);
    if (m_fullscreen)
        xdg_toplevel_set_fullscreen(m_toplevel, nullptr);
    // The first commit has no buffer: the compositor answers with the
    // configure that lets us draw.
    wl_surface_commit(m_surface);
}

void WaylandWindow::create_decorated()
{
    m_frame = libdecor_decorate(m_display.decorations(), m_surface, &decor_interface, this);
    if (!m_frame) {
        create_toplevel();
        return;
    }
    libdecor_frame_set_title(m_frame, m_title.c_str());
    if (!m_request.app_name.empty())
        libdecor_frame_set_app_id(m_frame, m_request.app_name.c_str());
    // A maximised showing is asked for at the first configure
    // (on_decor_configure), not here: libdecor makes the xdg_toplevel only
    // once its first round trip with the compositor is done, and asking
    // before that dereferences the missing toplevel; and the content size
    // libdecor gives with a first configure that is already maximised leaves
    // out its title bar, which the compositor rejects as a protocol error.
    libdecor_frame_map(m_frame);
}

void WaylandWindow::create_popup()
{
    WaylandWindow* owner = m_display.window(m_request.owner);
    xdg_surface* parent = owner ? owner->role_surface() : nullptr;
    if (!parent || !owner->mapped()) {
        // Nothing to place it against: a popup cannot be shown alone.
        m_display.push(DisplayEvent::close_request(m_id));
        return;
    }
    WaylandGlobals const& g = m_display.globals();
    m_xdg_surface = xdg_wm_base_get_xdg_surface(g.wm_base, m_surface);
    xdg_surface_add_listener(m_xdg_surface, &xdg_surface_listener_, this);
    xdg_positioner* positioner = xdg_wm_base_create_positioner(g.wm_base);
    // The position asked for, relative to the owner's content, is the
    // anchor; the compositor flips or slides the popup to keep it on the
    // output, as the window system would on a screen it knew.
    int ox = 0, oy = 0;
    owner->content_offset(ox, oy);
    IRect owner_content = owner->m_reported_content;
    int x = m_outer.left - owner_content.left + ox;
    int y = m_outer.top - owner_content.top + oy;
    xdg_positioner_set_size(positioner, m_width, m_height);
    xdg_positioner_set_anchor_rect(positioner, x, y, 1, 1);
    xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
    xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
    xdg_positioner_set_constraint_adjustment(positioner,
                                             XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_X |
                                                 XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y |
                                                 XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                                                 XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
    m_popup = xdg_surface_get_popup(m_xdg_surface, parent, positioner);
    xdg_positioner_destroy(positioner);
    xdg_popup_add_listener(m_popup, &popup_listener, this);
    // The grab needs the serial of the press that opened the popup: a
    // compositor may refuse (and dismiss at once) a grab named by a release.
    if (m_display.globals().seat && m_display.press_serial())
        xdg_popup_grab(m_popup, m_display.globals().seat, m_display.press_serial());
    wl_surface_commit(m_surface);
}

void WaylandWindow::destroy_role()
{
    if (m_decoration) {
        zxdg_toplevel_decoration_v1_destroy(m_decoration);
        m_decoration = nullptr;
    }
    if (m_frame) {
        libdecor_frame_unref(m_frame);
        m_frame = nullptr;
    }
    if (m_toplevel) {
        xdg_toplevel_destroy(m_toplevel);
        m_toplevel = nullptr;
    }
    if (m_popup) {
        xdg_popup_destroy(m_popup);
        m_popup = nullptr;
    }
    if (m_xdg_surface) {
        xdg_surface_destroy(m_xdg_surface);
        m_xdg_surface = nullptr;
    }
    m_configured = false;
    await_configure(false);
    m_buffers->unmapped();
}

void WaylandWindow::on_toplevel_configure(int width, int height, bool maximized, bool fullscreen,
                                          bool activated, bool)
{
    bool restored = (m_maximized || m_fullscreen) && !maximized && !fullscreen;
    m_maximized = maximized;
    m_fullscreen = fullscreen;
    m_activated = activated;
    // A size of 0 leaves it to us; the window geometry is the whole surface.
    if (width > 0 && height > 0)
        resize_content(width, height);
    else if (restored)
        restore_size();
}

void WaylandWindow::restore_size()
{
    // Back from maximised or fullscreen with the size left to us: the size
    // last asked for, not the one the compositor had given.
    Insets in = insets();
    resize_content(std::max(1, m_wanted.width() - in.left - in.right),
                   std::max(1, m_wanted.height() - in.top - in.bottom));
}

void WaylandWindow::on_xdg_configure(std::uint32_t serial)
{
    xdg_surface_ack_configure(m_xdg_surface, serial);
    bool first = !m_configured;
    m_configured = true;
    await_configure(false);
    apply_scale(wanted_scale());
    if (first) {
        m_buffers->damage_all();
        if (!m_buffers->painted())
            m_display.push(DisplayEvent::expose(m_id, {0, 0, m_width, m_height}));
    }
    report();
    if (!m_request.popup)
        m_display.activation(this, m_activated);
    m_buffers->present(true);
    // A configure wants a commit even when nothing new is drawn.
    wl_surface_commit(m_surface);
    if (first)
        first_shown();
}

void WaylandWindow::on_decor_configure(libdecor_frame* frame, libdecor_configuration* c)
{
    libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
    libdecor_configuration_get_window_state(c, &state);
    bool was_maximized = m_maximized, was_fullscreen = m_fullscreen;
    bool was_full = m_maximized || m_fullscreen;
    m_maximized = state & LIBDECOR_WINDOW_STATE_MAXIMIZED;
    m_fullscreen = state & LIBDECOR_WINDOW_STATE_FULLSCREEN;
    m_activated = state & LIBDECOR_WINDOW_STATE_ACTIVE;
    int width = 0, height = 0;
    bool sized = libdecor_configuration_get_content_size(c, frame, &width, &height) && width > 0 &&
                 height > 0;
    if (sized)
        resize_content(width, height);
    else if (was_full && !m_maximized && !m_fullscreen)
        restore_size();
    libdecor_state* s = libdecor_state_new(m_width, m_height);
    libdecor_frame_commit(frame, s, c);
    libdecor_state_free(s);
    // libdecor's frame around the content is known once a state has been
    // committed: where the content's corner is in the frame, and the same
    // border on the other sides but the top. A content of our own choosing
    // is then made what leaves the whole frame its asked-for size.
    int x = 0, y = 0;
    libdecor_frame_translate_coordinate(frame, 0, 0, &x, &y);
    Insets in{x, y, x, x};
    if (!m_maximized && !m_fullscreen && !(m_decor_insets_known && in == m_decor_insets)) {
        m_decor_insets = in;
        m_decor_insets_known = true;
        if (!sized) {
            resize_content(std::max(1, m_wanted.width() - in.left - in.right),
                           std::max(1, m_wanted.height() - in.top - in.bottom));
            libdecor_state* again = libdecor_state_new(m_width, m_height);
            libdecor_frame_commit(frame, again, nullptr);
            libdecor_state_free(again);
        }
    }
    bool first = !m_configured;
    m_configured = true;
    await_configure(false);
    if (first && (m_asked == WindowState::maximized || was_maximized) && !m_maximized)
        libdecor_frame_set_maximized(frame);
    if (first && was_fullscreen && !m_fullscreen)
        libdecor_frame_set_fullscreen(frame, nullptr);
    apply_scale(wanted_scale());
    if (first) {
        m_buffers->damage_all();
        if (!m_buffers->painted())
            m_display.push(DisplayEvent::expose(m_id, {0, 0, m_width, m_height}));
    }
    report();
    m_display.activation(this, m_activated);
    m_buffers->present(true);
    wl_surface_commit(m_surface);
    if (first)
        first_shown();
}

void WaylandWindow::first_shown()
{
    // Minimising means something only for a window that is on the screen.
    if (m_asked == WindowState::minimized) {
        m_display.take_activation_token(); // spent: nothing started from us may use it
        set_state(WindowState::minimized);
        // The activation a compositor may give a window as it maps it comes
        // after this, and it is no coming back either.
        m_inactive_since_minimized = false;
    } else if (m_activate_on_map)
        activate_with_token();
}

void WaylandWindow::on_decor_commit()
{
    // libdecor draws its borders on subsurfaces, whose pending state takes effect with a commit of
    // the main surface.
    wl_surface_commit(m_surface);
}

void WaylandWindow::on_close()
{
    m_display.push(DisplayEvent::close_request(m_id));
}

void WaylandWindow::on_popup_configure(int x, int y, int width, int height)
{
    // Where the compositor put it, back in the window system's coordinates.
    if (WaylandWindow* owner = m_display.window(m_request.owner)) {
        int ox = 0, oy = 0;
        owner->content_offset(ox, oy);
        // The reverse of create_popup(): with the owner's content at 100, x = 38 and a frame
        // offset of 8, the popup is at 100 + 38 - 8 = 130. No report is made here, as the
        // xdg_surface configure that follows makes one.
        m_outer.left = owner->m_reported_content.left + x - ox;
        m_outer.top = owner->m_reported_content.top + y - oy;
    }
    if (width > 0 && height > 0)
        resize_content(width, height);
}

void WaylandWindow::on_popup_done()
{
    // The compositor ended the popup's grab (a click elsewhere): the window
    // system closes it as it closes a menu whose pointer grab has gone.
    m_display.push(DisplayEvent::close_request(m_id));
}

void WaylandWindow::on_enter(wl_output* output)
{
    m_entered.insert(output);
    outputs_changed();
}

void WaylandWindow::on_leave(wl_output* output)
{
    m_entered.erase(output);
    outputs_changed();
}

void WaylandWindow::on_fractional_scale(std::uint32_t scale120)
{
    m_scale120 = scale120;
    outputs_changed();
}

void WaylandWindow::outputs_changed()
{
    // Before the first configure the events only update m_entered and m_scale120; the configure
    // then applies the scale they lead to.
    if (!m_configured)
        return;
    double before = m_scale;
    apply_scale(wanted_scale());
    if (m_scale != before)
        report();
}

double WaylandWindow::wanted_scale() const
{
    // The compositor sends the scale in 120ths: 180 is 1.5. Zero means that none has been
    // received, and then the outputs decide.
    if (m_fractional && m_scale120)
        return m_scale120 / 120.0;
    // The largest scale of the outputs the surface is on, so that it is
    // sharp on each; before it is on any, the outputs' common one.
    int scale = 0;
    for (wl_output* o : m_entered)
        if (WaylandOutput const* out = m_display.output(o))
            scale = std::max(scale, out->scale);
    return scale > 0 ? scale : m_display.initial_scale();
}

void WaylandWindow::apply_scale(double scale)
{
    scale = std::clamp(scale, 1.0, 8.0);
    bool integer = std::floor(scale) == scale || !m_viewport;
    if (!integer && !m_viewport)
        scale = std::ceil(scale);
    m_scale = scale;
    // A new image (another size or scale) is painted whole again, by the
    // window system, before it goes out.
    if (m_buffers->resize(m_width, m_height, m_scale, integer) && m_configured)
        m_display.push(DisplayEvent::expose(m_id, {0, 0, m_width, m_height}));
    // With an integer scale the buffer scale alone gives the logical size, and -1, -1 removes an
    // earlier destination. Otherwise the buffer scale is 1 and the destination says it: a width of
    // 801 at 1.5 has 1202 device pixels, shown as 801.
    if (m_viewport) {
        if (integer)
            wp_viewport_set_destination(m_viewport, -1, -1);
        else
            wp_viewport_set_destination(m_viewport, m_width, m_height);
    }
}

// The single place where the content size changes after construction. It remakes the image but
// does not report; the callers do that once their other state is settled.
void WaylandWindow::resize_content(int width, int height)
{
    width = std::clamp(width, 1, 32767);
    height = std::clamp(height, 1, 32767);
    // The same size returns early, so a configure that only changes a state causes no repaint.
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    apply_scale(m_scale);
}

void WaylandWindow::report()
{
    Insets in = insets();
    IRect content{m_outer.left + in.left, m_outer.top + in.top, m_outer.left + in.left + m_width,
                  m_outer.top + in.top + m_height};
    IRect outer{m_outer.left, m_outer.top, content.right + in.right, content.bottom + in.bottom};
    m_outer = outer;
    WindowState state = m_minimized                     ? WindowState::minimized
                        : (m_maximized || m_fullscreen) ? WindowState::maximized
                                                        : WindowState::normal;
    m_reported_outer = outer;
    m_reported_content = content;
    m_reported_state = state;
    m_reported_scale = m_scale;
    m_display.push(DisplayEvent::configure(m_id, outer, content, state, m_scale));
}

void WaylandWindow::activate_with_token()
{
    WaylandGlobals const& g = m_display.globals();
    if (!g.activation)
        return;
    // Taking the token uses it up, so a later activation has to ask the compositor for its own.
    std::string token = m_display.take_activation_token();
    if (!token.empty()) {
        xdg_activation_v1_activate(g.activation, token.c_str(), m_surface);
        return;
    }
    // No token from whoever started us: ask for one on the strength of the
    // user's latest input, which the compositor may refuse.
    if (!m_configured || m_request.popup || !m_display.input_serial() || m_token_request)
        return;
    m_token_request = xdg_activation_v1_get_activation_token(g.activation);
    xdg_activation_token_v1_add_listener(m_token_request, &token_listener, this);
    if (g.seat)
        xdg_activation_token_v1_set_serial(m_token_request, m_display.input_serial(), g.seat);
    xdg_activation_token_v1_set_surface(m_token_request, m_surface);
    // The serial and the surface count only if they are set before this commit; the answer comes
    // to on_activation_token().
    xdg_activation_token_v1_commit(m_token_request);
}

void WaylandWindow::on_activation_token(char const* token)
{
    // A token object serves for a single answer. Clearing the pointer lets activate_with_token()
    // ask again and keeps the destructor from destroying it twice.
    xdg_activation_token_v1_destroy(m_token_request);
    m_token_request = nullptr;
    // The window may have been hidden while the answer was on its way; then the token is dropped.
    if (token && *token && m_configured)
        xdg_activation_v1_activate(m_display.globals().activation, token, m_surface);
}

} // namespace winsys
