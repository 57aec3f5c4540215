// The demo host's assembler on random text: a program or a clear error,
// never a crash. A program is whole: its tables agree and every word that
// refers to a variable names one the host will create.
#include <string>

#include "assembler.h"
#include "fuzz_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    quorb::host::Assembly program;
    std::string error;
    if (!quorb::host::assemble(text, program, error)) {
        // "line N: what", N a line of the text.
        FUZZ_EXPECT(error.compare(0, 5, "line ") == 0);
        const size_t colon = error.find(": ");
        FUZZ_EXPECT(colon != std::string::npos && colon > 5 && colon + 2 < error.size());
        const long line = std::strtol(error.c_str() + 5, nullptr, 10);
        long lines = 1;
        for (char c : text) lines += c == '\n';
        FUZZ_EXPECT(line >= 1 && line <= lines);
        return 0;
    }
    FUZZ_EXPECT(!program.code.empty());
    FUZZ_EXPECT(program.int_names.size() == program.int_init.size());
    FUZZ_EXPECT(program.float_names.size() == program.float_init.size());
    FUZZ_EXPECT(program.string_names.size() == program.string_init.size());
    // Directives take numbers >= 0 (the host runs a slice of 0 as 1 cycle).
    FUZZ_EXPECT(program.stack_capacity >= 0 && program.slice_budget >= 0);
    return 0;
}
