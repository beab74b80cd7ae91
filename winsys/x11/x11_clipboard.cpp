// Selections. Every transfer is a state in a list, moved on by the events of
// the event loop and dropped when its partner is silent for `patience`, so a
// dead or slow client never stalls us. Our own window for selections is an
// unmapped input-only one, so ownership outlives any top-level.
#include "winsys/x11/x11_clipboard.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <vector>

#include "winsys/boundary/text_types.h"
#include "winsys/text/text_codec.h"
#include "winsys/x11/x11_atoms.h"
#include "winsys/x11/x11_display.h"
#include "winsys/x11/x11_property.h"

namespace winsys {

namespace {

int index_of(Selection s)
{
    return s == Selection::clipboard ? 0 : 1;
}

} // namespace

X11Clipboard::X11Clipboard(X11Display& display) : m_display(display), m_dpy(display.dpy())
{
    // ICCCM 2.5: larger than one request goes in INCR pieces. A quarter of a
    // megabyte is also kind to clients that read properties in one go.
    long max = XMaxRequestSize(m_dpy) * 4 - 256;
    m_chunk = static_cast<size_t>(std::clamp(max, 4096L, 256L * 1024));
}

X11Clipboard::~X11Clipboard()
{
    m_display.poller().set_deadline(this, std::nullopt, {});
    if (m_window)
        XDestroyWindow(m_dpy, m_window);
}

::Window X11Clipboard::window()
{
    if (!m_window) {
        XSetWindowAttributes a{};
        a.event_mask = PropertyChangeMask;
        m_window = XCreateWindow(m_dpy, m_display.root(), -10, -10, 1, 1, 0, 0, InputOnly,
                                 CopyFromParent, CWEventMask, &a);
    }
    return m_window;
}

Atom X11Clipboard::atom_of(Selection s) const
{
    return s == Selection::clipboard ? m_display.atoms().CLIPBOARD : XA_PRIMARY;
}

Atom X11Clipboard::property_of(Selection s) const
{
    return s == Selection::clipboard ? m_display.atoms().WINSYS_CLIPBOARD
                                     : m_display.atoms().WINSYS_PRIMARY;
}

std::optional<Selection> X11Clipboard::selection_of(Atom a) const
{
    if (a == m_display.atoms().CLIPBOARD)
        return Selection::clipboard;
    if (a == XA_PRIMARY)
        return Selection::primary;
    return std::nullopt;
}

void X11Clipboard::set(Selection which, std::string utf8, std::uint32_t time)
{
    m_display.need_selection_atoms();
    Owned& o = m_owned[index_of(which)];
    Atom selection = atom_of(which);
    bool had = o.owned;
    XSetSelectionOwner(m_dpy, selection, window(), time ? time : CurrentTime);
    // ICCCM 2.1: the request loses to a later owner; only the server knows.
    if (!had && XGetSelectionOwner(m_dpy, selection) != m_window) {
        o = {};
        m_display.push(DisplayEvent::selection_lost(which, time));
        return;
    }
    o.text = std::move(utf8);
    o.since = time ? time : CurrentTime;
    o.owned = true;
}

void X11Clipboard::request(Selection which, TopLevelId requestor, size_t max_bytes)
{
    m_display.need_selection_atoms();
    // A newer request replaces one still waiting for the same selection.
    // The window system answers from its own selections; should we still own
    // this one, the server routes the request back to us like anyone's.
    std::erase_if(m_incoming, [which](Incoming const& in) { return in.which == which; });
    Incoming& in = m_incoming.emplace_back();
    in.which = which;
    in.requestor = requestor;
    in.text = IncomingText(max_bytes);
    ask(in, next_text_target(None));
    schedule();
}

Atom X11Clipboard::next_text_target(Atom after) const
{
    // X owners answer the ICCCM names; the MIME ones are Wayland's, and the
    // answer to TEXT may be COMPOUND_TEXT, which we do not decode.
    auto target_of = [this](TextType const& t) -> Atom {
        if (t.name == "UTF8_STRING")
            return m_display.atoms().UTF8_STRING;
        if (t.name == "STRING")
            return XA_STRING;
        return None;
    };
    bool past = after == None;
    for (TextType const& t : text_types) {
        Atom target = target_of(t);
        if (target == None)
            continue;
        if (past)
            return target;
        past = target == after;
    }
    return None;
}

void X11Clipboard::ask(Incoming& in, Atom target)
{
    in.target = target;
    in.incr = false;
    in.text.clear();
    in.deadline = Clock::now() + patience;
    XDeleteProperty(m_dpy, window(), property_of(in.which));
    Time t = m_display.last_time();
    XConvertSelection(m_dpy, atom_of(in.which), target, property_of(in.which), m_window,
                      t ? t : CurrentTime);
}

void X11Clipboard::handle(XEvent& ev)
{
    handle_event(ev);
    schedule();
}

void X11Clipboard::schedule()
{
    m_display.poller().set_deadline(this, next_deadline(), [this] { expire(Clock::now()); });
}

void X11Clipboard::handle_event(XEvent& ev)
{
    switch (ev.type) {
    case SelectionRequest:
        // Usually for what we own, but anyone may ask: the answer needs the
        // selection atoms either way. Other events concern only what set()
        // or request() began, which interned them.
        m_display.need_selection_atoms();
        answer(ev.xselectionrequest);
        break;
    case SelectionNotify:
        on_selection_notify(ev.xselection);
        break;
    case SelectionClear: {
        auto which = selection_of(ev.xselectionclear.selection);
        if (!which || ev.xselectionclear.window != m_window)
            break;
        Owned& o = m_owned[index_of(*which)];
        if (!o.owned)
            break;
        // Anyone can send a SelectionClear: the server says who owns it.
        if (ev.xselectionclear.send_event &&
            XGetSelectionOwner(m_dpy, ev.xselectionclear.selection) == m_window)
            break;
        o = {};
        m_display.push(DisplayEvent::selection_lost(
            *which, static_cast<std::uint32_t>(ev.xselectionclear.time)));
        break;
    }
    case PropertyNotify:
        on_property(ev.xproperty);
        break;
    case DestroyNotify: {
        ::Window gone = ev.xdestroywindow.window;
        std::erase_if(m_outgoing, [gone](Outgoing const& o) { return o.requestor == gone; });
        break;
    }
    default:
        break;
    }
}

void X11Clipboard::answer(XSelectionRequestEvent const& req)
{
    X11Atoms const& at = m_display.atoms();
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = req.requestor;
    reply.xselection.selection = req.selection;
    reply.xselection.target = req.target;
    reply.xselection.property = None;
    reply.xselection.time = req.time;

    auto which = selection_of(req.selection);
    // ICCCM 2.2: refuse requests for a time before we owned the selection.
    bool ours = which && m_owned[index_of(*which)].owned && req.owner == m_window &&
                (req.time == CurrentTime || m_owned[index_of(*which)].since == CurrentTime ||
                 req.time >= m_owned[index_of(*which)].since);
    // Obsolete clients name no property: the target is used for it.
    Atom property = req.property ? req.property : req.target;
    if (ours) {
        if (req.target == at.MULTIPLE) {
            if (req.property) {
                X11Property pairs = X11Property::read(m_dpy, req.requestor, req.property, 4096);
                if (pairs.format == 32 && pairs.longs.size() % 2 == 0) {
                    std::vector<long> v = pairs.longs;
                    for (size_t i = 0; i + 1 < v.size(); i += 2)
                        if (!convert(*which, static_cast<Atom>(v[i]), req.requestor,
                                     static_cast<Atom>(v[i + 1])))
                            v[i + 1] = None;
                    XChangeProperty(m_dpy, req.requestor, req.property, at.ATOM_PAIR, 32,
                                    PropModeReplace, reinterpret_cast<unsigned char*>(v.data()),
                                    static_cast<int>(v.size()));
                    reply.xselection.property = req.property;
                }
            }
        } else if (convert(*which, req.target, req.requestor, property)) {
            reply.xselection.property = property;
        }
    }
    XSendEvent(m_dpy, req.requestor, False, NoEventMask, &reply);
}

bool X11Clipboard::convert(Selection which, Atom target, ::Window requestor, Atom property)
{
    X11Atoms const& at = m_display.atoms();
    Owned const& o = m_owned[index_of(which)];
    if (target == at.TARGETS) {
        std::vector<long> targets{
            static_cast<long>(at.TARGETS),   static_cast<long>(at.MULTIPLE),
            static_cast<long>(at.TIMESTAMP), static_cast<long>(at.UTF8_STRING),
            static_cast<long>(XA_STRING),    static_cast<long>(at.TEXT)};
        XChangeProperty(m_dpy, requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(targets.data()),
                        static_cast<int>(targets.size()));
        return true;
    }
    if (target == at.TIMESTAMP) {
        long t = static_cast<long>(o.since);
        XChangeProperty(m_dpy, requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&t), 1);
        return true;
    }
    if (target == at.UTF8_STRING) {
        send_text(requestor, property, at.UTF8_STRING, o.text);
        return true;
    }
    if (target == XA_STRING || target == at.TEXT) {
        // TEXT lets the owner choose: STRING when nothing is lost. STRING
        // itself gets '?' for what Latin-1 cannot hold.
        std::optional<std::string> latin1 = latin1_exact(o.text);
        if (target == at.TEXT && !latin1)
            send_text(requestor, property, at.UTF8_STRING, o.text);
        else
            send_text(requestor, property, XA_STRING,
                      latin1 ? std::move(*latin1) : latin1_lossy(o.text));
        return true;
    }
    return false;
}

