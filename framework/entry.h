// The framework's start-up, for main and for tests that run a whole program
// in one process, several times over.
#pragma once

#include <string>
#include <string_view>

// Opens the display, runs the application object from InitInstance to
// ExitInstance, closes the display and returns the exit code. Leaves no
// framework state behind, so it may be called again.
int corda_main(int argc, char** argv);

namespace corda {
// The executable's file name without directory and extension: the window
// system's rule (winsys::program_name_from_path), which names the program.
std::string app_name_from_path(std::string_view path);
} // namespace corda
