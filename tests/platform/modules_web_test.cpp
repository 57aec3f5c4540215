// The web build's entry table: every export of the graphics library is found
// under its decorated name, at the function itself, and under no other name.
#if defined(__EMSCRIPTEN__)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "quorb_olvane.h"

namespace qp = quorb::platform;

namespace {

struct Export {
    std::string decorated, plain;
    void *address;
};

std::vector<Export> graphics_exports() {
    std::vector<Export> list;
#define QUORB_LIST_EXPORT(ret, name, bytes, params) \
    list.push_back({"_" #name "@" #bytes, #name, reinterpret_cast<void *>(&name)});
    QUORB_OLVANE_EXPORTS(QUORB_LIST_EXPORT)
#undef QUORB_LIST_EXPORT
    return list;
}

TEST(WebModules, EveryExportUnderItsDecoratedNameOnly) {
    void *module = qp::load_module("Quorb_Olvane.dll");
    ASSERT_NE(module, nullptr);
    const auto list = graphics_exports();
    ASSERT_GT(list.size(), 100u);
    for (const Export &e : list) {
        EXPECT_EQ(qp::find_symbol(module, e.decorated.c_str()), e.address) << e.decorated;
        EXPECT_EQ(qp::find_symbol(module, e.plain.c_str()), nullptr) << e.plain;
        // The ELF spelling is not a name of this table.
        std::string elf = e.decorated;
        elf[elf.rfind('@')] = '$';
        EXPECT_EQ(qp::find_symbol(module, elf.c_str()), nullptr) << elf;
    }
}

TEST(WebModules, OnlyTheGraphicsLibraryByAnySpellingOfItsName) {
    EXPECT_NE(qp::load_module("QUORB_OLVANE.DLL"), nullptr);
    EXPECT_EQ(qp::load_module("some/folder/quorb_olvane.dll"), qp::load_module("Quorb_Olvane.dll"));
    for (const char *other : {"Quorb_VM.dll", "Quorb_Olvane", "Quorb_Olvane.dll.bak", "XQuorb_Olvane.dll", ""})
        EXPECT_EQ(qp::load_module(other), nullptr) << other;
    EXPECT_EQ(qp::load_module(nullptr), nullptr);
    int not_a_module = 0;
    EXPECT_EQ(qp::find_symbol(&not_a_module, "_Olvane_Init_Lib@0"), nullptr);
}

}  // namespace
#endif
