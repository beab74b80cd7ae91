// The always-linked part of the bridge: it waits for the first paint and the
// idle loop after it, and only then, when there is a session bus, looks at
// the desktop's accessibility switch through the light probe
// (switch_probe.h). Only when the switch is on does it load the module that
// holds the bridge, from the program's own files (program_files.h).
#include <dlfcn.h>

#include <memory>
#include <string>

#include "winsys/a11y/bus_address.h"
#include "winsys/a11y/module.h"
#include "winsys/a11y/switch_probe.h"
#include "winsys/api.h"
#include "winsys/boundary/program_files.h"
#include "winsys/boundary/session_bus.h"
#include "winsys/core/loop.h"
#include "winsys/core/observer.h"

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
        // No session bus, no accessibility: nothing is loaded or connected.
        std::string address = session_bus_address();
        if (address.empty())
            return;
        bool other_transports = false;
        auto sockets = a11y::unix_sockets_in(address, other_transports);
        m_probe = std::make_unique<a11y::SwitchProbe>([this] {
            // Out of the probe's own call before it goes.
            post_work([this] {
                m_probe.reset();
                load_bridge();
            });
        });
        if (m_probe->start(sockets))
            return;
        m_probe.reset();
        // A bus the probe cannot reach (tcp:, say) is the full bridge's to try.
        if (other_transports)
            load_bridge();
    }

    void load_bridge()
    {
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
    std::unique_ptr<a11y::SwitchProbe> m_probe; // until the switch is on
};

} // namespace

void start_accessibility(AccessibilityNote note)
{
    if (starter)
        return;
    starter = new Starter(note); // deletes itself when the display closes
}

} // namespace winsys
