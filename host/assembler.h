// The demo host's assembler: text programs to code words.
//
// One instruction per line: an optional "label:", an opcode name (the VM's
// or the host's), operands separated by commas. Operands are variables
// (%name integer, #name float, $name string), numbers (constants: the
// assembler gives each a variable of its own and an initial value), strings
// in double quotes (string constants), or labels. Directives: ".stack N" (VM
// stack capacity) and ".slice N" (budget of each VM_Execute). ';' starts a
// comment. See host/README.md for every operand layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/image.h"

namespace quorb::host {

// The text form makes the same program image as the compiler.
using Assembly = ProgramImage;

// False with a message "line N: ..." when the text is not a valid program.
bool assemble(const std::string &text, Assembly &out, std::string &error);

}  // namespace quorb::host
