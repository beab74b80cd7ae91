// The always-linked part of the bridge: it waits for the first paint and the
// idle loop after it, and only then, when there is a session bus to look at,
// loads the module that holds the bridge. The module is found from the
// running executable (/proc/self/exe), never from the current directory or
// a search path in the environment, which another user may control.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "winsys/a11y/a11y.h"
#include "winsys/a11y/module.h"
#include "winsys/loop.h"
#include "winsys/observer.h"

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

// The module, loaded once for the whole run and never unloaded: GLib's types
// and GDBus's worker thread outlive any bridge. Null, with why, when it cannot
// be had: where it was looked for, or what the loader said.
void* load_module(std::string& why)
{
    std::string folder = executable_folder();
    if (folder.empty()) {
        why = "cannot tell where the program is, so not where its module is";
        return nullptr;
    }
    // Beside the executable in the build tree; in the installed layout, in
    // the program's own folder of libraries, the same way from bin/ under
    // any prefix.
    for (std::string dir : {folder, folder + WINSYS_A11Y_MODULE_FROM_BIN "/"}) {
        std::string path = dir + a11y::module_file;
        if (::access(path.c_str(), F_OK) != 0)
            continue;
        // Now: a module that cannot be bound fails here, not later in a call.
        if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
        char const* error = ::dlerror();
        why = error ? error : "cannot load " + path;
        return nullptr;
    }
    why = std::string("no ") + a11y::module_file + " beside the program or in " + folder +
          WINSYS_A11Y_MODULE_FROM_BIN;
    return nullptr;
}

a11y::ModuleEntry module_entry(std::string& why)
{
    static std::string failure;
    static a11y::ModuleEntry entry = [] {
        void* module = load_module(failure);
        if (!module)
            return a11y::ModuleEntry{};
        auto found = reinterpret_cast<a11y::ModuleEntry>(::dlsym(module, a11y::module_entry));
        if (!found)
            failure = std::string(a11y::module_file) + " has no " + a11y::module_entry;
        return found;
    }();
    why = failure;
    return entry;
}

class Starter;
Starter* starter = nullptr; // the open display's, from start to close

class Starter final : public Observer {
public:
    explicit Starter(AccessibilityNote note) : m_note(note) { add_observer(this); }
    ~Starter()
    {
        remove_observer(this);
        starter = nullptr;
    }

    void closing() override { delete this; }

    // Nothing before the first paint, and nothing in its way: the window
    // comes first, and whatever input or paint followed it.
    void painted(HWND) override
    {
        if (m_painted)
            return;
        m_painted = true;
        post_idle_work([this] { start(); });
    }

private:
    void start()
    {
        // No session bus, no accessibility: not even the module is loaded.
        char const* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || !*bus)
            return;
        std::string why;
        a11y::ModuleEntry entry = module_entry(why);
        if (entry && !entry(WINSYS_A11Y_BUILD))
            why = std::string(a11y::module_file) + " is of another build";
        else if (entry)
            return;
        if (m_note)
            m_note(("no accessibility: " + why).c_str());
    }

    AccessibilityNote m_note;
    bool m_painted = false;
};

} // namespace

void start_accessibility(AccessibilityNote note)
{
    if (starter)
        return;
    starter = new Starter(note); // deletes itself when the display closes
}

} // namespace winsys
