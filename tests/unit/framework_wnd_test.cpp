// CWnd and CFrameWnd on a headless display: when an object is attached,
// command routing (own map, default processing, on to the application),
// subclassed controls keeping their own behaviour, the closing sequence of
// a main frame, and objects whose window could not be created.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "tests/unit/framework_test_support.h"

using namespace framework_test;

namespace {

// Window objects are created on the headless display, sent messages directly, and checked from
// both sides: the object's handle and counters, and what the window system says about the handle.
// Small subclasses make the routing visible by counting, recording or refusing messages. A frame
// is allocated with new because it deletes itself once its window is destroyed, so its pointer
// must not be used after a successful DestroyWindow. Controls do not delete themselves and live on
// the stack or are deleted by hand, as is a frame whose creation failed.
constexpr DWORD child_style = WS_CHILD | WS_VISIBLE | WS_BORDER;

// A window on the foreign class, with one command of its own.
class CommandWnd : public CWnd {
public:
    int sevens = 0;

protected:
    void OnSeven() { ++sevens; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CommandWnd, CWnd)
    ON_COMMAND(7, &CommandWnd::OnSeven)
END_MESSAGE_MAP()

// Records the messages that reach the object (not just the window).
class RecordingFrame : public TestFrame {
public:
    std::vector<UINT> seen;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Recorded before the base call, because a frame is deleted in the course of its window's
        // destruction, and writing to the vector afterwards could touch a dead object.
        seen.push_back(message);
        return TestFrame::WindowProc(message, wParam, lParam);
    }
};

// A frame whose window gives up during WM_CREATE.
class RefusingFrame : public TestFrame {
public:
    // Returning -1 from WM_CREATE makes the window system abandon the window, so creation yields
    // no handle. Unlike a failure before the first message, this one comes when the object is
    // already attached and has to be detached again.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CREATE)
            return -1;
        return TestFrame::WindowProc(message, wParam, lParam);
    }
};

int count(std::vector<MSG> const& messages, UINT message)
{
    return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                          [&](MSG const& m) { return m.message == message; }));
}

TEST_F(WindowTest, UnmatchedCommandsGoToTheClassProcedureAndMatchedOnesStopAtTheHandler)
{
    CommandWnd wnd;
    ASSERT_TRUE(wnd.Create("TestControl", "w", WS_OVERLAPPED, RECT{0, 0, 50, 50}, nullptr, 0));
    // Creating the window has already sent messages to the class procedure. Dropping them makes
    // index 0 below the first message this test sends on.
    foreign_messages.clear();

    SendMessage(wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(7, 0), 0);
    EXPECT_EQ(wnd.sevens, 1);
    EXPECT_EQ(count(foreign_messages, WM_COMMAND), 0);

    SendMessage(wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(8, 0), 1234);
    // The identifier is mapped, but the high word carries EN_CHANGE and the entry wants code 0, so
    // this command also passes on to the class procedure.
    SendMessage(wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(7, EN_CHANGE), 0);
    EXPECT_EQ(wnd.sevens, 1);
    ASSERT_EQ(count(foreign_messages, WM_COMMAND), 2);
    EXPECT_EQ(foreign_messages[0].wParam, MAKEWPARAM(8, 0)); // untouched on the way
    EXPECT_EQ(foreign_messages[0].lParam, 1234);
}

TEST_F(WindowTest, AFramesUnmatchedCommandsGoOnToTheApplication)
{
    auto* frame = new TestFrame;
    ASSERT_TRUE(frame->Create(nullptr, "f", WS_OVERLAPPEDWINDOW, frame_rect));
    HWND hwnd = frame->m_hWnd;

    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(frame_command, 0), 0);
    EXPECT_EQ(frame->frame_commands, 1); // the frame's own map comes first
    EXPECT_EQ(test_app.app_frame_commands, 0);

    // The application object is shared by all tests in the executable, so its counter is compared
    // with an earlier reading, not with zero.
    int before = test_app.app_commands;
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(app_command, 0), 0);
    EXPECT_EQ(test_app.app_commands, before + 1);

    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(unmapped_command, 0), 0);
    EXPECT_EQ(test_app.app_commands, before + 1);
    EXPECT_EQ(frame->frame_commands, 1);
    frame->DestroyWindow();
}

TEST_F(WindowTest, AFrameObjectSeesItsWindowsFirstMessages)
{
    auto* frame = new RecordingFrame;
    ASSERT_TRUE(frame->Create(nullptr, "f", WS_OVERLAPPEDWINDOW, frame_rect));
    ASSERT_GE(frame->seen.size(), 2u);
    // WM_NCCREATE arrives while creation is still running, before Create has a handle in return.
    // Seeing it here means the object was attached during creation, not after it.
    EXPECT_NE(std::find(frame->seen.begin(), frame->seen.end(), WM_NCCREATE), frame->seen.end());
    EXPECT_NE(std::find(frame->seen.begin(), frame->seen.end(), WM_CREATE), frame->seen.end());
    EXPECT_EQ(CWnd::FromHandlePermanent(frame->m_hWnd), frame);
    frame->DestroyWindow();
}

