// The desktop's accessibility switch, looked at before anything of the
// bridge is loaded: one socket to the session bus, watched by the window
// system's loop, with the few D-Bus messages it needs made and read by hand
// (bus_message.h). No GDBus, so no thread, no GLib context and none of gio's
// pages: a desktop without a screen reader costs a socket. It answers one question and follows it:
// is org.a11y.Status's IsEnabled or ScreenReaderEnabled true? Every call is
// made with NO_AUTO_START: nothing is ever started on our behalf.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "winsys/a11y/bus_address.h"

namespace winsys::a11y {

class SwitchProbe {
public:
    // on_wanted: called once, from the loop, when the switch is (or turns)
    // on. The probe has nothing more to do then, and may be destroyed.
    explicit SwitchProbe(std::function<void()> on_wanted);
    ~SwitchProbe();
    SwitchProbe(SwitchProbe const&) = delete;
    SwitchProbe& operator=(SwitchProbe const&) = delete;

    // Connects to the first of the sockets that takes the connection; false
    // when none does (the bus is not there: accessibility stays off).
    bool start(std::vector<UnixSocketName> const&);

private:
    void ready(short revents);
    bool read_input();
    bool take_lines();
    bool take_messages();
    bool handle(std::string_view message);
    void send_calls();
    void ask_status();
    void send(std::string_view bytes);
    void flush();
    void close_socket();
    void decide();

    std::function<void()> m_on_wanted;
    int m_fd = -1;
    bool m_authenticated = false;
    std::string m_in, m_out;
    unsigned m_serial = 0;
    unsigned m_status_call = 0;   // the serial of the GetAll we wait for
    bool m_enabled = false;       // IsEnabled
    bool m_screen_reader = false; // ScreenReaderEnabled
    bool m_wanted = false;        // the switch is on
    bool m_told = false;          // and on_wanted has heard it
};

} // namespace winsys::a11y
