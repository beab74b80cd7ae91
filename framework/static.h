// CStatic: the window system's "STATIC" control (a text label) as a
// framework object.
#pragma once

#include "framework/wnd.h"

class CStatic : public CWnd {
public:
    CStatic(corda::CreationSite where = corda::CreationSite::current()) : CWnd(where) {}
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xffff);
};
