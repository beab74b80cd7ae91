// Runs the program on the headless display with a short scripted session
// (click into the edit box, type, press the button), writes a PNG of the
// screen and closes the window. Usage: velmora-headless-demo OUT.png
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/entry.h"
#include "winsys/api.h"
#include "winsys/core/testing.h"
#include "winsys/headless/headless_display.h"

namespace {

// The window system knows the controls by their identifiers.
POINT centre_of(int id)
{
    HWND frame = GetActiveWindow();
    RECT r;
    GetWindowRect(GetDlgItem(frame, id), &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    std::string out = argv[1];
    auto display = std::make_unique<winsys::HeadlessDisplay>();
    winsys::HeadlessDisplay* d = display.get();
    int step = 0;
    bool written = false;
    d->set_idle_handler([&] {
        switch (step++) {
        case 0: {
            POINT edit = centre_of(1002);
            d->click(edit.x, edit.y);
            d->type("Hello from Velmora");
            POINT button = centre_of(1000);
            d->click(button.x, button.y);
            return true;
        }
        case 1:
            d->mouse_move(5, 5);
            return true;
        case 2:
            written = d->write_png(out);
            d->request_close(d->first_top_level());
            return true;
        }
        return false;
    });
    winsys::install_display(std::move(display));
    char name[] = "velmora";
    char* args[] = {name, nullptr};
    int code = corda_main(1, args);
    if (!written) {
        std::fprintf(stderr, "velmora-headless-demo: could not write %s\n", out.c_str());
        return 1;
    }
    return code;
}
