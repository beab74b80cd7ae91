// The keysym table every keysym-speaking display shares, and the rule that
// gives letters and digits their Latin meaning in any group of the layout.
#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <vector>

#include "winsys/boundary/keysyms.h"
#include "winsys/constants.h"

// Checks the mapping between keysyms and virtual keys in both directions, with no fixture and no
// state passed from one test to the next. The first test feeds single keysyms to
// keysym_virtual_key; the second gives key_virtual_key a keysym together with a callback that
// answers for the other layout groups. The third starts from virtual keys and sends each symbol it
// gets back through keysym_virtual_key. Zero means "none" on both sides, so a row expecting 0 is a
// real expectation and not a gap in the table.
TEST(Keysyms, SymbolsBecomeVirtualKeys)
{
    struct Row {
        const char* name;
        std::uint32_t keysym;
        // Zero where the keysym has no virtual key. The rows at the edges catch a range that runs
        // one too far: F24 gives VK_F1 + 23, while F25 must give 0 and not VK_F1 + 24.
        WPARAM vk;
    } const rows[] = {
        {"BackSpace", XKB_KEY_BackSpace, VK_BACK},
        {"Tab", XKB_KEY_Tab, VK_TAB},
        {"Shift+Tab gives ISO_Left_Tab", XKB_KEY_ISO_Left_Tab, VK_TAB},
        {"Return", XKB_KEY_Return, VK_RETURN},
        {"the keypad's Enter", XKB_KEY_KP_Enter, VK_RETURN},
        {"right Shift", XKB_KEY_Shift_R, VK_SHIFT},
        {"right Control", XKB_KEY_Control_R, VK_CONTROL},
        {"Alt", XKB_KEY_Alt_L, VK_MENU},
        {"right Alt", XKB_KEY_Alt_R, VK_MENU},
        {"Meta is Alt too", XKB_KEY_Meta_L, VK_MENU},
        {"Escape", XKB_KEY_Escape, VK_ESCAPE},
        {"space", XKB_KEY_space, VK_SPACE},
        {"Page Up", XKB_KEY_Prior, VK_PRIOR},
        {"the keypad's Page Down", XKB_KEY_KP_Next, VK_NEXT},
        {"Home", XKB_KEY_Home, VK_HOME},
        {"the keypad's End", XKB_KEY_KP_End, VK_END},
        {"Left", XKB_KEY_Left, VK_LEFT},
        {"the keypad's Up", XKB_KEY_KP_Up, VK_UP},
        {"Right", XKB_KEY_Right, VK_RIGHT},
        {"Down", XKB_KEY_Down, VK_DOWN},
        {"Insert", XKB_KEY_Insert, VK_INSERT},
        {"the keypad's Delete", XKB_KEY_KP_Delete, VK_DELETE},
        {"the Menu key", XKB_KEY_Menu, VK_APPS},
        {"F1", XKB_KEY_F1, VK_F1},
        {"F4", XKB_KEY_F4, VK_F4},
        {"F10", XKB_KEY_F10, VK_F10},
        {"F24, the last", XKB_KEY_F24, VK_F1 + 23},
        {"F25 has none", XKB_KEY_F25, 0},
        {"a", XKB_KEY_a, 'A'},
        {"z", XKB_KEY_z, 'Z'},
        {"A", XKB_KEY_A, 'A'},
        {"Z", XKB_KEY_Z, 'Z'},
        {"0", XKB_KEY_0, '0'},
        {"9", XKB_KEY_9, '9'},
        {"no symbol", XKB_KEY_NoSymbol, 0},
        {"punctuation has none", XKB_KEY_bracketleft, 0},
        {"just past z", XKB_KEY_braceleft, 0},
        {"just before a", XKB_KEY_grave, 0},
        {"an accented letter has none", XKB_KEY_eacute, 0},
        {"a Cyrillic letter has none of its own", XKB_KEY_Cyrillic_es, 0},
        {"the keypad's digits are not digits", XKB_KEY_KP_1, 0},
        {"a dead key", XKB_KEY_dead_acute, 0},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(winsys::keysym_virtual_key(row.keysym), row.vk);
    }
}

