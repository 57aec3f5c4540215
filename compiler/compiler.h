// The language's compiler: BASIC source to a program image. A library with
// no system calls: included files are read through the caller's reader.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "image.h"

namespace quorb::compiler {

struct Diagnostic {
    enum class Severity { ERROR, WARNING };
    Severity severity = Severity::ERROR;
    std::string file;  // as the program or its Include named it
    int line = 0;      // 1-based
    int column = 0;    // 1-based, of the first character at fault
    std::string message;
    std::string help;  // one line, or empty
};

// Reads an included file; `from` is the file whose Include named `path`.
// False when it cannot be read.
using ReadFile = std::function<bool(const std::string &path, const std::string &from, std::string &text)>;

// Compiles `text` (the contents of `path`). True when there is no error:
// `out` then holds the program. Warnings and errors go to `diagnostics` in
// source order, several per run.
bool compile(const std::string &path, const std::string &text, const ReadFile &read, ProgramImage &out,
             std::vector<Diagnostic> &diagnostics);

// "file:line:column: error: message", the source line, a caret under the
// column, and the help line when there is one.
std::string format(const Diagnostic &d, const std::string &source_line);

}  // namespace quorb::compiler
