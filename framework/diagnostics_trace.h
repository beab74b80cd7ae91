// The trace channel's switches, set at the start of each run. The channel
// itself is stderr, opened only while a tracer is attached to the process
// or CORDA_TRACE=1 asks for it, so that a normal run's stderr stays clean.
#pragma once

namespace corda {

// Applies TraceEnabled and TraceFlags and reads CORDA_TRACE anew.
void start_trace(bool enabled, unsigned flags);

// Is a tracer (a debugger, strace) attached: TracerPid in /proc/self/status.
bool tracer_attached();

} // namespace corda