// The key's own keysym is tried first, and the groups matter only when it has no virtual key. For
// Greek alpha, groups 0 and 1 yield nothing and group 2 yields a, so the result is 'A' even though
// group 3 holds q. Only letters and digits count in this search: Return in group 1 still gives 0,
// although keysym_virtual_key alone would give VK_RETURN.
TEST(Keysyms, AKeyWithoutOneOfItsOwnTakesItsFirstLatinMeaning)
{
    struct Row {
        const char* name;
        std::uint32_t keysym;                // what the key gives in the current group
        std::vector<std::uint32_t> by_group; // its unshifted symbol in each group
        WPARAM vk;
        // False means the callback must not run at all, because the keysym's own meaning already
        // settles the answer.
        bool groups_asked;
    } const rows[] = {
        {"Russian and US: the key's US letter",
         XKB_KEY_Cyrillic_es,
         {XKB_KEY_Cyrillic_es, XKB_KEY_c},
         'C',
         true},
        {"the first Latin group wins",
         XKB_KEY_Greek_alpha,
         {XKB_KEY_Greek_alpha, XKB_KEY_Cyrillic_ef, XKB_KEY_a, XKB_KEY_q},
         'A',
         true},
        {"a digit counts too", XKB_KEY_Cyrillic_a, {XKB_KEY_Cyrillic_a, XKB_KEY_7}, '7', true},
        {"no group is Latin",
         XKB_KEY_Cyrillic_es,
         {XKB_KEY_Cyrillic_es, XKB_KEY_Greek_psi},
         0,
         true},
        {"Latin in another group only as a function key does not count",
         XKB_KEY_Cyrillic_es,
         {XKB_KEY_Cyrillic_es, XKB_KEY_Return},
         0,
         true},
        {"a Latin letter keeps its own meaning", XKB_KEY_q, {XKB_KEY_q, XKB_KEY_a}, 'Q', false},
        {"so does a function key", XKB_KEY_Escape, {XKB_KEY_Escape, XKB_KEY_e}, VK_ESCAPE, false},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        bool asked = false;
        auto in_group = [&](int g) {
            asked = true;
            auto i = static_cast<size_t>(g);
            // The call below announces four groups but most rows list two, so a group past the
            // row's list answers with no symbol instead of reading beyond the vector.
            return i < row.by_group.size() ? row.by_group[i] : XKB_KEY_NoSymbol;
        };
        EXPECT_EQ(winsys::key_virtual_key(row.keysym, 4, in_group), row.vk);
        EXPECT_EQ(asked, row.groups_asked);
    }
}

// A display that knows only virtual keys (the headless one) gives each a
// symbol that means that key again.
TEST(Keysyms, EveryVirtualKeyWithASymbolComesBackFromIt)
{
    int with_symbol = 0;
    // Starts at 1 because 0 stands for no virtual key.
    for (unsigned vk = 1; vk < 256; ++vk) {
        std::uint32_t sym = winsys::virtual_key_keysym(vk);
        if (!sym)
            continue;
        ++with_symbol;
        EXPECT_EQ(winsys::keysym_virtual_key(sym), vk) << "virtual key " << vk;
    }
    // The loop skips keys without a symbol, so it would also pass if every lookup gave 0; this
    // floor of 70 rules that out.
    EXPECT_GE(with_symbol, 36 + 24 + 10); // letters, digits, F1-F24, the table's keys
    // The round trip cannot tell which of several keysyms was picked, since a and A both lead to
    // 'A', and Return and the keypad's Enter both to VK_RETURN. These two lines pin the choice to
    // the unshifted letter and the main key.
    EXPECT_EQ(winsys::virtual_key_keysym('A'), static_cast<std::uint32_t>(XKB_KEY_a));
    EXPECT_EQ(winsys::virtual_key_keysym(VK_RETURN), static_cast<std::uint32_t>(XKB_KEY_Return));
}
