// Compiles a classic program and runs it on the runner, Input reading the
// given text and echoing it, as a screen showed what was typed.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "runner.h"

namespace classic_test {

struct Outcome {
    bool compiled = false;
    std::vector<quorb::compiler::Diagnostic> diagnostics;
    std::string output;
    std::string error;  // the run-time error, empty when the program ended well
    bool ended = false;
};

inline Outcome run(const std::string &program, const std::string &input = "") {
    Outcome o;
    quorb::ProgramImage image;
    // Through the compiler's one entry, which sees the line numbers.
    auto no_files = [](const std::string &, const std::string &, std::string &) { return false; };
    o.compiled = quorb::compiler::compile("test.bas", program, no_files, image, o.diagnostics);
    if (!o.compiled) return o;
    std::istringstream in(input);
    std::ostringstream out;
    quorb::host::RunOptions options;
    options.input = &in;
    options.echo_input = true;
    quorb::host::RunReport rep = quorb::host::run(image, out, options);
    o.output = out.str();
    o.error = rep.error;
    o.ended = rep.ended;
    return o;
}

}  // namespace classic_test
