// Classic line-numbered programs: every line starts with its number, and the
// rules of the type-in era hold (see docs/language.md, "Classic
// line-numbered programs"). A front end of its own that makes the same
// program image as the compiler, on the runner's classic instructions.
#pragma once

#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/image.h"

namespace quorb::classic {

// True when every line that holds anything starts with a line number.
bool is_line_numbered(const std::string &text);

// Compiles a classic program. True when there is no error; warnings (a jump
// to a line that does not exist, which stops the program only when it is
// taken) go to `diagnostics` too.
bool compile(const std::string &path, const std::string &text, ProgramImage &out,
             std::vector<compiler::Diagnostic> &diagnostics);

}  // namespace quorb::classic
