// Runs an assembled program the way a host does: budgeted slices of
// VM_Execute, carrying out the host's instructions in between.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "assembler.h"
#include "display.h"

namespace quorb::host {

struct RunReport {
    int64_t slices = 0;
    int64_t cycles = 0;
    int64_t host_instructions = 0;
    int32_t banks_in_use = 0;  // at the end of the run, before the host frees them
    bool graphics_bound = false;  // VM_OpenMemoryManager bound the graphics library
    bool drew = false;            // a drawing instruction ran
    Picture screen;               // the display at the end, when the program drew
    bool ended = false;  // reached END
    std::string error;   // set when the run stopped on something the host cannot do
};

// Brings up the libraries (graphics tables, bank table), opens the display,
// gives every host string a string bank, runs, takes a picture of the display
// when the program drew, and closes everything again. Program output goes
// to out; with trace, one line per slice goes there too.
RunReport run(const Assembly &program, std::ostream &out, bool trace = false);

}  // namespace quorb::host
