// The benchmark's hands and eyes on an X server with no window manager: it
// starts a program, sees its window appear and its paints land through the
// Damage extension, types and clicks through XTest, and reads what the
// program cost from /proc. It prints one JSON object per program.
//
//   bench_driver launch [--callgrind DIR] -- PROGRAM
//       exec to first complete paint, WM_DELETE_WINDOW to exit, peak memory
//       and threads once what follows the paint is done, and under callgrind
//       the instructions to first paint and to exit
//   bench_driver interact [--samples N] [--copies N] -- PROGRAM
//       key press to edit-box repaint, button release to label repaint, and
//       resident memory around N copy presses with changing text
//   bench_driver paste --file F -- PROGRAM
//       Ctrl+V of F's contents (served by xclip) to the edit box's repaint
//   bench_driver idle [--seconds S] [--blink-stop S] -- PROGRAM [-- PROGRAM ...]
//       wake-ups and CPU time while idle, all programs side by side:
//       unfocused, then with the first program's edit box focused (caret
//       blinking, then once the caret has stopped, --blink-stop seconds
//       after the click)
//
// The first complete paint is the last damage of the burst that follows the
// window's mapping: a paint is one burst, and a program that paints twice
// is timed to the end of its second.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Argv = std::vector<std::string>;

struct Rect {
    int x, y, w, h;
    bool meets(XRectangle const& r) const
    {
        return r.x < x + w && x < r.x + r.width && r.y < y + h && y < r.y + r.height;
    }
    int cx() const { return x + w / 2; }
    int cy() const { return y + h / 2; }
};

// Where the copy window's parts are, in its client coordinates.
constexpr Rect edit_box{25, 25, 225, 30};
constexpr Rect label_box{25, 60, 225, 30};
constexpr Rect button_box{25, 95, 125, 40};

double now_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void fail(std::string const& what)
{
    throw std::runtime_error(what);
}

// What /proc says of a process.
struct Usage {
    long hwm_kb = 0, rss_kb = 0, switches = 0, threads = 0;
    double cpu_ms = 0;
};

Usage usage_of(pid_t pid)
{
    Usage u;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value;
    while (status >> key) {
        if (!(status >> value)) {
            status.clear();
            status.ignore(1 << 16, '\n');
            continue;
        }
        if (key == "VmHWM:")
            u.hwm_kb = value;
        else if (key == "VmRSS:")
            u.rss_kb = value;
        else if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:")
            u.switches += value;
        else if (key == "Threads:")
            u.threads = value;
        status.ignore(1 << 16, '\n');
    }
    std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    if (sched >> ns)
        u.cpu_ms = ns / 1e6;
    return u;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One JSON object, built field by field.
class Report {
public:
    explicit Report(std::string const& program) { add("program", program); }
    Report& add(std::string const& key, double v)
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4f", v);
        return raw(key, buf);
    }
    Report& add(std::string const& key, long v) { return raw(key, std::to_string(v)); }
    Report& add(std::string const& key, std::string const& v) { return raw(key, "\"" + v + "\""); }
    void print() const { std::printf("{%s}\n", m_fields.c_str()), std::fflush(stdout); }

private:
    Report& raw(std::string const& key, std::string const& v)
    {
        m_fields += (m_fields.empty() ? "\"" : ", \"") + key + "\": " + v;
        return *this;
    }
    std::string m_fields;
};

std::string base_name(std::string const& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

// Starts argv. The program's own output goes to our stderr, as our stdout
// is the report; a helper's (vgdb, xclip) chatter goes nowhere.
pid_t spawn(Argv const& argv, bool quiet = false)
{
    std::vector<char*> args;
    for (auto const& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
        posix_spawn_file_actions_adddup2(&actions, 2, 1);
    }
    pid_t pid = 0;
    int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err)
        fail("cannot start " + argv[0] + ": " + std::strerror(err));
    return pid;
}

int x_error(::Display*, XErrorEvent*)
{
    // Windows come and go under us (a damage on a window already destroyed).
    return 0;
}

