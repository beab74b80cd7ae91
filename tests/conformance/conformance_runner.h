// Runs one conformance case on whatever display the window system has open,
// through the window system's own calls only, and writes what it answers.
// After each step it waits until the answers meet the step's and nothing has
// happened for a moment, or until a deadline: a real window manager answers
// a little later, the headless one at once (its clock jumps).
#pragma once

#include <functional>
#include <string>

#include "tests/conformance/conformance_cases.h"

namespace conformance {

struct Hooks {
    // The display the case runs on: its answers are the table's with its
    // differences (want_on).
    On display = On::headless;
    // Writes one line of the run: "step <n> <describe>", "got <answers>",
    // one "differs <why_name> <answers>" for each of the display's
    // differences at the step, "want <answers>", and last "end ...".
    std::function<void(std::string const&)> out;
    // Does a step that someone else does (is_external); absent, the step is
    // only announced.
    std::function<void(Step const&)> external;
    // Called after each step's got and want lines, while the window system
    // stands still: a harness looks at the display then.
    std::function<void(Step const&, std::string const& got)> look;
    // After a copy, and after look, keep answering other programs until
    // Escape is pressed (or the deadline): another program reads the
    // selection meanwhile, which a stopped process could not serve.
    bool serve_copies = false;
};

// The exit code the run ends with: the quit code, or 1 when the display went
// away first. Returns 2 for a case that is not in the table.
int run_case(std::string const& name, Hooks const&);

} // namespace conformance
