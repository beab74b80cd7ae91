// Hooks for tests and tools, apart from the interface programs use: running
// the window system on a display made by hand, watching every message it
// delivers, making window creation fail, and choosing its catalogues.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "winsys/types.h"

namespace winsys {
class Display;

// Makes the window system run on this display (tests, tools), closing any
// other first. open_display then keeps it.
void install_display(std::unique_ptr<Display>);
// The display the window system runs on; null when none is open.
Display* display();

// Watches every message as it is delivered to a window procedure, and the
// window system's own steps (tests record orders with it). Empty to stop.
using MessageObserver = std::function<void(HWND, UINT, WPARAM, LPARAM)>;
void set_message_observer(MessageObserver);

// Makes the nth CreateWindowEx from now on fail (1 = the next one), as a
// display out of resources would; 0 turns it off. For testing failure paths.
void fail_window_creation(int nth);

// From the next word the window system translates on, reads the language
// from the environment again, and the catalogues from this folder (empty: the
// one found from the executable, as in a program).
void reread_language(std::string folder = {});
// Whether the window system has looked for its catalogues and the language
// yet (a start that opens no menu never does).
bool language_read();

} // namespace winsys
