// Keyboard symbols as the window system's virtual keys, for every display
// whose keyboard speaks keysyms (xkbcommon's, the same numbers as X's). The
// table knows symbols only; which symbols a key has in each group of the
// layout is the display's keymap's to say.
#pragma once

#include <cstdint>

namespace winsys {

// The virtual key of a symbol (VK_*, or 'A'..'Z' and '0'..'9' for Latin
// letters and digits); 0 when it has none.
unsigned keysym_virtual_key(std::uint32_t keysym);

// The symbol of a virtual key, from the same table: its first symbol, the
// lower-case letter of a letter key; 0 when it has none. For a display that
// knows keys only by their virtual keys (the headless one).
std::uint32_t virtual_key_keysym(unsigned virtual_key);

// Letters and digits only: 'A'..'Z', '0'..'9', else 0.
unsigned keysym_latin_key(std::uint32_t keysym);

// The virtual key of a key whose symbol is keysym. A key with no virtual key
// of its own (a Cyrillic or Greek letter) is known by its meaning in the
// first group of the layout where it is a Latin letter or digit, so that
// Ctrl+C copies in every layout. group_keysym(g) gives the key's unshifted
// symbol in group g, and is asked only then.
template <class GroupKeysym>
unsigned key_virtual_key(std::uint32_t keysym, int groups, GroupKeysym&& group_keysym)
{
    if (unsigned vk = keysym_virtual_key(keysym))
        return vk;
    for (int group = 0; group < groups; ++group)
        if (unsigned vk = keysym_latin_key(group_keysym(group)))
            return vk;
    return 0;
}

} // namespace winsys
