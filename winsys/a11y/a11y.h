// The accessibility bridge: the program's windows and controls on the
// AT-SPI2 accessibility bus, for screen readers. The bridge itself, with
// GDBus, is a module of its own (velmora-a11y.so), loaded only when the loop
// is first idle after the first paint and only if there is a session bus, so
// that a start without one maps nothing of gio. It then looks at the session
// bus without waiting, and joins the accessibility bus only while the
// desktop's accessibility switch (org.a11y.Status) is on.
#pragma once

namespace winsys {

// Why accessibility is not there, for a trace: a missing or unusable module.
using AccessibilityNote = void (*)(char const* why);

// Call once a display is open. Ends by itself when the display closes.
// note, when given, hears at most once per display why the bridge could not
// be had; the program then runs on without it.
void start_accessibility(AccessibilityNote note = nullptr);

} // namespace winsys
