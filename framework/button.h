// CButton: the window system's "BUTTON" control as a framework object.
#pragma once

#include "framework/wnd.h"

class CButton : public CWnd {
public:
    CButton(corda::CreationSite where = corda::CreationSite::current()) : CWnd(where) {}
    BOOL Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
};
