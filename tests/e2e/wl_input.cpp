// The end-to-end tests' input device on a Wayland compositor: a virtual
// pointer and a virtual keyboard (with a US keymap from xkbcommon) that
// perform the commands given as arguments, or read one a line from stdin when
// the only argument is "-". Where the compositor offers KWin's fake input
// instead (and nothing else), the pointer, the keys and a touch screen go
// through it: positions are then the compositor's logical ones, and the keys
// go through the compositor's own keymap. Every command waits for the compositor to have
// handled it (a round trip) before the next; "globals" prints what the
// compositor offers. Usage and the commands: see usage() below.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fake-input-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

// Turns short text commands into input events on a Wayland compositor. main connects, lets
// on_global bind what the compositor offers, and passes each command to run, which makes the
// device it needs on first use and finishes with a round trip. Everything is kept in one Client,
// and whether its pointer and keyboard are null decides if events go to the virtual devices or to
// KWin's fake input. Key names and typed characters are both looked up in a US keymap by find_key
// and sent by send_key. An error is printed by fail, whose false travels back to main, stops the
// remaining commands and becomes exit code 1.
void usage()
{
    std::fputs(
        "usage: wl_input [--extent W H] COMMAND... | wl_input [--extent W H] -\n"
        "commands (each one argument, or one line on stdin):\n"
        "  globals                 print the compositor's globals: interface version\n"
        "  devices                 makes the pointer and the keyboard now (else on first use)\n"
        "  move X Y                pointer to X,Y (output coordinates within the extent)\n"
        "  click [left|middle|right], press BUTTON, release BUTTON\n"
        "  scroll DY               vertical scroll by DY steps (negative: up)\n"
        "  type TEXT               types the text (what a US keyboard can type)\n"
        "  key COMBO               e.g. ctrl+c, shift+Tab, Return, alt+F4\n"
        "  touch down|move ID X Y, touch up ID   a finger (fake input only)\n",
        stderr);
}

struct Global {
    // The compositor's number for this global, which a bind request needs; the readable name is
    // the interface.
    uint32_t name;
    std::string interface;
    uint32_t version;
};

// The connection and every object made from it. Pointers stay null until the compositor offers the
// interface or a command needs the device, and main releases at the end whatever is not null.
struct Client {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* pointer_manager = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboard_manager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
    org_kde_kwin_fake_input* fake = nullptr; // KWin's: pointer, keys and touch in one
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    std::vector<Global> globals;
    // The area that virtual pointer positions are measured against: with 1024 by 768, "move 512
    // 384" is the middle of the output, whatever its real size. With fake input it only limits
    // what move accepts.
    uint32_t extent_w = 1024, extent_h = 768;

    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    // Follows the keys sent to the virtual keyboard, so that its modifiers can be reported. On the
    // fake input path it is not updated, and being set just tells need_keyboard that the keymap is
    // ready.
    xkb_state* state = nullptr;
};

// Runs once for each global during main's first round trip. It records all of them for the
// "globals" command and binds those the tool can use. The version bound may not be higher than the
// one offered, so a fake input below version 4, which has no keyboard request yet, is treated as
// absent.
void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version)
{
    auto* c = static_cast<Client*>(data);
    c->globals.push_back({name, interface, version});
    // Keeps the first seat if the compositor has several.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !c->seat)
        c->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        c->pointer_manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        c->keyboard_manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    else if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        c->fake = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}

// Does nothing, but must be there: libwayland aborts when an event arrives for a null listener
// entry.
void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registry_listener = {on_global, on_global_remove};

// Milliseconds of the monotonic clock, cut to the 32 bits the protocols carry, so the value wraps
// after about 49.7 days. 12 s and 345678901 ns give 12345.
uint32_t now_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

// Returns false so that callers can report and give up in a single return statement.
bool fail(const std::string& message)
{
    std::fprintf(stderr, "wl_input: %s\n", message.c_str());
    return false;
}

// The pointer and keyboard are made on first use, so that "globals" works on
// a compositor that offers neither.
bool need_pointer(Client& c)
{
    // The virtual pointer is preferred, and fake input serves only when there is no manager for
    // one. After success a null c.pointer therefore means fake input, which is what the callers
    // test.
    if (c.pointer || (c.fake && !c.pointer_manager))
        return true;
    if (!c.pointer_manager)
        return fail("the compositor offers no zwlr_virtual_pointer_manager_v1");
    c.pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(c.pointer_manager, c.seat);
    return true;
}

