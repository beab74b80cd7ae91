// Basic types of the window system's programming interface: handles, message
// parameters, points and rectangles. Everything above the window system talks
// in these; nothing here knows about any display.
#pragma once

#include <cstdint>

using UINT = unsigned int;
using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = std::uint32_t; // 0x00bbggrr

// Macros, as code written against the classic interface expects; guarded, as
// other C headers (glib's) define them too, with the same values.
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// A window handle is an opaque number; 0 is "no window". Handles are never
// reused while the process runs, so a stale handle simply finds nothing.
struct HWND__;
using HWND = HWND__*;
using HINSTANCE = void*;
using HMENU = void*;
using HCURSOR = void*;
using HICON = void*;
using HBRUSH = void*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
    LONG x = 0;
    LONG y = 0;
    friend bool operator==(POINT const&, POINT const&) = default;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

// Left and top are inside the rectangle, right and bottom just outside it.
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    LONG width() const { return right - left; }
    LONG height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(POINT p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    friend bool operator==(RECT const&, RECT const&) = default;
};

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};

struct _cairo;
// What BeginPaint hands out: a cairo context already clipped to the window's
// visible, invalid part and translated so that 0,0 is the client origin.
struct PAINTSTRUCT {
    _cairo* cr = nullptr;
    BOOL fErase = 0;
    RECT rcPaint;
};

constexpr WORD LOWORD(UINT_PTR v)
{
    return static_cast<WORD>(v & 0xffff);
}
constexpr WORD HIWORD(UINT_PTR v)
{
    return static_cast<WORD>((v >> 16) & 0xffff);
}
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi)
{
    return static_cast<WPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi)
{
    return static_cast<LPARAM>(MAKEWPARAM(lo, hi));
}
constexpr int GET_X_LPARAM(LPARAM lp)
{
    return static_cast<short>(LOWORD(static_cast<UINT_PTR>(lp)));
}
constexpr int GET_Y_LPARAM(LPARAM lp)
{
    return static_cast<short>(HIWORD(static_cast<UINT_PTR>(lp)));
}
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
