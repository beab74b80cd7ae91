// A popup menu: its items, and the tracking that shows them. Tracking is
// modal, as the classic interface has it: track() creates a popup top-level,
// makes it the focus and the capture, grabs the pointer, and runs a message
// loop of its own until an item is chosen or the menu is dismissed. Choosing
// is the caller's business; the menu only reports which item it was.
#pragma once

#include <string>
#include <vector>

#include "winsys/api.h"

namespace winsys {

struct MenuItem {
    UINT flags = 0;
    UINT_PTR id = 0;
    std::string text;           // without the mnemonic marker
    int mnemonic = -1;          // byte offset of the mnemonic character in text
    char32_t mnemonic_char = 0; // lower case
    int top = 0;                // where the item is drawn, client coordinates
    int bottom = 0;
    bool separator() const { return flags & MF_SEPARATOR; }
    bool selectable() const { return !separator() && !(flags & (MF_GRAYED | MF_DISABLED)); }
};

class Menu {
public:
    void append(UINT flags, UINT_PTR id, const char* text);
    std::vector<MenuItem> const& items() const { return m_items; }
    // The chosen item's id, or 0 when the menu was dismissed.
    UINT_PTR track(HMENU self, int x, int y, HWND owner);
    bool tracking() const { return m_popup != nullptr; }

    LRESULT handle(HWND, UINT, WPARAM, LPARAM); // the popup's window procedure
    int highlight() const { return m_highlight; }
    // Chooses an item as a click on it does (observer.h's choose_popup_item).
    bool choose_item(int index);

private:
    SIZE layout();
    int item_at(POINT) const;
    void set_highlight(int index);
    void step_highlight(int direction);
    void choose(int index);
    void dismiss();
    void on_mnemonic(char32_t);
    void paint(HWND);

    std::vector<MenuItem> m_items;
    // While tracking.
    HWND m_popup = nullptr;
    int m_highlight = -1;
    bool m_done = false;
    UINT_PTR m_chosen = 0;
    double m_scale = 1.0; // the owner's, what the items are laid out for
};

} // namespace winsys