void X11Clipboard::send_text(::Window requestor, Atom property, Atom type, std::string data)
{
    if (data.size() <= m_chunk) {
        XChangeProperty(m_dpy, requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<unsigned char const*>(data.data()),
                        static_cast<int>(data.size()));
        return;
    }
    // INCR (ICCCM 2.7.2): the size now, then a piece each time the requestor
    // deletes the property, then an empty piece.
    std::erase_if(m_outgoing, [&](Outgoing const& o) {
        return o.requestor == requestor && o.property == property;
    });
    // Our own windows already hear their property changes; selecting on one
    // would replace its whole event mask, so a request naming one of them
    // (whoever sent it) leaves the mask alone.
    if (requestor != m_window && !m_display.window_of(requestor))
        XSelectInput(m_dpy, requestor, PropertyChangeMask | StructureNotifyMask);
    long size = static_cast<long>(data.size());
    XChangeProperty(m_dpy, requestor, property, m_display.atoms().INCR, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&size), 1);
    Outgoing& out = m_outgoing.emplace_back();
    out.requestor = requestor;
    out.property = property;
    out.type = type;
    out.data = std::move(data);
    out.deadline = Clock::now() + patience;
}

void X11Clipboard::continue_outgoing(Outgoing& out)
{
    size_t n = std::min(m_chunk, out.data.size() - out.offset);
    XChangeProperty(m_dpy, out.requestor, out.property, out.type, 8, PropModeReplace,
                    reinterpret_cast<unsigned char const*>(out.data.data() + out.offset),
                    static_cast<int>(n));
    out.offset += n;
    out.finished = n == 0;
    out.deadline = Clock::now() + patience;
}

