// The session bus as the environment names it (DBUS_SESSION_BUS_ADDRESS),
// for whatever asks it something. Nothing of ours ever starts a bus, so the
// address is only what is already there.
#pragma once

#include <string>

namespace winsys {

// The address to connect to, or empty when there is no bus to use: the
// variable unset or empty, or GLib's "disabled:". Entries that would launch
// a bus ("autolaunch:") are left out, as a bus must never be started for us.
std::string session_bus_address();

} // namespace winsys
