// The settings portal's reader: the portal's namespaces read as the desktop's
// look (a table of what a desktop may say), then the reader against a real
// xdg-desktop-portal with its GTK backend on a private session bus, the
// desktop's settings in a GSettings key file changed with gsettings while
// the reader follows them; and no portal at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "winsys/portal/portal_look.h"
#include "winsys/portal/portal_settings.h"

namespace {

using winsys::ColourScheme;
using winsys::DesktopSettings;
using winsys::HintStyle;
using winsys::SubpixelOrder;

// Turns a table row's text into the settings the reader would derive from it. The text must be
// GVariant syntax for a whole a{sa{sv}} dictionary, namespace to key to boxed value. A row that
// does not parse is reported and then read as null, which gives the defaults.
DesktopSettings from_text(char const* text)
{
    GError* error = nullptr;
    GVariant* all = g_variant_parse(G_VARIANT_TYPE("a{sa{sv}}"), text, nullptr, nullptr, &error);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function must return settings.
    EXPECT_TRUE(all) << (error ? error->message : "");
    if (error)
        g_error_free(error);
    DesktopSettings s = winsys::desktop_settings_from_portal(all);
    if (all)
        g_variant_unref(all);
    return s;
}

TEST(PortalLook, WhatTheNamespacesSay)
{
    struct Row {
        char const* text;
        // Applied to default settings, so a row names just the fields its text should change. The
        // fields it leaves alone are still compared, and must keep their defaults.
        std::function<void(DesktopSettings&)> want;
    };
    // Besides plain values, the rows cover odd input. A color-scheme of type string is ignored,
    // while one boxed twice is unwrapped and read. High contrast together with a dark preference
    // gives the inverse scheme. A cursor-blink of false wins over a blink time of 600 and gives 0
    // ms.
    std::vector<Row> rows{
        {"@a{sa{sv}} {}", [](DesktopSettings&) {}},
        {"{'org.freedesktop.appearance': {'color-scheme': <uint32 1>}}",
         [](DesktopSettings& s) { s.colours = ColourScheme::dark; }},
        {"{'org.freedesktop.appearance': {'color-scheme': <uint32 2>}}", [](DesktopSettings&) {}},
        {"{'org.freedesktop.appearance': {'color-scheme': <'dark'>}}", [](DesktopSettings&) {}},
        {"{'org.freedesktop.appearance': {'color-scheme': <<uint32 1>>}}",
         [](DesktopSettings& s) { s.colours = ColourScheme::dark; }},
        {"{'org.gnome.desktop.interface': {'gtk-theme': <'Adwaita-dark'>}}",
         [](DesktopSettings& s) { s.colours = ColourScheme::dark; }},
        {"{'org.gnome.desktop.interface': {'gtk-theme': <'HighContrast'>}}",
         [](DesktopSettings& s) { s.colours = ColourScheme::high_contrast; }},
        {"{'org.gnome.desktop.a11y.interface': {'high-contrast': <true>},"
         " 'org.freedesktop.appearance': {'color-scheme': <uint32 1>}}",
         [](DesktopSettings& s) { s.colours = ColourScheme::high_contrast_inverse; }},
        {"{'org.gnome.desktop.interface': {'gtk-theme': <'HighContrastInverse'>}}",
         [](DesktopSettings& s) { s.colours = ColourScheme::high_contrast_inverse; }},
        {"{'org.gnome.desktop.interface': {'font-name': <'DejaVu Serif 12'>,"
         " 'font-antialiasing': <'rgba'>, 'font-rgba-order': <'vbgr'>,"
         " 'font-hinting': <'full'>, 'cursor-theme': <'DMZ-Black'>, 'cursor-size': <32>}}",
         [](DesktopSettings& s) {
             s.font = "DejaVu Serif 12";
             // The first member follows font-antialiasing. The second and third both follow
             // font-hinting: 'full' sets them to true and full, 'none' to false and none, and an
             // unknown word leaves both unset.
             s.rendering = {true, true, HintStyle::full, SubpixelOrder::vbgr};
             s.cursor_theme = "DMZ-Black";
             s.cursor_size = 32;
         }},
        {"{'org.gnome.desktop.interface': {'font-antialiasing': <'none'>,"
         " 'font-hinting': <'none'>, 'cursor-size': <-5>}}",
         [](DesktopSettings& s) {
             // No cursor_size is expected here: -5 is not a usable size, so the default stays.
             // With antialiasing off the subpixel order stays unset, unlike the grayscale row
             // below, where it is set to none.
             s.rendering = {false, false, HintStyle::none, {}};
         }},
        {"{'org.gnome.desktop.interface': {'font-antialiasing': <'grayscale'>,"
         " 'font-hinting': <'most'>, 'font-name': <42>}}",
         [](DesktopSettings& s) {
             // Neither the unknown hinting word 'most' nor the integer font name spoils the rest
             // of the namespace: 'grayscale' beside them is still read.
             s.rendering = {true, {}, {}, SubpixelOrder::none};
         }},
        {"{'org.gnome.desktop.interface': {'cursor-blink-time': <600>}}",
         [](DesktopSettings& s) { s.caret_blink_time = std::chrono::milliseconds(600); }},
        {"{'org.gnome.desktop.interface': {'cursor-blink': <false>, 'cursor-blink-time': <600>}}",
         [](DesktopSettings& s) { s.caret_blink_time = std::chrono::milliseconds(0); }},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.text);
        DesktopSettings want;
        row.want(want);
        DesktopSettings got = from_text(row.text);
        // Compared field by field so that a failure names the setting, with the row's text added
        // by the trace.
        EXPECT_EQ(got.font, want.font);
        EXPECT_EQ(got.rendering, want.rendering);
        EXPECT_EQ(got.colours, want.colours);
        EXPECT_EQ(got.cursor_theme, want.cursor_theme);
        EXPECT_EQ(got.cursor_size, want.cursor_size);
        EXPECT_EQ(got.caret_blink_time, want.caret_blink_time);
    }
    // Null stands for no reply at all and must give plain defaults.
    EXPECT_EQ(winsys::desktop_settings_from_portal(nullptr), DesktopSettings{});
}

