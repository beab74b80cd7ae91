// The program at device scales on the headless display: the layout stays in
// logical pixels, borders land on whole device pixels between the nearest
// to their logical edges, text is laid out anew at each scale (sharper, not
// stretched), a rescale while running looks exactly like a start at that
// scale, and the caret and clicks agree with the glyphs drawn.
#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "app/copy_app.h"
#include "frame/resource.h"
#include "tests/unit/headless_session.h"
#include "winsys/boundary/display_scale.h"
#include "winsys/look/theme.h"

using namespace testing_support;
using winsys::HeadlessDisplay;
using winsys::IRect;

namespace {

HWND frame()
{
    return theApp.m_pMainWnd ? theApp.m_pMainWnd->GetSafeHwnd() : nullptr;
}

HWND control(int id)
{
    return GetDlgItem(frame(), id);
}

RECT screen_rect(int id)
{
    RECT r;
    GetWindowRect(control(id), &r);
    return r;
}

POINT centre(int id)
{
    RECT r = screen_rect(id);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

bool dark(std::uint32_t p)
{
    return ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 3 * 110;
}

// Where logical screen coordinates of the frame's surface land in a
// screenshot: the content at its device position, each logical edge on the
// device pixel nearest to it.
struct Device {
    double scale;
    IRect content; // logical

    static Device of(HeadlessDisplay& d)
    {
        return {d.scale(), d.top_level(d.first_top_level())->content};
    }
    int x(int logical) const
    {
        return winsys::rect_to_device(content, scale).left +
               static_cast<int>(std::lround((logical - content.left) * scale));
    }
    int y(int logical) const
    {
        return winsys::rect_to_device(content, scale).top +
               static_cast<int>(std::lround((logical - content.top) * scale));
    }
};

// The dark pixels' bounding box in a device rectangle; empty when none.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int pixels = 0;
    int solid = 0; // pixels fully dark, not an antialiased edge
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

Ink ink_in(cairo_surface_t* shot, int left, int top, int right, int bottom)
{
    Ink ink;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            std::uint32_t p = pixel_at(shot, x, y);
            if (!dark(p))
                continue;
            ++ink.pixels;
            if (((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 3 * 40)
                ++ink.solid;
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x + 1);
            ink.bottom = std::max(ink.bottom, y + 1);
        }
    return ink;
}

// The button's caption, inside its raised edge.
Ink caption(HeadlessDisplay& d, cairo_surface_t* shot)
{
    Device at = Device::of(d);
    RECT b = screen_rect(IDC_COPY_BUTTON);
    return ink_in(shot, at.x(b.left + 3), at.y(b.top + 3), at.x(b.right - 3), at.y(b.bottom - 3));
}

struct Screenshot {
    cairo_surface_t* surface = nullptr;
    Screenshot() = default;
    explicit Screenshot(HeadlessDisplay& d) : surface(d.screenshot()) {}
    Screenshot(Screenshot&& o) noexcept : surface(o.surface) { o.surface = nullptr; }
    Screenshot& operator=(Screenshot&& o) noexcept
    {
        std::swap(surface, o.surface);
        return *this;
    }
    ~Screenshot()
    {
        if (surface)
            cairo_surface_destroy(surface);
    }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    std::uint32_t at(int x, int y) const { return pixel_at(surface, x, y); }
};

void close_window(HeadlessDisplay& d)
{
    d.request_close(d.first_top_level());
}

double const scales[] = {1.0, 1.25, 1.5, 1.75, 2.0};

} // namespace

TEST(Scale, TheLayoutStaysInLogicalPixelsAndEveryBorderIsOnWholeDevicePixels)
{
    std::map<double, Ink> captions;
    for (double s : scales) {
        SCOPED_TRACE(s);
        auto result = run_program_at_scale(
            s, {[&](HeadlessDisplay& d) {
                EXPECT_EQ(d.top_level(d.first_top_level())->outer, (IRect{25, 25, 310, 255}));
                RECT edit = screen_rect(IDC_EDIT);
                POINT o{0, 0};
                ClientToScreen(frame(), &o);
                EXPECT_EQ(edit.left - o.x, 25);
                EXPECT_EQ(edit.right - edit.left, 225);
                Screenshot shot(d);
                EXPECT_EQ(shot.width(), static_cast<int>(std::floor(1024 * s + 1e-9)));
                EXPECT_EQ(shot.height(), static_cast<int>(std::floor(768 * s + 1e-9)));
                d.write_png(::testing::TempDir() + "velmora-scale-" + std::to_string(s) + ".png");
                Device at = Device::of(d);
                for (int id : {IDC_EDIT, IDC_LABEL, IDC_COPY_BUTTON}) {
                    SCOPED_TRACE(id);
                    RECT r = screen_rect(id);
                    int my = at.y((r.top + r.bottom) / 2), mx = at.x((r.left + r.right) / 2);
                    // The frame's line: black from the device pixel nearest its
                    // outer edge to the one nearest its inner edge, and not beyond.
                    struct Line {
                        const char* name;
                        int from, to; // device pixels across the line
                        bool across_x;
                    } const lines[] = {{"left", at.x(r.left), at.x(r.left + 1), true},
                                       {"right", at.x(r.right - 1), at.x(r.right), true},
                                       {"top", at.y(r.top), at.y(r.top + 1), false},
                                       {"bottom", at.y(r.bottom - 1), at.y(r.bottom), false}};
                    for (Line const& l : lines) {
                        SCOPED_TRACE(l.name);
                        EXPECT_GE(l.to - l.from, static_cast<int>(std::floor(s)));
                        EXPECT_LE(l.to - l.from, static_cast<int>(std::ceil(s)));
                        auto px = [&](int v) {
                            return l.across_x ? shot.at(v, my) : shot.at(mx, v);
                        };
                        for (int v = l.from; v < l.to; ++v)
                            EXPECT_EQ(px(v), GetSysColor(COLOR_WINDOWFRAME)) << v;
                        EXPECT_NE(px(l.from - 1), GetSysColor(COLOR_WINDOWFRAME));
                        EXPECT_NE(px(l.to), GetSysColor(COLOR_WINDOWFRAME));
                    }
                }
                // The caption is inside its button, clear of the raised edge.
                Ink ink = caption(d, shot.surface);
                RECT b = screen_rect(IDC_COPY_BUTTON);
                EXPECT_GT(ink.pixels, 20);
                EXPECT_GE(ink.left, at.x(b.left + 3));
                EXPECT_LE(ink.right, at.x(b.right - 3));
                EXPECT_GE(ink.top, at.y(b.top + 3));
                EXPECT_LE(ink.bottom, at.y(b.bottom - 3));
                captions[s] = ink;
                close_window(d);
            }});
        EXPECT_EQ(result.exit_code, 0);
    }
    // The text grows with the scale, laid out anew: its size is the scale's
    // within the hinting's few device pixels.
    Ink const& one = captions[1.0];
    for (double s : scales) {
        SCOPED_TRACE(s);
        Ink const& ink = captions[s];
        std::printf("caption at scale %.2f: %d x %d device pixels\n", s, ink.width(), ink.height());
        EXPECT_NEAR(ink.width(), s * one.width(), std::max(3.0, 0.06 * s * one.width()));
        EXPECT_NEAR(ink.height(), s * one.height(), std::max(3.0, 0.15 * s * one.height()));
    }
}

TEST(Scale, AtTwiceTheScaleTheLayoutIsTwiceThePixelsAndTheTextIsSharperNotStretched)
{
    Screenshot at1, at2;
    Ink caption1, caption2;
    RECT button{};
    IRect content{};
    auto take = [&](Screenshot& shot, Ink& ink) {
        return [&](HeadlessDisplay& d) {
            shot = Screenshot(d);
            ink = caption(d, shot.surface);
            button = screen_rect(IDC_COPY_BUTTON);
            content = d.top_level(d.first_top_level())->content;
            close_window(d);
        };
    };
    run_program_at_scale(1.0, {take(at1, caption1)});
    run_program_at_scale(2.0, {take(at2, caption2)});
    ASSERT_TRUE(at1.surface && at2.surface);
    // Every pixel of the window but the caption is the same at twice the size.
    int differing = 0;
    for (int y = content.top; y < content.bottom; ++y)
        for (int x = content.left; x < content.right; ++x) {
            if (x >= button.left + 2 && x < button.right - 2 && y >= button.top + 2 &&
                y < button.bottom - 2)
                continue;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    differing += at2.at(2 * x + dx, 2 * y + dy) != at1.at(x, y);
        }
    EXPECT_EQ(differing, 0);
    // The caption is drawn at the device's resolution: not the small one
    // stretched (whose every pixel would be a square of four alike), and
    // with fewer of its pixels on a blurred edge.
    int unlike_stretch = 0;
    for (int y = button.top + 2; y < button.bottom - 2; ++y)
        for (int x = button.left + 2; x < button.right - 2; ++x)
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    unlike_stretch += dark(at2.at(2 * x + dx, 2 * y + dy)) != dark(at1.at(x, y));
    EXPECT_GT(unlike_stretch, caption2.pixels / 10);
    double edge1 = 1.0 - static_cast<double>(caption1.solid) / caption1.pixels;
    double edge2 = 1.0 - static_cast<double>(caption2.solid) / caption2.pixels;
    EXPECT_LT(edge2, edge1);
}

TEST(Scale, ARescaleWhileRunningKeepsTheLogicalSizeAndLooksAsAStartAtThatScale)
{
    auto type_and_copy = [](HeadlessDisplay& d) {
        POINT e = centre(IDC_EDIT);
        d.click(e.x, e.y);
        d.type("Hello");
        POINT b = centre(IDC_COPY_BUTTON);
        d.click(b.x, b.y);
    };
    for (double to : {1.5, 2.0}) {
        SCOPED_TRACE(to);
        Screenshot rescaled, started;
        IRect outer_before, outer_after, content_before, content_after;
        run_program_at_scale(1.0, {type_and_copy,
                                   [&](HeadlessDisplay& d) {
                                       auto const* t = d.top_level(d.first_top_level());
                                       outer_before = t->outer;
                                       content_before = t->content;
                                       d.set_scale(to);
                                   },
                                   [&](HeadlessDisplay& d) {
                                       auto const* t = d.top_level(d.first_top_level());
                                       outer_after = t->outer;
                                       content_after = t->content;
                                       IRect device = winsys::rect_to_device(t->content, to);
                                       EXPECT_EQ(cairo_image_surface_get_width(t->surface),
                                                 device.width());
                                       EXPECT_EQ(window_text(control(IDC_LABEL)), "Hello");
                                       rescaled = Screenshot(d);
                                       close_window(d);
                                   }});
        run_program_at_scale(to, {type_and_copy, [&](HeadlessDisplay& d) {
                                      started = Screenshot(d);
                                      close_window(d);
                                  }});
        EXPECT_EQ(outer_after, outer_before);
        EXPECT_EQ(content_after, content_before);
        ASSERT_TRUE(rescaled.surface && started.surface);
        ASSERT_EQ(rescaled.width(), started.width());
        int differing = 0;
        for (int y = 0; y < started.height(); ++y)
            for (int x = 0; x < started.width(); ++x)
                differing += rescaled.at(x, y) != started.at(x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST(Scale, TheCaretAndClicksAgreeWithTheGlyphsAsDrawn)
{
    std::string const text = "Hello";
    constexpr int margin = 2; // the edit box's, between its client edge and the text
    for (double s : scales) {
        SCOPED_TRACE(s);
        // Where pango puts each caret position at this scale, in logical pixels.
        std::vector<double> stops;
        PangoLayout* layout = winsys::make_layout(text, s);
        for (size_t i = 0; i <= text.size(); ++i) {
            PangoRectangle strong;
            pango_layout_get_cursor_pos(layout, static_cast<int>(i), &strong, nullptr);
            stops.push_back(static_cast<double>(strong.x) / PANGO_SCALE);
        }
        g_object_unref(layout);
        Screenshot on, off;
        std::vector<std::pair<DWORD, DWORD>> clicked;
        std::vector<Step> steps{[&](HeadlessDisplay& d) {
                                    POINT e = centre(IDC_EDIT);
                                    d.click(e.x, e.y);
                                    d.type(text);
                                },
                                // Then the blink's half period passes, and the caret is
                                // painted off.
                                [&](HeadlessDisplay& d) { on = Screenshot(d); },
                                [&](HeadlessDisplay& d) {
                                    off = Screenshot(d); // the caret has blinked off since
                                    // The caret between the glyphs: there.
                                    Device at = Device::of(d);
                                    POINT o{0, 0};
                                    ClientToScreen(control(IDC_EDIT), &o);
                                    // The text is drawn from the device pixel nearest its
                                    // logical left, with its glyphs on whole device pixels.
                                    int caret = at.x(o.x + margin) +
                                                static_cast<int>(std::lround(stops.back() * s));
                                    int width = std::max(1, static_cast<int>(std::lround(s)));
                                    RECT r = screen_rect(IDC_EDIT);
                                    int columns_left = 1 << 30, columns_right = -1;
                                    for (int y = at.y(r.top); y < at.y(r.bottom); ++y)
                                        for (int x = at.x(r.left); x < at.x(r.right); ++x)
                                            if (on.at(x, y) != off.at(x, y)) {
                                                columns_left = std::min(columns_left, x);
                                                columns_right = std::max(columns_right, x + 1);
                                            }
                                    EXPECT_EQ(columns_left, caret);
                                    EXPECT_EQ(columns_right, caret + width);
                                    // The text's ink ends before it.
                                    Ink ink = ink_in(off.surface, at.x(r.left + 2), at.y(r.top + 2),
                                                     at.x(r.right - 2), at.y(r.bottom - 2));
                                    EXPECT_GT(ink.pixels, 0);
                                    EXPECT_LE(ink.right, caret);
                                }};
        // A click at the logical pixel nearest a caret stop puts the caret
        // there; a second apart, so that no two make a double click.
        for (double stop : stops) {
            steps.push_back([&, stop](HeadlessDisplay& d) {
                d.advance(std::chrono::milliseconds(1000));
                POINT o{0, 0};
                ClientToScreen(control(IDC_EDIT), &o);
                d.click(o.x + margin + static_cast<int>(std::lround(stop)), centre(IDC_EDIT).y);
            });
            steps.push_back(
                [&](HeadlessDisplay&) { clicked.push_back(edit_selection(control(IDC_EDIT))); });
        }
        steps.push_back(close_window);
        auto result = run_program_at_scale(s, std::move(steps));
        EXPECT_EQ(result.exit_code, 0);
        ASSERT_EQ(clicked.size(), stops.size());
        for (size_t i = 0; i < stops.size(); ++i)
            EXPECT_EQ(clicked[i], (std::pair<DWORD, DWORD>(i, i))) << "stop " << i;
    }
}

TEST(Scale, WinsysScaleSetsTheHeadlessDisplaysScaleAndABadValueIsNamedOnceAndIgnored)
{
    struct Row {
        const char* value;
        double scale;
        bool warned;
    } const rows[] = {{"1.5", 1.5, false}, {"2", 2.0, false},    {"1", 1.0, false},
                      {"abc", 1.0, true},  {"0", 1.0, true},     {"-2", 1.0, true},
                      {"9", 1.0, true},    {"1.5x", 1.0, true},  {"nan", 1.0, true},
                      {" 2", 1.0, true},   {"1e400", 1.0, true}, {"", 1.0, false}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(winsys::parse_scale(row.value).value_or(1.0), row.scale);
    }
    // The variable itself, through the display table's factory.
    setenv("WINSYS_SCALE", "1.75", 1);
    std::string reason;
    auto display = winsys::make_headless_display(reason);
    ASSERT_TRUE(display);
    EXPECT_EQ(static_cast<HeadlessDisplay&>(*display).scale(), 1.75);
    setenv("WINSYS_SCALE", "big", 1);
    ::testing::internal::CaptureStderr();
    auto again = winsys::make_headless_display(reason);
    auto twice = winsys::make_headless_display(reason);
    std::string err = ::testing::internal::GetCapturedStderr();
    unsetenv("WINSYS_SCALE");
    EXPECT_EQ(static_cast<HeadlessDisplay&>(*again).scale(), 1.0);
    EXPECT_NE(err.find("ignoring WINSYS_SCALE value \"big\""), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(Scale, RectanglesGoToTheDeviceAndBackUnchanged)
{
    // The frame's rectangle at 1.5: 427 x 345 device pixels.
    EXPECT_EQ(winsys::rect_to_device({25, 25, 310, 255}, 1.5), (IRect{37, 37, 464, 382}));
    for (double s : scales)
        for (IRect r : {IRect{25, 25, 310, 255}, IRect{0, 0, 1, 1}, IRect{-7, -3, 101, 77},
                        IRect{333, 1, 334, 999}}) {
            SCOPED_TRACE(s);
            EXPECT_EQ(winsys::rect_to_logical(winsys::rect_to_device(r, s), s), r);
            // A dirty rectangle taken to the device covers all of it.
            IRect d = winsys::dirty_to_device(r, s);
            EXPECT_LE(d.left, r.left * s);
            EXPECT_GE(d.right, r.right * s);
            IRect back = winsys::dirty_to_logical(d, s);
            EXPECT_LE(back.left, r.left);
            EXPECT_GE(back.right, r.right);
        }
    // A device pixel's centre is in the logical pixel that holds it.
    EXPECT_EQ(winsys::point_to_logical(0, 1.5), 0);
    EXPECT_EQ(winsys::point_to_logical(1, 1.5), 1);
    EXPECT_EQ(winsys::point_to_logical(2, 1.5), 1);
    EXPECT_EQ(winsys::point_to_logical(3, 1.5), 2);
    EXPECT_EQ(winsys::point_to_logical(3, 2.0), 1);
}
