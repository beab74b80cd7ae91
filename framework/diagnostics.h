// The framework's diagnostic configuration, as the rest of the framework sees
// it: where an object was created, and trace lines by category. Built with
// CORDA_DIAGNOSTICS=0 all of it compiles to nothing, so a quiet build pays
// neither for the checks nor for the record of creation sites.
#pragma once

#ifndef CORDA_DIAGNOSTICS
#define CORDA_DIAGNOSTICS 1
#endif

namespace corda {

inline constexpr bool diagnostics_built = CORDA_DIAGNOSTICS != 0;

#if CORDA_DIAGNOSTICS
// Where an object was created: as a defaulted constructor argument it names
// the code that constructed the object (for a member or a base, the
// constructor of the object that holds it).
struct CreationSite {
    const char* file = "";
    unsigned line = 0;
    static constexpr CreationSite current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE()) noexcept
    {
        return {file, line};
    }
};
#else
struct CreationSite {
    static consteval CreationSite current() noexcept { return {}; }
};
#endif

// Categories that TraceFlags adds to the lines that are always traced.
enum TraceCategory : unsigned {
    trace_always = 0,
    trace_messages = 0x1, // every message the framework's window procedure dispatches
    trace_commands = 0x2, // command routing: each WM_COMMAND and where it went
    trace_painting = 0x4, // paint and erase messages
    trace_windows = 0x8,  // windows created, attached, detached and destroyed
};

#if CORDA_DIAGNOSTICS
// Would a line of this category be written now? Cheap when tracing is off.
bool trace_wanted(unsigned category);
// Is anyone listening: a tracer attached, or CORDA_TRACE=1?
bool trace_channel_open();
// Writes "corda: <formatted text>" as one line on the trace channel; the
// caller has checked that it is wanted.
void trace_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
#else
inline bool trace_wanted(unsigned)
{
    return false;
}
inline bool trace_channel_open()
{
    return false;
}
inline void trace_line(const char*, ...) __attribute__((format(printf, 1, 2)));
inline void trace_line(const char*, ...) {}
#endif

} // namespace corda

// Formats the line only when it will be written.
#define CORDA_TRACE(category, ...)                                                                 \
    do {                                                                                           \
        if (::corda::diagnostics_built && ::corda::trace_wanted(category))                         \
            ::corda::trace_line(__VA_ARGS__);                                                      \
    } while (0)