void X11Clipboard::forget_requestor_if_idle(::Window requestor)
{
    for (Outgoing const& o : m_outgoing)
        if (o.requestor == requestor)
            return;
    if (requestor != m_window && !m_display.window_of(requestor))
        XSelectInput(m_dpy, requestor, NoEventMask);
}

void X11Clipboard::on_property(XPropertyEvent const& ev)
{
    if (ev.state == PropertyDelete) {
        for (auto it = m_outgoing.begin(); it != m_outgoing.end(); ++it) {
            if (it->requestor != ev.window || it->property != ev.atom)
                continue;
            if (it->finished) {
                ::Window requestor = it->requestor;
                m_outgoing.erase(it);
                forget_requestor_if_idle(requestor);
            } else {
                continue_outgoing(*it);
            }
            return;
        }
        return;
    }
    if (ev.window != m_window || ev.state != PropertyNewValue)
        return;
    for (auto it = m_incoming.begin(); it != m_incoming.end(); ++it) {
        if (!it->incr || ev.atom != property_of(it->which))
            continue;
        it->deadline = Clock::now() + patience;
        if (it->draining) {
            drain(it);
            return;
        }
        X11Property p = X11Property::read(m_dpy, m_window, ev.atom, it->text.wanted(), true);
        if (p.bytes_after)
            XDeleteProperty(m_dpy, m_window, ev.atom); // the rest is more than we keep
        if (p.items == 0) {
            finish(it, true);
        } else {
            it->text.take(p.type == XA_STRING,
                          {reinterpret_cast<char const*>(p.bytes.data()), p.bytes.size()});
            // Enough for the requestor: it has its text now. ICCCM has no
            // way to cancel, so the owner's remaining pieces are taken unread.
            if (it->text.enough()) {
                deliver(*it, true);
                it->draining = true;
                it->text.clear();
            }
        }
        return;
    }
}

