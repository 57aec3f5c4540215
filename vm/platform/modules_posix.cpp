#include <dlfcn.h>

#include "platform/platform.h"

namespace quorb::platform {

void *load_module(const char *file_name) {
    char so_name[1024];
    if (!posix_module_name(file_name, so_name, sizeof so_name)) return nullptr;
    return dlopen(so_name, RTLD_NOW | RTLD_LOCAL);
}

void *find_symbol(void *module, const char *name) {
    char elf_name[512];
    if (!module || !posix_symbol_name(name, elf_name, sizeof elf_name)) return nullptr;
    return dlsym(module, elf_name);
}

void unload_module(void *module) {
    if (module) dlclose(module);
}

}  // namespace quorb::platform
