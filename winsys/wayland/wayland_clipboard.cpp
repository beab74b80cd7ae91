// The two protocols have the same shape; the callbacks below say which
// selection they are about and the rest is shared. A paste reads no more of
// the owner's pipe than its requestor can use and then closes it, so a
// 100 MB clipboard costs no more than that; the text is made valid UTF-8 of
// at most max_bytes at the end, as on X11 (incoming_text.h).
#include "winsys/wayland/wayland_clipboard.h"

#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "primary-selection-unstable-v1-client-protocol.h"
#include "winsys/boundary/poller.h"
#include "winsys/text/text_codec.h"
#include "winsys/wayland/wayland_display.h"

namespace winsys {

namespace {

// What we offer; what we ask for is winsys/boundary/text_types.h, the same on X11.
char const* const offered_types[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};

// For devices and sources, data is the WaylandClipboard passed when their listeners were added.
// The clipboard must therefore outlive those proxies, and its destructor destroys them before the
// object goes.
WaylandClipboard* self(void* data)
{
    return static_cast<WaylandClipboard*>(data);
}

// Offers' MIME types. The offer's user data is our record of it.
void data_offer_offer(void*, wl_data_offer* offer, char const* type)
{
    // A proxy has a single user-data pointer, and on_offer replaces the clipboard it gave with the
    // listener by the offer's record. Calling self() on the data of an offer's callback would
    // treat an Offer as a WaylandClipboard.
    auto* o = static_cast<WaylandClipboard::Offer*>(wl_data_offer_get_user_data(offer));
    if (o && type)
        o->types.add(type);
}
// libwayland aborts when an event arrives for a null listener entry, so events of no interest need
// empty functions too. These two exist from version 3 of the data device protocol, the highest the
// display binds.
void data_offer_source_actions(void*, wl_data_offer*, std::uint32_t) {}
void data_offer_action(void*, wl_data_offer*, std::uint32_t) {}
wl_data_offer_listener const data_offer_listener = {data_offer_offer, data_offer_source_actions,
                                                    data_offer_action};

void primary_offer_offer(void*, zwp_primary_selection_offer_v1* offer, char const* type)
{
    auto* o =
        static_cast<WaylandClipboard::Offer*>(zwp_primary_selection_offer_v1_get_user_data(offer));
    if (o && type)
        o->types.add(type);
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
// The offer is null when the clipboard has no owner. on_selection then finds no record for it and
// leaves the slot empty, so that later requests fail at once.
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
// The descriptor is ours from here on, and on_send must see to it that it is closed on every path.
// Otherwise the reader would wait for an end that never comes.
void ds_send(void* data, wl_data_source* source, char const* type, std::int32_t fd)
{
    self(data)->on_send(Selection::clipboard, source, type, fd);
}
void ds_cancelled(void* data, wl_data_source* source)
{
    self(data)->on_cancelled(Selection::clipboard, source);
}
// The compositor sends these only for a source used in a drag; ours are only ever made the
// selection.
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

// Needs the globals to be known already, so the display creates it after its first round trip.
// Without a seat or a manager the device stays null: set() then reports the selection as lost
// straight away, and request() fails because no offer ever arrives.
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

// Everything that could still call back into this object is removed before its members go: first
// the deadline, then the watches, then the proxies. Transfers in flight are cut off without an
// event to their requestors.
WaylandClipboard::~WaylandClipboard()
{
    Poller& poller = m_display.poller();
    poller.set_deadline(this, std::nullopt, {});
    for (Outgoing& o : m_outgoing) {
        poller.unwatch(o.fd);
        close(o.fd);
    }
    for (Incoming& i : m_incoming) {
        poller.unwatch(i.fd);
        close(i.fd);
    }
    destroy_source(Selection::clipboard);
    destroy_source(Selection::primary);
    // destroy_offer takes the record out of m_offers itself, so the loop takes the front one until
    // none is left instead of iterating.
    while (!m_offers.empty())
        destroy_offer(m_offers.front().get());
    if (m_data_device)
        wl_data_device_destroy(m_data_device);
    if (m_primary_device)
        zwp_primary_selection_device_v1_destroy(m_primary_device);
}

// Runs when the compositor introduces an offer, before it lists the types. The listener and the
// record must be in place when this returns, or those type events would be lost. The record is
// held by pointer because the proxy's user data and m_selection both refer to its address.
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

// Accepts null, which on_selection passes when the slot was empty. The proxy is destroyed while
// the record can still name it, the slots that point to the record are cleared, and the record is
// freed last; the caller's pointer dangles afterwards.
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

// Makes the named offer current and destroys all others of the same selection. If A is current and
// B has been introduced, a selection event for B destroys A and stores B; a null proxy matches no
// record, so A is destroyed and the slot becomes null.
void WaylandClipboard::on_selection(Selection which, void* proxy)
{
    int i = static_cast<int>(which);
    Offer* now = nullptr;
    for (auto& o : m_offers)
        if (o->proxy == proxy)
            now = o.get();
    // The compositor may name the same offer again, which must then survive. The slot is filled
    // after this step because destroy_offer sets it to null.
    if (m_selection[i] != now)
        destroy_offer(m_selection[i]);
    m_selection[i] = now;
    // Offers introduced for something else (a drag) that never became the
    // selection are of no use.
    std::vector<Offer*> stale;
    // The records are collected first because destroy_offer erases from m_offers, which would
    // invalidate the iterator of this loop.
    for (auto& o : m_offers)
        if (o->which == which && o.get() != now)
            stale.push_back(o.get());
    for (Offer* o : stale)
        destroy_offer(o);
}

// Drops our ownership without reporting it; on_cancelled pushes the event itself where one is due.
// m_text stays as it is, but on_send refuses to serve it without a matching source.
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

// Takes ownership of a selection with new text. The text is a new shared string rather than a
// change to the old one, so a reader still being served keeps receiving the text it asked for,
// even though its source is destroyed here.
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
    // A device exists only if its manager was bound, so checking the device covers the manager
    // used on the next line.
    if (which == Selection::clipboard && m_data_device) {
        wl_data_source* s = wl_data_device_manager_create_data_source(g.data_device_manager);
        wl_data_source_add_listener(s, &data_source_listener, this);
        // The types are listed before the source becomes the selection, so that the compositor can
        // pass them on with the new offer.
        for (char const* t : offered_types)
            wl_data_source_offer(s, t);
        wl_data_device_set_selection(m_data_device, s, serial);
        // on_send and on_cancelled compare against this pointer to tell the current source from
        // any other.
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

// Reports a loss only for the current source. An event for one already replaced must not do so,
// because the program still owns the selection through the newer source.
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

// Starts a transfer to one reader; several may run at once, each with its own offset and deadline.
// The requested type is ignored because every name we offer stands for the same UTF-8 bytes. A
// source that is not current gets an immediate close, which the reader sees as an empty answer.
void WaylandClipboard::on_send(Selection which, void* source, char const*, int fd)
{
    int i = static_cast<int>(which);
    if (source != m_source[i] || !m_text[i]) {
        close(fd);
        return;
    }
    // The descriptor was made by another process, so its flags cannot be relied on. Without
    // O_NONBLOCK a full pipe would stall the event loop in write_some; without FD_CLOEXEC a child
    // process could inherit the pipe and keep the reader from seeing its end.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    m_outgoing.push_back({fd, m_text[i], 0, Clock::now() + patience});
    // The callback captures the descriptor and not the list entry. writable looks the entry up, so
    // a call for a transfer that has since been dropped finds nothing.
    m_display.poller().watch(fd, POLLOUT, FdWatch::awaited, [this, fd](short) { writable(fd); });
    schedule();
}

// The outcome always comes as an event, selection_data or selection_failed, never as a return
// value. The owner may be this same process: on_send and readable then take turns on one event
// loop, which works only because neither end of the pipe blocks.
void WaylandClipboard::request(Selection which, TopLevelId requestor, size_t max_bytes)
{
    Offer* offer = m_selection[static_cast<int>(which)];
    TextType const* type = offer ? offer->types.text_type() : nullptr;
    int fds[2];
    // The type is tested first, so no pipe is created when there is no owner or it offers no
    // usable text, and there is nothing to close on this path.
    if (!type || pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_display.push(DisplayEvent::selection_failed(requestor, which));
        return;
    }
    std::string name(type->name);
    if (which == Selection::clipboard)
        wl_data_offer_receive(static_cast<wl_data_offer*>(offer->proxy), name.c_str(), fds[1]);
    else
        zwp_primary_selection_offer_v1_receive(
            static_cast<zwp_primary_selection_offer_v1*>(offer->proxy), name.c_str(), fds[1]);
    // Our end for writing goes to the owner with the request; the write
    // end must be closed here, or the pipe never reaches its end.
    m_display.flush();
    close(fds[1]);
    Incoming in;
    in.fd = fds[0];
    in.which = which;
    in.requestor = requestor;
    in.text = IncomingText(max_bytes);
    in.latin1 = type->latin1;
    in.deadline = Clock::now() + patience;
    m_incoming.push_back(std::move(in));
    int fd = fds[0];
    m_display.poller().watch(fd, POLLIN, FdWatch::awaited, [this, fd](short) { readable(fd); });
    schedule();
}

// Keeps one poller deadline for all transfers, the earliest of theirs, and must be called after
// any change to the lists or deadlines. With a write due at 1500 ms and a read at 2300 ms the
// poller wakes at 1500; expire drops the write and sets 2300. With nothing in flight, d is empty
// and the deadline is cleared.
void WaylandClipboard::schedule()
{
    std::optional<TimePoint> d;
    for (Outgoing const& o : m_outgoing)
        d = earliest(d, o.deadline);
    for (Incoming const& i : m_incoming)
        d = earliest(d, i.deadline);
    m_display.poller().set_deadline(this, d, [this] { expire(Clock::now()); });
}

// The watch goes first: once closed, the number can be given to a new descriptor, and the poller
// would then be watching the wrong one. Erasing the list entry is left to the caller.
void WaylandClipboard::stop(int fd)
{
    m_display.poller().unwatch(fd);
    close(fd);
}

// A deadline equal to now counts as passed: a transfer that last moved at 1000 ms is dropped at
// 3000. Readers are dropped without an event, since nobody here waits for them, while a requestor
// is told that its paste failed and the part already read is discarded.
void WaylandClipboard::expire(TimePoint now)
{
    m_outgoing.remove_if([this, now](Outgoing& o) {
        if (o.deadline > now)
            return false;
        stop(o.fd); // a reader that stopped reading
        return true;
    });
    for (auto it = m_incoming.begin(); it != m_incoming.end();) {
        if (it->deadline > now) {
            ++it;
            continue;
        }
        // An owner that stopped writing: the paste fails, as on X11.
        stop(it->fd);
        m_display.push(DisplayEvent::selection_failed(it->requestor, it->which));
        it = m_incoming.erase(it);
    }
    schedule();
}

// Called by the poller when the reader's pipe has room. The deadline is set anew even if the
// transfer goes on, because write_some moves it with each piece written.
void WaylandClipboard::writable(int fd)
{
    auto it = std::find_if(m_outgoing.begin(), m_outgoing.end(),
                           [fd](Outgoing const& o) { return o.fd == fd; });
    if (it == m_outgoing.end())
        return;
    bool done = false;
    write_some(*it, done);
    if (done) {
        stop(it->fd);
        m_outgoing.erase(it);
    }
    schedule();
}

// Called when the owner's pipe has data or has ended. The entry is erased only after deliver has
// read the text and requestor from it.
void WaylandClipboard::readable(int fd)
{
    auto it = std::find_if(m_incoming.begin(), m_incoming.end(),
                           [fd](Incoming const& i) { return i.fd == fd; });
    if (it == m_incoming.end())
        return;
    bool done = false;
    read_some(*it, done);
    if (done) {
        stop(it->fd);
        deliver(*it);
        m_incoming.erase(it);
    }
    schedule();
}

// Writes until the text ends, the pipe is full or the reader is gone; done stays false only when
// the pipe is full. 150000 bytes go in pieces of at most 65536, 65536 and 18928. An empty text is
// done at once, and closing the pipe tells the reader so.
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
        // EPIPE arrives here only while SIGPIPE is ignored, which the display's init asks for
        // before it creates the clipboard. Otherwise a reader closing early would end the process.
        break;      // the reader has gone (EPIPE) or the pipe is broken
    }
    done = true;
}

// Reads until the text has enough, the owner closes its end, or the pipe is empty for now; only
// the last leaves done false. Stopping at enough leaves the rest unread, and closing the pipe then
// makes the owner's next write fail.
void WaylandClipboard::read_some(Incoming& in, bool& done)
{
    char buf[65536];
    while (!in.text.enough()) {
        // wanted() has to be above zero while enough() is false, since a read of 0 bytes returns 0
        // and would be taken for the owner's end.
        size_t want = std::min(sizeof buf, static_cast<size_t>(in.text.wanted()));
        ssize_t n = read(in.fd, buf, want);
        if (n > 0) {
            in.text.take(in.latin1, {buf, static_cast<size_t>(n)});
            // Each piece renews the two seconds, so patience limits silence and not the length of
            // the whole transfer.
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
    m_display.push(DisplayEvent::selection_data(in.requestor, in.which, in.text.text()));
}

} // namespace winsys