class Server {
public:
    Server()
    {
        m_dpy = XOpenDisplay(nullptr);
        if (!m_dpy)
            fail("cannot open display");
        XSetErrorHandler(x_error);
        int error_base, major, minor;
        if (!XDamageQueryExtension(m_dpy, &m_damage_base, &error_base) ||
            !XDamageQueryVersion(m_dpy, &major, &minor))
            fail("the X server has no Damage extension");
        int event_base;
        if (!XTestQueryExtension(m_dpy, &event_base, &error_base, &major, &minor))
            fail("the X server has no XTEST extension");
        m_root = DefaultRootWindow(m_dpy);
        XSelectInput(m_dpy, m_root, SubstructureNotifyMask);
        m_protocols = XInternAtom(m_dpy, "WM_PROTOCOLS", False);
        m_delete = XInternAtom(m_dpy, "WM_DELETE_WINDOW", False);
        m_clipboard = XInternAtom(m_dpy, "CLIPBOARD", False);
        XSync(m_dpy, False);
    }
    ~Server() { XCloseDisplay(m_dpy); }

    ::Display* dpy() const { return m_dpy; }

    // The next event, or false at the deadline. Damage to a window we did
    // not ask about and the root's structure events are dealt with here.
    bool next(XEvent& ev, double deadline)
    {
        for (;;) {
            while (!XPending(m_dpy)) {
                double left = deadline - now_ms();
                if (left <= 0)
                    return false;
                pollfd p{ConnectionNumber(m_dpy), POLLIN, 0};
                poll(&p, 1, static_cast<int>(left) + 1);
            }
            XNextEvent(m_dpy, &ev);
            if (ev.type == CreateNotify && ev.xcreatewindow.parent == m_root) {
                // Watched from birth, so that no paint can come before the watch.
                m_damage[ev.xcreatewindow.window] =
                    XDamageCreate(m_dpy, ev.xcreatewindow.window, XDamageReportRawRectangles);
                XFlush(m_dpy);
                continue;
            }
            if (ev.type == MapNotify && ev.xmap.event == m_root) {
                if (m_damage.count(ev.xmap.window) && !m_claimed.count(ev.xmap.window))
                    m_mapped.push_back(ev.xmap.window);
                continue;
            }
            if (ev.type == m_damage_base + XDamageNotify)
                return true;
        }
    }

    // A window mapped since the last claim that no other program has.
    Window claim_mapped()
    {
        if (m_mapped.empty())
            return None;
        Window w = m_mapped.front();
        m_mapped.erase(m_mapped.begin());
        m_claimed.insert(w);
        return w;
    }

    void close(Window w)
    {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = m_protocols;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(m_delete);
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_dpy, w, False, NoEventMask, &ev);
        XFlush(m_dpy);
    }

    // What a window manager would do for a click-to-focus user.
    void focus(Window w)
    {
        XSetInputFocus(m_dpy, w, RevertToPointerRoot, CurrentTime);
        XFlush(m_dpy);
    }

    void move_pointer(Window w, int x, int y)
    {
        int rx, ry;
        Window child;
        XTranslateCoordinates(m_dpy, w, m_root, x, y, &rx, &ry, &child);
        XTestFakeMotionEvent(m_dpy, -1, rx, ry, CurrentTime);
        XFlush(m_dpy);
    }

    void button(bool down)
    {
        XTestFakeButtonEvent(m_dpy, 1, down, CurrentTime);
        XFlush(m_dpy);
    }

    void key(KeySym sym, bool down)
    {
        XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, sym), down, CurrentTime);
        XFlush(m_dpy);
    }

    bool clipboard_owned() { return XGetSelectionOwner(m_dpy, m_clipboard) != None; }

private:
    ::Display* m_dpy;
    Window m_root;
    int m_damage_base = 0;
    Atom m_protocols, m_delete, m_clipboard;
    std::map<Window, Damage> m_damage;
    std::vector<Window> m_mapped;
    std::set<Window> m_claimed;
};

