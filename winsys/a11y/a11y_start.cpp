// The always-linked part of the bridge: it waits for the first paint and the
// idle loop after it, and only then, when there is a session bus to look at,
// loads the module that holds the bridge, from the program's own files
// (program_files.h).
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "winsys/a11y/a11y.h"
#include "winsys/a11y/module.h"
#include "winsys/loop.h"
#include "winsys/observer.h"
#include "winsys/program_files.h"

namespace winsys {

namespace {

// The module, loaded once for the whole run and never unloaded: GLib's types
// and GDBus's worker thread outlive any bridge.
a11y::ModuleEntry module_entry(std::string& why)
{
    static std::string failure;
    static a11y::ModuleEntry entry = [] {
        void* module = load_program_module(a11y::module_file, WINSYS_A11Y_MODULE_FROM_BIN, failure);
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
