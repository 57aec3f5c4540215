// The `quorb` command: run, build and check programs. main() only hands
// its arguments here.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quorb::host {

// Exit statuses (docs/quorb.md).
enum ExitStatus : int {
    EXIT_OK = 0,           // ran to its end, built, or checked clean
    EXIT_PROGRAM = 1,      // the program has errors, is not a program, or stopped on a run-time error
    EXIT_USAGE = 2,        // a bad command line, or a file or folder that cannot be read or written
    EXIT_CRASHED = 3,      // the program crashed (a fault the runner caught)
    EXIT_INTERRUPTED = 130,  // Ctrl-C ended the run (after its summary)
};

// args without the command's own name. Program output goes to out,
// messages to err.
int command_main(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

}  // namespace quorb::host