constexpr char const* portal = "/usr/libexec/xdg-desktop-portal";
constexpr char const* portal_gtk = "/usr/libexec/xdg-desktop-portal-gtk";
constexpr char const* xvfb = "/usr/bin/Xvfb";

// A private session bus in a folder of its own, with the desktop's
// settings in a key file; the portal and its backend when asked for.
class PortalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // access() gives 0 on success, so one missing program is enough to skip. A skip leaves
        // SetUp here but TearDown still runs, which is why TearDown copes with a null context, no
        // children and an empty path.
        if (access(portal, X_OK) || access(portal_gtk, X_OK) || access(xvfb, X_OK))
            GTEST_SKIP() << "xdg-desktop-portal, xdg-desktop-portal-gtk or Xvfb is not installed";
        // mkdtemp writes the final name over the six X's, so this has to be a writable array and
        // not a string literal.
        char dir[] = "/tmp/velmora-portal-XXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        m_dir = dir;
        for (char const* sub : {"home", "config/glib-2.0/settings", "runtime"})
            std::filesystem::create_directories(m_dir / sub);
        std::filesystem::permissions(m_dir / "runtime", std::filesystem::perms::owner_all);
        // The environment is set before the first spawn because the children inherit it. It is
        // also how the portal and gsettings come to share one key file: the keyfile backend looks
        // for it under XDG_CONFIG_HOME.
        setenv("HOME", (m_dir / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_dir / "runtime").c_str(), 1);
        setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
        setenv("GSETTINGS_BACKEND", "keyfile", 1);
        setenv("GIO_USE_VFS", "local", 1);
        setenv("NO_AT_BRIDGE", "1", 1); // GTK in the backend: no accessibility bus
        // Keeps the test off the user's own display. start_portal sets DISPLAY again, to its
        // private Xvfb.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before a process could read it.
        std::ofstream(m_dir / "config/glib-2.0/settings/keyfile")
            << "[org/gnome/desktop/interface]\n"
               "font-name='DejaVu Serif 12'\n"
               "color-scheme='prefer-dark'\n"
               "font-antialiasing='rgba'\n"
               "font-rgba-order='bgr'\n"
               "font-hinting='full'\n"
               "cursor-theme='DMZ-Black'\n"
               "cursor-size=32\n";
        // A session bus that activates nothing: every process of the test is
        // one it starts and stops itself (the portal would otherwise have
        // the bus start its document portal, which mounts a file system).
        std::ofstream(m_dir / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
               "1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir="
            << (m_dir / "runtime").string()
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow "
               "send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow "
               "own=\"*\"/></policy></busconfig>\n";
        // The bus says its address on a pipe, once it listens.
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        // The daemon is told the number of the pipe's write end, so spawn must leave that
        // descriptor open across exec.
        m_children.push_back(spawn({"dbus-daemon", "--config-file=" + (m_dir / "bus.conf").string(),
                                    "--nofork", "--print-address=" + std::to_string(out[1])},
                                   out[1]));
        // With the parent's copy closed, the read below sees end of file if the daemon dies.
        // Otherwise it would block forever.
        close(out[1]);
        std::string address;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            address += c;
        close(out[0]);
        ASSERT_FALSE(address.empty());
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        // Made the thread default before a test creates its reader, so that asynchronous GIO calls
        // started on this thread deliver their results here. They arrive only while wait_for runs
        // the context.
        m_context = g_main_context_new();
        g_main_context_push_thread_default(m_context);
    }

    void TearDown() override
    {
        if (m_context) {
            g_main_context_pop_thread_default(m_context);
            g_main_context_unref(m_context);
        }
        // The last started first: the bus and the display go last.
        for (auto pid = m_children.rbegin(); pid != m_children.rend(); ++pid) {
            kill(*pid, SIGTERM);
            // Waiting reaps the child and makes sure it has gone before its folder is removed
            // below.
            waitpid(*pid, nullptr, 0);
        }
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }

    // Starts a program with its standard streams on /dev/null and returns without waiting.
    // Descriptors from 3 to 255 are closed in the child except keep_fd, so it does not hold on to
    // pipes or sockets of the test. A caller that wants the child stopped in TearDown adds the pid
    // to m_children.
    static pid_t spawn(std::vector<std::string> argv, int keep_fd = -1)
    {
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            for (int fd = 3; fd < 256; ++fd)
                if (fd != keep_fd)
                    close(fd);
            std::vector<char*> args;
            for (std::string& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            execvp(args[0], args.data());
            // Reached only if exec failed. _exit skips the exit handlers and stdio buffers copied
            // from the test process, which exit() would run and flush a second time.
            _exit(127);
        }
        return pid;
    }

    // Runs a command to its end.
    static int run(std::vector<std::string> argv)
    {
        int status = 0;
        waitpid(spawn(std::move(argv)), &status, 0);
        // -1 means the command was ended by a signal, so it cannot be mistaken for an exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Asks the bus whether a name is taken, without starting its service. Each call opens its own
    // connection to the address now in the environment, since GIO's shared connection could still
    // belong to an earlier test's bus. A failed connection or call counts as not owned.
    bool has_owner(char const* name)
    {
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (!bus)
            return false;
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        gboolean owned = FALSE;
        if (reply) {
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
        }
        g_object_unref(bus);
        return owned;
    }

    // Runs the reader's context until done says yes; false after a while.
    bool wait_for(std::function<bool()> done)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            // Checked after done(), so a condition that has come true wins even when the time is
            // up.
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // The iteration below blocks until some source is ready. This 100 ms timer bounds that
            // wait, so done() and the deadline are looked at again even when no message arrives.
            GSource* tick = g_timeout_source_new(100);
            g_source_set_callback(
                tick, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
            g_source_attach(tick, m_context);
            g_main_context_iteration(m_context, TRUE);
            // If another source woke the loop, the timer is still attached. Without this, unused
            // timers would pile up in the context.
            g_source_destroy(tick);
            g_source_unref(tick);
        }
        return true;
    }

    // The GTK backend needs a display to start, though it shows nothing.
    void start_portal()
    {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        // With -displayfd the server picks a free display number itself and writes it once it is
        // ready, so reading the line also waits for the start.
        m_children.push_back(spawn({"Xvfb", "-displayfd", std::to_string(out[1]), "-nolisten",
                                    "tcp", "-screen", "0", "320x240x24"},
                                   out[1]));
        close(out[1]);
        std::string number;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(out[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        m_children.push_back(spawn({portal_gtk}));
        // The backend must own its name before the portal is started, so that the portal finds it.
        // Each step here needs the one before it: display, backend, portal.
        ASSERT_TRUE(wait_for([&] { return has_owner("org.freedesktop.impl.portal.desktop.gtk"); }));
        m_children.push_back(spawn({portal, "--replace"}));
        ASSERT_TRUE(wait_for([&] { return has_owner("org.freedesktop.portal.Desktop"); }));
    }

    std::filesystem::path m_dir;
    std::vector<pid_t> m_children;
    GMainContext* m_context = nullptr;
};

TEST_F(PortalTest, ReadsTheDesktopsSettingsAndFollowsTheirChanges)
{
    // A failed ASSERT inside start_portal returns only from that function. This wrapper ends the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(start_portal());
    int changes = 0;
    winsys::PortalSettings reader([&] { ++changes; });
    ASSERT_TRUE(reader.start());
    ASSERT_TRUE(wait_for([&] { return reader.answered(); }));
    DesktopSettings const& s = reader.settings();
    EXPECT_EQ(s.font, "DejaVu Serif 12");
    EXPECT_EQ(s.colours, ColourScheme::dark);
    EXPECT_EQ(s.rendering.antialias, true);
    EXPECT_EQ(s.rendering.subpixel_order, SubpixelOrder::bgr);
    EXPECT_EQ(s.rendering.hint_style, HintStyle::full);
    EXPECT_EQ(s.cursor_theme, "DMZ-Black");
    EXPECT_EQ(s.cursor_size, 32);
    // The first answer is reported as one change, not one for each key.
    EXPECT_EQ(changes, 1);

    struct Step {
        char const* key;
        char const* value;
        std::function<bool(DesktopSettings const&)> seen;
    };
    // The steps build on each other, as no value is put back. The dark preference from the key
    // file is cleared first, so HighContrast is then read without it.
    std::vector<Step> steps{
        {"color-scheme", "default", [](auto& d) { return d.colours == ColourScheme::light; }},
        {"gtk-theme", "HighContrast",
         [](auto& d) { return d.colours == ColourScheme::high_contrast; }},
        {"font-name", "DejaVu Sans 14", [](auto& d) { return d.font == "DejaVu Sans 14"; }},
        {"font-antialiasing", "none", [](auto& d) { return d.rendering.antialias == false; }},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.key);
        int before = changes;
        // Exit code 0 says that the value was written, not that the reader has heard of it, hence
        // the wait that follows.
        ASSERT_EQ(run({"gsettings", "set", "org.gnome.desktop.interface", step.key, step.value}),
                  0);
        EXPECT_TRUE(wait_for([&] { return step.seen(reader.settings()); }));
        // Greater, not exactly one more, as one write may be reported more than once.
        EXPECT_GT(changes, before);
    }
}

TEST_F(PortalTest, WithoutAPortalTheDefaultsStandAndNothingIsStarted)
{
    winsys::PortalSettings reader([] { ADD_FAILURE() << "nothing to change"; });
    ASSERT_TRUE(reader.start());
    // A bus without a portal still counts as answered, so a program waiting for the look is not
    // held up.
    ASSERT_TRUE(wait_for([&] { return reader.answered(); }));
    EXPECT_EQ(reader.settings(), DesktopSettings{});
    EXPECT_FALSE(has_owner("org.freedesktop.portal.Desktop")) << "not started for us";

    // With no address, and with XDG_RUNTIME_DIR and DISPLAY already turned away from the user's
    // session by SetUp, there is no bus to find. start() then reports failure at once, unlike the
    // case above.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    winsys::PortalSettings no_bus([] {});
    EXPECT_FALSE(no_bus.start());
}

} // namespace
