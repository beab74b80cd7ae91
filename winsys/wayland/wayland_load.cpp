// The module is one of the program's own files (program_files.h), loaded
// once and never unloaded: the display it makes lives until the program ends.
#include "winsys/wayland/wayland_load.h"

#include <dlfcn.h>

#include <cstdlib>

#include "winsys/boundary/program_files.h"
#include "winsys/wayland/wayland_module.h"

namespace winsys {

namespace {

wayland_module::Entry load(std::string& why)
{
    void* module = load_program_module(wayland_module::file, WINSYS_WAYLAND_MODULE_FROM_BIN, why);
    if (!module)
        return nullptr;
    auto entry = reinterpret_cast<wayland_module::Entry>(::dlsym(module, wayland_module::entry));
    if (!entry)
        why = std::string(wayland_module::file) + " has no " + wayland_module::entry;
    return entry;
}

} // namespace

bool wayland_announced()
{
    char const* name = std::getenv("WAYLAND_DISPLAY");
    return name && *name;
}

std::unique_ptr<Display> make_wayland_display(std::string& error)
{
    if (!wayland_announced()) {
        error = "cannot connect to a compositor: WAYLAND_DISPLAY is not set";
        return nullptr;
    }
    static std::string failure;
    static wayland_module::Entry entry = load(failure);
    if (!entry) {
        error = failure;
        return nullptr;
    }
    return std::unique_ptr<Display>(entry(&error, display_note_sink()));
}

} // namespace winsys
