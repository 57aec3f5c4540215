// The built libraries export exactly their lists, decorated, and nothing else.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/export_table.h"
#include "quorb_olvane.h"
#include "quorb_vm.h"

namespace {

// The byte count becomes part of the symbol, so a name "Foo" with 12 bytes gives "_Foo@12" on
// Windows and "_Foo$12" elsewhere.
std::string decorated(const char *name, int bytes) {
#if defined(_WIN32)
    return "_" + std::string(name) + "@" + std::to_string(bytes);
#else
    return "_" + std::string(name) + "$" + std::to_string(bytes);
#endif
}

// Shaped to be passed to an export list macro, which applies it to each entry; ret and params go
// unused here.
#define QUORB_EXPECTED_NAME(ret, name, bytes, params) names.insert(decorated(#name, bytes));
std::set<std::string> vm_list() {
    std::set<std::string> names;
    QUORB_VM_EXPORTS(QUORB_EXPECTED_NAME)
    return names;
}
std::set<std::string> olvane_list() {
    std::set<std::string> names;
    QUORB_OLVANE_EXPORTS(QUORB_EXPECTED_NAME)
    return names;
}
#define QUORB_UNDECORATED_NAME(ret, name, bytes, params) names.insert(#name);
// Merges both lists, so each library is also checked for the other one's plain names.
std::set<std::string> undecorated_lists() {
    std::set<std::string> names;
    QUORB_VM_EXPORTS(QUORB_UNDECORATED_NAME)
    QUORB_OLVANE_EXPORTS(QUORB_UNDECORATED_NAME)
    return names;
}

struct Library {
    const char *file;
    // Held as a function, so the set is built when a test calls it, not when the parameters are
    // registered.
    std::set<std::string> (*expected)();
};

class ExportTable : public ::testing::TestWithParam<Library> {};

TEST_P(ExportTable, HoldsExactlyTheDecoratedList) {
    bool ok = false;
    std::set<std::string> exported = quorb::test::read_export_names(GetParam().file, &ok);
    ASSERT_TRUE(ok) << "cannot read the export table of " << GetParam().file;
    // Set equality fails on a missing name as well as on an extra one.
    EXPECT_EQ(exported, GetParam().expected());
}

TEST_P(ExportTable, HoldsNoUndecoratedName) {
    bool ok = false;
    std::set<std::string> exported = quorb::test::read_export_names(GetParam().file, &ok);
    // Needed before the loop: an empty set left by a failed read would pass every check below.
    ASSERT_TRUE(ok);
    for (const std::string &name : undecorated_lists()) EXPECT_EQ(exported.count(name), 0u) << name;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, ExportTable,
                         ::testing::Values(Library{QUORB_VM_FILE, vm_list},
                                           Library{QUORB_OLVANE_FILE, olvane_list}));

// The byte count in each entry is the stdcall argument size of its parameters.
template <typename R, typename... A>
constexpr int argument_bytes(R(QUORB_CALL *)(A...)) {
    // Each argument is rounded up to whole 4-byte slots: sizes 1, 4 and 8 give 4 + 4 + 8 = 16. The
    // leading 0 covers an empty parameter list.
    return (0 + ... + static_cast<int>((sizeof(A) + 3) / 4 * 4));
}
// Deduces the parameter types from the function's address, so a wrong count in a list stops the
// build.
#define QUORB_CHECK_BYTES(ret, name, bytes, params) \
    static_assert(argument_bytes(&name) == bytes, #name ": argument bytes disagree with the list");
QUORB_VM_EXPORTS(QUORB_CHECK_BYTES)
QUORB_OLVANE_EXPORTS(QUORB_CHECK_BYTES)

}  // namespace