// One piece of a transfer whose text was delivered: a read of no bytes
// tells its length and deletes it if it is the closing empty one; a longer
// piece is deleted unread, which asks for the next.
void X11Clipboard::drain(std::list<Incoming>::iterator it)
{
    Atom property = property_of(it->which);
    X11Property p = X11Property::read(m_dpy, m_window, property, 0, true);
    if (p.type == None)
        return; // already gone: nothing new to take
    if (p.bytes_after == 0) {
        m_incoming.erase(it);
        return;
    }
    XDeleteProperty(m_dpy, m_window, property);
}

void X11Clipboard::on_selection_notify(XSelectionEvent const& ev)
{
    if (ev.requestor != m_window)
        return;
    auto which = selection_of(ev.selection);
    if (!which)
        return;
    auto it = std::find_if(m_incoming.begin(), m_incoming.end(), [&](Incoming const& in) {
        return in.which == *which && in.target == ev.target && !in.incr;
    });
    if (it == m_incoming.end())
        return; // an answer to a request given up or replaced
    if (ev.property == None) {
        if (Atom next = next_text_target(it->target); next != None)
            ask(*it, next);
        else
            finish(it, false);
        return;
    }
    X11Property p = X11Property::read(m_dpy, m_window, ev.property, it->text.wanted(), true);
    if (p.type == m_display.atoms().INCR) {
        // Reading it deleted it, which asks for the first piece. Deleting it
        // again would race the owner: its first piece may already be there.
        it->incr = true;
        it->deadline = Clock::now() + patience;
        return;
    }
    if (p.bytes_after)
        XDeleteProperty(m_dpy, m_window, ev.property);
    if (p.format != 8) {
        finish(it, false);
        return;
    }
    it->text.take(p.type == XA_STRING,
                  {reinterpret_cast<char const*>(p.bytes.data()), p.bytes.size()});
    finish(it, true);
}

void X11Clipboard::deliver(Incoming const& in, bool ok)
{
    m_display.push(ok ? DisplayEvent::selection_data(in.requestor, in.which, in.text.text())
                      : DisplayEvent::selection_failed(in.requestor, in.which));
}

void X11Clipboard::finish(std::list<Incoming>::iterator it, bool ok)
{
    if (!it->draining)
        deliver(*it, ok);
    m_incoming.erase(it);
}

std::optional<TimePoint> X11Clipboard::next_deadline() const
{
    std::optional<TimePoint> next;
    for (Incoming const& in : m_incoming)
        if (!next || in.deadline < *next)
            next = in.deadline;
    for (Outgoing const& out : m_outgoing)
        if (!next || out.deadline < *next)
            next = out.deadline;
    return next;
}

void X11Clipboard::expire(TimePoint now)
{
    for (auto it = m_incoming.begin(); it != m_incoming.end();) {
        auto next = std::next(it);
        if (it->deadline <= now)
            finish(it, false);
        it = next;
    }
    for (auto it = m_outgoing.begin(); it != m_outgoing.end();) {
        if (it->deadline <= now) {
            ::Window requestor = it->requestor;
            it = m_outgoing.erase(it);
            forget_requestor_if_idle(requestor);
        } else {
            ++it;
        }
    }
    schedule();
}

void X11Clipboard::hand_over()
{
    X11Atoms const& at = m_display.atoms();
    if (!m_owned[0].owned || XGetSelectionOwner(m_dpy, at.CLIPBOARD_MANAGER) == None)
        return;
    Time t = m_display.last_time();
    XConvertSelection(m_dpy, at.CLIPBOARD_MANAGER, at.SAVE_TARGETS, None, window(),
                      t ? t : CurrentTime);
    // The manager now asks us for the text like any requestor; serve it
    // until it says it is done, for a bounded time since we are exiting.
    TimePoint until = Clock::now() + std::chrono::milliseconds(1500);
    Atom manager = at.CLIPBOARD_MANAGER;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0)
            return;
        XEvent ev;
        bool got = m_display.wait_for_event(
            [](XEvent const& e) {
                return e.type == SelectionRequest || e.type == SelectionNotify ||
                       e.type == PropertyNotify || e.type == DestroyNotify;
            },
            left, ev);
        if (!got)
            return;
        if (ev.type == SelectionNotify && ev.xselection.selection == manager)
            return;
        handle(ev);
    }
}

} // namespace winsys
