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

namespace quorb::host {

struct Assembly {
    std::vector<int32_t> code;
    // Variables by index; constants carry their initial values.
    std::vector<std::string> int_names, float_names;
    std::vector<int32_t> int_init;
    std::vector<float> float_init;
    // Host strings by index (kind 1071; each becomes a string bank of the
    // VM): string variables start empty, literals hold their text.
    std::vector<std::string> string_names, string_init;
    int32_t stack_capacity = 256;
    int32_t slice_budget = 1000;
};

// False with a message "line N: ..." when the text is not a valid program.
bool assemble(const std::string &text, Assembly &out, std::string &error);

}  // namespace quorb::host