// A started process, killed when nobody waited for it: a run that fails
// leaves nothing behind on the server.
struct Child {
    pid_t pid = 0;
    Child() = default;
    Child(Child const&) = delete;
    Child& operator=(Child const&) = delete;
    ~Child()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

XDamageNotifyEvent const& as_damage(XEvent const& ev)
{
    return reinterpret_cast<XDamageNotifyEvent const&>(ev);
}

// A program under test and its window.
class Program {
public:
    Program(Server& server, Argv argv, double quiet_ms, double timeout_ms)
        : m_server(server), m_name(base_name(argv.back()))
    {
        m_started = now_ms();
        m_child.pid = spawn(argv);
        // Mapped, then painted: the burst of damage that follows is the paint.
        double deadline = m_started + timeout_ms;
        XEvent ev;
        double last = -1;
        while (last < 0 || now_ms() < last + quiet_ms) {
            if (!m_win)
                m_win = m_server.claim_mapped();
            double until = last < 0 ? deadline : last + quiet_ms;
            if (!m_server.next(ev, until)) {
                if (!m_win)
                    m_win = m_server.claim_mapped();
                if (last < 0)
                    fail(m_name + " showed no painted window within " +
                         std::to_string(static_cast<int>(timeout_ms)) + " ms");
                break;
            }
            if (!m_win)
                m_win = m_server.claim_mapped();
            if (m_win && as_damage(ev).drawable == m_win)
                last = now_ms();
        }
        m_first_paint = last - m_started;
    }

    std::string const& name() const { return m_name; }
    pid_t pid() const { return m_child.pid; }
    Window window() const { return m_win; }
    double first_paint_ms() const { return m_first_paint; }

    // The arrival time of the first damage meeting r, or -1 at the timeout.
    double wait_damage(Rect const& r, double timeout_ms)
    {
        double deadline = now_ms() + timeout_ms;
        XEvent ev;
        while (m_server.next(ev, deadline))
            if (as_damage(ev).drawable == m_win && r.meets(as_damage(ev).area))
                return now_ms();
        return -1;
    }

    // Lets whatever the program is drawing land: returns after quiet_ms
    // without damage.
    void settle(double quiet_ms)
    {
        XEvent ev;
        while (m_server.next(ev, now_ms() + quiet_ms)) {
        }
    }

    void click(Rect const& r)
    {
        m_server.move_pointer(m_win, r.cx(), r.cy());
        m_server.button(true);
        m_server.button(false);
    }

