// Notes from a display for the program's trace: values from outside that it
// declined without anything the user sees changing (an activation token no
// compositor could have given). The program says where they go, before the
// display opens; until then they go nowhere. The Wayland display's module has
// its own copy of this, which its loader points at the program's sink.
#pragma once

#include <string>

namespace winsys {

using DisplayNoteSink = void (*)(char const* note);

void set_display_note_sink(DisplayNoteSink);
DisplayNoteSink display_note_sink();
// One line, without its program's prefix or a newline.
void display_note(std::string const& note);

} // namespace winsys
