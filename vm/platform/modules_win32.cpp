/*
 * Passes module loading, symbol lookup and unloading straight to the Windows loader, with names
 * unchanged; a null module finds nothing and unloads nothing.
 */
#include <windows.h>

#include "platform/platform.h"

namespace quorb::platform {

void *load_module(const char *file_name) {
    return reinterpret_cast<void *>(LoadLibraryA(file_name));
}

void *find_symbol(void *module, const char *name) {
    if (!module) return nullptr;
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void unload_module(void *module) {
    if (module) FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace quorb::platform
