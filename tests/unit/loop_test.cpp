// Joining the loop on the headless display: watched pipes call back inside
// GetMessage and PeekMessage, before virtual time moves on, and keep the
// session waiting for real; work posted from other threads runs on the
// window system's thread, in order, and wakes a GetMessage that sleeps;
// idle work waits until nothing else is ready.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/unit/headless_session.h"
#include "winsys/core/loop.h"

using namespace testing_support;

namespace {

// A pipe with a non-blocking read end, closed with the fixture.
struct Pipe {
    int read_end = -1;
    int write_end = -1;
    Pipe()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) == 0) {
            read_end = fds[0];
            write_end = fds[1];
            fcntl(read_end, F_SETFL, O_NONBLOCK);
        }
    }
    ~Pipe()
    {
        close_read();
        close_write();
    }
    void write(std::string const& text)
    {
        ASSERT_EQ(::write(write_end, text.data(), text.size()), ssize_t(text.size()));
    }
    void close_read()
    {
        if (read_end >= 0)
            ::close(read_end);
        read_end = -1;
    }
    void close_write()
    {
        if (write_end >= 0)
            ::close(write_end);
        write_end = -1;
    }
};

// Runs the loop to its end: the quit code, or -1 when the session ended
// because nothing was left that could happen.
int run_loop()
{
    MSG msg;
    BOOL r;
    while ((r = GetMessage(&msg, nullptr, 0, 0)) > 0)
        DispatchMessage(&msg);
    return r == 0 ? static_cast<int>(msg.wParam) : -1;
}

class LoopTest : public HeadlessTest {
public:
    // The rows of the tables drive the fixture from outside.
    using HeadlessTest::display;
    using HeadlessTest::make_top_level;

    void fresh_session()
    {
        winsys::close_display();
        SetUp();
    }
    // Starts f on another thread the first time the loop is about to sleep.
    void on_first_sleep(std::function<void()> f)
    {
        display().set_idle_handler([this, f] {
            if (!m_helper.joinable())
                m_helper = std::thread(f);
            return true;
        });
    }

    std::thread m_helper;

protected:
    void TearDown() override
    {
        if (m_helper.joinable())
            m_helper.join();
        HeadlessTest::TearDown();
    }
};

TEST_F(LoopTest, AWatchedPipeCallsBackOnTheWindowSystemsThreadInsideTheLoop)
{
    struct Row {
        const char* name;
        // Makes the pipe readable, one way or another, then runs the loop.
        std::function<int(LoopTest&, Pipe&)> run;
    } const rows[] = {
        {"written before GetMessage",
         [](LoopTest&, Pipe& p) {
             p.write("abc");
             return run_loop();
         }},
        {"written by another thread while GetMessage sleeps",
         [](LoopTest& t, Pipe& p) {
             t.on_first_sleep([&p] { p.write("abc"); });
             return run_loop();
         }},
        {"found by PeekMessage, which does not wait",
         [](LoopTest&, Pipe& p) {
             p.write("abc");
             MSG msg;
             while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                 if (msg.message == WM_QUIT)
                     return static_cast<int>(msg.wParam);
             return -2;
         }},
        {"ready before a timer is due: virtual time does not jump past it",
         [](LoopTest& t, Pipe& p) {
             HWND top = t.make_top_level();
             SetTimer(top, 1, 5000, nullptr);
             auto before = t.display().now();
             p.write("abc");
             int code = run_loop();
             EXPECT_EQ(t.display().now(), before);
             for (MSG const& m : t.messages)
                 EXPECT_NE(m.message, WM_TIMER);
             return code;
         }},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_session();
        Pipe pipe;
        std::thread::id called_on;
        int calls = 0;
        ASSERT_TRUE(winsys::watch_fd(pipe.read_end, POLLIN, [&](short revents) {
            ++calls;
            called_on = std::this_thread::get_id();
            EXPECT_TRUE(revents & POLLIN);
            char buffer[16];
            ssize_t n = read(pipe.read_end, buffer, sizeof buffer);
            PostQuitMessage(static_cast<int>(n));
        }));
        EXPECT_EQ(calls, 0); // nothing runs outside the loop
        EXPECT_EQ(row.run(*this, pipe), 3);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(called_on, std::this_thread::get_id());
        if (m_helper.joinable())
            m_helper.join();
    }
}

