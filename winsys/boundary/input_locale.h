// The C library's locale for typing (LC_CTYPE), chosen the same way on every
// display: the input methods and compose tables are the locale's.
#pragma once

#include <string>

namespace winsys {

// A program that never chose a locale runs in "C": the user's is taken
// then. When that is "C" too, or usable (the display's input library) says
// it cannot work in it, its UTF-8 twin "C.UTF-8", else "C". Returns the
// name now set.
std::string choose_input_locale(bool (*usable)() = nullptr);

} // namespace winsys
