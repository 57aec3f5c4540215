// A program ready to run: what the compiler and the assembler make, what a
// compiled file holds, and what the runner loads into the VM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorb {

// Where the code from one offset on came from.
struct LineEntry {
    int32_t offset;  // first code word of the statement
    int32_t file;    // index into ProgramImage::files
    int32_t line;    // 1-based
};

struct ProgramImage {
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
    // Code offsets to source lines, in increasing offset order; the source
    // files by index (the first is the main program).
    std::vector<LineEntry> lines;
    std::vector<std::string> files;
};

// The entry for the statement that holds code word `offset`, or null when
// the image has no line for it.
inline const LineEntry *find_line(const ProgramImage &image, int32_t offset) {
    const LineEntry *found = nullptr;
    for (const LineEntry &e : image.lines) {  // few lookups: only on errors
        if (e.offset > offset) break;
        found = &e;
    }
    return found;
}

}  // namespace quorb
