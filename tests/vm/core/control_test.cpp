// Jumps, conditional jumps and counted loops: where control goes.
#include "vm_fixture.h"

namespace quorb::test {
namespace {

// The branch instruction is given its taken label; it is followed by the
// fall-through stop, and the taken label is a second stop.
struct BranchCase {
    const char *name;
    std::vector<Var> given;
    std::function<void(Bytecode &, Label taken)> branch;
    bool taken;
    std::vector<Var> expect;
};
std::string CaseName(const ::testing::TestParamInfo<BranchCase> &info) { return info.param.name; }

class Branches : public ::testing::TestWithParam<BranchCase> {};

TEST_P(Branches, GoWhereTheyShould) {
    const BranchCase &c = GetParam();
    Vm vm;
    vm.set(c.given);
    Bytecode b;
    Label taken = b.label();
    c.branch(b, taken);
    int32_t fall = b.here();
    b.emit(HOST_STOP).emit(HOST_STOP);  // padding: a float NEXT lands one word past its target
    b.bind(taken).emit(HOST_STOP).emit(HOST_STOP);
    int32_t expected = c.taken ? b.offset(taken) : fall;
    EXPECT_EQ(vm.run(b), expected);
    EXPECT_EQ(vm.state(), 0);
    vm.expect(c.expect);
}

#define BR(...) [](Bytecode &b, Label t) { b.emit(__VA_ARGS__); }

const BranchCase kBranches[] = {
    {"jump", {}, BR(op::JUMP, t), true, {}},
    {"if_false_zero", {}, BR(op::JUMP_IF_FALSE, I(0), t), true, {}},
    {"if_false_nonzero", {{I(0), -1}}, BR(op::JUMP_IF_FALSE, I(0), t), false, {}},
    {"if_false_float_0_75_reads_0", {{F(0), 0.75}}, BR(op::JUMP_IF_FALSE, F(0), t), true, {}},
    {"if_false_second_code", {{F(0), 0.75}}, BR(op::JUMP_IF_FALSE_2, F(0), t), true, {}},
    {"if_false_second_code_nonzero", {{I(0), 2}}, BR(op::JUMP_IF_FALSE_2, I(0), t), false, {}},
    {"if_zero_float_0_75", {{F(0), 0.75}}, BR(op::JUMP_IF_ZERO, F(0), t), false, {}},
    {"if_zero_minus_zero", {{F(0), -0.0}}, BR(op::JUMP_IF_ZERO, F(0), t), true, {}},
    {"if_zero_int", {}, BR(op::JUMP_IF_ZERO, I(0), t), true, {}},
    {"if_zero_int_nonzero", {{I(0), 1}}, BR(op::JUMP_IF_ZERO, I(0), t), false, {}},
    {"gt", {{F(0), 2.5}, {I(1), 2}}, BR(op::JUMP_IF_GT, F(0), I(1), t), true, {}},
    {"gt_equal", {{F(0), 2.0}, {I(1), 2}}, BR(op::JUMP_IF_GT, F(0), I(1), t), false, {}},
    // Both sides rounded to single precision: 16777217 becomes 16777216.
    {"gt_both_rounded", {{I(0), 16777217}, {F(1), 16777216.0}}, BR(op::JUMP_IF_GT, I(0), F(1), t), false, {}},
    {"lt", {{I(0), -3}, {F(1), -2.5}}, BR(op::JUMP_IF_LT, I(0), F(1), t), true, {}},
    {"lt_false", {{I(0), 3}, {F(1), -2.5}}, BR(op::JUMP_IF_LT, I(0), F(1), t), false, {}},
    {"not_neg_zero", {{I(1), 100}}, BR(op::JUMP_IF_NOT_NEG, I(0), I(1), t), true, {}},
    {"not_neg_negative", {{F(0), -0.25}, {I(1), -100}}, BR(op::JUMP_IF_NOT_NEG, F(0), I(1), t), false, {}},
    {"past_down_counting", {{I(0), -1}, {I(1), 3}, {I(2), 5}}, BR(op::JUMP_IF_PAST, I(0), I(1), I(2), t), true, {}},
    {"past_up_counting", {{I(0), 1}, {I(1), 3}, {I(2), 5}}, BR(op::JUMP_IF_PAST, I(0), I(1), I(2), t), false, {}},
    {"past_up_beyond", {{F(0), 0.5}, {F(1), 5.5}, {I(2), 5}}, BR(op::JUMP_IF_PAST, F(0), F(1), I(2), t), true, {}},
    {"past_zero_step_counts_up", {{F(1), 5}, {F(2), 5}}, BR(op::JUMP_IF_PAST, F(0), F(1), F(2), t), false, {}},
    // Integer NEXT: the counter advances only when the loop goes on.
    {"next_int_goes_on", {{I(0), 9}, {I(1), 10}}, BR(op::NEXT, I(0), I(1), t), true, {{I(0), 10}}},
    {"next_int_ends", {{I(0), 10}, {I(1), 10}}, BR(op::NEXT, I(0), I(1), t), false, {{I(0), 10}}},
    {"next_int_float_limit_truncated", {{I(0), 1}, {F(1), 2.9}}, BR(op::NEXT, I(0), F(1), t), true, {{I(0), 2}}},
    {"next_int_wraps", {{I(0), 2147483647.0}, {I(1), 0}}, BR(op::NEXT, I(0), I(1), t), true, {{I(0), -2147483648.0}}},
    {"next_float_ends", {{F(0), 1.5}, {F(1), 2.0}}, BR(op::NEXT, F(0), F(1), t), false, {{F(0), 1.5}}},
    {"next_float_int_limit_ends", {{F(0), 1.5}, {I(1), 2}}, BR(op::NEXT, F(0), I(1), t), false, {{F(0), 1.5}}},
};
INSTANTIATE_TEST_SUITE_P(Control, Branches, ::testing::ValuesIn(kBranches), CaseName);
#undef BR

// A float NEXT that goes on lands one word past its target.
TEST(Next, FloatLoopResumesOnePastTheTarget) {
    Vm vm;
    vm.set({{F(0), 0.5}, {F(1), 2.0}});
    Bytecode b;
    Label t = b.label();
    b.emit(op::NEXT, F(0), F(1), t).emit(HOST_STOP);
    b.bind(t).emit(HOST_STOP).emit(HOST_STOP);
    EXPECT_EQ(vm.run(b), b.offset(t) + 1);
    EXPECT_EQ(vm.f(0), 1.5f);
}

// The counted loop of ten: MOVE, then INC and NEXT ten times.
TEST(Next, CountedLoopOfTen) {
    Vm vm;
    vm.set({{I(2), 1}, {I(3), 10}});
    const int32_t code[] = {1003, 1069, 0, 1069, 2, 1055, 1069, 1, 1053, 1069, 0, 1069, 3, 5, HOST_STOP};
    for (int32_t i = 0; i < 15; ++i) VM_PokeProgramMemory(vm.p, i, code[i]);
    EXPECT_EQ(VM_Execute(vm.p, 0, 1000), 14);
    EXPECT_EQ(vm.state(), 0);
    EXPECT_EQ(vm.cycles(), 20);
    EXPECT_EQ(vm.i(1), 10);
    EXPECT_EQ(vm.i(0), 10);
}

// Loops whose backward jumps go to different places in turn: an outer
// counted loop back to offset 0, an inner one inside it, then a loop closed
// by JUMP. Run whole, and again in slices of every small budget resumed
// where each stopped: the same variables and the same count of cycles.
TEST(Next, NestedLoopsAndJumpsWholeAndInSlices) {
    Bytecode b;
    Label outer = b.label(), inner = b.label(), again = b.label(), done = b.label();
    b.bind(outer).emit(op::INC, I(4));
    b.emit(op::MOVE, I(1), I(9));
    b.bind(inner).emit(op::INC, I(6));
    b.emit(op::NEXT, I(1), I(7), inner);
    b.emit(op::NEXT, I(0), I(8), outer);
    b.bind(again).emit(op::DEC, I(11));
    b.emit(op::JUMP_IF_FALSE, I(11), done);
    b.emit(op::INC, I(12));
    b.emit(op::JUMP, again);
    b.bind(done).emit(HOST_STOP);
    ASSERT_EQ(b.offset(outer), 0);
    const std::vector<Var> start = {{I(0), 1}, {I(7), 4}, {I(8), 3}, {I(9), 1}, {I(11), 5}};
    const std::vector<Var> end = {{I(0), 3}, {I(1), 4}, {I(4), 3}, {I(6), 12}, {I(11), 0}, {I(12), 4}};
    // 3 x (INC + 4 x (INC + NEXT) + NEXT), then 5 DEC, 5 JUMP_IF_FALSE, 4 INC, 4 JUMP.
    const int32_t cycles = 48;
    {
        Vm vm;
        vm.set(start);
        EXPECT_EQ(vm.run(b), b.offset(done));
        EXPECT_EQ(vm.state(), 0);
        EXPECT_EQ(vm.cycles(), cycles);
        vm.expect(end);
    }
    for (int32_t budget = 1; budget <= 7; ++budget) {
        Vm vm;
        vm.set(start);
        b.load(vm.p);
        int32_t pc = 0, total = 0, slices = 0;
        do {
            pc = VM_Execute(vm.p, pc, budget);
            total += vm.cycles();
            ++slices;
            if (vm.state() != 0) {
                EXPECT_EQ(vm.cycles(), budget) << "budget " << budget;
            }
        } while (vm.state() != 0 && slices < 100);
        EXPECT_EQ(pc, b.offset(done)) << "budget " << budget;
        EXPECT_EQ(total, cycles) << "budget " << budget;
        vm.expect(end);
    }
}

// A loop target changed between slices is followed in the next slice.
TEST(Next, TargetPokedBetweenSlicesIsFollowed) {
    Vm vm;
    vm.set({{I(0), 1}, {I(3), 100}});
    Bytecode b;
    Label first = b.label(), second = b.label();
    b.emit(HOST_STOP);
    b.bind(first).emit(op::INC, I(1));
    b.bind(second).emit(op::INC, I(2));
    int32_t next_at = b.here();
    b.emit(op::NEXT, I(0), I(3), first).emit(HOST_STOP);
    b.load(vm.p);
    // Two rounds through both INCs: 2 x 3 cycles, stopping after the NEXT.
    int32_t pc = VM_Execute(vm.p, b.offset(first), 6);
    EXPECT_EQ(pc, b.offset(first));
    VM_PokeProgramMemory(vm.p, next_at + 5, b.offset(second));
    // Now only the second INC is in the loop: 4 x 2 more cycles after the first INC.
    pc = VM_Execute(vm.p, pc, 9);
    EXPECT_EQ(pc, b.offset(second));
    EXPECT_EQ(vm.i(1), 3);
    EXPECT_EQ(vm.i(2), 6);
}

// SELECT_JUMP: the s-th table word is the destination of selector s.
struct SelectCase {
    int32_t selector;
    int destination;  // index into the table, or -1 for after it
};
class Select : public ::testing::TestWithParam<SelectCase> {};

TEST_P(Select, PicksTheTableWord) {
    Vm vm;
    vm.set(Var{I(0), static_cast<double>(GetParam().selector)});
    Bytecode b;
    Label dest[3] = {b.label(), b.label(), b.label()};
    b.emit(op::SELECT_JUMP, I(0), 3, dest[0], dest[1], dest[2]);
    int32_t after = b.here();
    b.emit(HOST_STOP);
    // Destinations laid out in reverse and apart, so that neither "first
    // table word plus s" nor code order could pass for the table.
    b.emit(HOST_STOP).bind(dest[2]).emit(HOST_STOP).emit(HOST_STOP).bind(dest[1]).emit(HOST_STOP);
    b.emit(HOST_STOP).emit(HOST_STOP).bind(dest[0]).emit(HOST_STOP);
    int d = GetParam().destination;
    EXPECT_EQ(vm.run(b), d < 0 ? after : b.offset(dest[d]));
    EXPECT_EQ(vm.cycles(), 1);
}
INSTANTIATE_TEST_SUITE_P(Control, Select,
                         ::testing::Values(SelectCase{0, 0}, SelectCase{1, 1}, SelectCase{2, 2},
                                           SelectCase{-1, -1}, SelectCase{3, -1},
                                           SelectCase{-2147483647 - 1, -1}));

TEST(Select, FloatSelectorIsTruncated) {
    Vm vm;
    vm.set({{F(0), 1.99}});
    Bytecode b;
    Label d0 = b.label(), d1 = b.label();
    b.emit(op::SELECT_JUMP, F(0), 2, d0, d1).emit(HOST_STOP);
    b.bind(d0).emit(HOST_STOP).bind(d1).emit(HOST_STOP);
    EXPECT_EQ(vm.run(b), b.offset(d1));
}

TEST(Select, NegativeCountIsAnEmptyTable) {
    Vm vm;
    Bytecode b;
    b.emit(op::SELECT_JUMP, I(0), -4);
    int32_t after = b.here();
    b.emit(HOST_STOP);
    EXPECT_EQ(vm.run(b), after);
}

TEST(Select, EmptyTableContinuesAfter) {
    Vm vm;
    Bytecode b;
    b.emit(op::SELECT_JUMP, I(0), 0);
    int32_t after = b.here();
    b.emit(HOST_STOP);
    EXPECT_EQ(vm.run(b), after);
}

}  // namespace
}  // namespace quorb::test
