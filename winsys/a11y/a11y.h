// The accessibility bridge: the program's windows and controls on the
// AT-SPI2 accessibility bus, for screen readers. Starting it costs nothing
// until the first paint; then it looks at the session bus without waiting,
// and joins the accessibility bus only while the desktop's accessibility
// switch (org.a11y.Status) is on.
#pragma once

namespace winsys {

// Call once a display is open. Ends by itself when the display closes.
void start_accessibility();

} // namespace winsys
