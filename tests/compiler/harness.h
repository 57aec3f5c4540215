// Compiles a program and runs it on the VM through the runner, capturing
// what it prints.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "runner.h"

namespace quorb::test {

struct Outcome {
    bool compiled = false;
    std::vector<compiler::Diagnostic> diagnostics;
    std::string output;  // what the program printed (without the runner's own lines)
    std::string error;   // the run's error, if any
    bool ended = false;
    int32_t banks = 0;     // the VM's banks in use when the run ended
    host::Picture screen;  // when the program drew
};

inline Outcome compile_and_run(const std::string &source, const std::string &input = "",
                               const compiler::ReadFile &read = nullptr) {
    Outcome o;
    ProgramImage image;
    o.compiled = compiler::compile("test.bas", source, read, image, o.diagnostics);
    if (!o.compiled) return o;
    std::ostringstream out;
    std::istringstream in(input);
    host::RunOptions options;
    options.input = &in;
    host::RunReport r = host::run(image, out, options);
    o.output = out.str();
    o.error = r.error;
    o.ended = r.ended;
    o.banks = r.banks_in_use;
    o.screen = r.screen;
    return o;
}

inline std::string errors_of(const Outcome &o) {
    std::string s;
    for (const auto &d : o.diagnostics)
        s += std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.message + "\n";
    return s;
}

}  // namespace quorb::test
