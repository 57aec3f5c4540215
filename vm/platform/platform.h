// The VM's one door to the operating system. Nothing outside vm/platform/
// includes a system header; everything goes through these calls.
#pragma once

#include <cstdint>

namespace quorb::platform {

// ---- Modules -------------------------------------------------------------
// load_module takes a Windows module file name ("Quorb_Olvane.dll"). On
// POSIX it is looked up as "libQuorb_Olvane.so" in the normal dlopen search
// order. Null when it cannot be loaded.
void *load_module(const char *file_name);

// A decorated lookup name "_X@N" is found as the export "_X@N" on Windows and
// as the ELF symbol "_X$N" on POSIX; any other name is looked up as it is.
void *find_symbol(void *module, const char *name);

void unload_module(void *module);

// The POSIX spelling of a module file name and of a lookup name (exposed so
// that the rules can be tested on their own). Writes at most size bytes,
// always zero-terminated; returns false when the result did not fit.
bool posix_module_name(const char *file_name, char *out, int size);
bool posix_symbol_name(const char *name, char *out, int size);

}  // namespace quorb::platform
