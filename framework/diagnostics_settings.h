// The diagnostic switches and where they come from: section [Diagnostics] of
// corda.ini in the user's configuration directory. The file is only read,
// never created, and only when it is a regular file of a sane size; a
// missing file or key gives the defaults.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corda {

struct DiagnosticSettings {
    int trace_enabled = 1;             // TraceEnabled: 0 silences trace lines
    unsigned trace_flags = 0;          // TraceFlags: TraceCategory bits
    std::vector<std::string> problems; // lines that were skipped, and why
};

// Reads the switches from a settings file's text. Section and key names are
// matched without regard to case; values are decimal or 0x hexadecimal.
DiagnosticSettings parse_diagnostic_settings(std::string_view text);
// $XDG_CONFIG_HOME/corda.ini, or ~/.config/corda.ini; empty when neither
// directory is known.
std::string diagnostic_settings_path();
// More than any settings file of ours needs; a larger one is not read.
inline constexpr size_t max_settings_bytes = 1 << 20;
// The switches from the settings file: the defaults when there is none, and
// with a problem noted when it is not a regular file or is too large.
DiagnosticSettings load_diagnostic_settings();

// Start of a run: reads the settings file and the CORDA_TRACE variable, and
// traces the problems found in the file. Does nothing in a build without
// diagnostics.
void start_diagnostics();

} // namespace corda
