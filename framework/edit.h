// CEdit: the window system's "EDIT" control as a framework object.
#pragma once

#include "framework/wnd.h"

class CEdit : public CWnd {
public:
    CEdit(corda::CreationSite where = corda::CreationSite::current()) : CWnd(where) {}
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
};
