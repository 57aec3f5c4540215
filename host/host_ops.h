// The demo host's own instructions: opcode numbers outside the VM's range,
// and their operand layouts for the assembler.
#pragma once

#include <cstdint>

namespace quorb::host {

// PRINT n, then n items (a variable reference, or a string of the host's
// table as kind 1071): the items on one line, separated by spaces.
inline constexpr int32_t HOST_PRINT = 3000;
// END: the program is finished.
inline constexpr int32_t HOST_END = 3001;

}  // namespace quorb::host
