// Program objects: allocation, fresh state and the variable and code accessors.
#include "vm_fixture.h"

namespace quorb::test {
namespace {

TEST(Program, EmptyProgramHasAStackThatRefusesPushes) {
    QuorbProgram *p = VM_AllocProgram(0, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(VM_GetStackMaxSize(p), 0);
    // A push returns the depth after it, so on a stack of capacity 0 the refused push returns 0.
    EXPECT_EQ(VM_Stack_Push_Address(p, 5), 0);
    EXPECT_EQ(VM_GetStackCurrentSize(p), 0);
    EXPECT_EQ(VM_Stack_Peek(p, 1), 0);  // the one spare entry exists and is untouched
    VM_DeleteProgram(p);
}

TEST(Program, FreshProgramIsAllZeroAndNeverRun) {
    Vm vm(64, 8, 32, 32);
    ASSERT_NE(vm.p, nullptr);
    // The state is -1 until a run; a run that ends at HOST_STOP leaves 0.
    EXPECT_EQ(vm.state(), -1);
    EXPECT_EQ(vm.cycles(), 0);
    EXPECT_EQ(VM_GetPC(vm.p), 0);
    EXPECT_EQ(VM_GetStackMaxSize(vm.p), 8);
    EXPECT_EQ(vm.depth(), 0);
    for (int32_t i = 0; i < 64; ++i) EXPECT_EQ(VM_PeekProgramMemory(vm.p, i), 0) << i;
    for (int32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(vm.i(i), 0) << i;
        EXPECT_EQ(vm.f(i), 0.0f) << i;
    }
    // Eight entries plus the spare one, three words each, give words 0 to 26.
    for (int32_t w = 0; w < 9 * 3; ++w) EXPECT_EQ(VM_Stack_Peek(vm.p, w), 0) << w;
}

TEST(Program, ProgramCounterIsTheHostsOwn) {
    Vm vm;
    EXPECT_EQ(VM_SetPC(vm.p, 123), 123);
    Bytecode b;
    b.emit(op::INC, I(0)).emit(HOST_STOP);
    // INC is one word and its operand two (kind and index), so the stop is at word 3, which run
    // returns. The next check shows that running leaves the host's 123 in place.
    EXPECT_EQ(vm.run(b), 3);
    EXPECT_EQ(VM_GetPC(vm.p), 123);
}

TEST(Program, IntegerAndFloatTablesAreSeparate) {
    Vm vm;
    // Different indexes are used, so each table is also checked at the slot written in the other.
    // A shared table would show 2.5 or -9 in the wrong one.
    VM_PokeFloatVariable(vm.p, 3, 2.5f);
    VM_PokeIntVariable(vm.p, 4, -9);
    EXPECT_EQ(vm.f(3), 2.5f);
    EXPECT_EQ(vm.i(3), 0);
    EXPECT_EQ(vm.i(4), -9);
    EXPECT_EQ(vm.f(4), 0.0f);
}

TEST(Program, CodeWordsReadBackAsPoked) {
    Vm vm(16);
    VM_PokeProgramMemory(vm.p, 0, -1);
    VM_PokeProgramMemory(vm.p, 15, 2147483647);
    EXPECT_EQ(VM_PeekProgramMemory(vm.p, 0), -1);
    EXPECT_EQ(VM_PeekProgramMemory(vm.p, 15), 2147483647);
    EXPECT_EQ(VM_PeekProgramMemory(vm.p, 1), 0);
}

// Sizes the heap cannot give (negative, or past the address space) fail
// with null instead of handing out a program with short tables.
struct BadSize {
    int32_t code, stack, ints, floats;
};
class ProgramAlloc : public ::testing::TestWithParam<BadSize> {};
TEST_P(ProgramAlloc, FailsWithNull) {
    const BadSize &s = GetParam();
    EXPECT_EQ(VM_AllocProgram(s.code, s.stack, s.ints, s.floats), nullptr);
}
// Each case spoils one size and leaves the others at 0, so a failure names the table at fault.
// 0x40000000 integers of four bytes are 2^32 bytes, a product that wraps to 0 in 32 bits, and
// 2147483647 stack entries plus the spare one overflow int32_t.
INSTANTIATE_TEST_SUITE_P(Program, ProgramAlloc,
                         ::testing::Values(BadSize{-1, 0, 0, 0}, BadSize{0, -1, 0, 0}, BadSize{0, 0, -1, 0},
                                           BadSize{0, 0, 0, -1}, BadSize{2147483647, 0, 0, 0},
                                           BadSize{0, 2147483647, 0, 0}, BadSize{0, 0, 0x40000000, 0},
                                           BadSize{0, 0, 0, 0x7fffffff}));

}  // namespace
}  // namespace quorb::test
