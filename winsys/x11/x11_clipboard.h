// The CLIPBOARD and PRIMARY selections by ICCCM 2, both ways, never blocking:
// as owner we answer TARGETS, UTF8_STRING, STRING, TEXT, TIMESTAMP and
// MULTIPLE, in INCR pieces when the text is large; as requestor we ask for
// the text types of winsys/boundary/text_types.h that X owners answer by name
// (UTF8_STRING, then STRING), accept INCR, and give up on a silent owner.
// A paste reads no more than its requestor can use, so a 100 MB clipboard
// costs no more than that; the rest of an INCR transfer is taken unread.
#pragma once

#include "winsys/x11/x11_xlib.h"

#include <list>
#include <optional>
#include <string>

#include "winsys/boundary/display.h"
#include "winsys/boundary/incoming_text.h"

namespace winsys {

class X11Display;

class X11Clipboard {
public:
    // How long an owner (or a requestor of ours) may stay silent mid-transfer.
    static constexpr std::chrono::milliseconds patience{2000};

    explicit X11Clipboard(X11Display&);
    ~X11Clipboard();
    X11Clipboard(X11Clipboard const&) = delete;
    X11Clipboard& operator=(X11Clipboard const&) = delete;

    void set(Selection, std::string utf8, std::uint32_t time);
    void request(Selection, TopLevelId requestor, size_t max_bytes);
    // Selection events, and property and destroy events of transfers.
    void handle(XEvent&);
    // At exit: gives the clipboard's text to a clipboard manager, if one
    // runs, so that it outlives us (the freedesktop SAVE_TARGETS protocol).
    void hand_over();

private:
    struct Owned {
        std::string text;
        Time since = CurrentTime;
        bool owned = false;
    };
    struct Outgoing { // an INCR transfer to another client
        ::Window requestor = None;
        Atom property = None;
        Atom type = None;
        std::string data;
        size_t offset = 0;
        bool finished = false; // the closing empty piece is written
        TimePoint deadline;
    };
    struct Incoming { // our request, waiting for the owner
        Selection which = Selection::clipboard;
        TopLevelId requestor = 0;
        Atom target = None;
        bool incr = false;
        // The requestor has its text; the owner's further INCR pieces are
        // taken unread until its closing empty one, so that its transfer
        // ends as ICCCM 2.7.2 has it and it is free to serve others.
        bool draining = false;
        IncomingText text; // what the requestor can use, as it comes
        TimePoint deadline;
    };

    ::Window window();
    void handle_event(XEvent&);
    // The poller wakes us when the first transfer in flight has been
    // silent for too long; expire drops the silent ones.
    void schedule();
    std::optional<TimePoint> next_deadline() const;
    void expire(TimePoint now);
    Atom atom_of(Selection) const;
    Atom property_of(Selection) const;
    std::optional<Selection> selection_of(Atom) const;
    void answer(XSelectionRequestEvent const&);
    bool convert(Selection, Atom target, ::Window requestor, Atom property);
    void send_text(::Window requestor, Atom property, Atom type, std::string data);
    void on_selection_notify(XSelectionEvent const&);
    void on_property(XPropertyEvent const&);
    void continue_outgoing(Outgoing&);
    void ask(Incoming&, Atom target);
    // The target of the text type after the one asked for (None: the
    // first), in the order of text_types; None past the last.
    Atom next_text_target(Atom after) const;
    void deliver(Incoming const&, bool ok);
    void finish(std::list<Incoming>::iterator, bool ok);
    void drain(std::list<Incoming>::iterator);
    void forget_requestor_if_idle(::Window);

    X11Display& m_display;
    ::Display* m_dpy;
    ::Window m_window = None;
    Owned m_owned[2];
    std::list<Outgoing> m_outgoing;
    std::list<Incoming> m_incoming;
    size_t m_chunk = 0; // the largest property we write in one piece
};

} // namespace winsys
