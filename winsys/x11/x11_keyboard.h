// The keyboard: an X input method (XIM) with one input context per
// top-level, so that dead keys, compose sequences and input method servers
// (ibus, fcitx, uim) all type what they should, and every layout's text
// arrives as UTF-8. Keys become virtual keys for the window system. The
// keyboard is set up at the first key, the input method opened when text
// input is first asked for: neither is needed to put the window on the screen.
#pragma once

#include "winsys/x11/x11_xlib.h"

#include <bitset>
#include <map>
#include <memory>
#include <string>

#include "winsys/boundary/display.h"

namespace winsys {

class X11Display;

class X11Keyboard {
public:
    explicit X11Keyboard(X11Display&);
    ~X11Keyboard();
    X11Keyboard(X11Keyboard const&) = delete;
    X11Keyboard& operator=(X11Keyboard const&) = delete;

    void open();
    void add_window(::Window, TopLevelId);
    void remove_window(::Window);
    // The input method's look at every event; true when it took the event.
    bool filter(XEvent&);
    void focus(::Window, bool in);
    // Where the caret is, for the input method's windows; whether text goes in.
    void set_text_input(::Window, IRect caret, bool active);
    void key(XKeyEvent&, TopLevelId);
    void mapping_changed(XMappingEvent&);
    // The modifiers of an event's state, the same for keys and the pointer.
    unsigned modifiers(unsigned state);

    // The virtual key of a key event, by the shared keysym table with the
    // groups of the keyboard's mapping; 0 when unknown.
    unsigned virtual_key(XKeyEvent&, KeySym) const;

    struct Context; // one input context and its preedit state
    X11Display& display() { return m_display; }

private:
    void choose_locale();
    void open_im();
    void ensure_im();
    void close_im();
    void create_ic(Context&);
    void read_modifier_mapping();
    static void im_destroyed(XIM, XPointer client, XPointer);
    static void im_instantiated(::Display*, XPointer client, XPointer);

    X11Display& m_display;
    ::Display* m_dpy;
    bool m_opened = false;
    bool m_im_tried = false; // the input method opens when text input is first wanted
    XIM m_im = nullptr;
    XIMStyle m_style = 0;
    bool m_watching_server = false; // waiting for the input method server named in XMODIFIERS
    bool m_reopen = false;          // the input method went away, or a server appeared
    std::map<::Window, std::unique_ptr<Context>> m_contexts;
    std::bitset<256> m_down; // keys held, to tell auto-repeat from new presses
    unsigned m_alt_mask = Mod1Mask;
    bool m_alt_mask_known = false; // read from the modifier mapping when first needed
};

} // namespace winsys
