// One top-level as the compositor sees it: a wl_surface with an xdg_toplevel
// (decorated by the compositor through xdg-decoration, or by libdecor), or an
// xdg_popup placed relative to its owner. Hidden means no role: the role
// objects are destroyed on hiding and made again on showing, which unmaps the
// surface and maps it afresh with a new first configure. Wayland gives
// clients no position, so outer rectangles keep the position last asked for;
// sizes follow the compositor's configure.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "winsys/boundary/display.h"

struct wl_surface;
struct wl_output;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_popup;
struct zxdg_toplevel_decoration_v1;
struct wp_viewport;
struct wp_fractional_scale_v1;
struct libdecor_frame;
struct xdg_activation_token_v1;
struct libdecor_configuration;

namespace winsys {

class WaylandDisplay;
class WaylandSurface;

class WaylandWindow {
public:
    // Decorations the window system counts around a top-level whose frame the
    // compositor draws: it does not say their size, so the content is what the
    // headless display's frame would leave of the outer rectangle.
    static constexpr Insets server_frame{4, 24, 4, 4};

    WaylandWindow(WaylandDisplay&, TopLevelId, TopLevelSpec const&);
    ~WaylandWindow();
    WaylandWindow(WaylandWindow const&) = delete;
    WaylandWindow& operator=(WaylandWindow const&) = delete;

    TopLevelId id() const { return m_id; }
    bool popup() const { return m_request.popup; }
    TopLevelId owner() const { return m_request.owner; }
    wl_surface* surface() const { return m_surface; }
    WaylandSurface& buffers() { return *m_buffers; }
    bool mapped() const { return m_configured; }
    // Whether the first configure of the role we made is still awaited.
    bool awaiting_configure() const { return (m_xdg_surface || m_frame) && !m_configured; }
    // The xdg_surface popups are placed against, and where our content is in
    // its window geometry.
    xdg_surface* role_surface() const;
    void content_offset(int& x, int& y) const;

    void set_title(std::string_view utf8);
    void set_geometry(IRect outer);
    void set_state(WindowState);
    void set_visible(bool visible, bool activate);
    // This top-level became the active one, or stopped being it.
    void set_focused(bool focused);
    // The scale of the outputs may have changed.
    void outputs_changed();

    // Protocol callbacks.
    void on_xdg_configure(std::uint32_t serial);
    void on_toplevel_configure(int width, int height, bool maximized, bool fullscreen,
                               bool activated, bool tiled);
    void on_close();
    void on_popup_configure(int x, int y, int width, int height);
    void on_popup_done();
    void on_enter(wl_output*);
    void on_leave(wl_output*);
    void on_fractional_scale(std::uint32_t scale120);
    void on_decor_configure(libdecor_frame*, libdecor_configuration*);
    void on_decor_commit();
    void on_activation_token(char const* token);

private:
    // The first configure of the role we made is awaited (a deadline on the
    // display's poller: WaylandDisplay::configure_overdue), or no longer.
    void await_configure(bool awaiting);
    void create_role();
    void create_toplevel();
    void create_decorated();
    void create_popup();
    void destroy_role();
    Insets insets() const;
    void apply_scale(double scale);
    double wanted_scale() const;
    void resize_content(int width, int height);
    void restore_size();
    void report();
    void activate_with_token();
    void first_shown();

    WaylandDisplay& m_display;
    TopLevelId m_id;
    TopLevelSpec m_request;
    std::string m_title;
    wl_surface* m_surface = nullptr;
    std::unique_ptr<WaylandSurface> m_buffers;
    wp_viewport* m_viewport = nullptr;
    wp_fractional_scale_v1* m_fractional = nullptr;
    std::uint32_t m_scale120 = 0; // the compositor's preferred fractional scale; 0: none said
    std::set<wl_output*> m_entered;

    // The role, while shown.
    xdg_surface* m_xdg_surface = nullptr;
    xdg_toplevel* m_toplevel = nullptr;
    xdg_popup* m_popup = nullptr;
    zxdg_toplevel_decoration_v1* m_decoration = nullptr;
    libdecor_frame* m_frame = nullptr;
    bool m_client_side = false; // libdecor draws the frame
    bool m_configured = false;  // the role's first configure is acked: buffers may go
    bool m_visible = false;
    bool m_activate_on_map = false;
    xdg_activation_token_v1* m_token_request = nullptr; // asked for, not yet given

    IRect m_wanted;  // the outer rectangle last asked for
    IRect m_outer;   // as reported: the position asked for, the size as configured
    int m_width = 0; // the content, logical pixels
    int m_height = 0;
    Insets m_decor_insets; // libdecor's frame around the content, once known
    bool m_decor_insets_known = false;
    WindowState m_asked = WindowState::normal;
    bool m_maximized = false;
    bool m_fullscreen = false;
    bool m_activated = false;                // the compositor's latest word
    bool m_minimized = false;                // we asked to be minimised; nothing says when it ends
    bool m_inactive_since_minimized = false; // so the next activation brings it back
    bool m_focused = false;
    double m_scale = 1.0;
    IRect m_reported_outer{-1, -1, -1, -1};
    IRect m_reported_content;
    WindowState m_reported_state = WindowState::normal;
    double m_reported_scale = 0;
};

} // namespace winsys
