// Reads the names a built library exports, from the file itself: the
// dynamic symbol table of an ELF32 shared object, or the export directory
// of a PE32 DLL.
#pragma once

#include <set>
#include <string>

namespace quorb::test {

// The defined, globally visible names. Empty when the file cannot be read
// or is neither format; *ok says which.
std::set<std::string> read_export_names(const std::string &path, bool *ok);

}  // namespace quorb::test
