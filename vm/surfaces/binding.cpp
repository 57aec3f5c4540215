// Loads the graphics library by file name and looks its entries up by their
// decorated names.
#include "surfaces/binding.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "platform/platform.h"
#include "surfaces/surface.h"

namespace quorb::surfaces {
namespace {

// Every entry has the type the library's export list gives its export: a
// call through a pointer of another type is undefined even where the stack
// agrees (an int for a uint32_t colour, void * for a record). Entries the
// library does not export yet are not checked.
template <size_t N>
struct DecoratedName {
    char text[N];
    constexpr DecoratedName(const char (&t)[N]) {
        for (size_t i = 0; i < N; ++i) text[i] = t[i];
    }
};
template <DecoratedName N>
struct ExportType {};
#define QUORB_EXPORT_TYPE(ret, name, bytes, params) \
    template <>                                      \
    struct ExportType<"_" #name "@" #bytes> {        \
        using type = ret(QUORB_CALL *) params;       \
    };
QUORB_OLVANE_EXPORTS(QUORB_EXPORT_TYPE)
#undef QUORB_EXPORT_TYPE

template <DecoratedName N, class Entry>
constexpr bool same_as_export() {
    if constexpr (requires { typename ExportType<N>::type; })
        return std::is_same_v<typename ExportType<N>::type, Entry>;
    else
        return true;
}
#define QUORB_CHECK_ENTRY(member, name, ret, params) \
    static_assert(same_as_export<name, ret(QUORB_CALL *) params>(), "entry " name ": not the export's type");
QUORB_GRAPHICS_ENTRIES(QUORB_CHECK_ENTRY)
#undef QUORB_CHECK_ENTRY

}  // namespace


GraphicsBinding g_binding{};

namespace {

struct Row {
    const char *name;
    size_t offset;
};

constexpr Row kRows[] = {
#define QUORB_GRAPHICS_ROW(member, name, ret, params) {name, offsetof(GraphicsEntries, member)},
    QUORB_GRAPHICS_ENTRIES(QUORB_GRAPHICS_ROW)
#undef QUORB_GRAPHICS_ROW
};
static_assert(sizeof kRows / sizeof kRows[0] == 39, "the entry table has 39 rows");

}  // namespace

int32_t graphics_entry_count() { return static_cast<int32_t>(sizeof kRows / sizeof kRows[0]); }

bool bind_graphics_library() {
    GraphicsBinding &b = g_binding;
    b.entries = GraphicsEntries{};
    b.probe = nullptr;
    b.module = platform::load_module("Quorb_Olvane.dll");
    if (!b.module) return false;
    // A library exporting undecorated names is not the one these calls fit.
    b.probe = platform::find_symbol(b.module, "Olvane_Init_Lib");
    if (b.probe) return false;
    auto *table = reinterpret_cast<unsigned char *>(&b.entries);
    for (const Row &row : kRows) {
        void *found = platform::find_symbol(b.module, row.name);
        std::memcpy(table + row.offset, &found, sizeof found);
    }
    return true;
}

void release_graphics_library() {
    GraphicsBinding &b = g_binding;
    if (b.module) platform::unload_module(b.module);
    b.module = nullptr;
    // The entries point into the unloaded module: drop them with it.
    b.entries = GraphicsEntries{};
    b.probe = nullptr;
    forget_surfaces();
}

}  // namespace quorb::surfaces
