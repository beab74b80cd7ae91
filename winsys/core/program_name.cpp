// The program's name, derived once for everything above the displays: the
// desktop's instance and class names of our top-levels, the framework's
// application name and the first word of their messages. The framework's
// entry hands over argv[0]; without it the running executable names itself.
#include <unistd.h>

#include <cerrno>

#include "winsys/boundary/program_files.h"
#include "winsys/core/internal.h"

namespace winsys {

namespace {

std::string g_name; // empty until first derived

std::string derive(std::string_view path)
{
    std::string name = program_name_from_path(path);
    if (name.empty())
        name = program_name_from_path(executable_path());
    return name.empty() ? "app" : name;
}

} // namespace

std::string program_name_from_path(std::string_view path)
{
    size_t slash = path.rfind('/');
    if (slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    size_t dot = path.rfind('.');
    if (dot != std::string_view::npos && dot > 0) // ".name" is a name, not an extension
        path = path.substr(0, dot);
    return std::string(path);
}

void set_program_path(std::string_view path)
{
    g_name = derive(path);
}

std::string const& program_name()
{
    if (g_name.empty())
        g_name = derive(program_invocation_name);
    return g_name;
}

std::string program_class()
{
    std::string name = program_name();
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z')
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

} // namespace winsys
