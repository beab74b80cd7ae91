// Finding the executable, and the modules installed with it.
#include "winsys/boundary/program_files.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace winsys {

std::string executable_path()
{
    char exe[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned length; failure
    // gives an empty path.
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
}

std::string executable_folder()
{
    std::string path = executable_path();
    // Keeps the trailing slash; for an empty path npos + 1 wraps to 0 and the result is empty.
    return path.substr(0, path.rfind('/') + 1);
}

void* load_program_module(std::string const& file, std::string const& from_bin, std::string& why)
{
    std::string folder = executable_folder();
    if (folder.empty()) {
        why = "cannot tell where the program is, so not where " + file + " is";
        return nullptr;
    }
    for (std::string const& dir : {folder, folder + from_bin + "/"}) {
        std::string path = dir + file;
        if (::access(path.c_str(), F_OK) != 0)
            continue;
        // RTLD_NOW makes unresolved functions fail here, not at their first call. A file that
        // exists but won't load ends the search, so why tells its error and not that of the next
        // folder.
        if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
        char const* error = ::dlerror();
        why = error ? error : "cannot load " + path;
        return nullptr;
    }
    why = "no " + file + " beside the program or in " + folder + from_bin;
    return nullptr;
}

} // namespace winsys
