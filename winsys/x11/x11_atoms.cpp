// Interning the display's atoms: one request and one reply for the whole
// table, since every separate XInternAtom is a round trip at start-up.
#include "winsys/x11/x11_atoms.h"

#include <string>
#include <vector>

namespace winsys {

bool X11Atoms::intern(::Display* dpy, int screen)
{
    std::string wm_s = "WM_S" + std::to_string(screen);
    std::string settings_s = "_XSETTINGS_S" + std::to_string(screen);
    std::vector<char*> names;
    std::vector<Atom*> slots;
#define WINSYS_X11_ATOM_NAME(member, name)                                                         \
    names.push_back(const_cast<char*>(name));                                                      \
    slots.push_back(&member);
    WINSYS_X11_ATOMS(WINSYS_X11_ATOM_NAME)
#undef WINSYS_X11_ATOM_NAME
    names.push_back(wm_s.data());
    slots.push_back(&WM_S);
    names.push_back(settings_s.data());
    slots.push_back(&XSETTINGS_S);

    std::vector<Atom> atoms(names.size(), None);
    if (!XInternAtoms(dpy, names.data(), static_cast<int>(names.size()), False, atoms.data()))
        return false;
    for (size_t i = 0; i < slots.size(); ++i)
        *slots[i] = atoms[i];
    return true;
}

} // namespace winsys
