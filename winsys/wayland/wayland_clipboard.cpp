// The two protocols have the same shape; the callbacks below say which
// selection they are about and the rest is shared. A paste reads no more of
// the owner's pipe than its requestor can use and then closes it, so a
// 100 MB clipboard costs no more than that; the text is made valid UTF-8 of
// at most max_bytes at the end, as on X11.
#include "winsys/wayland/wayland_clipboard.h"

#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "primary-selection-unstable-v1-client-protocol.h"
#include "winsys/text_codec.h"
#include "winsys/wayland/wayland_display.h"

namespace winsys {

namespace {

// What we offer, and what we ask for in order of preference; STRING is
// Latin-1 where X clients put it.
char const* const offered_types[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};
char const* const wanted_types[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT",
                                    "STRING"};

WaylandClipboard* self(void* data)
{
    return static_cast<WaylandClipboard*>(data);
}

// Offers' MIME types. The offer's user data is our record of it.
void data_offer_offer(void*, wl_data_offer* offer, char const* type)
{
    auto* o = static_cast<WaylandClipboard::Offer*>(wl_data_offer_get_user_data(offer));
    if (o && o->types.size() < 64)
        o->types.emplace_back(type);
}
void data_offer_source_actions(void*, wl_data_offer*, std::uint32_t) {}
void data_offer_action(void*, wl_data_offer*, std::uint32_t) {}
wl_data_offer_listener const data_offer_listener = {data_offer_offer, data_offer_source_actions,
                                                    data_offer_action};

void primary_offer_offer(void*, zwp_primary_selection_offer_v1* offer, char const* type)
{
    auto* o =
        static_cast<WaylandClipboard::Offer*>(zwp_primary_selection_offer_v1_get_user_data(offer));
    if (o && o->types.size() < 64)
        o->types.emplace_back(type);
}
zwp_primary_selection_offer_v1_listener const primary_offer_listener = {primary_offer_offer};

// The devices.
void dd_data_offer(void* data, wl_data_device*, wl_data_offer* offer)
{
    self(data)->on_offer(Selection::clipboard, offer);
}
void dd_enter(void*, wl_data_device*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t,
              wl_data_offer*)
{
    // Dragging and dropping: nothing takes drops.
}
void dd_leave(void*, wl_data_device*) {}
void dd_motion(void*, wl_data_device*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void dd_drop(void*, wl_data_device*) {}
void dd_selection(void* data, wl_data_device*, wl_data_offer* offer)
{
    self(data)->on_selection(Selection::clipboard, offer);
}
wl_data_device_listener const data_device_listener = {dd_data_offer, dd_enter, dd_leave,
                                                      dd_motion,     dd_drop,  dd_selection};

void pd_data_offer(void* data, zwp_primary_selection_device_v1*,
                   zwp_primary_selection_offer_v1* offer)
{
    self(data)->on_offer(Selection::primary, offer);
}
void pd_selection(void* data, zwp_primary_selection_device_v1*,
                  zwp_primary_selection_offer_v1* offer)
{
    self(data)->on_selection(Selection::primary, offer);
}
zwp_primary_selection_device_v1_listener const primary_device_listener = {pd_data_offer,
                                                                          pd_selection};

// Our sources.
void ds_target(void*, wl_data_source*, char const*) {}
void ds_send(void* data, wl_data_source* source, char const* type, std::int32_t fd)
{
    self(data)->on_send(Selection::clipboard, source, type, fd);
}
void ds_cancelled(void* data, wl_data_source* source)
{
    self(data)->on_cancelled(Selection::clipboard, source);
}
void ds_dnd_drop_performed(void*, wl_data_source*) {}
void ds_dnd_finished(void*, wl_data_source*) {}
void ds_action(void*, wl_data_source*, std::uint32_t) {}
wl_data_source_listener const data_source_listener = {
    ds_target, ds_send, ds_cancelled, ds_dnd_drop_performed, ds_dnd_finished, ds_action};

void ps_send(void* data, zwp_primary_selection_source_v1* source, char const* type, std::int32_t fd)
{
    self(data)->on_send(Selection::primary, source, type, fd);
}
void ps_cancelled(void* data, zwp_primary_selection_source_v1* source)
{
    self(data)->on_cancelled(Selection::primary, source);
}
zwp_primary_selection_source_v1_listener const primary_source_listener = {ps_send, ps_cancelled};

} // namespace

WaylandClipboard::WaylandClipboard(WaylandDisplay& display) : m_display(display)
{
    WaylandGlobals const& g = display.globals();
    if (!g.seat)
        return;
    if (g.data_device_manager) {
        m_data_device = wl_data_device_manager_get_data_device(g.data_device_manager, g.seat);
        wl_data_device_add_listener(m_data_device, &data_device_listener, this);
    }
    if (g.primary_selection) {
        m_primary_device =
            zwp_primary_selection_device_manager_v1_get_device(g.primary_selection, g.seat);
        zwp_primary_selection_device_v1_add_listener(m_primary_device, &primary_device_listener,
                                                     this);
    }
}

WaylandClipboard::~WaylandClipboard()
{
    for (Outgoing& o : m_outgoing)
        close(o.fd);
    for (Incoming& i : m_incoming)
        close(i.fd);
    destroy_source(Selection::clipboard);
    destroy_source(Selection::primary);
    while (!m_offers.empty())
        destroy_offer(m_offers.front().get());
    if (m_data_device)
        wl_data_device_destroy(m_data_device);
    if (m_primary_device)
        zwp_primary_selection_device_v1_destroy(m_primary_device);
}

void WaylandClipboard::on_offer(Selection which, void* proxy)
{
    auto offer = std::make_unique<Offer>();
    offer->which = which;
    offer->proxy = proxy;
    if (which == Selection::clipboard) {
        auto* o = static_cast<wl_data_offer*>(proxy);
        wl_data_offer_add_listener(o, &data_offer_listener, this);
        wl_data_offer_set_user_data(o, offer.get());
    } else {
        auto* o = static_cast<zwp_primary_selection_offer_v1*>(proxy);
        zwp_primary_selection_offer_v1_add_listener(o, &primary_offer_listener, this);
        zwp_primary_selection_offer_v1_set_user_data(o, offer.get());
    }
    m_offers.push_back(std::move(offer));
}

void WaylandClipboard::destroy_offer(Offer* offer)
{
    if (!offer)
        return;
    if (offer->which == Selection::clipboard)
        wl_data_offer_destroy(static_cast<wl_data_offer*>(offer->proxy));
    else
        zwp_primary_selection_offer_v1_destroy(
            static_cast<zwp_primary_selection_offer_v1*>(offer->proxy));
    for (Offer*& current : m_selection)
        if (current == offer)
            current = nullptr;
    m_offers.remove_if([offer](std::unique_ptr<Offer> const& o) { return o.get() == offer; });
}

void WaylandClipboard::on_selection(Selection which, void* proxy)
{
    int i = static_cast<int>(which);
    Offer* now = nullptr;
    for (auto& o : m_offers)
        if (o->proxy == proxy)
            now = o.get();
    if (m_selection[i] != now)
        destroy_offer(m_selection[i]);
    m_selection[i] = now;
    // Offers introduced for something else (a drag) that never became the
    // selection are of no use.
    std::vector<Offer*> stale;
    for (auto& o : m_offers)
        if (o->which == which && o.get() != now)
            stale.push_back(o.get());
    for (Offer* o : stale)
        destroy_offer(o);
}

void WaylandClipboard::destroy_source(Selection which)
{
    int i = static_cast<int>(which);
    if (!m_source[i])
        return;
    if (which == Selection::clipboard)
        wl_data_source_destroy(static_cast<wl_data_source*>(m_source[i]));
    else
        zwp_primary_selection_source_v1_destroy(
            static_cast<zwp_primary_selection_source_v1*>(m_source[i]));
    m_source[i] = nullptr;
}

void WaylandClipboard::set(Selection which, std::string utf8)
{
    int i = static_cast<int>(which);
    WaylandGlobals const& g = m_display.globals();
    destroy_source(which);
    m_text[i] = std::make_shared<std::string const>(std::move(utf8));
    // The serial of the press that caused the copy (Ctrl+C's key, a drag's
    // button), as for a popup's grab: a program slow to handle the key has
    // had its release by then, and GNOME Shell ignores a selection named by
    // a release.
    std::uint32_t serial =
        m_display.press_serial() ? m_display.press_serial() : m_display.input_serial();
    if (which == Selection::clipboard && m_data_device) {
        wl_data_source* s = wl_data_device_manager_create_data_source(g.data_device_manager);
        wl_data_source_add_listener(s, &data_source_listener, this);
        for (char const* t : offered_types)
            wl_data_source_offer(s, t);
        wl_data_device_set_selection(m_data_device, s, serial);
        m_source[i] = s;
    } else if (which == Selection::primary && m_primary_device) {
        zwp_primary_selection_source_v1* s =
            zwp_primary_selection_device_manager_v1_create_source(g.primary_selection);
        zwp_primary_selection_source_v1_add_listener(s, &primary_source_listener, this);
        for (char const* t : offered_types)
            zwp_primary_selection_source_v1_offer(s, t);
        zwp_primary_selection_device_v1_set_selection(m_primary_device, s, serial);
        m_source[i] = s;
    } else {
        // No protocol for it: nobody else can have it.
        m_display.push(DisplayEvent::selection_lost(which));
    }
}

void WaylandClipboard::on_cancelled(Selection which, void* source)
{
    int i = static_cast<int>(which);
    if (source != m_source[i]) {
        // An older source of ours, already replaced.
        if (which == Selection::clipboard)
            wl_data_source_destroy(static_cast<wl_data_source*>(source));
        else
            zwp_primary_selection_source_v1_destroy(
                static_cast<zwp_primary_selection_source_v1*>(source));
        return;
    }
    destroy_source(which);
    m_display.push(DisplayEvent::selection_lost(which));
}

void WaylandClipboard::on_send(Selection which, void* source, char const*, int fd)
{
    int i = static_cast<int>(which);
    if (source != m_source[i] || !m_text[i]) {
        close(fd);
        return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    m_outgoing.push_back({fd, m_text[i], 0, Clock::now() + patience});
}

void WaylandClipboard::request(Selection which, TopLevelId requestor, size_t max_bytes)
{
    Offer* offer = m_selection[static_cast<int>(which)];
    char const* type = nullptr;
    if (offer)
        for (char const* t : wanted_types)
            if (!type &&
                std::find(offer->types.begin(), offer->types.end(), t) != offer->types.end())
                type = t;
    int fds[2];
    if (!type || pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_display.push(DisplayEvent::selection_failed(requestor, which));
        return;
    }
    if (which == Selection::clipboard)
        wl_data_offer_receive(static_cast<wl_data_offer*>(offer->proxy), type, fds[1]);
    else
        zwp_primary_selection_offer_v1_receive(
            static_cast<zwp_primary_selection_offer_v1*>(offer->proxy), type, fds[1]);
    // Our end for writing goes to the owner with the request; the write
    // end must be closed here, or the pipe never reaches its end.
    m_display.flush();
    close(fds[1]);
    Incoming in;
    in.fd = fds[0];
    in.which = which;
    in.requestor = requestor;
    in.max_bytes = max_bytes;
    in.latin1 = std::strcmp(type, "STRING") == 0;
    in.deadline = Clock::now() + patience;
    m_incoming.push_back(std::move(in));
}

std::optional<TimePoint> WaylandClipboard::next_deadline() const
{
    std::optional<TimePoint> d;
    for (Outgoing const& o : m_outgoing)
        d = d ? std::min(*d, o.deadline) : o.deadline;
    for (Incoming const& i : m_incoming)
        d = d ? std::min(*d, i.deadline) : i.deadline;
    return d;
}

void WaylandClipboard::expire(TimePoint now)
{
    m_outgoing.remove_if([now](Outgoing& o) {
        if (o.deadline > now)
            return false;
        close(o.fd); // a reader that stopped reading
        return true;
    });
    for (auto it = m_incoming.begin(); it != m_incoming.end();) {
        if (it->deadline > now) {
            ++it;
            continue;
        }
        // An owner that stopped writing: the paste fails, as on X11.
        close(it->fd);
        m_display.push(DisplayEvent::selection_failed(it->requestor, it->which));
        it = m_incoming.erase(it);
    }
}

void WaylandClipboard::poll_fds(std::vector<pollfd>& fds) const
{
    for (Outgoing const& o : m_outgoing)
        fds.push_back({o.fd, POLLOUT, 0});
    for (Incoming const& i : m_incoming)
        fds.push_back({i.fd, POLLIN, 0});
}

void WaylandClipboard::ready(std::span<pollfd const> fds)
{
    auto find = [&](int fd) -> short {
        for (pollfd const& p : fds)
            if (p.fd == fd)
                return p.revents;
        return 0;
    };
    for (auto it = m_outgoing.begin(); it != m_outgoing.end();) {
        bool done = false;
        if (find(it->fd))
            write_some(*it, done);
        if (done) {
            close(it->fd);
            it = m_outgoing.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_incoming.begin(); it != m_incoming.end();) {
        bool done = false;
        if (find(it->fd))
            read_some(*it, done);
        if (done) {
            close(it->fd);
            deliver(*it);
            it = m_incoming.erase(it);
        } else {
            ++it;
        }
    }
}

void WaylandClipboard::write_some(Outgoing& o, bool& done)
{
    std::string const& text = *o.text;
    while (o.offset < text.size()) {
        ssize_t n =
            write(o.fd, text.data() + o.offset, std::min<size_t>(text.size() - o.offset, 65536));
        if (n > 0) {
            o.offset += static_cast<size_t>(n);
            o.deadline = Clock::now() + patience;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return; // the pipe is full: the loop waits until it takes more
        break;      // the reader has gone (EPIPE) or the pipe is broken
    }
    done = true;
}

void WaylandClipboard::read_some(Incoming& in, bool& done)
{
    // The requestor's limit, and a few bytes more to finish a character that
    // starts within it.
    size_t enough = in.max_bytes + 3;
    char buf[65536];
    while (in.data.size() < enough) {
        size_t want = std::min(sizeof buf, enough - in.data.size());
        ssize_t n = read(in.fd, buf, want);
        if (n > 0) {
            in.data.append(buf, static_cast<size_t>(n));
            in.deadline = Clock::now() + patience;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        break; // the end, or an error: what came is the text
    }
    done = true;
}

void WaylandClipboard::deliver(Incoming& in)
{
    std::string bytes = in.latin1 ? utf8_from_latin1(in.data) : std::move(in.data);
    m_display.push(
        DisplayEvent::selection_data(in.requestor, in.which, utf8_valid(bytes, in.max_bytes)));
}

} // namespace winsys
