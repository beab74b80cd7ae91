// Reading and writing window properties without the boilerplate of
// XGetWindowProperty: what comes back is checked for type and format, and a
// property that is missing, malformed or on a vanished window reads as empty.
#pragma once

#include "winsys/x11/x11_xlib.h"

#include <string>
#include <string_view>
#include <vector>

namespace winsys {

struct X11Property {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long bytes_after = 0;
    std::vector<unsigned char> bytes; // format 8
    std::vector<long> longs;          // formats 16 and 32, one value each

    // Reads at most max_bytes of the property, from offset (in 32-bit units).
    static X11Property read(::Display*, ::Window, Atom property, long max_bytes = 1 << 16,
                            bool remove = false, long offset = 0);
};

// 32-bit values of the given type (CARDINAL, ATOM, WINDOW), empty when the
// property is missing or of another type.
std::vector<long> read_longs(::Display*, ::Window, Atom property, Atom type, long max_items = 64);

void set_utf8_property(::Display*, ::Window, Atom property, Atom utf8_string, std::string_view);
void set_string_property(::Display*, ::Window, Atom property, std::string_view latin1);
void set_cardinals(::Display*, ::Window, Atom property, std::vector<long> const&);
void set_atoms(::Display*, ::Window, Atom property, std::vector<Atom> const&);

} // namespace winsys
