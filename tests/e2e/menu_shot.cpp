// Opens the edit box's context menu of the real program on the headless
// display, as the end-to-end test does on X11 (a click into the box, some
// typing, a right click at its middle), and writes what the menu shows: a PPM
// of the popup and, on stdout, each item's text with its mnemonic marked.
// The test compares the X server's pixels with these: the same words drawn by
// the same code. Usage: velmora-menu-shot OUT.ppm TEXT
#include <cstdio>
#include <memory>
#include <string>

#include "framework/entry.h"
#include "winsys/api.h"
#include "winsys/core/testing.h"
#include "winsys/headless/headless_display.h"

namespace {

constexpr int edit_box_id = 1002; // the program's, frame/resource.h

POINT middle_of_edit_box()
{
    RECT r;
    GetWindowRect(GetDlgItem(GetActiveWindow(), edit_box_id), &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

bool write_ppm(winsys::HeadlessDisplay const& d, winsys::IRect r, std::string const& path)
{
    cairo_surface_t* screen = d.screenshot();
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && r.width() > 0 && r.height() > 0;
    if (ok) {
        std::fprintf(f, "P6\n%d %d\n255\n", r.width(), r.height());
        unsigned char* data = cairo_image_surface_get_data(screen);
        int stride = cairo_image_surface_get_stride(screen);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                auto pixel = reinterpret_cast<std::uint32_t*>(data + y * stride)[x];
                unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                        static_cast<unsigned char>(pixel >> 8),
                                        static_cast<unsigned char>(pixel)};
                std::fwrite(rgb, 1, 3, f);
            }
    }
    if (f)
        ok = std::fclose(f) == 0 && ok;
    cairo_surface_destroy(screen);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUT.ppm TEXT\n", argv[0]);
        return 2;
    }
    std::string out = argv[1];
    std::string typed = argv[2];
    auto display = std::make_unique<winsys::HeadlessDisplay>();
    winsys::HeadlessDisplay* d = display.get();
    HMENU menu = nullptr;
    int step = 0;
    bool written = false;
    d->set_idle_handler([&] {
        switch (step++) {
        case 0: {
            POINT p = middle_of_edit_box();
            d->click(p.x, p.y);
            d->type(typed);
            d->click(p.x, p.y, 3);
            return true;
        }
        case 1:
            for (winsys::TopLevelId id = 1; id < 64 && menu; ++id)
                if (auto* t = d->top_level(id); t && t->request.popup && t->mapped)
                    written = write_ppm(*d, t->outer, out);
            for (int i = 0; written && i < GetMenuItemCount(menu); ++i) {
                char text[256];
                if (GetMenuString(menu, i, text, sizeof text, MF_BYPOSITION))
                    std::printf("%s\n", text);
            }
            d->key(VK_ESCAPE);
            return true;
        case 2:
            d->request_close(d->first_top_level());
            return true;
        }
        return false;
    });
    winsys::install_display(std::move(display));
    // The session's, so after its display.
    winsys::set_message_observer([&](HWND, UINT msg, WPARAM wp, LPARAM) {
        if (msg == WM_INITMENUPOPUP)
            menu = reinterpret_cast<HMENU>(wp);
    });
    char name[] = "velmora";
    char* args[] = {name, nullptr};
    int code = corda_main(1, args);
    if (!written) {
        std::fprintf(stderr,
                     "velmora-menu-shot: the menu did not open, or %s could not be written\n",
                     out.c_str());
        return 1;
    }
    return code;
}
