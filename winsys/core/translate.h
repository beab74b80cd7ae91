// The window system's own words (the edit box's menu items) in the user's
// language, through gettext with a text domain of the window system's own.
// Nothing of it runs until the first word is asked for: the catalogues'
// folder is found and the locale read from the environment only then, so a
// start that never opens a menu pays nothing.
#pragma once

namespace winsys {

// The gettext domain of the window system's catalogues (<domain>.mo).
inline constexpr const char* text_domain = "velmora-winsys";

// msgid in the language LANGUAGE, LC_ALL, LC_MESSAGES and LANG choose, as
// UTF-8; msgid itself when no catalogue has it. Valid for the whole run.
const char* translate(const char* msgid);

} // namespace winsys
