// Tokens to the syntax tree: recursive descent for statements, one
// precedence table for expressions. Errors are collected; the parser goes on
// at the next statement.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "ast.h"
#include "compiler.h"

namespace quorb::compiler {

struct Sources {
    std::vector<std::string> names;  // by file index
    // The included files' texts (empty for the main file, which the caller
    // keeps); a deque: tokens point into the texts while more files are read.
    std::deque<std::string> texts;
};

// Parses `text` as file 0 and every file it includes (read through `read`).
void parse(const std::string &path, const std::string &text, const ReadFile &read, Program &out, Sources &sources,
           std::vector<Diagnostic> &diagnostics);

}  // namespace quorb::compiler