bool need_keyboard(Client& c)
{
    // On the fake input path c.keyboard stays null for good, so the xkb state shows that the setup
    // has been done.
    if (c.keyboard || (c.state && c.fake))
        return true;
    if ((!c.keyboard_manager || !c.seat) && !c.fake)
        return fail("the compositor offers no zwp_virtual_keyboard_manager_v1");
    // Keyboard settings in the environment are ignored, so they cannot change the keymap that the
    // commands rely on.
    c.xkb = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    c.keymap =
        c.xkb ? xkb_keymap_new_from_names(c.xkb, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (!c.keymap)
        return fail("cannot compile the US keymap (is xkb-data installed?)");
    c.state = xkb_state_new(c.keymap);
    if (!c.keyboard_manager)
        return true; // fake input: our keymap only finds the keys
    char* text = xkb_keymap_get_as_string(c.keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    // The terminating zero counts: it is written to the file and included in the size the
    // compositor is told.
    const size_t size = std::strlen(text) + 1;
    // The protocol hands a keymap over as a file descriptor, and a memfd gives one without a file
    // on disk.
    const int fd = memfd_create("wl_input-keymap", MFD_CLOEXEC);
    const bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
    std::free(text);
    if (!written)
        return fail("cannot write the keymap to a memfd");
    c.keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(c.keyboard_manager, c.seat);
    // Must precede the first key, since the compositor refuses keys from a virtual keyboard that
    // has no keymap.
    zwp_virtual_keyboard_v1_keymap(c.keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<uint32_t>(size));
    // Can be closed at once: libwayland duplicates a descriptor when it queues the request.
    close(fd);
    return true;
}

// Takes a name or the number X11 gives the button, where 2 is the middle one and 3 the right, and
// returns the kernel's input code, which both protocols use.
std::optional<uint32_t> button_code(const std::string& name)
{
    if (name == "left" || name == "1")
        return BTN_LEFT;
    if (name == "middle" || name == "2")
        return BTN_MIDDLE;
    if (name == "right" || name == "3")
        return BTN_RIGHT;
    return std::nullopt;
}

// Expects need_pointer to have succeeded, so that one of the two devices is there.
void pointer_button(Client& c, uint32_t button, bool pressed)
{
    if (!c.pointer) {
        org_kde_kwin_fake_input_button(c.fake, button,
                                       pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                                               : WL_POINTER_BUTTON_STATE_RELEASED);
        return;
    }
    zwlr_virtual_pointer_v1_button(c.pointer, now_ms(), button,
                                   pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                                           : WL_POINTER_BUTTON_STATE_RELEASED);
    // Marks the end of a group of pointer events; compositors may hold the button back until it
    // comes.
    zwlr_virtual_pointer_v1_frame(c.pointer);
}

// A key of the keymap that gives the keysym, and whether it needs Shift.
struct KeyChoice {
    // In xkb numbering, which is the kernel's key code plus 8.
    xkb_keycode_t keycode;
    bool shift;
};

// Searches only the first layout and its first two levels, plain and shifted. The level is the
// outer loop, so a key that gives the symbol without Shift wins over a lower keycode that needs
// it. "a" is found at level 0, while "A" is found on the same key at level 1 and comes back with
// shift set. The result is empty for symbols on neither level.
std::optional<KeyChoice> find_key(const Client& c, xkb_keysym_t wanted)
{
    const xkb_keycode_t min = xkb_keymap_min_keycode(c.keymap);
    const xkb_keycode_t max = xkb_keymap_max_keycode(c.keymap);
    for (xkb_level_index_t level = 0; level < 2; ++level) {
        for (xkb_keycode_t key = min; key <= max; ++key) {
            const xkb_keysym_t* syms = nullptr;
            const int n = xkb_keymap_key_get_syms_by_level(c.keymap, key, 0, level, &syms);
            for (int i = 0; i < n; ++i)
                if (syms[i] == wanted)
                    return KeyChoice{key, level == 1};
        }
    }
    return std::nullopt;
}

// Sends one key of the keymap, keeping the modifiers the compositor sees in
// step with our own xkb state (the protocol wants both).
void send_key(Client& c, xkb_keycode_t keycode, bool pressed)
{
    // Fake input takes no modifier state, because the compositor works it out from the key events
    // with its own keymap.
    if (!c.keyboard) {
        org_kde_kwin_fake_input_keyboard_key(c.fake, keycode - 8,
                                             pressed ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                     : WL_KEYBOARD_KEY_STATE_RELEASED);
        return;
    }
    // Both protocols want the kernel's code, hence the 8 taken off: the "a" key is 38 in xkb and
    // 30 (KEY_A) here.
    zwp_virtual_keyboard_v1_key(c.keyboard, now_ms(), keycode - 8,
                                pressed ? WL_KEYBOARD_KEY_STATE_PRESSED
                                        : WL_KEYBOARD_KEY_STATE_RELEASED);
    // The state has to take in this key before it is serialized below. A press of Shift then
    // reports Shift as held, and its release reports it as gone.
    xkb_state_update_key(c.state, keycode, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
    zwp_virtual_keyboard_v1_modifiers(
        c.keyboard, xkb_state_serialize_mods(c.state, XKB_STATE_MODS_DEPRESSED),
        xkb_state_serialize_mods(c.state, XKB_STATE_MODS_LATCHED),
        xkb_state_serialize_mods(c.state, XKB_STATE_MODS_LOCKED),
        xkb_state_serialize_layout(c.state, XKB_STATE_LAYOUT_EFFECTIVE));
}

// Looks a key up by its xkb name. out is written only on success.
bool keysym_key(const Client& c, const std::string& name, KeyChoice& out)
{
    xkb_keysym_t sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
    // The exact spelling goes first because "a" and "A" are different keysyms; ignoring case is a
    // fallback that lets "return" find Return.
    if (sym == XKB_KEY_NoSymbol)
        sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
    if (sym == XKB_KEY_NoSymbol)
        return fail("no such key: " + name);
    const auto key = find_key(c, sym);
    if (!key)
        return fail("the US keymap has no key for " + name);
    out = *key;
    return true;
}

// Presses the keys in order and releases them in reverse: "ctrl+shift+Home".
bool key_combo(Client& c, const std::string& combo)
{
    // Short names for the left-hand modifier keys, matched in lower case only. Any other part of a
    // combination is taken as an xkb key name.
    static const std::pair<const char*, const char*> modifiers[] = {
        {"ctrl", "Control_L"}, {"shift", "Shift_L"}, {"alt", "Alt_L"}, {"super", "Super_L"}};
    std::vector<xkb_keycode_t> keys;
    std::stringstream parts(combo);
    std::string part;
    while (std::getline(parts, part, '+')) {
        std::string name = part;
        for (const auto& [alias, keysym] : modifiers)
            if (part == alias)
                name = keysym;
        KeyChoice key{};
        // All names are resolved before the first key goes down, so an unknown one leaves nothing
        // held.
        if (!keysym_key(c, name, key))
            return false;
        // Only the keycode is kept, not whether the symbol needs Shift: "ctrl+A" presses the same
        // keys as "ctrl+a", and Shift has to be named to be pressed.
        keys.push_back(key.keycode);
    }
    if (keys.empty())
        return fail("an empty key combination");
    for (const xkb_keycode_t key : keys)
        send_key(c, key, true);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        send_key(c, *it, false);
    return true;
}

// Types character by character and stops at the first one the keymap lacks; what came before it
// has already been sent.
bool type_text(Client& c, const std::string& text)
{
    KeyChoice shift{};
    if (!keysym_key(c, "Shift_L", shift))
        return false;
    // Decoded from UTF-8 so that a character the keymap lacks is named as such.
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The first byte of a UTF-8 sequence tells its length. At the end of the text substr may
        // return fewer bytes, which is why the loop below runs to ch.size() and not to length.
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string ch = text.substr(i, length);
        i += length;
        // The mask keeps the payload bits of the first byte, and each further byte adds six. For
        // the bytes C3 A9 the length is 2 and the mask 1F, which leaves 3; 3 shifted by six, with
        // 29 put in, is E9, the code point of é.
        uint32_t cp = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (size_t k = 1; k < ch.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(ch[k]) & 0x3F);
        // A newline would otherwise turn into the Linefeed keysym and not the Enter key. It can
        // only come from an argument, as stdin is split into lines.
        const xkb_keysym_t sym = cp == '\n' ? XKB_KEY_Return : xkb_utf32_to_keysym(cp);
        const auto key = find_key(c, sym);
        if (!key)
            return fail("the US keymap cannot type '" + ch + "'");
        // Shift goes down and up again around each character that needs it, so it is never held
        // over into the next one.
        if (key->shift)
            send_key(c, shift.keycode, true);
        send_key(c, key->keycode, true);
        send_key(c, key->keycode, false);
        if (key->shift)
            send_key(c, shift.keycode, false);
        // One key at a time: a client sees the same order as from a person.
        wl_display_roundtrip(c.display);
    }
    return true;
}

// Reads a whole decimal number up to 1048576 and leaves out alone on failure. "12x" is refused for
// its tail, and "-1" because strtoul wraps it to a huge value. The limit also keeps coordinates
// well inside Wayland's 24.8 fixed-point range.
bool parse_uint(const std::string& s, uint32_t& out)
{
    char* end = nullptr;
    const unsigned long v = std::strtoul(s.c_str(), &end, 10);
    if (s.empty() || *end || v > 1u << 20)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// "down ID X Y", "move ID X Y" or "up ID": one finger, each a frame of its own.
bool touch(Client& c, const std::string& rest)
{
    if (!c.fake)
        return fail("touch needs the compositor's fake input (org_kde_kwin_fake_input)");
    std::stringstream args(rest);
    std::string what, ids, xs, ys;
    uint32_t id = 0, x = 0, y = 0;
    args >> what >> ids;
    const bool placed = what == "down" || what == "move";
    // The coordinates are read only for down and move, so "up 0" is complete as it is. Nothing is
    // sent until everything has parsed.
    if (!parse_uint(ids, id) ||
        (placed && (!(args >> xs >> ys) || !parse_uint(xs, x) || !parse_uint(ys, y))) ||
        (!placed && what != "up"))
        return fail("touch wants down|move ID X Y or up ID, not '" + rest + "'");
    if (what == "down")
        org_kde_kwin_fake_input_touch_down(c.fake, id, wl_fixed_from_int(int(x)),
                                           wl_fixed_from_int(int(y)));
    else if (what == "move")
        org_kde_kwin_fake_input_touch_motion(c.fake, id, wl_fixed_from_int(int(x)),
                                             wl_fixed_from_int(int(y)));
    else
        org_kde_kwin_fake_input_touch_up(c.fake, id);
    // The touch events take effect as a group when the frame arrives.
    org_kde_kwin_fake_input_touch_frame(c.fake);
    return true;
}

// One command: its word and the rest of the line.
bool run(Client& c, const std::string& line)
{
    // Only the first space separates, so "type a b" types "a b" with its space. Without a space,
    // find gives npos and the whole line is the word.
    const size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (word == "globals") {
        for (const Global& g : c.globals)
            std::printf("%s %u\n", g.interface.c_str(), g.version);
        std::fflush(stdout);
    } else if (word == "devices") {
        // Clients bind a seat's pointer and keyboard when the seat says it has
        // them: events sent before a client has bound them are lost.
        if (!need_pointer(c) || !need_keyboard(c))
            return false;
    } else if (word == "move") {
        std::stringstream args(rest);
        std::string xs, ys;
        uint32_t x = 0, y = 0;
        // The far edge itself is accepted: with a width of 1024, X may be 1024.
        if (!(args >> xs >> ys) || !parse_uint(xs, x) || !parse_uint(ys, y) || x > c.extent_w ||
            y > c.extent_h)
            return fail("move wants X Y within the extent, not '" + rest + "'");
        if (!need_pointer(c))
            return false;
        if (!c.pointer) {
            org_kde_kwin_fake_input_pointer_motion_absolute(c.fake, wl_fixed_from_int(int(x)),
                                                            wl_fixed_from_int(int(y)));
        } else {
            zwlr_virtual_pointer_v1_motion_absolute(c.pointer, now_ms(), x, y, c.extent_w,
                                                    c.extent_h);
            zwlr_virtual_pointer_v1_frame(c.pointer);
        }
    } else if (word == "click" || word == "press" || word == "release") {
        // The button name is checked before a device is made, so a misspelt one has no effect on
        // the compositor.
        const auto button = button_code(rest.empty() ? "left" : rest);
        if (!button)
            return fail("no such button: " + rest);
        if (!need_pointer(c))
            return false;
        // A click passes both of these tests, press only the first and release only the second.
        if (word != "release")
            pointer_button(c, *button, true);
        if (word != "press")
            pointer_button(c, *button, false);
    } else if (word == "scroll") {
        const int steps = std::atoi(rest.c_str());
        if (!need_pointer(c))
            return false;
        zwlr_virtual_pointer_v1_axis_source(c.pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
        zwlr_virtual_pointer_v1_axis_discrete(c.pointer, now_ms(), WL_POINTER_AXIS_VERTICAL_SCROLL,
                                              wl_fixed_from_int(15 * steps), steps);
        zwlr_virtual_pointer_v1_frame(c.pointer);
    } else if (word == "touch") {
        if (!touch(c, rest))
            return false;
    } else if (word == "type") {
        if (!need_keyboard(c) || !type_text(c, rest))
            return false;
    } else if (word == "key") {
        if (!need_keyboard(c) || !key_combo(c, rest))
            return false;
    } else {
        usage();
        return fail("unknown command: " + line);
    }
    // Sends what is still queued and waits until the compositor has worked through it. It also
    // shows up a lost connection or a protocol error, which the requests themselves do not report.
    if (wl_display_roundtrip(c.display) < 0)
        return fail("the compositor went away");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    Client c;
    // Recognized only as the first argument. A zero width or height is refused, since positions
    // are relative to these.
    if (args.size() >= 3 && args[0] == "--extent") {
        if (!parse_uint(args[1], c.extent_w) || !parse_uint(args[2], c.extent_h) || !c.extent_w ||
            !c.extent_h) {
            fail("--extent wants a width and a height");
            return 2;
        }
        args.erase(args.begin(), args.begin() + 3);
    }
    if (args.empty()) {
        usage();
        return 2;
    }
    c.display = wl_display_connect(nullptr);
    if (!c.display) {
        fail("cannot connect to the Wayland compositor (WAYLAND_DISPLAY)");
        return 1;
    }
    c.registry = wl_display_get_registry(c.display);
    wl_registry_add_listener(c.registry, &registry_listener, &c);
    // The globals are announced in answer to the registry request, so only after this round trip
    // are the Client's pointers filled in.
    wl_display_roundtrip(c.display);
    // Has to come before any fake input request, as the compositor may ignore those of a client
    // that has not introduced itself.
    if (c.fake)
        org_kde_kwin_fake_input_authenticate(c.fake, "velmora tests", "end-to-end tests' input");

    bool ok = true;
    if (args.size() == 1 && args[0] == "-") {
        std::string line;
        // Ends at the end of the input or at the first command that fails. An empty line is
        // skipped without an "ok", so a caller must not wait for one.
        while (ok && std::getline(std::cin, line)) {
            if (line.empty())
                continue;
            ok = run(c, line);
            if (ok) {
                // The caller may wait for each command to be done.
                std::printf("ok\n");
                // stdout is buffered when it is a pipe, and without the flush the caller would
                // wait for an "ok" that is still in this process.
                std::fflush(stdout);
            }
        }
    } else {
        // Stops at the first command that fails, since later ones usually build on it.
        for (const std::string& a : args)
            if (!(ok = run(c, a)))
                break;
    }
    // The devices go before the managers that made them, and the registry after everything bound
    // through it.
    if (c.keyboard)
        zwp_virtual_keyboard_v1_destroy(c.keyboard);
    if (c.pointer)
        zwlr_virtual_pointer_v1_destroy(c.pointer);
    if (c.pointer_manager)
        zwlr_virtual_pointer_manager_v1_destroy(c.pointer_manager);
    if (c.fake)
        org_kde_kwin_fake_input_destroy(c.fake);
    if (c.keyboard_manager)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(c.keyboard_manager)); // no destructor request
    if (c.seat)
        wl_seat_destroy(c.seat);
    wl_registry_destroy(c.registry);
    // Gets the queued destroy requests to the compositor before the connection is closed.
    wl_display_roundtrip(c.display);
    // The xkb objects are reference counted and have nothing to do with the connection, so their
    // place in the cleanup is free.
    if (c.state)
        xkb_state_unref(c.state);
    if (c.keymap)
        xkb_keymap_unref(c.keymap);
    if (c.xkb)
        xkb_context_unref(c.xkb);
    wl_display_disconnect(c.display);
    return ok ? 0 : 1;
}
