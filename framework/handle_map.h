// The handle map: which CWnd object a window handle belongs to. The
// framework's window procedure finds its object here; an entry lives from
// attaching until WM_NCDESTROY (or the end of a run, when the display and
// all its windows went away together).
#pragma once

#include <vector>

#include "winsys/types.h"

class CWnd;

namespace corda {

class HandleMap {
public:
    static CWnd* find(HWND);
    static void add(HWND, CWnd*);
    static void remove(HWND);
    // Empties the map and returns the objects that were still attached.
    static std::vector<CWnd*> take_all();
};

} // namespace corda
