// The trace channel. Whether a tracer is attached is asked of /proc only when
// a line is about to be written, and at most once a second, so a run that
// traces nothing never looks.
#include "framework/diagnostics_trace.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/diagnostics.h"
#include "framework/file_text.h"
#include "winsys/api.h"

namespace corda {

namespace {

struct TraceState {
    bool enabled = true;
    unsigned flags = 0;
    bool asked_by_environment = false;
    bool tracer = false;
    bool tracer_checked = false;
    std::chrono::steady_clock::time_point tracer_checked_at;
};

TraceState& state()
{
    static TraceState s;
    return s;
}

} // namespace

bool tracer_attached()
{
    // A few kilobytes; the limit only guards against a /proc gone strange.
    FileText status = read_file_text("/proc/self/status", 1 << 16);
    if (status.status != FileText::ok)
        return false;
    size_t at = status.text.find("\nTracerPid:");
    if (at == std::string::npos)
        return false;
    return std::atoi(status.text.c_str() + at + std::strlen("\nTracerPid:")) != 0;
}

void start_trace(bool enabled, unsigned flags)
{
    TraceState& s = state();
    s.enabled = enabled;
    s.flags = flags;
    s.tracer_checked = false;
    const char* env = std::getenv("CORDA_TRACE");
    s.asked_by_environment = env && std::strcmp(env, "1") == 0;
    if (env && env[0] && std::strcmp(env, "0") != 0 && std::strcmp(env, "1") != 0)
        std::fprintf(stderr, "corda: CORDA_TRACE=%s ignored: use 1 to show trace output\n",
                     winsys::quote_for_message(env).c_str());
}

bool trace_channel_open()
{
    TraceState& s = state();
    if (s.asked_by_environment)
        return true;
    auto now = std::chrono::steady_clock::now();
    if (!s.tracer_checked || now - s.tracer_checked_at >= std::chrono::seconds(1)) {
        s.tracer = tracer_attached();
        s.tracer_checked = true;
        s.tracer_checked_at = now;
    }
    return s.tracer;
}

bool trace_wanted(unsigned category)
{
    TraceState& s = state();
    if (!s.enabled || (category != trace_always && (s.flags & category) == 0))
        return false;
    return trace_channel_open();
}

void trace_line(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // One write per line, so lines from a tracer's own output do not split ours.
    std::string line = std::string("corda: ") + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace corda
