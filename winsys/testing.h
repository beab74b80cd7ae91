// Hooks for tests and tools, apart from the interface programs use: running
// the window system on a display made by hand, watching every message it
// delivers, and making window creation fail.
#pragma once

#include <functional>
#include <memory>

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

} // namespace winsys
