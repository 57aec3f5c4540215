// Module loading and the name rules that map Windows spellings onto ELF.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "quorb_export.h"

namespace qp = quorb::platform;

namespace {

// Checks how the platform layer turns Windows module and export names into the ELF spellings, then
// loads a real library through them. The parameterized suites feed pairs of given and expected
// text to the two mapping functions, which write into a caller's buffer. The later tests go
// through load_module and find_symbol, so the same Windows spellings must lead to an export that
// can be called, and a handle has to be loaded before symbols are looked up in it.
struct NameCase {
    const char *given;
    const char *expected;
};

class ModuleName : public ::testing::TestWithParam<NameCase> {};
TEST_P(ModuleName, MapsToSharedObjectName) {
    char out[64];
    ASSERT_TRUE(qp::posix_module_name(GetParam().given, out, sizeof out));
    EXPECT_STREQ(out, GetParam().expected);
}
// The .dll ending is matched in either case and becomes .so, and lib goes after the last slash, so
// dir/sub/Odd.dll gives dir/sub/libOdd.so. A name without that ending passes through unchanged.
INSTANTIATE_TEST_SUITE_P(Names, ModuleName,
                         ::testing::Values(NameCase{"Quorb_Olvane.dll", "libQuorb_Olvane.so"},
                                           NameCase{"QUORB.DLL", "libQUORB.so"},
                                           NameCase{"dir/sub/Odd.dll", "dir/sub/libOdd.so"},
                                           NameCase{"libm.so.6", "libm.so.6"},
                                           NameCase{".dll", "lib.so"}));

class SymbolName : public ::testing::TestWithParam<NameCase> {};
TEST_P(SymbolName, MapsDecoratedNamesOnly) {
    char out[64];
    ASSERT_TRUE(qp::posix_symbol_name(GetParam().given, out, sizeof out));
    EXPECT_STREQ(out, GetParam().expected);
}
// The @ turns into $ only for an underscore, a non-empty name, @ and digits to the end. The last
// four cases each break one part of that pattern and stay as they are.
INSTANTIATE_TEST_SUITE_P(Names, SymbolName,
                         ::testing::Values(NameCase{"_VM_Execute@12", "_VM_Execute$12"},
                                           NameCase{"_Olvane_Init_Lib@0", "_Olvane_Init_Lib$0"},
                                           NameCase{"Olvane_Init_Lib", "Olvane_Init_Lib"},
                                           NameCase{"Name@12", "Name@12"},
                                           NameCase{"_Name@", "_Name@"},
                                           NameCase{"_Name@1x", "_Name@1x"},
                                           NameCase{"_@4", "_@4"}));

TEST(ModuleName, RefusesWhatDoesNotFit) {
    // Eight bytes hold neither libQuorb_Olvane.so (18 characters) nor _VM_Execute$12 (14). A
    // refusal must leave an empty string, not a cut-off name.
    char out[8];
    EXPECT_FALSE(qp::posix_module_name("Quorb_Olvane.dll", out, sizeof out));
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(qp::posix_symbol_name("_VM_Execute@12", out, sizeof out));
    EXPECT_STREQ(out, "");
}

TEST(Modules, FindsTheGraphicsLibraryAndItsDecoratedExports) {
    void *module = qp::load_module("Quorb_Olvane.dll");
    ASSERT_NE(module, nullptr);
    auto init = reinterpret_cast<int32_t(QUORB_CALL *)()>(qp::find_symbol(module, "_Olvane_Init_Lib@0"));
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init(), 1);
    // The export exists under its decorated name only, so the plain spelling, which the mapping
    // leaves alone, finds nothing.
    EXPECT_EQ(qp::find_symbol(module, "Olvane_Init_Lib"), nullptr);
    EXPECT_EQ(qp::find_symbol(module, "_Olvane_No_Such_Export@4"), nullptr);
    qp::unload_module(module);
}

TEST(Modules, MissingModuleAndNullHandle) {
    EXPECT_EQ(qp::load_module("Quorb_No_Such_Library.dll"), nullptr);
    EXPECT_EQ(qp::find_symbol(nullptr, "_Olvane_Init_Lib@0"), nullptr);
    qp::unload_module(nullptr);  // must not crash
}

}  // namespace
