// The end-to-end tests' selection owner on a Wayland compositor: a client
// that offers one text under as many types as a test asks for, as a program
// with many formats does (an office suite, a browser). It maps a small window
// to be given the keyboard and unmaps it at once, so that it covers nothing:
// the keyboard's serial is what setting a selection through wl_data_device
// (or the primary selection) needs, and it stays good after the keyboard has
// gone back. "serial" on stdout says it has one; a line on stdin then sets
// the selection, so that the compositor announces it to whichever client
// has the keyboard by then, while it has nothing else to do. "ready" says
// the selection is set; each transfer it serves prints "sent TYPE". It serves
// the text until someone else takes the selection or it is killed. Usage:
// see usage() below.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "primary-selection-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

void usage()
{
    std::fputs("usage: wl_offer [--primary] [--fillers N] [--filler-bytes L] TEXT TYPE...\n"
               "  offers TEXT under N made-up types of L bytes each (at least 16, default 32), "
               "then under\n"
               "  the TYPEs in the order given; --primary: as the primary selection\n",
               stderr);
}

[[noreturn]] void fail(char const* what)
{
    std::fprintf(stderr, "wl_offer: %s\n", what);
    std::exit(1);
}

struct Client {
    wl_display* display = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    xdg_wm_base* wm_base = nullptr;
    wl_data_device_manager* data_manager = nullptr;
    zwp_primary_selection_device_manager_v1* primary_manager = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* xdg = nullptr;
    xdg_toplevel* toplevel = nullptr; // only until the keyboard has come
    wl_buffer* buffer = nullptr;
    bool configured = false;
    std::uint32_t serial = 0; // the keyboard's enter
    bool done = false;
    std::string text;
};

void on_global(void* data, wl_registry* registry, std::uint32_t name, char const* interface,
               std::uint32_t)
{
    auto* c = static_cast<Client*>(data);
    auto bind = [&](wl_interface const& i, std::uint32_t version) {
        return wl_registry_bind(registry, name, &i, version);
    };
    if (!std::strcmp(interface, wl_compositor_interface.name))
        c->compositor = static_cast<wl_compositor*>(bind(wl_compositor_interface, 1));
    else if (!std::strcmp(interface, wl_shm_interface.name))
        c->shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
    else if (!std::strcmp(interface, wl_seat_interface.name) && !c->seat)
        c->seat = static_cast<wl_seat*>(bind(wl_seat_interface, 1));
    else if (!std::strcmp(interface, xdg_wm_base_interface.name))
        c->wm_base = static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface, 1));
    else if (!std::strcmp(interface, wl_data_device_manager_interface.name))
        c->data_manager =
            static_cast<wl_data_device_manager*>(bind(wl_data_device_manager_interface, 1));
    else if (!std::strcmp(interface, zwp_primary_selection_device_manager_v1_interface.name))
        c->primary_manager = static_cast<zwp_primary_selection_device_manager_v1*>(
            bind(zwp_primary_selection_device_manager_v1_interface, 1));
}

void on_global_remove(void*, wl_registry*, std::uint32_t) {}
wl_registry_listener const registry_listener = {on_global, on_global_remove};

void ping(void*, xdg_wm_base* base, std::uint32_t serial)
{
    xdg_wm_base_pong(base, serial);
}
xdg_wm_base_listener const wm_base_listener = {ping};

void xdg_configure(void* data, xdg_surface* xdg, std::uint32_t serial)
{
    auto* c = static_cast<Client*>(data);
    xdg_surface_ack_configure(xdg, serial);
    if (!c->configured) {
        c->configured = true;
        wl_surface_attach(c->surface, c->buffer, 0, 0);
        wl_surface_damage(c->surface, 0, 0, 32, 32);
    }
    wl_surface_commit(c->surface);
}
xdg_surface_listener const xdg_listener = {xdg_configure};

void toplevel_configure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void toplevel_close(void*, xdg_toplevel*) {}
void toplevel_bounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void toplevel_capabilities(void*, xdg_toplevel*, wl_array*) {}
xdg_toplevel_listener const toplevel_listener = {toplevel_configure, toplevel_close,
                                                 toplevel_bounds, toplevel_capabilities};

void kb_keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t)
{
    close(fd);
}
void kb_enter(void* data, wl_keyboard*, std::uint32_t serial, wl_surface*, wl_array*)
{
    auto* c = static_cast<Client*>(data);
    if (!c->serial)
        c->serial = serial;
}
void kb_leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void kb_key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void kb_modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                  std::uint32_t)
{
}
void kb_repeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
wl_keyboard_listener const keyboard_listener = {kb_keymap, kb_enter,     kb_leave,
                                                kb_key,    kb_modifiers, kb_repeat};

// The text, whole, to whoever asks, under whichever type.
void serve(Client* c, char const* type, int fd)
{
    std::printf("sent %s\n", type);
    std::fflush(stdout);
    size_t off = 0;
    while (off < c->text.size()) {
        ssize_t n = write(fd, c->text.data() + off, c->text.size() - off);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        off += static_cast<size_t>(n);
    }
    close(fd);
}

void ds_target(void*, wl_data_source*, char const*) {}
void ds_send(void* data, wl_data_source*, char const* type, std::int32_t fd)
{
    serve(static_cast<Client*>(data), type, fd);
}
void ds_cancelled(void* data, wl_data_source*)
{
    static_cast<Client*>(data)->done = true;
}
void ds_dnd(void*, wl_data_source*) {}
void ds_action(void*, wl_data_source*, std::uint32_t) {}
wl_data_source_listener const source_listener = {ds_target, ds_send, ds_cancelled,
                                                 ds_dnd,    ds_dnd,  ds_action};

