// The checker and code generator: a parsed program to a program image.
#pragma once

#include <vector>

#include "ast.h"
#include "compiler.h"
#include "parser.h"

namespace quorb::compiler {

// Types every expression, checks every statement and emits the code.
// Errors and warnings go to `diagnostics`.
void generate(Program &program, const Sources &sources, ProgramImage &out, std::vector<Diagnostic> &diagnostics);

// The run-time conventions the generator and the runner share.
inline constexpr int32_t kStackCapacity = 65536;  // at least
// A chain of recursive calls or Gosubs may go this deep whatever its frames
// (the stack grows for large ones, up to the most).
inline constexpr int64_t kLeastCallDepth = 16384;
inline constexpr int64_t kMostStackCapacity = 1 << 20;
inline constexpr int32_t kSliceBudget = 100000;
// Run-time error codes of FAIL.
inline constexpr int32_t kFailRecursion = 1;
inline constexpr int32_t kFailNoReturn = 2;

}  // namespace quorb::compiler
