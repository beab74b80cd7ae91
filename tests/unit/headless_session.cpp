// The headless sessions that the window-system and program tests run in.
#include "tests/unit/headless_session.h"

#include "winsys/core/show_plan.h"

namespace testing_support {

// Drains the queue and returns once it is empty, where a GetMessage loop would block. PM_REMOVE
// matters: a message left queued would be fetched again forever.
void pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void record_show_commands(HeadlessDisplay& d)
{
    // The listener holds a reference to d, so d must outlive every show command reported through
    // it.
    winsys::set_show_listener(
        [&d](winsys::TopLevelId id, int cmd) { d.record_show_command(id, cmd); });
}

// Lets the plain window procedure reach the running fixture; null outside SetUp to TearDown, when
// nothing is recorded.
static HeadlessTest* g_current = nullptr;

static LRESULT recording_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (g_current) {
        MSG m;
        m.hwnd = hwnd;
        m.message = msg;
        m.wParam = wp;
        m.lParam = lp;
        g_current->messages.push_back(m);
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

void HeadlessTest::SetUp()
{
    auto display = std::make_unique<HeadlessDisplay>();
    m_display = display.get();
    winsys::install_display(std::move(display));
    record_show_commands(*m_display);
    g_current = this;
    WNDCLASS wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = recording_proc;
    wc.hCursor = IDC_ARROW;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "TestTop";
    RegisterClass(&wc);
}

void HeadlessTest::TearDown()
{
    // Cleared first, so messages sent while the display closes don't reach the fixture.
    g_current = nullptr;
    winsys::close_display();
}

HWND HeadlessTest::make_top_level(int w, int h)
{
    auto f = HeadlessDisplay::frame;
    // The frame is added around the client area, which therefore starts at (100, 100) and measures
    // w by h. With 4-pixel sides and w = 200, the window starts at x = 96 and is 208 wide.
    HWND hwnd = CreateWindowEx(0, "TestTop", "Test", WS_OVERLAPPEDWINDOW, 100 - f.left, 100 - f.top,
                               w + f.left + f.right, h + f.top + f.bottom, nullptr, nullptr,
                               nullptr, nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    pump();
    return hwnd;
}

POINT HeadlessTest::screen_point(HWND hwnd, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
}

std::string window_text(HWND hwnd)
{
    // One extra char for the terminator, which the resize then drops: "abc" needs 4 and ends as 3.
    std::string text(static_cast<size_t>(GetWindowTextLength(hwnd)) + 1, '\0');
    text.resize(
        static_cast<size_t>(GetWindowText(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::pair<DWORD, DWORD> edit_selection(HWND edit)
{
    DWORD a = 0, b = 0;
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {a, b};
}

std::uint32_t pixel_at(cairo_surface_t* s, int x, int y)
{
    // Rows are stride bytes apart, so y is scaled before the cast to 32-bit pixels. The mask drops
    // the top byte: 0xff336699 gives 0x336699.
    auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<std::uint32_t*>(row)[x] & 0xffffff;
}

} // namespace testing_support
