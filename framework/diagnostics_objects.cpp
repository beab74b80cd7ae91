// The record of live framework objects and the report at exit. Classes are
// named by the objects' dynamic type when the report is written, so a frame
// shows as the program's own frame class.
#include "framework/diagnostics_objects.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>
#include <unordered_map>

#include "framework/cmd_target.h"

namespace corda {

namespace {

struct Record {
    unsigned long long serial;
    const char* file;
    unsigned line;
};

std::unordered_map<const CCmdTarget*, Record>& records()
{
    // Built on first use: the application object is recorded during static
    // initialisation, before this file's own statics might exist.
    static std::unordered_map<const CCmdTarget*, Record> map;
    return map;
}

unsigned long long next_serial = 0;

} // namespace

void record_object(const CCmdTarget* object, CreationSite where)
{
    records()[object] = {next_serial++, where.file, where.line};
}

void forget_object(const CCmdTarget* object)
{
    records().erase(object);
}

std::string class_name(const CCmdTarget* object)
{
    if (!object)
        return "(null)";
    const char* mangled = typeid(*object).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : mangled;
    std::free(readable);
    return name;
}

std::vector<LiveObject> live_objects()
{
    std::vector<std::pair<const CCmdTarget*, Record>> sorted(records().begin(), records().end());
    std::sort(sorted.begin(), sorted.end(),
              [](auto const& a, auto const& b) { return a.second.serial < b.second.serial; });
    std::vector<LiveObject> out;
    for (auto const& [object, record] : sorted)
        out.push_back({class_name(object), object, record.file, record.line});
    return out;
}

void report_live_objects()
{
    if (records().empty() || !trace_channel_open())
        return;
    std::vector<LiveObject> objects = live_objects();
    trace_line("%zu framework object%s still allocated:", objects.size(),
               objects.size() == 1 ? "" : "s");
    for (LiveObject const& o : objects)
        trace_line("  %s at %p, created at %s:%u", o.class_name.c_str(), o.address, o.file.c_str(),
                   o.line);
}

} // namespace corda