void ps_send(void* data, zwp_primary_selection_source_v1*, char const* type, std::int32_t fd)
{
    serve(static_cast<Client*>(data), type, fd);
}
void ps_cancelled(void* data, zwp_primary_selection_source_v1*)
{
    static_cast<Client*>(data)->done = true;
}
zwp_primary_selection_source_v1_listener const primary_listener = {ps_send, ps_cancelled};

// libwayland fails a request that finds its 4 KB buffer full while the
// compositor's socket takes no more, and thousands of offers come faster than
// a busy compositor reads: the buffer is flushed, waiting as long as the
// socket needs, before each request that might not fit.
void make_room(wl_display* display, size_t& queued, size_t next)
{
    if (queued + next < 3072)
        return;
    while (wl_display_flush(display) < 0) {
        if (errno != EAGAIN)
            fail("lost the compositor");
        pollfd p{wl_display_get_fd(display), POLLOUT, 0};
        poll(&p, 1, -1);
    }
    queued = 0;
}

wl_buffer* white_buffer(wl_shm* shm)
{
    int const size = 32 * 32 * 4;
    int fd = memfd_create("wl_offer", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0)
        fail("cannot make a buffer");
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED)
        fail("cannot map a buffer");
    std::memset(pixels, 0xff, size);
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, 32, 32, 32 * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

} // namespace

int main(int argc, char** argv)
{
    bool primary = false;
    long fillers = 0;
    long filler_bytes = 32;
    int i = 1;
    for (; i < argc && !std::strncmp(argv[i], "--", 2); ++i) {
        if (!std::strcmp(argv[i], "--primary"))
            primary = true;
        else if (!std::strcmp(argv[i], "--fillers") && i + 1 < argc)
            fillers = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--filler-bytes") && i + 1 < argc)
            filler_bytes = std::atol(argv[++i]);
        else {
            usage();
            return 2;
        }
    }
    if (i >= argc || filler_bytes < 16) {
        usage();
        return 2;
    }
    Client c;
    c.text = argv[i++];
    std::vector<char const*> types(argv + i, argv + argc);

    c.display = wl_display_connect(nullptr);
    if (!c.display)
        fail("cannot connect to the compositor");
    wl_registry* registry = wl_display_get_registry(c.display);
    wl_registry_add_listener(registry, &registry_listener, &c);
    wl_display_roundtrip(c.display);
    if (!c.compositor || !c.shm || !c.seat || !c.wm_base || !c.data_manager ||
        (primary && !c.primary_manager))
        fail("the compositor lacks a global this needs");
    xdg_wm_base_add_listener(c.wm_base, &wm_base_listener, &c);
    c.keyboard = wl_seat_get_keyboard(c.seat);
    wl_keyboard_add_listener(c.keyboard, &keyboard_listener, &c);

    // A window, only for the keyboard's serial that setting a selection needs.
    c.buffer = white_buffer(c.shm);
    c.surface = wl_compositor_create_surface(c.compositor);
    c.xdg = xdg_wm_base_get_xdg_surface(c.wm_base, c.surface);
    xdg_surface_add_listener(c.xdg, &xdg_listener, &c);
    c.toplevel = xdg_surface_get_toplevel(c.xdg);
    xdg_toplevel_add_listener(c.toplevel, &toplevel_listener, &c);
    xdg_toplevel_set_title(c.toplevel, "wl_offer");
    xdg_toplevel_set_app_id(c.toplevel, "wl_offer");
    wl_surface_commit(c.surface);
    while (!c.serial)
        if (wl_display_dispatch(c.display) < 0)
            fail("the compositor went away before giving the keyboard");
    xdg_toplevel_destroy(c.toplevel);
    xdg_surface_destroy(c.xdg);
    wl_surface_destroy(c.surface);
    wl_display_roundtrip(c.display);
    std::printf("serial\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 0;

    // The made-up types first, each filler_bytes long and unique.
    std::vector<std::string> offered;
    for (long n = 0; n < fillers; ++n) {
        char head[48];
        std::snprintf(head, sizeof head, "x-filler/%ld-", n);
        std::string name = head;
        name.resize(static_cast<size_t>(filler_bytes), 'f');
        offered.push_back(std::move(name));
    }
    for (char const* t : types)
        offered.emplace_back(t);

    size_t queued = 4096; // unknown: the first offer flushes
    if (primary) {
        auto* device =
            zwp_primary_selection_device_manager_v1_get_device(c.primary_manager, c.seat);
        auto* source = zwp_primary_selection_device_manager_v1_create_source(c.primary_manager);
        zwp_primary_selection_source_v1_add_listener(source, &primary_listener, &c);
        for (std::string const& t : offered) {
            make_room(c.display, queued, 12 + t.size() + 4);
            zwp_primary_selection_source_v1_offer(source, t.c_str());
            queued += 12 + t.size() + 4;
        }
        zwp_primary_selection_device_v1_set_selection(device, source, c.serial);
    } else {
        wl_data_device* device = wl_data_device_manager_get_data_device(c.data_manager, c.seat);
        wl_data_source* source = wl_data_device_manager_create_data_source(c.data_manager);
        wl_data_source_add_listener(source, &source_listener, &c);
        for (std::string const& t : offered) {
            make_room(c.display, queued, 12 + t.size() + 4);
            wl_data_source_offer(source, t.c_str());
            queued += 12 + t.size() + 4;
        }
        wl_data_device_set_selection(device, source, c.serial);
    }
    wl_display_roundtrip(c.display);
    std::printf("ready\n");
    std::fflush(stdout);
    while (!c.done)
        if (wl_display_dispatch(c.display) < 0)
            fail("lost the compositor");
    std::printf("cancelled\n");
    return 0;
}
