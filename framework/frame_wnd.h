// CFrameWnd: a top-level frame window. Without a class name it uses the
// framework's default frame class, and it always adds the sunken client
// edge. Closing is never refused: the frame hides, then destroys itself, and
// deletes its own object once the window is gone, so frames live on the heap.
#pragma once

#include "framework/wnd.h"

namespace corda {
// The class every frame created without a class name gets.
inline constexpr const char* frame_class_name = "CordaFrame";
// Registers the default frame class with the open display, once; null when
// that is not possible.
const char* register_frame_class();
} // namespace corda

class CFrameWnd : public CWnd {
public:
    // Lets the window system choose position and size.
    static constexpr RECT rectDefault{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

    CFrameWnd(corda::CreationSite where = corda::CreationSite::current());
    ~CFrameWnd() override;

    // Creates the frame hidden unless style asks otherwise. On failure the
    // object stays alive and without a window; the caller disposes of it.
    BOOL Create(const char* class_name, const char* window_name, DWORD style = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* parent = nullptr,
                const char* menu_name = nullptr, DWORD ex_style = 0,
                CCreateContext* context = nullptr);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // The frame's own map chain first, then the application's.
    BOOL OnCmdMsg(UINT id, int code) override;

protected:
    void OnClose();
    void PostNcDestroy() override;

    DECLARE_MESSAGE_MAP()
};