TEST_F(WindowTest, TheDefaultFrameIsHiddenWithAClientEdgeOnTheFrameworksClass)
{
    auto* frame = new TestFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Title", WS_OVERLAPPEDWINDOW, RECT{25, 25, 310, 255}));
    HWND hwnd = frame->m_hWnd;
    char cls[64];
    GetClassName(hwnd, cls, sizeof cls);
    EXPECT_STREQ(cls, corda::frame_class_name);
    WNDCLASS wc;
    ASSERT_TRUE(GetClassInfo(nullptr, cls, &wc));
    EXPECT_EQ(wc.style, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
    // A system colour stands in for a class brush as its index plus 1, because index 0 is a valid
    // colour and a null brush means none.
    EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1)));
    EXPECT_EQ(wc.hCursor, LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(wc.hIcon, LoadIcon(nullptr, IDI_APPLICATION));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_EXSTYLE)), WS_EX_CLIENTEDGE);
    // Visibility is masked out here and asked for separately below, so that a wrong style and a
    // visible window fail as different checks.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)) & ~WS_VISIBLE,
              WS_OVERLAPPEDWINDOW);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    RECT r;
    GetWindowRect(hwnd, &r);
    // The extra parentheses keep the macro from taking the commas of the braced list as argument
    // separators.
    EXPECT_EQ(r, (RECT{25, 25, 310, 255}));

    // A second frame reuses the class registered for this display.
    auto* second = new TestFrame;
    EXPECT_TRUE(second->Create(nullptr, "Second", WS_OVERLAPPEDWINDOW, frame_rect));
    second->DestroyWindow();
    frame->DestroyWindow();
}

TEST_F(WindowTest, SubclassedControlsKeepTheirOwnBehaviourForText)
{
    auto* frame = new TestFrame;
    ASSERT_TRUE(frame->Create(nullptr, "f", WS_OVERLAPPEDWINDOW, frame_rect));
    CEdit edit;
    ASSERT_TRUE(edit.Create(child_style, RECT{5, 5, 200, 30}, frame, 1002));
    EXPECT_EQ(CWnd::FromHandlePermanent(edit.m_hWnd), &edit);
    EXPECT_EQ(GetDlgCtrlID(edit.m_hWnd), 1002);
    EXPECT_EQ(GetParent(edit.m_hWnd), frame->m_hWnd);

    struct Case {
        const char* name;
        const char* text;
    } const cases[] = {
        {"plain", "copy me"},
        {"empty", ""},
        {"multi-byte", "gr\xc3\xbc\xc3\x9f \xe2\x82\xac"},
        {"spaces kept", "  two  "},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        edit.SetWindowText(c.text);
        // Starting with other contents makes the empty case meaningful: GetWindowText has to
        // replace the old text, not leave it standing.
        CString text("left over");
        edit.GetWindowText(text);
        EXPECT_EQ(text, c.text);
        // The length is in bytes, not characters: the multi-byte case has 6 characters but a
        // length of 10, with two of 2 bytes and one of 3.
        EXPECT_EQ(text.GetLength(), static_cast<int>(std::strlen(c.text)));
    }
    // The edit's window goes with its parent here, while the edit object stays on the stack until
    // the end of the test.
    frame->DestroyWindow();
}

TEST_F(WindowTest, ClosingTheMainFrameHidesDestroysPostsQuitAndThenDeletesTheObject)
{
    auto* frame = new TestFrame;
    ASSERT_TRUE(frame->Create(nullptr, "f", WS_OVERLAPPEDWINDOW, frame_rect));
    CStatic* label = new CStatic; // a child owned elsewhere: detached, not deleted
    ASSERT_TRUE(label->Create("x", child_style, RECT{0, 0, 10, 10}, frame, 1001));
    // Both handles are copied now, because the label's is reset and the frame object is gone by
    // the time they are checked.
    HWND hwnd = frame->m_hWnd;
    HWND label_hwnd = label->m_hWnd;
    frame->ShowWindow(SW_SHOWNORMAL);
    test_app.m_pMainWnd = frame;

    std::vector<std::string> order;
    int deleted_before = TestFrame::deleted;
    winsys::set_message_observer([&](HWND h, UINT message, WPARAM wParam, LPARAM) {
        if (h == hwnd && message == WM_SHOWWINDOW && wParam == FALSE)
            order.push_back("hidden");
        if (h == label_hwnd && message == WM_NCDESTROY)
            order.push_back("label gone");
        // An unchanged count at this moment shows that the object outlives its window's last
        // message. Deleting it earlier would record the other text and fail the comparison of the
        // order.
        if (h == hwnd && message == WM_NCDESTROY)
            order.push_back(TestFrame::deleted == deleted_before ? "frame gone, object alive"
                                                                 : "frame gone, object deleted");
        // The quit message belongs to the thread and not to a window, so it is recognised by its
        // null handle; its wParam is the exit code.
        if (!h && message == WM_QUIT)
            order.push_back("quit " + std::to_string(wParam));
    });
    // The send returns after the whole closing sequence, and the frame pointer is dead from here
    // on. The quit message has been observed by then but is still queued for the GetMessage call
    // below.
    SendMessage(hwnd, WM_CLOSE, 0, 0);
    winsys::set_message_observer({});

    EXPECT_EQ(TestFrame::deleted, deleted_before + 1);
    EXPECT_EQ(test_app.m_pMainWnd, nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(label->m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"hidden", "label gone", "frame gone, object alive",
                                               "quit 0"}));
    MSG msg;
    // GetMessage returns 0 for WM_QUIT, which is what ends a message loop.
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.wParam, 0u);
    delete label;
}

