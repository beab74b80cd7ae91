// Interning the display's atoms, each batch with one XInternAtoms call: one
// request and one reply per name, but a single round trip for the batch.
#include "winsys/x11/x11_atoms.h"

#include <string>
#include <vector>

namespace winsys {

namespace {

struct Batch {
    std::vector<char*> names;
    std::vector<Atom*> slots;

    void add(char const* name, Atom* slot)
    {
        names.push_back(const_cast<char*>(name));
        slots.push_back(slot);
    }

    bool intern(::Display* dpy)
    {
        std::vector<Atom> atoms(names.size(), None);
        if (!XInternAtoms(dpy, names.data(), static_cast<int>(names.size()), False, atoms.data()))
            return false;
        for (size_t i = 0; i < slots.size(); ++i)
            *slots[i] = atoms[i];
        return true;
    }
};

} // namespace

bool X11Atoms::intern(::Display* dpy, int screen)
{
    std::string wm_s = "WM_S" + std::to_string(screen);
    Batch batch;
#define WINSYS_X11_ATOM_NAME(member, name) batch.add(name, &member);
    WINSYS_X11_ATOMS(WINSYS_X11_ATOM_NAME)
#undef WINSYS_X11_ATOM_NAME
    batch.add(wm_s.c_str(), &WM_S);
    std::string settings_s = "_XSETTINGS_S" + std::to_string(screen);
    batch.add(settings_s.c_str(), &XSETTINGS_S);
    return batch.intern(dpy);
}

void X11Atoms::intern_selection_atoms(::Display* dpy, int)
{
    if (m_selection_atoms)
        return;
    m_selection_atoms = true;
    Batch batch;
#define WINSYS_X11_ATOM_NAME(member, name) batch.add(name, &member);
    WINSYS_X11_SELECTION_ATOMS(WINSYS_X11_ATOM_NAME)
#undef WINSYS_X11_ATOM_NAME
    // On failure the atoms stay None, which matches no event of the server's.
    batch.intern(dpy);
}

} // namespace winsys
