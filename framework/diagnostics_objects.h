// The record of live framework objects: every CCmdTarget from construction
// to destruction, with the place it was created, and the report of those
// still allocated at exit. The application object is not recorded: it lives
// for the whole process by design.
#pragma once

#include <string>
#include <vector>

#include "framework/diagnostics.h"

class CCmdTarget;

namespace corda {

struct LiveObject {
    std::string class_name;
    const void* address = nullptr;
    std::string file;
    unsigned line = 0;
};

#if CORDA_DIAGNOSTICS
void record_object(const CCmdTarget*, CreationSite);
void forget_object(const CCmdTarget*);
// Oldest first.
std::vector<LiveObject> live_objects();
// Writes the objects still allocated on the trace channel, one line each
// after a heading; writes nothing when there are none.
void report_live_objects();
// The object's dynamic class, readable ("CCopyFrame").
std::string class_name(const CCmdTarget*);
#else
inline void record_object(const CCmdTarget*, CreationSite) {}
inline void forget_object(const CCmdTarget*) {}
inline std::vector<LiveObject> live_objects()
{
    return {};
}
inline void report_live_objects() {}
inline std::string class_name(const CCmdTarget*)
{
    return {};
}
#endif

} // namespace corda
