// Keyboard input through XIM. Without a server, Xlib's built-in method
// ("@im=none") still handles dead keys and the locale's Compose table; with
// one, its preedit is drawn by the window system (on-the-spot callbacks) and
// its commits arrive as key events with keycode 0. Text is taken with
// Xutf8LookupString, which gives UTF-8 whatever the locale's encoding.
#include "winsys/x11/x11_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>
#include <vector>

#include "winsys/boundary/input_locale.h"
#include "winsys/boundary/keysyms.h"
#include "winsys/constants.h"
#include "winsys/text/text_codec.h"
#include "winsys/x11/x11_display.h"
#include "winsys/x11/x11_preedit.h"
#include "winsys/x11/x11_window.h"

namespace winsys {

struct X11Keyboard::Context {
    X11Keyboard* keyboard = nullptr;
    ::Window xid = None;
    TopLevelId window = 0;
    XIC xic = nullptr;
    bool focused = false;
    bool active = false; // the window system wants text input here
    XPoint spot{-1, -1};
    X11Preedit preedit;
    XICCallback start{}, done{}, draw{}, caret_moved{};
};

namespace {

// One place that tells the window system what is being composed.
void send_preedit(X11Keyboard::Context& c)
{
    // The caret is a character offset; the window system wants bytes.
    auto [text, caret] = c.preedit.utf8();
    c.keyboard->display().push(DisplayEvent::preedit(c.window, std::move(text), caret));
}

int preedit_start(XIC, XPointer client, XPointer)
{
    auto* c = reinterpret_cast<X11Keyboard::Context*>(client);
    c->preedit.clear();
    return -1; // no limit on the preedit's length
}

int preedit_done(XIC, XPointer client, XPointer)
{
    auto* c = reinterpret_cast<X11Keyboard::Context*>(client);
    c->preedit.clear();
    send_preedit(*c);
    return 0;
}

int preedit_draw(XIC, XPointer client, XPointer call)
{
    auto* c = reinterpret_cast<X11Keyboard::Context*>(client);
    auto* d = reinterpret_cast<XIMPreeditDrawCallbackStruct*>(call);
    if (!d)
        return 0;
    // The input method's offsets are outside input: the preedit clamps them.
    c->preedit.draw(*d);
    send_preedit(*c);
    return 0;
}

int preedit_caret(XIC, XPointer client, XPointer call)
{
    auto* c = reinterpret_cast<X11Keyboard::Context*>(client);
    auto* d = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(call);
    if (!d)
        return 0;
    d->position = c->preedit.move_caret(d->direction, d->position);
    send_preedit(*c);
    return 0;
}

} // namespace

X11Keyboard::X11Keyboard(X11Display& display) : m_display(display), m_dpy(display.dpy()) {}

X11Keyboard::~X11Keyboard()
{
    close_im();
}

void X11Keyboard::choose_locale()
{
    // Xlib's input methods work in the C library's locale, and only in one
    // that Xlib supports; the UTF-8 twin of "C" keeps composing from being
    // limited to Latin-1.
    choose_input_locale([] { return XSupportsLocale() != False; });
}

void X11Keyboard::open()
{
    if (m_opened)
        return;
    m_opened = true;
    choose_locale();
    // One press per key while it repeats, with no release in between.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(m_dpy, True, &supported);
    // The input method waits until text input is wanted: opening it reads
    // the locale's whole Compose table, some 60 million instructions, which
    // keys for windows that take no text never need.
}

void X11Keyboard::ensure_im()
{
    open();
    if (m_im_tried)
        return;
    m_im_tried = true;
    open_im();
}

void X11Keyboard::open_im()
{
    if (!XSupportsLocale())
        return;
    char const* mods = std::getenv("XMODIFIERS");
    bool names_server = mods && std::strstr(mods, "@im=") && !std::strstr(mods, "@im=none") &&
                        !std::strstr(mods, "@im=local");
    if (XSetLocaleModifiers(""))
        m_im = XOpenIM(m_dpy, nullptr, nullptr, nullptr);
    if (m_im && m_watching_server) {
        XUnregisterIMInstantiateCallback(m_dpy, nullptr, nullptr, nullptr, im_instantiated,
                                         reinterpret_cast<XPointer>(this));
        m_watching_server = false;
    }
    if (!m_im) {
        if (names_server && !m_watching_server)
            m_watching_server =
                XRegisterIMInstantiateCallback(m_dpy, nullptr, nullptr, nullptr, im_instantiated,
                                               reinterpret_cast<XPointer>(this));
        // The built-in method, until the server comes.
        if (XSetLocaleModifiers("@im=none"))
            m_im = XOpenIM(m_dpy, nullptr, nullptr, nullptr);
    }
    if (!m_im)
        return;
    XIMCallback destroyed{reinterpret_cast<XPointer>(this), im_destroyed};
    XSetIMValues(m_im, XNDestroyCallback, &destroyed, nullptr);

    XIMStyles* styles = nullptr;
    m_style = 0;
    if (!XGetIMValues(m_im, XNQueryInputStyle, &styles, nullptr) && styles) {
        // On-the-spot first (the window system draws the preedit itself),
        // then the styles where the input method needs nothing from us.
        XIMStyle const wanted[] = {
            XIMPreeditCallbacks | XIMStatusNothing, XIMPreeditCallbacks | XIMStatusNone,
            XIMPreeditNothing | XIMStatusNothing,   XIMPreeditNothing | XIMStatusNone,
            XIMPreeditNone | XIMStatusNothing,      XIMPreeditNone | XIMStatusNone,
        };
        for (XIMStyle w : wanted) {
            for (unsigned short i = 0; i < styles->count_styles && !m_style; ++i)
                if (styles->supported_styles[i] == w)
                    m_style = w;
            if (m_style)
                break;
        }
        XFree(styles);
    }
    if (!m_style) {
        XCloseIM(m_im);
        m_im = nullptr;
        return;
    }
    for (auto& [xid, c] : m_contexts)
        create_ic(*c);
}

void X11Keyboard::close_im()
{
    for (auto& [xid, c] : m_contexts) {
        if (c->xic)
            XDestroyIC(c->xic);
        c->xic = nullptr;
    }
    if (m_im)
        XCloseIM(m_im);
    m_im = nullptr;
    if (m_watching_server)
        XUnregisterIMInstantiateCallback(m_dpy, nullptr, nullptr, nullptr, im_instantiated,
                                         reinterpret_cast<XPointer>(this));
    m_watching_server = false;
}

void X11Keyboard::im_destroyed(XIM, XPointer client, XPointer)
{
    // The server went away and took every context with it. Reopened from
    // the event loop, not from inside Xlib's call.
    auto* self = reinterpret_cast<X11Keyboard*>(client);
    for (auto& [xid, c] : self->m_contexts) {
        c->xic = nullptr;
        // What it was composing will never be committed: no longer shown.
        if (!c->preedit.empty()) {
            c->preedit.clear();
            send_preedit(*c);
        }
    }
    self->m_im = nullptr;
    self->m_reopen = true;
}

void X11Keyboard::im_instantiated(::Display*, XPointer client, XPointer)
{
    reinterpret_cast<X11Keyboard*>(client)->m_reopen = true;
}

void X11Keyboard::create_ic(Context& c)
{
    if (!m_im || c.xic)
        return;
    if (m_style & XIMPreeditCallbacks) {
        c.start = {reinterpret_cast<XPointer>(&c), preedit_start};
        c.done = {reinterpret_cast<XPointer>(&c), preedit_done};
        c.draw = {reinterpret_cast<XPointer>(&c), preedit_draw};
        c.caret_moved = {reinterpret_cast<XPointer>(&c), preedit_caret};
        XPoint spot{0, 0};
        XVaNestedList preedit =
            XVaCreateNestedList(0, XNPreeditStartCallback, &c.start, XNPreeditDoneCallback, &c.done,
                                XNPreeditDrawCallback, &c.draw, XNPreeditCaretCallback,
                                &c.caret_moved, XNSpotLocation, &spot, nullptr);
        c.xic = XCreateIC(m_im, XNInputStyle, m_style, XNClientWindow, c.xid, XNFocusWindow, c.xid,
                          XNPreeditAttributes, preedit, nullptr);
        XFree(preedit);
    } else {
        c.xic = XCreateIC(m_im, XNInputStyle, m_style, XNClientWindow, c.xid, XNFocusWindow, c.xid,
                          nullptr);
    }
    if (!c.xic)
        return;
    // Some input methods want events we do not select (key releases).
    long wanted = 0;
    if (!XGetICValues(c.xic, XNFilterEvents, &wanted, nullptr) && (wanted & ~X11Window::event_mask))
        XSelectInput(m_dpy, c.xid, X11Window::event_mask | wanted);
    c.spot = {-1, -1};
    if (c.focused)
        XSetICFocus(c.xic);
}

void X11Keyboard::add_window(::Window xid, TopLevelId id)
{
    auto c = std::make_unique<Context>();
    c->keyboard = this;
    c->xid = xid;
    c->window = id;
    Context& ref = *c;
    m_contexts[xid] = std::move(c);
    create_ic(ref);
}

void X11Keyboard::remove_window(::Window xid)
{
    auto it = m_contexts.find(xid);
    if (it == m_contexts.end())
        return;
    if (it->second->xic)
        XDestroyIC(it->second->xic);
    m_contexts.erase(it);
}

bool X11Keyboard::filter(XEvent& ev)
{
    if (m_reopen) {
        m_reopen = false;
        close_im();
        open_im();
    }
    return XFilterEvent(&ev, None) == True;
}

void X11Keyboard::focus(::Window xid, bool in)
{
    // Not a reason to open the input method yet: the first focus comes with
    // the first mapping, before the first paint. open() sets the focus.
    auto it = m_contexts.find(xid);
    if (it == m_contexts.end())
        return;
    Context& c = *it->second;
    c.focused = in;
    if (!c.xic)
        return;
    if (in)
        XSetICFocus(c.xic);
    else
        XUnsetICFocus(c.xic);
}

void X11Keyboard::set_text_input(::Window xid, IRect caret, bool active)
{
    if (active)
        ensure_im();
    auto it = m_contexts.find(xid);
    if (it == m_contexts.end())
        return;
    Context& c = *it->second;
    bool was_active = c.active;
    c.active = active;
    if (!c.xic)
        return;
    if (was_active && !active && !c.preedit.empty()) {
        // Text input ended mid-composition, and the edit box has committed
        // the preedit it showed: the input method starts afresh, and what
        // the reset hands back is that same text.
        if (char* rest = Xutf8ResetIC(c.xic))
            XFree(rest);
        c.preedit.clear();
    }
    if (!active)
        return;
    // The input method puts its candidate window under the caret.
    XPoint spot{static_cast<short>(caret.left), static_cast<short>(caret.bottom)};
    if (spot.x == c.spot.x && spot.y == c.spot.y)
        return;
    c.spot = spot;
    XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
    XSetICValues(c.xic, XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
}

void X11Keyboard::read_modifier_mapping()
{
    // Alt is Mod1 on nearly every keyboard, but the mapping says for sure.
    m_alt_mask = Mod1Mask;
    m_alt_mask_known = true;
    XModifierKeymap* map = XGetModifierMapping(m_dpy);
    if (!map)
        return;
    KeyCode alt = XKeysymToKeycode(m_dpy, XK_Alt_L);
    for (int mod = Mod1MapIndex; mod <= Mod5MapIndex && alt; ++mod)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[mod * map->max_keypermod + k] == alt)
                m_alt_mask = 1u << mod;
    XFreeModifiermap(map);
}

void X11Keyboard::mapping_changed(XMappingEvent& ev)
{
    XRefreshKeyboardMapping(&ev);
    if (ev.request == MappingModifier)
        m_alt_mask_known = false;
}

unsigned X11Keyboard::modifiers(unsigned state)
{
    // Which ModN is Alt is asked of the server only once one is held: the
    // mapping is a round trip and a read of the whole keyboard.
    constexpr unsigned mod_masks = Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;
    if ((state & mod_masks) && !m_alt_mask_known)
        read_modifier_mapping();
    return ((state & ShiftMask) ? mod_shift : 0) | ((state & ControlMask) ? mod_control : 0) |
           ((state & m_alt_mask) ? mod_alt : 0);
}

unsigned X11Keyboard::virtual_key(XKeyEvent& ev, KeySym sym) const
{
    // XKB has up to four groups; a key's symbol in a group it lacks is NoSymbol.
    auto keycode = static_cast<KeyCode>(ev.keycode);
    return key_virtual_key(static_cast<std::uint32_t>(sym), XkbNumKbdGroups, [&](int group) {
        return static_cast<std::uint32_t>(XkbKeycodeToKeysym(m_dpy, keycode, group, 0));
    });
}

void X11Keyboard::key(XKeyEvent& ev, TopLevelId id)
{
    if (!m_opened)
        open();
    unsigned mods = modifiers(ev.state);
    auto time = static_cast<std::uint32_t>(ev.time);
    unsigned code = ev.keycode & 0xFF;

    if (ev.type == KeyRelease) {
        m_down.reset(code);
        KeySym up = XLookupKeysym(&ev, 0);
        m_display.push(DisplayEvent::key_up(id, virtual_key(ev, up), mods, time,
                                            {static_cast<std::uint32_t>(up), code}));
        return;
    }

    auto it = m_contexts.find(ev.window);
    if (it != m_contexts.end() && it->second->active)
        ensure_im();
    XIC xic = it == m_contexts.end() ? nullptr : it->second->xic;
    KeySym sym = NoSymbol;
    std::string text;
    if (xic) {
        char buf[64];
        Status status = XLookupNone;
        int n = Xutf8LookupString(xic, &ev, buf, sizeof buf, &sym, &status);
        if (status == XBufferOverflow) {
            std::vector<char> big(static_cast<size_t>(n) + 1);
            n = Xutf8LookupString(xic, &ev, big.data(), n, &sym, &status);
            text.assign(big.data(), static_cast<size_t>(std::max(n, 0)));
        } else {
            text.assign(buf, static_cast<size_t>(std::max(n, 0)));
        }
        if (status == XLookupNone)
            return;
        if (status == XLookupChars)
            sym = NoSymbol;
        if (status == XLookupKeySym)
            text.clear();
    } else {
        char buf[64];
        int n = XLookupString(&ev, buf, sizeof buf, &sym, nullptr);
        text = fallback_text(buf, std::max(n, 0), sym);
    }
    // Delete types nothing, whatever Xlib says. What an input method server
    // commits is outside input: the window system is promised valid UTF-8.
    text = typed_text(std::move(text));

    if (ev.keycode == 0 || sym == NoSymbol) {
        // A commit of the input method or a finished compose sequence: text
        // that belongs to no key.
        if (!text.empty())
            m_display.push(DisplayEvent::text_input(id, std::move(text), time));
        return;
    }
    bool repeat = m_down.test(code);
    m_down.set(code);
    m_display.push(DisplayEvent::key_down(id, virtual_key(ev, sym), std::move(text), mods, repeat,
                                          time, {static_cast<std::uint32_t>(sym), code}));
}

} // namespace winsys
