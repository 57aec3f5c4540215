// Text from a program file as it may appear in a message: bytes that are
// not printable (control bytes, broken UTF-8) written as \xNN escapes, and
// the whole cut at a length, so that a binary file never reaches the
// terminal raw.
#pragma once

#include <string>

namespace quorb::host {

std::string printable(const std::string &text, size_t limit = 200);

// Whether bytes look like a binary file rather than text: a NUL byte, or
// many control bytes, in the first few kilobytes.
bool looks_binary(const std::string &bytes);

}  // namespace quorb::host
