// Where the program's own files are: found from the running executable
// (/proc/self/exe), never from the current directory or a search path in the
// environment, which another user may control. Beside the executable in the
// build tree; in the installed layout, in a folder reached from bin/ the same
// way under any prefix.
#pragma once

#include <string>

namespace winsys {

// The running executable's path; empty when unknown.
std::string executable_path();
// Its folder, with the slash; empty when unknown.
std::string executable_folder();

// One of the program's modules, loaded once and never unloaded, bound now
// so that a module that cannot be bound fails here rather than in a later
// call. Looked for beside the executable, then in from_bin relative to its
// folder. Null, with why: where it was looked for, or what the loader said.
void* load_program_module(std::string const& file, std::string const& from_bin, std::string& why);

} // namespace winsys
