// Xlib, for the X11 display's files: always included through here, since
// X.h defines names that clash with the display interface's (CursorShape,
// a class for XQueryBestSize that we never use).
#pragma once

#include <X11/Xlib.h>

#undef CursorShape
