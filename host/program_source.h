// A program as the user names it on the command line: a BASIC source
// (.bas, compiled), a text program (.qasm, assembled) or a compiled program
// (any name; known by its magic), read into an image. Problems go to err as
// messages that name the file and never echo a binary file's bytes raw.
#pragma once

#include <ostream>
#include <string>

#include "compiler/image.h"

namespace quorb::host {

enum class LoadResult {
    OK,          // the image holds the program (warnings may have gone to err)
    BAD_PROGRAM, // the file is not a sound program: errors, empty, binary, damaged
    BAD_FILE,    // it cannot be read at all: missing, a folder, an unknown kind
};

// CLASSIC: a line-numbered BASIC source, whose output is the program's alone.
enum class ProgramKind { SOURCE, CLASSIC, TEXT, COMPILED };

// Whether this build has the language's compiler.
bool have_compiler();

LoadResult load_program(const std::string &path, ProgramImage &image, std::ostream &err,
                        ProgramKind *kind = nullptr);

}  // namespace quorb::host
