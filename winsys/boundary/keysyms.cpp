// The keysym table: the symbols that have a virtual key, function keys
// as a range, letters and digits by their Latin meaning. Keypad keys mean
// what their plain twins mean, whatever Num Lock says.
#include "winsys/boundary/keysyms.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include "winsys/constants.h"

namespace winsys {

namespace {

struct KeysymKey {
    std::uint32_t keysym;
    WPARAM vk;
};

// One line per virtual key.
// clang-format off
constexpr KeysymKey keysym_keys[] = {
    {XKB_KEY_BackSpace, VK_BACK},
    {XKB_KEY_Tab, VK_TAB}, {XKB_KEY_ISO_Left_Tab, VK_TAB}, {XKB_KEY_KP_Tab, VK_TAB},
    {XKB_KEY_Return, VK_RETURN}, {XKB_KEY_KP_Enter, VK_RETURN},
    {XKB_KEY_Shift_L, VK_SHIFT}, {XKB_KEY_Shift_R, VK_SHIFT},
    {XKB_KEY_Control_L, VK_CONTROL}, {XKB_KEY_Control_R, VK_CONTROL},
    {XKB_KEY_Alt_L, VK_MENU}, {XKB_KEY_Alt_R, VK_MENU}, {XKB_KEY_Meta_L, VK_MENU}, {XKB_KEY_Meta_R, VK_MENU},
    {XKB_KEY_Escape, VK_ESCAPE},
    {XKB_KEY_space, VK_SPACE}, {XKB_KEY_KP_Space, VK_SPACE},
    {XKB_KEY_Prior, VK_PRIOR}, {XKB_KEY_KP_Prior, VK_PRIOR},
    {XKB_KEY_Next, VK_NEXT}, {XKB_KEY_KP_Next, VK_NEXT},
    {XKB_KEY_End, VK_END}, {XKB_KEY_KP_End, VK_END},
    {XKB_KEY_Home, VK_HOME}, {XKB_KEY_KP_Home, VK_HOME},
    {XKB_KEY_Left, VK_LEFT}, {XKB_KEY_KP_Left, VK_LEFT},
    {XKB_KEY_Up, VK_UP}, {XKB_KEY_KP_Up, VK_UP},
    {XKB_KEY_Right, VK_RIGHT}, {XKB_KEY_KP_Right, VK_RIGHT},
    {XKB_KEY_Down, VK_DOWN}, {XKB_KEY_KP_Down, VK_DOWN},
    {XKB_KEY_Insert, VK_INSERT}, {XKB_KEY_KP_Insert, VK_INSERT},
    {XKB_KEY_Delete, VK_DELETE}, {XKB_KEY_KP_Delete, VK_DELETE},
    {XKB_KEY_Menu, VK_APPS},
};
// clang-format on

} // namespace

unsigned keysym_latin_key(std::uint32_t s)
{
    if (s >= XKB_KEY_a && s <= XKB_KEY_z)
        return 'A' + (s - XKB_KEY_a);
    if ((s >= XKB_KEY_A && s <= XKB_KEY_Z) || (s >= XKB_KEY_0 && s <= XKB_KEY_9))
        return s; // the virtual keys of letters and digits are their ASCII codes
    return 0;
}

unsigned keysym_virtual_key(std::uint32_t s)
{
    if (s >= XKB_KEY_F1 && s <= XKB_KEY_F24)
        return static_cast<unsigned>(VK_F1 + (s - XKB_KEY_F1));
    for (KeysymKey const& k : keysym_keys)
        if (k.keysym == s)
            return static_cast<unsigned>(k.vk);
    return keysym_latin_key(s);
}

std::uint32_t virtual_key_keysym(unsigned vk)
{
    if (vk >= VK_F1 && vk < VK_F1 + 24)
        return XKB_KEY_F1 + (vk - VK_F1);
    if (vk >= 'A' && vk <= 'Z')
        return XKB_KEY_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return vk;
    for (KeysymKey const& k : keysym_keys)
        if (k.vk == vk)
            return k.keysym;
    return 0;
}

} // namespace winsys