TEST_F(LoopTest, WatchesEndWithoutSpinningWhenTheFdGoesOrTheCallerStops)
{
    // After each case nothing is watched any more, so the session ends at once
    // (GetMessage gives -1) instead of waiting or calling back again.
    struct Row {
        const char* name;
        std::function<void(Pipe&)> before; // after watching, before the loop
        bool unwatch_on_call;
        int calls;
        short revents; // seen by the last call
        bool complains;
    } const rows[] = {
        {"closed while watched: told once, then forgotten", [](Pipe& p) { p.close_read(); }, false,
         1, POLLNVAL, true},
        {"the other end hung up: the callback unwatches", [](Pipe& p) { p.close_write(); }, true, 1,
         POLLHUP, false},
        {"unwatched before it was ready: never called",
         [](Pipe& p) {
             p.write("x");
             winsys::unwatch_fd(p.read_end);
         },
         false, 0, 0, false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_session();
        Pipe pipe;
        int fd = pipe.read_end;
        int calls = 0;
        short seen = 0;
        ASSERT_TRUE(winsys::watch_fd(fd, POLLIN, [&](short revents) {
            ++calls;
            seen = revents;
            if (row.unwatch_on_call)
                winsys::unwatch_fd(fd);
        }));
        // Capturing first: its own descriptors must not take the number of one closed below.
        ::testing::internal::CaptureStderr();
        row.before(pipe);
        EXPECT_EQ(run_loop(), -1);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(calls, row.calls);
        EXPECT_EQ(seen & (POLLNVAL | POLLHUP), row.revents);
        if (row.complains) {
            EXPECT_NE(err.find("file descriptor " + std::to_string(fd)), std::string::npos) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
}

TEST_F(LoopTest, WatchingAnFdAgainReplacesItsCallback)
{
    Pipe pipe;
    std::vector<int> called;
    winsys::watch_fd(pipe.read_end, POLLIN, [&](short) { called.push_back(1); });
    winsys::watch_fd(pipe.read_end, POLLIN, [&](short) {
        called.push_back(2);
        winsys::unwatch_fd(pipe.read_end);
    });
    pipe.write("x");
    EXPECT_EQ(run_loop(), -1);
    EXPECT_EQ(called, std::vector<int>{2});
}

TEST_F(LoopTest, WorkFromAnotherThreadRunsInOrderOnTheWindowSystemsThread)
{
    // A watched pipe that nobody writes keeps the headless session waiting
    // for real, as a D-Bus connection would, instead of ending it when there
    // is nothing left to do.
    Pipe keep_waiting;
    winsys::watch_fd(keep_waiting.read_end, POLLIN, [](short) {});
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    on_first_sleep([&] {
        for (int i = 0; i < 100; ++i)
            EXPECT_TRUE(winsys::post_work([&order, &threads, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
                if (i == 99)
                    PostQuitMessage(5);
            }));
    });
    EXPECT_EQ(run_loop(), 5);
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i)
        expected[static_cast<size_t>(i)] = i;
    EXPECT_EQ(order, expected);
    EXPECT_EQ(threads, std::vector<std::thread::id>(100, std::this_thread::get_id()));
}

TEST_F(LoopTest, IdleWorkRunsOnlyOnceEverythingReadyIsDone)
{
    HWND top = make_top_level();
    messages.clear();
    auto received = [this](UINT message, WPARAM wp) {
        return std::any_of(messages.begin(), messages.end(),
                           [&](MSG const& m) { return m.message == message && m.wParam == wp; });
    };
    std::vector<std::string> order;
    InvalidateRect(top, nullptr, TRUE);
    PostMessage(top, WM_USER, 1, 0);
    EXPECT_TRUE(winsys::post_work([&] { order.push_back("work"); }));
    EXPECT_TRUE(winsys::post_idle_work([&] {
        order.push_back(std::string("idle, painted ") + (received(WM_PAINT, 0) ? "yes" : "no") +
                        ", message 1 " + (received(WM_USER, 1) ? "yes" : "no"));
        // What idle work makes ready comes before the next idle work.
        PostMessage(top, WM_USER, 2, 0);
        winsys::post_idle_work([&] {
            order.push_back(std::string("idle again, message 2 ") +
                            (received(WM_USER, 2) ? "yes" : "no"));
            PostQuitMessage(3);
        });
    }));
    EXPECT_TRUE(order.empty()); // posted, not run
    EXPECT_EQ(run_loop(), 3);
    EXPECT_EQ(order, (std::vector<std::string>{"work", "idle, painted yes, message 1 yes",
                                               "idle again, message 2 yes"}));
}

TEST_F(LoopTest, IdleWorkIsDroppedWithTheDisplayAndRefusedWithoutOne)
{
    auto capture = std::make_shared<int>(0);
    bool ran = false;
    EXPECT_TRUE(winsys::post_idle_work([capture, &ran] { ran = true; }));
    winsys::close_display();
    EXPECT_FALSE(ran);
    EXPECT_EQ(capture.use_count(), 1);
    EXPECT_FALSE(winsys::post_idle_work([&ran] { ran = true; }));
    EXPECT_FALSE(ran);
    SetUp(); // for TearDown
}

TEST_F(LoopTest, WithoutADisplayNothingIsWatchedOrPostedAndClosingDropsWhatWaits)
{
    auto capture = std::make_shared<int>(0);
    bool ran = false;
    EXPECT_TRUE(winsys::post_work([capture, &ran] { ran = true; }));
    EXPECT_EQ(capture.use_count(), 2); // queued, not run: the loop has not looked yet
    winsys::close_display();
    EXPECT_FALSE(ran);
    EXPECT_EQ(capture.use_count(), 1); // dropped with the session
    EXPECT_FALSE(winsys::post_work([&ran] { ran = true; }));
    Pipe pipe;
    EXPECT_FALSE(winsys::watch_fd(pipe.read_end, POLLIN, [](short) {}));
    EXPECT_FALSE(ran);
    SetUp(); // for TearDown
}

} // namespace
