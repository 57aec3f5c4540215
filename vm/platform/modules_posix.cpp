#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace quorb::platform {

namespace {

// The system's search reads the RUNPATH of the object that calls dlopen. A
// wrapper between the VM and the loader (a sanitizer's interceptor of
// dlopen) makes that object the wrapper, and the VM's $ORIGIN is lost; so a
// plain file name the search did not find is tried beside this module, as
// $ORIGIN would have found it.
void *load_beside_this_module(const char *so_name) {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&load_module), &info) || !info.dli_fname) return nullptr;
    const char *slash = std::strrchr(info.dli_fname, '/');
    if (!slash) return nullptr;
    char path[2048];
    const int dir = static_cast<int>(slash - info.dli_fname);
    const int n = std::snprintf(path, sizeof path, "%.*s/%s", dir, info.dli_fname, so_name);
    if (n < 0 || n >= static_cast<int>(sizeof path)) return nullptr;
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

void *load_module(const char *file_name) {
    char so_name[1024];
    if (!posix_module_name(file_name, so_name, sizeof so_name)) return nullptr;
    void *module = dlopen(so_name, RTLD_NOW | RTLD_LOCAL);
    if (module || std::strchr(so_name, '/')) return module;
    return load_beside_this_module(so_name);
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