TEST_F(WindowTest, AFrameWhoseWindowCannotBeCreatedStaysAliveWithoutAWindow)
{
    struct Case {
        const char* name;
        bool refuse_in_create; // else the window system fails the creation
    } const cases[] = {{"window system out of windows", false}, {"WM_CREATE refuses", true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        int deleted_before = TestFrame::deleted;
        TestFrame* frame = c.refuse_in_create ? new RefusingFrame : new TestFrame;
        // The failure is armed right before Create so that it hits the frame, and cleared right
        // after. The edit further down therefore fails for another reason: a child window needs a
        // parent window, and this frame has none.
        if (!c.refuse_in_create)
            winsys::fail_window_creation(1);
        EXPECT_FALSE(frame->Create(nullptr, "f", WS_OVERLAPPEDWINDOW, frame_rect));
        winsys::fail_window_creation(0);
        EXPECT_EQ(TestFrame::deleted, deleted_before); // not deleted behind our back
        EXPECT_EQ(frame->GetSafeHwnd(), nullptr);
        EXPECT_FALSE(frame->ShowWindow(SW_SHOW));
        EXPECT_FALSE(frame->DestroyWindow());

        // Its controls cannot be created either, and stay harmless.
        CEdit edit;
        EXPECT_FALSE(edit.Create(child_style, RECT{0, 0, 10, 10}, frame, 1002));
        EXPECT_EQ(edit.GetSafeHwnd(), nullptr);
        // With no window there was no destruction to trigger the frame's own deletion, so the
        // object still belongs to the test.
        delete frame;
        EXPECT_EQ(TestFrame::deleted, deleted_before + 1);
    }
}

TEST_F(WindowTest, OperationsOnAnObjectWithoutAWindowDoNothing)
{
    auto* frame = new TestFrame;
    ASSERT_TRUE(frame->Create(nullptr, "f", WS_OVERLAPPEDWINDOW, frame_rect));
    // Armed after the frame exists, so that the label is the one to fail although its parent is
    // valid.
    winsys::fail_window_creation(1);
    CStatic label;
    EXPECT_FALSE(label.Create("text", child_style, RECT{0, 0, 10, 10}, frame, 1001));
    winsys::fail_window_creation(0);
    ASSERT_EQ(label.GetSafeHwnd(), nullptr);

    CString text("stale");
    label.GetWindowText(text);
    EXPECT_TRUE(text.IsEmpty());
    // Both text calls start from stale contents, because a missing window must produce empty text
    // and not leave the caller's old data in place.
    char buffer[8] = "stale";
    EXPECT_EQ(label.GetWindowText(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    label.SetWindowText("ignored");
    EXPECT_EQ(label.GetWindowTextLength(), 0);
    EXPECT_FALSE(label.ShowWindow(SW_SHOW));
    EXPECT_FALSE(label.IsWindowVisible());
    EXPECT_EQ(label.SendMessage(WM_GETTEXTLENGTH), 0);
    EXPECT_FALSE(label.DestroyWindow());
    EXPECT_EQ(label.GetParent(), nullptr);
    // The frame has no child: the failed control left nothing behind.
    EXPECT_EQ(GetWindow(frame->m_hWnd, GW_CHILD), nullptr);
    frame->DestroyWindow();
}

TEST_F(WindowTest, AnObjectGoingOutOfScopeDestroysItsWindow)
{
    auto* frame = new TestFrame;
    ASSERT_TRUE(frame->Create(nullptr, "f", WS_OVERLAPPEDWINDOW, frame_rect));
    HWND button_hwnd;
    {
        CButton button;
        ASSERT_TRUE(button.Create("b", child_style, RECT{0, 0, 10, 10}, frame, 1000));
        button_hwnd = button.m_hWnd;
        ASSERT_TRUE(IsWindow(button_hwnd));
    }
    EXPECT_FALSE(IsWindow(button_hwnd));
    // A stale entry in the handle map would hand out a pointer to the dead button.
    EXPECT_EQ(CWnd::FromHandlePermanent(button_hwnd), nullptr);

    // Deleting a frame whose window still exists takes the window with it.
    HWND frame_hwnd = frame->m_hWnd;
    int deleted_before = TestFrame::deleted;
    delete frame;
    // Exactly one deletion is expected: the destructor destroys the window, and that destruction
    // must not delete the object a second time.
    EXPECT_EQ(TestFrame::deleted, deleted_before + 1);
    EXPECT_FALSE(IsWindow(frame_hwnd));
}

} // namespace
