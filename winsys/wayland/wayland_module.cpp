// The module's one entry: the Wayland display, opened.
#include "winsys/wayland/wayland_module.h"
#include "winsys/wayland/wayland_display.h"

extern "C" __attribute__((visibility("default"))) winsys::Display*
winsys_wayland_open(std::string* error, winsys::DisplayNoteSink note)
{
    winsys::set_display_note_sink(note);
    return winsys::WaylandDisplay::open(*error).release();
}
