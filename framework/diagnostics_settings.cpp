// Reading corda.ini: a small INI reader for the two switches. Lines are
// "[Section]", "Key = value", blank, or comments starting with ';' or '#'.
// Anything else, and values that are not numbers in range, are skipped with
// a note, so a damaged file costs a trace line and never the program; a
// value quoted in a note is cut short and its control characters escaped.
#include "framework/diagnostics_settings.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <strings.h>

#include "framework/diagnostics.h"
#include "framework/diagnostics_trace.h"
#include "framework/file_text.h"
#include "winsys/api.h"

namespace corda {

namespace {

// Stripping "\r" lets files with CRLF line ends work. The result is a view into the caller's text,
// empty when there is nothing but blanks.
std::string_view trim(std::string_view s)
{
    size_t begin = s.find_first_not_of(" \t\r\f\v");
    if (begin == std::string_view::npos)
        return {};
    size_t end = s.find_last_not_of(" \t\r\f\v");
    return s.substr(begin, end - begin + 1);
}

// The lengths are compared first because strncasecmp looks at a.size() characters only and would
// take "Trace" for "TraceFlags".
bool same_name(std::string_view a, const char* b)
{
    return a.size() == std::char_traits<char>::length(b) &&
           ::strncasecmp(a.data(), b, a.size()) == 0;
}

// A whole decimal or 0x-hexadecimal number, sign allowed; false when the
// text is anything else or too large for a long long.
bool parse_number(std::string_view text, long long& out)
{
    // strtoull needs a terminating NUL, which a view into the middle of the file does not have.
    std::string s(text);
    if (s.empty())
        return false;
    // The sign is taken off here because strtoull accepts a minus itself and wraps the value round
    // to a huge unsigned one. "-0x10" leaves "10" in base 16 and gives -16.
    bool negative = s[0] == '-';
    size_t digits = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    int base = 10;
    if (s.size() > digits + 1 && s[digits] == '0' &&
        (s[digits + 1] == 'x' || s[digits + 1] == 'X')) {
        base = 16;
        digits += 2;
    }
    // Refuses a bare sign or "0x", and also a second sign or a blank, which strtoull would let
    // through. A letter in a decimal number passes here but stops strtoull early, so the check of
    // end rejects it.
    if (digits >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[digits])))
        return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise be taken for this call's.
    errno = 0;
    char* end = nullptr;
    unsigned long long magnitude = std::strtoull(s.c_str() + digits, &end, base);
    if (errno == ERANGE || *end != '\0' || magnitude > static_cast<unsigned long long>(LLONG_MAX))
        return false;
    out = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return true;
}

std::string line_note(int line_number, const std::string& what)
{
    return "corda.ini line " + std::to_string(line_number) + ": " + what;
}

} // namespace

// Goes through the text line by line, keeping only whether the current section is the wanted one.
// Keys before the first header are ignored, and a key given twice takes its last valid value.
DiagnosticSettings parse_diagnostic_settings(std::string_view text)
{
    DiagnosticSettings settings;
    bool in_diagnostics = false;
    int line_number = 0;
    while (!text.empty()) {
        size_t newline = text.find('\n');
        std::string_view raw = text.substr(0, newline);
        // A last line without a newline uses up the rest, which ends the loop.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        // Counted before any line is skipped, so blank and comment lines are included and the
        // notes match an editor's numbering.
        ++line_number;

        std::string_view line = trim(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // A lone "[" ends up here too, so the substr below always has two brackets to remove.
            // The section in force stays as it was.
            if (line.back() != ']') {
                settings.problems.push_back(
                    line_note(line_number, "malformed section header skipped"));
                continue;
            }
            in_diagnostics = same_name(trim(line.substr(1, line.size() - 2)), "Diagnostics");
            continue;
        }
        // The first '=' splits the line. This check comes before the section test, so malformed
        // lines in other sections are noted as well.
        size_t equals = line.find('=');
        if (equals == std::string_view::npos || trim(line.substr(0, equals)).empty()) {
            settings.problems.push_back(line_note(line_number, "malformed line skipped"));
            continue;
        }
        if (!in_diagnostics)
            continue;
        std::string_view key = trim(line.substr(0, equals));
        std::string_view value = trim(line.substr(equals + 1));
        long long number = 0;
        bool numeric = parse_number(value, number);
        if (same_name(key, "TraceEnabled")) {
            // The range is tested on the long long, before the cast to int could change the value.
            if (numeric && number >= INT_MIN && number <= INT_MAX)
                settings.trace_enabled = static_cast<int>(number);
            else
                settings.problems.push_back(
                    line_note(line_number, "TraceEnabled " + winsys::quote_for_message(value) +
                                               " is not a number; ignored"));
        } else if (same_name(key, "TraceFlags")) {
            if (numeric && number >= 0 && number <= 0xffffffffLL)
                settings.trace_flags = static_cast<unsigned>(number);
            else
                settings.problems.push_back(
                    line_note(line_number, "TraceFlags " + winsys::quote_for_message(value) +
                                               " is not a number from 0 to 0xffffffff; ignored"));
        }
    }
    return settings;
}

std::string diagnostic_settings_path()
{
    // A relative XDG_CONFIG_HOME is invalid and to be ignored.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An empty variable fails this test as well and falls through to HOME.
    if (config && config[0] == '/')
        return std::string(config) + "/corda.ini";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config/corda.ini";
    return {};
}

DiagnosticSettings load_diagnostic_settings()
{
    std::string path = diagnostic_settings_path();
    if (path.empty())
        return {};
    FileText file = read_file_text(path.c_str(), max_settings_bytes);
    DiagnosticSettings defaults;
    switch (file.status) {
    case FileText::ok:
        return parse_diagnostic_settings(file.text);
    // No note here: having no settings file is the ordinary case.
    case FileText::cannot_open:
        break;
    case FileText::not_regular:
        defaults.problems.push_back("corda.ini is not a regular file; not read");
        break;
    case FileText::too_large:
        defaults.problems.push_back("corda.ini is larger than " +
                                    std::to_string(max_settings_bytes >> 20) + " MB; not read");
        break;
    case FileText::read_failed:
        defaults.problems.push_back("corda.ini could not be read");
        break;
    }
    return defaults;
}

#if CORDA_DIAGNOSTICS
// start_trace has to come first, since CORDA_TRACE consults the state it sets. The notes thus obey
// the file they are about: with TraceEnabled = 0 they are not written.
void start_diagnostics()
{
    DiagnosticSettings settings = load_diagnostic_settings();
    start_trace(settings.trace_enabled != 0, settings.trace_flags);
    for (const std::string& problem : settings.problems)
        CORDA_TRACE(trace_always, "%s", problem.c_str());
}
#else
void start_diagnostics() {}
#endif

} // namespace corda
