// The accessibility bridge: the program's windows and controls on the
// AT-SPI2 accessibility bus, for screen readers. The bridge itself, with
// GDBus, is a module of its own (velmora-a11y.so), loaded only once the
// desktop's accessibility switch (org.a11y.Status) is on, as a light probe
// of the session bus finds when the loop is first idle after the first
// paint; so a desktop without a screen reader runs nothing of gio. The
// module joins the accessibility bus while the switch stays on.
#pragma once

namespace winsys {

// Why accessibility is not there, for a trace: a missing or unusable module.
using AccessibilityNote = void (*)(char const* why);

// Call once a display is open. Ends by itself when the display closes.
// note, when given, hears at most once per display why the bridge could not
// be had; the program then runs on without it.
void start_accessibility(AccessibilityNote note = nullptr);

} // namespace winsys