    // WM_DELETE_WINDOW, and the time until the process has gone.
    double close()
    {
        m_server.close(m_win);
        double t = now_ms();
        int status = 0;
        waitpid(m_child.pid, &status, 0);
        double took = now_ms() - t;
        m_child.pid = 0;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            fail(m_name + " did not exit with 0 after WM_DELETE_WINDOW");
        return took;
    }

private:
    Server& m_server;
    std::string m_name;
    Child m_child;
    Window m_win = None;
    double m_started = 0, m_first_paint = 0;
};

long summary_of(std::string const& file)
{
    std::ifstream in(file);
    std::string line;
    long total = -1;
    while (std::getline(in, line))
        if (line.rfind("summary:", 0) == 0 || (total < 0 && line.rfind("totals:", 0) == 0))
            total = std::atol(line.c_str() + line.find(':') + 1);
    return total;
}

void run_or_fail(Argv const& argv)
{
    pid_t pid = spawn(argv, true);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(argv[0] + " failed");
}

void launch(Server& server, Argv program, std::string const& callgrind_dir)
{
    if (callgrind_dir.empty()) {
        Program p(server, program, 100, 10000);
        // What a program does once it is idle after its first paint (looking
        // at the session bus, say) counts too: the quiet after the paint,
        // then a little more for an answer from another process.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        Usage u = usage_of(p.pid());
        double close_ms = p.close();
        Report(p.name())
            .add("first_paint_ms", p.first_paint_ms())
            .add("close_ms", close_ms)
            .add("max_rss_kb", u.hwm_kb)
            .add("threads", u.threads)
            .print();
        return;
    }
    // Instructions: callgrind dumps its count when we see the paint (vgdb
    // reaches the process even while it sleeps), and again at exit.
    std::string out = callgrind_dir + "/callgrind.out";
    Argv argv{"valgrind", "-q", "--tool=callgrind", "--vgdb=yes", "--callgrind-out-file=" + out};
    argv.insert(argv.end(), program.begin(), program.end());
    Program p(server, argv, 1500, 120000);
    run_or_fail({"vgdb", "--pid=" + std::to_string(p.pid()), "dump"});
    p.close();
    long to_paint = summary_of(out + ".1");
    long after = summary_of(out);
    if (to_paint < 0 || after < 0)
        fail("callgrind wrote no counts to " + callgrind_dir);
    Report(p.name())
        .add("instructions_to_paint", to_paint)
        .add("instructions_to_exit", to_paint + after)
        .print();
}

void interact(Server& server, Argv const& program, int samples, int copies)
{
    Program p(server, program, 100, 10000);
    server.focus(p.window());
    std::vector<double> key_ms, release_ms;
    // Typing alternates a letter and BackSpace, so each copy changes the label.
    KeySym const keys[2] = {XK_x, XK_BackSpace};
    for (int i = 0; i < samples; ++i) {
        p.click(edit_box); // the button took the focus at the last copy
        p.settle(50);
        double t = now_ms();
        server.key(keys[i % 2], true);
        double seen = p.wait_damage(edit_box, 2000);
        server.key(keys[i % 2], false);
        if (seen < 0)
            fail(p.name() + ": no repaint of the edit box after a key press");
        key_ms.push_back(seen - t);

        server.move_pointer(p.window(), button_box.cx(), button_box.cy());
        server.button(true);
        p.settle(50);
        t = now_ms();
        server.button(false);
        seen = p.wait_damage(label_box, 2000);
        if (seen < 0)
            fail(p.name() + ": no repaint of the label after a click of the button");
        release_ms.push_back(seen - t);
    }
    Report report(p.name());
    report.add("key_to_repaint_ms", median(key_ms)).add("release_to_label_ms", median(release_ms));
    if (copies > 0) {
        p.settle(100);
        Usage before = usage_of(p.pid());
        // Ten letters typed, then ten rubbed out: the text changes at every copy.
        for (int i = 0; i < copies; ++i) {
            KeySym k = (i / 10) % 2 ? XK_BackSpace : static_cast<KeySym>(XK_a + i % 26);
            p.click(edit_box);
            server.key(k, true);
            server.key(k, false);
            p.click(button_box);
            // Input is handled in order, so the label's repaint means all is done.
            if (p.wait_damage(label_box, 2000) < 0)
                fail(p.name() + ": no repaint of the label at copy " + std::to_string(i));
        }
        p.settle(100);
        Usage after = usage_of(p.pid());
        report.add("copies", static_cast<long>(copies))
            .add("rss_before_copies_kb", before.rss_kb)
            .add("rss_after_copies_kb", after.rss_kb);
    }
    p.close();
    report.print();
}

// Counts the dark pixels inside r: text, as opposed to an empty box and caret.
int ink_in(Server& server, Window w, Rect const& r)
{
    XImage* image = XGetImage(server.dpy(), w, r.x + 3, r.y + 3, static_cast<unsigned>(r.w - 6),
                              static_cast<unsigned>(r.h - 6), AllPlanes, ZPixmap);
    if (!image)
        return 0;
    int ink = 0;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            ink += (XGetPixel(image, x, y) & 0xff) < 0x80;
    XDestroyImage(image);
    return ink;
}

void paste(Server& server, Argv const& program, std::string const& file)
{
    Program p(server, program, 100, 10000);
    server.focus(p.window());
    p.click(edit_box);
    p.settle(100);
    Child xclip;
    xclip.pid = spawn({"xclip", "-quiet", "-selection", "clipboard", "-i", file}, true);
    for (int i = 0; !server.clipboard_owned(); ++i) {
        if (i == 1000)
            fail("xclip did not take the clipboard");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Usage before = usage_of(p.pid());
    double t = now_ms();
    server.key(XK_Control_L, true);
    server.key(XK_v, true);
    server.key(XK_v, false);
    server.key(XK_Control_L, false);
    double seen = -1;
    // The caret's own repaints show no text; the paste's does.
    while (seen < 0) {
        double d = p.wait_damage(edit_box, 60000);
        if (d < 0)
            fail(p.name() + ": the paste never showed in the edit box");
        if (ink_in(server, p.window(), edit_box) > 60)
            seen = d;
    }
    p.settle(300);
    Usage after = usage_of(p.pid());
    p.close();
    Report(p.name())
        .add("paste_ms", seen - t)
        .add("rss_before_paste_kb", before.rss_kb)
        .add("peak_rss_paste_kb", after.hwm_kb)
        .print();
}

void idle(Server& server, std::vector<Argv> const& programs, double seconds, double blink_stop)
{
    std::vector<std::unique_ptr<Program>> running;
    for (size_t i = 0; i < programs.size(); ++i) {
        running.push_back(std::make_unique<Program>(server, programs[i], 100, 10000));
        // Side by side, so that each can be clicked.
        if (i > 0)
            XMoveWindow(server.dpy(), running.back()->window(), 25 + 330 * static_cast<int>(i), 25);
        running.back()->settle(100);
    }
    auto snapshot = [&] {
        std::vector<Usage> u;
        for (auto const& p : running)
            u.push_back(usage_of(p->pid()));
        return u;
    };
    auto wait = [&](double ms) { running.front()->settle(ms); };
    std::vector<Report> reports;
    for (auto const& p : running)
        reports.emplace_back(p->name());
    auto measure = [&](std::string const& phase) {
        auto a = snapshot();
        wait(seconds * 1000);
        auto b = snapshot();
        for (size_t i = 0; i < running.size(); ++i)
            reports[i]
                .add(phase + "_wakeups", b[i].switches - a[i].switches)
                .add(phase + "_cpu_ms", b[i].cpu_ms - a[i].cpu_ms);
    };
    wait(500);
    measure("unfocused");
    // The caret blinks for a while after the last input, then stops. The
    // floors select no focus events, so that the focus is the first
    // program's changes nothing for them.
    Program& first = *running.front();
    server.focus(first.window());
    first.click(edit_box);
    double clicked = now_ms();
    wait(200);
    measure("caret_blinking");
    wait(std::max(0.0, clicked + blink_stop * 1000 + 1000 - now_ms()));
    measure("caret_stopped");
    for (auto& p : running)
        p->close();
    for (auto const& r : reports)
        r.print();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_driver launch|interact|paste|idle [options] -- PROGRAM "
                             "[-- PROGRAM ...]\n");
        return 2;
    }
    std::string mode = argv[1];
    std::map<std::string, std::string> options;
    std::vector<Argv> programs;
    int i = 2;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
        if (i + 1 >= argc) {
            std::fprintf(stderr, "bench_driver: %s needs a value\n", argv[i]);
            return 2;
        }
        options[argv[i]] = argv[i + 1];
    }
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            programs.emplace_back();
        else
            programs.back().push_back(argv[i]);
    }
    std::erase_if(programs, [](Argv const& a) { return a.empty(); });
    if (programs.empty()) {
        std::fprintf(stderr, "bench_driver: no program given\n");
        return 2;
    }
    auto option = [&](std::string const& name, std::string const& fallback) {
        auto it = options.find(name);
        return it == options.end() ? fallback : it->second;
    };
    try {
        Server server;
        if (mode == "launch")
            launch(server, programs[0], option("--callgrind", ""));
        else if (mode == "interact")
            interact(server, programs[0], std::stoi(option("--samples", "10")),
                     std::stoi(option("--copies", "0")));
        else if (mode == "paste")
            paste(server, programs[0], option("--file", ""));
        else if (mode == "idle")
            idle(server, programs, std::stod(option("--seconds", "10")),
                 std::stod(option("--blink-stop", "10")));
        else
            fail("unknown mode " + mode);
    } catch (std::exception const& e) {
        std::fprintf(stderr, "bench_driver: %s\n", e.what());
        return 1;
    }
    return 0;
}
