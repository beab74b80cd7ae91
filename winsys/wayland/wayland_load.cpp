// The module is found from the running executable (/proc/self/exe), never
// from the current directory or a search path in the environment, which
// another user may control: beside it in the build tree, in the program's
// own folder of libraries once installed. It is loaded once and never
// unloaded: the display it makes lives until the program ends.
#include "winsys/wayland/wayland_load.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "winsys/wayland/wayland_module.h"

namespace winsys {

namespace {

// The folder of the running executable, with its slash; empty when unknown.
std::string executable_folder()
{
    char exe[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return {};
    std::string path(exe, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

wayland_module::Entry load(std::string& why)
{
    std::string folder = executable_folder();
    if (folder.empty()) {
        why = "cannot tell where the program is, so not where its Wayland module is";
        return nullptr;
    }
    for (std::string dir : {folder, folder + WINSYS_WAYLAND_MODULE_FROM_BIN "/"}) {
        std::string path = dir + wayland_module::file;
        if (::access(path.c_str(), F_OK) != 0)
            continue;
        // Now: a module that cannot be bound fails here, not in a later call.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            char const* error = ::dlerror();
            why = error ? error : "cannot load " + path;
            return nullptr;
        }
        auto entry =
            reinterpret_cast<wayland_module::Entry>(::dlsym(module, wayland_module::entry));
        if (!entry)
            why = std::string(wayland_module::file) + " has no " + wayland_module::entry;
        return entry;
    }
    why = std::string("no ") + wayland_module::file + " beside the program or in " + folder +
          WINSYS_WAYLAND_MODULE_FROM_BIN;
    return nullptr;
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
    return std::unique_ptr<Display>(entry(&error));
}

} // namespace winsys
