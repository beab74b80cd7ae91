// Facts of the window system for whoever follows them from outside its
// procedures (an accessibility bridge, a recorder): windows going, texts,
// focus, activation, paints reaching the screen, keys before they are acted
// on, and the end. Observers only hear; what they do in answer goes through
// the ordinary interface. Nothing here knows who listens or how it talks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "winsys/types.h"

namespace winsys {

// A key as the display reported it, before it becomes a message.
struct KeyFact {
    bool down = true;
    unsigned virtual_key = 0; // VK_* or 'A'..'Z', '0'..'9'; 0 when unknown
    std::string_view text;    // what it types, UTF-8; may be empty
    unsigned modifiers = 0;   // mod_shift, mod_control, mod_alt
    bool repeat = false;
    std::uint32_t timestamp = 0; // the display's, in milliseconds
    std::uint32_t keysym = 0;    // as the keyboard names the key (display.h's KeyIdentity)
    std::uint32_t code = 0;      // its hardware code; 0 when the display has none
};

// Every call comes on the window system's thread, from inside its dispatch.
// An observer must not destroy windows while it hears; it may post.
class Observer {
public:
    // A window is about to be destroyed; its state is still there.
    virtual void window_destroying(HWND) {}
    // The text of a window that keeps its text as given (a label, a
    // top-level's title) was set. The edit box tells its own changes
    // through its model's listeners (controls/edit_model.h).
    virtual void text_set(HWND, std::string_view /*before*/) {}
    // The keyboard focus moved from lost to gained (either may be null).
    virtual void focus_moved(HWND /*lost*/, HWND /*gained*/) {}
    virtual void activation_changed(HWND /*top_level*/, bool /*active*/) {}
    // A top-level's surface was put on the screen.
    virtual void painted(HWND /*top_level*/) {}
    // An open popup menu's highlighted item changed (-1: none).
    virtual void menu_highlight_changed(HWND /*popup*/, int /*was*/, int /*now*/) {}
    // A key came from the display, about to go to target as a message.
    virtual void key(HWND /*target*/, KeyFact const&) {}
    // The display is closing: everything goes after this.
    virtual void closing() {}

protected:
    ~Observer() = default;
};

// Observers are forgotten when the display closes.
void add_observer(Observer*);
void remove_observer(Observer*);

// Someone outside who may take a key before the program acts on it: a
// screen reader's commands, which must not also type. Asked after the
// observers have heard the key. A held key waits, and every key after it
// waits behind it, in order, until release_key says what became of it; the
// loop runs on meanwhile. The holder must answer every key it holds (it
// chooses how long it waits for whoever it asks).
class KeyHolder {
public:
    // True to hold the key until release_key(ticket, ...).
    virtual bool hold(KeyFact const&, std::uint64_t ticket) = 0;

protected:
    ~KeyHolder() = default;
};

// One holder at a time; null for none. A holder that goes lets whatever it
// still holds go on, as not taken. Forgotten when the display closes.
void set_key_holder(KeyHolder*);
// What became of a held key: taken keys never reach the program. Unknown or
// already answered tickets are ignored. From the window system's thread.
void release_key(std::uint64_t ticket, bool taken);

// The top-levels in creation order (popups included), for an observer that
// starts after they were made.
std::vector<HWND> top_level_windows();

// An open popup menu's items as it shows them, for those who tell them
// (a screen reader): the words without the mnemonic marker, the mnemonic
// letter, enabled or not, and where each is, in the popup's client
// coordinates.
struct PopupItem {
    std::string text;
    std::string mnemonic; // the letter, lower case; empty when none
    bool separator = false;
    bool enabled = true;
    RECT rect{};
};
// A rectangle on the screen (logical pixels, as GetWindowRect gives it) in
// the device pixels of hwnd's top-level, where the display puts them; on a
// display that knows no screen positions (screen_positions_known), relative
// to the top-level's outer corner.
RECT device_rect_on_screen(HWND, RECT logical);
// A point in those device pixels, back in logical screen coordinates.
POINT logical_point_on_screen(HWND, POINT device);
bool screen_positions_known();

// True when hwnd is an open popup menu: its items and its highlight.
bool popup_menu_items(HWND popup, std::vector<PopupItem>& items, int& highlight);
// Chooses an open popup menu's item as a click on it would; false when it
// cannot be chosen.
bool choose_popup_item(HWND popup, int index);

} // namespace winsys
