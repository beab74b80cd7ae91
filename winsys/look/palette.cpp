// The palettes. Dark and high contrast keep the light palette's roles: a 3D
// edge is still lighter at the top-left than at the bottom-right where that
// can be seen, and selected text stands out from its background at least as
// much as plain text does from the window.
#include "winsys/look/palette.h"

namespace winsys {

namespace {

COLORREF const light[COLOR_COUNT] = {
    RGB(200, 200, 200), // COLOR_SCROLLBAR
    RGB(58, 110, 165),  // COLOR_BACKGROUND
    RGB(153, 180, 209), // COLOR_ACTIVECAPTION
    RGB(191, 205, 219), // COLOR_INACTIVECAPTION
    RGB(240, 240, 240), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(0, 0, 0),       // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(0, 0, 0),       // COLOR_CAPTIONTEXT
    RGB(180, 180, 180), // COLOR_ACTIVEBORDER
    RGB(244, 247, 252), // COLOR_INACTIVEBORDER
    RGB(171, 171, 171), // COLOR_APPWORKSPACE
    RGB(0, 120, 215),   // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(240, 240, 240), // COLOR_BTNFACE
    RGB(160, 160, 160), // COLOR_BTNSHADOW
    RGB(109, 109, 109), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(67, 78, 84),    // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    RGB(105, 105, 105), // COLOR_3DDKSHADOW
    RGB(227, 227, 227), // COLOR_3DLIGHT
    RGB(0, 0, 0),       // COLOR_INFOTEXT
    RGB(255, 255, 225), // COLOR_INFOBK
    RGB(0, 0, 0),       // unused
    RGB(0, 102, 204),   // COLOR_HOTLIGHT
    RGB(185, 209, 234), // COLOR_GRADIENTACTIVECAPTION
    RGB(215, 228, 242), // COLOR_GRADIENTINACTIVECAPTION
    RGB(0, 120, 215),   // COLOR_MENUHILIGHT
    RGB(240, 240, 240), // COLOR_MENUBAR
};

COLORREF const dark[COLOR_COUNT] = {
    RGB(66, 66, 66),    // COLOR_SCROLLBAR
    RGB(32, 32, 32),    // COLOR_BACKGROUND
    RGB(45, 45, 48),    // COLOR_ACTIVECAPTION
    RGB(36, 36, 38),    // COLOR_INACTIVECAPTION
    RGB(43, 43, 43),    // COLOR_MENU
    RGB(30, 30, 30),    // COLOR_WINDOW
    RGB(110, 110, 110), // COLOR_WINDOWFRAME
    RGB(235, 235, 235), // COLOR_MENUTEXT
    RGB(235, 235, 235), // COLOR_WINDOWTEXT
    RGB(235, 235, 235), // COLOR_CAPTIONTEXT
    RGB(70, 70, 70),    // COLOR_ACTIVEBORDER
    RGB(50, 50, 50),    // COLOR_INACTIVEBORDER
    RGB(40, 40, 40),    // COLOR_APPWORKSPACE
    RGB(53, 132, 228),  // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(48, 48, 48),    // COLOR_BTNFACE
    RGB(24, 24, 24),    // COLOR_BTNSHADOW
    RGB(140, 140, 140), // COLOR_GRAYTEXT
    RGB(235, 235, 235), // COLOR_BTNTEXT
    RGB(170, 170, 170), // COLOR_INACTIVECAPTIONTEXT
    RGB(96, 96, 96),    // COLOR_BTNHIGHLIGHT
    RGB(10, 10, 10),    // COLOR_3DDKSHADOW
    RGB(72, 72, 72),    // COLOR_3DLIGHT
    RGB(235, 235, 235), // COLOR_INFOTEXT
    RGB(60, 60, 50),    // COLOR_INFOBK
    RGB(0, 0, 0),       // unused
    RGB(120, 174, 237), // COLOR_HOTLIGHT
    RGB(60, 60, 64),    // COLOR_GRADIENTACTIVECAPTION
    RGB(44, 44, 46),    // COLOR_GRADIENTINACTIVECAPTION
    RGB(53, 132, 228),  // COLOR_MENUHILIGHT
    RGB(43, 43, 43),    // COLOR_MENUBAR
};

// Black on white. Edges are black lines with a white one inside at the
// top-left, so raised and sunken still differ.
COLORREF const high_contrast[COLOR_COUNT] = {
    RGB(255, 255, 255), // COLOR_SCROLLBAR
    RGB(255, 255, 255), // COLOR_BACKGROUND
    RGB(0, 0, 0),       // COLOR_ACTIVECAPTION
    RGB(255, 255, 255), // COLOR_INACTIVECAPTION
    RGB(255, 255, 255), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(0, 0, 0),       // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(255, 255, 255), // COLOR_CAPTIONTEXT
    RGB(0, 0, 0),       // COLOR_ACTIVEBORDER
    RGB(0, 0, 0),       // COLOR_INACTIVEBORDER
    RGB(255, 255, 255), // COLOR_APPWORKSPACE
    RGB(0, 0, 160),     // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(255, 255, 255), // COLOR_BTNFACE
    RGB(0, 0, 0),       // COLOR_BTNSHADOW
    RGB(87, 87, 87),    // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(0, 0, 0),       // COLOR_INACTIVECAPTIONTEXT
    RGB(0, 0, 0),       // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),       // COLOR_3DDKSHADOW
    RGB(255, 255, 255), // COLOR_3DLIGHT
    RGB(0, 0, 0),       // COLOR_INFOTEXT
    RGB(255, 255, 255), // COLOR_INFOBK
    RGB(0, 0, 0),       // unused
    RGB(0, 0, 160),     // COLOR_HOTLIGHT
    RGB(0, 0, 0),       // COLOR_GRADIENTACTIVECAPTION
    RGB(255, 255, 255), // COLOR_GRADIENTINACTIVECAPTION
    RGB(0, 0, 160),     // COLOR_MENUHILIGHT
    RGB(255, 255, 255), // COLOR_MENUBAR
};

// White on black, with the selection in cyan and disabled text in green.
COLORREF const high_contrast_inverse[COLOR_COUNT] = {
    RGB(0, 0, 0),       // COLOR_SCROLLBAR
    RGB(0, 0, 0),       // COLOR_BACKGROUND
    RGB(255, 255, 255), // COLOR_ACTIVECAPTION
    RGB(0, 0, 0),       // COLOR_INACTIVECAPTION
    RGB(0, 0, 0),       // COLOR_MENU
    RGB(0, 0, 0),       // COLOR_WINDOW
    RGB(255, 255, 255), // COLOR_WINDOWFRAME
    RGB(255, 255, 255), // COLOR_MENUTEXT
    RGB(255, 255, 255), // COLOR_WINDOWTEXT
    RGB(0, 0, 0),       // COLOR_CAPTIONTEXT
    RGB(255, 255, 255), // COLOR_ACTIVEBORDER
    RGB(255, 255, 255), // COLOR_INACTIVEBORDER
    RGB(0, 0, 0),       // COLOR_APPWORKSPACE
    RGB(26, 235, 255),  // COLOR_HIGHLIGHT
    RGB(0, 0, 0),       // COLOR_HIGHLIGHTTEXT
    RGB(0, 0, 0),       // COLOR_BTNFACE
    RGB(255, 255, 255), // COLOR_BTNSHADOW
    RGB(63, 242, 63),   // COLOR_GRAYTEXT
    RGB(255, 255, 255), // COLOR_BTNTEXT
    RGB(255, 255, 255), // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    RGB(255, 255, 255), // COLOR_3DDKSHADOW
    RGB(0, 0, 0),       // COLOR_3DLIGHT
    RGB(255, 255, 255), // COLOR_INFOTEXT
    RGB(0, 0, 0),       // COLOR_INFOBK
    RGB(0, 0, 0),       // unused
    RGB(26, 235, 255),  // COLOR_HOTLIGHT
    RGB(255, 255, 255), // COLOR_GRADIENTACTIVECAPTION
    RGB(0, 0, 0),       // COLOR_GRADIENTINACTIVECAPTION
    RGB(26, 235, 255),  // COLOR_MENUHILIGHT
    RGB(0, 0, 0),       // COLOR_MENUBAR
};

} // namespace

COLORREF const* palette(ColourScheme scheme)
{
    switch (scheme) {
    case ColourScheme::dark:
        return dark;
    case ColourScheme::high_contrast:
        return high_contrast;
    case ColourScheme::high_contrast_inverse:
        return high_contrast_inverse;
    case ColourScheme::light:
        break;
    }
    return light;
}

} // namespace winsys
