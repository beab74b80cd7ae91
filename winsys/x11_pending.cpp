// Stands in until the X11 display is built: no X server can be used.
#include <memory>
#include <string>

#include "winsys/display.h"

namespace winsys {
std::unique_ptr<Display> make_x11_display(std::string& error)
{
    error = "this build has no X11 display";
    return nullptr;
}
} // namespace winsys
