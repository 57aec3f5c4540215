// The web build links both libraries into one module, so there is nothing to
// load: the graphics library's entries come from a table made at compile
// time from its export list, under the decorated names the binding asks for.
// (Other builds load the library: modules_posix.cpp, modules_win32.cpp.)
#if defined(__EMSCRIPTEN__)
#include <cstring>

#include "platform/platform.h"
#include "quorb_olvane.h"

namespace quorb::platform {
namespace {

struct Entry {
    const char *name;
    void *address;
};

#define QUORB_WEB_ENTRY(ret, name, bytes, params) {"_" #name "@" #bytes, reinterpret_cast<void *>(&name)},
const Entry kGraphicsEntries[] = {QUORB_OLVANE_EXPORTS(QUORB_WEB_ENTRY)};
#undef QUORB_WEB_ENTRY

// The module handle: the table itself.
void *graphics_module() { return const_cast<Entry *>(kGraphicsEntries); }

// Whether the base name of file_name is "Quorb_Olvane.dll", in any case.
bool names_graphics_library(const char *file_name) {
    const char *slash = std::strrchr(file_name, '/');
    const char *base = slash ? slash + 1 : file_name;
    static const char kName[] = "quorb_olvane.dll";
    for (size_t i = 0;; ++i) {
        const char c = base[i] >= 'A' && base[i] <= 'Z' ? static_cast<char>(base[i] | 0x20) : base[i];
        if (c != kName[i]) return false;
        if (!c) return true;
    }
}

}  // namespace

void *load_module(const char *file_name) {
    return file_name && names_graphics_library(file_name) ? graphics_module() : nullptr;
}

// Only the decorated names exist, as in the library's export table on the
// other builds.
void *find_symbol(void *module, const char *name) {
    if (module != graphics_module() || !name) return nullptr;
    for (const Entry &e : kGraphicsEntries)
        if (std::strcmp(e.name, name) == 0) return e.address;
    return nullptr;
}

void unload_module(void *) {}

}  // namespace quorb::platform
#endif
