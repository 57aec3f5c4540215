// VM_Execute's protocol: budgets, host stops, and the subroutine and call
// instructions that resume from locations on the VM stack.
#include "vm_fixture.h"

namespace quorb::test {
namespace {

TEST(Execute, NoBudgetRunsNothing) {
    // Zero, minus one and the lowest int all behave the same. The run starts at offset 1 on a
    // MOVE, which costs no cycles, and even that is not executed: i(0) stays 0 although i(1) is 5.
    // State 1 marks a slice ended by its budget, not by a host opcode.
    for (int32_t budget : {0, -1, -2147483647 - 1}) {
        Vm vm;
        Bytecode b;
        b.word(HOST_STOP).emit(op::MOVE, I(0), I(1)).emit(op::INC, I(0));
        vm.set({{I(1), 5}});
        EXPECT_EQ(vm.run(b, budget, 1), 1);
        EXPECT_EQ(vm.state(), 1);
        EXPECT_EQ(vm.cycles(), 0);
        EXPECT_EQ(vm.i(0), 0);
    }
}

TEST(Execute, HostOpcodeAtTheStart) {
    for (int32_t host : {HOST_STOP, 0, 1002, 1004, 1124, -1}) {
        Vm vm;
        Bytecode b;
        // INC takes three words, so the host word sits at offset 3, where the run starts. An INC
        // on either side shows that execution neither backs up nor steps over the host word: i(0)
        // stays 0, and 99 or more unused cycles make no difference.
        b.emit(op::INC, I(0)).word(host).emit(op::INC, I(0));
        EXPECT_EQ(vm.run(b, 100, 3), 3) << host;
        EXPECT_EQ(vm.state(), 0);
        EXPECT_EQ(vm.cycles(), 0);
        EXPECT_EQ(vm.i(0), 0);
    }
}

TEST(Execute, BudgetCountsOnlyCountedInstructions) {
    Vm vm;
    vm.set({{I(1), 3}});
    Bytecode b;
    Label top = b.label();
    // The two MOVEs are free, so a budget of 1 lasts until INC has run. The slice then ends in
    // front of JUMP with state 1.
    b.bind(top).emit(op::MOVE, I(0), I(1)).emit(op::MOVE, F(0), I(1)).emit(op::INC, I(2));
    int32_t jump = b.here();
    b.emit(op::JUMP, top);
    EXPECT_EQ(vm.run(b, 1), jump);
    EXPECT_EQ(vm.state(), 1);
    EXPECT_EQ(vm.cycles(), 1);
    EXPECT_EQ(vm.i(0), 3);
    EXPECT_EQ(vm.f(0), 3.0f);
    EXPECT_EQ(vm.i(2), 1);
    // Resuming goes on where it stopped: JUMP, then MOVE, MOVE, INC.
    EXPECT_EQ(VM_Execute(vm.p, jump, 2), jump);
    // The cycle count covers the latest call alone: 2 here, not 3 with the earlier slice added.
    EXPECT_EQ(vm.cycles(), 2);
    EXPECT_EQ(vm.i(2), 2);
}

TEST(Execute, UncountedRunStopsOnlyAtTheHost) {
    Vm vm;
    Bytecode b;
    for (int k = 0; k < 20; ++k) b.emit(op::ADD_INT, 0, 1, 0);
    b.emit(HOST_STOP);
    vm.set({{I(1), 2}});
    // Twenty ADD_INTs of four words each put the host stop at offset 80. None of them uses up the
    // budget of 1, so the whole run completes in one slice and i(0) reaches 20 x 2 = 40.
    EXPECT_EQ(vm.run(b, 1), 80);
    EXPECT_EQ(vm.state(), 0);
    EXPECT_EQ(vm.cycles(), 0);
    EXPECT_EQ(vm.i(0), 40);
}

TEST(Execute, StringMoveIsLeftToTheHost) {
    for (Ref src : {S(1), Ref{0, 1}, Ref{1234, 1}}) {
        Vm vm;
        // Both numeric variables with index 1 hold 5, so a source kind wrongly read as int or
        // float would show up as a 5 in i(0).
        vm.set({{I(1), 5}, {F(1), 5}});
        Bytecode b;
        b.emit(op::INC, I(2)).emit(op::MOVE, I(0), src).emit(HOST_STOP);
        // The INC fills offsets 0 to 2 and the slice stops in front of the MOVE at 3. State 0
        // hands that instruction to the host, with the INC before it already done and counted.
        EXPECT_EQ(vm.run(b, 100), 3);
        EXPECT_EQ(vm.state(), 0);
        EXPECT_EQ(vm.cycles(), 1);
        EXPECT_EQ(vm.i(0), 0);
        EXPECT_EQ(vm.i(2), 1);
    }
}

// Every VM opcode with a budget of 1: a counted one ends the slice with
// state 1, an uncounted one runs on into the host stop.
struct CountCase {
    const char *name;
    bool counted;
    // Emits the one instruction under test. Jumps and calls use next as their target, and the
    // locals instructions take list, the offset of a variable list placed after the host stop.
    std::function<void(Bytecode &, Label next, Label list)> code;
};
class Counting : public ::testing::TestWithParam<CountCase> {};
TEST_P(Counting, UsesBudgetAsListed) {
    const CountCase &c = GetParam();
    Vm vm;
    vm.set({{I(0), 0}, {I(1), 5}, {F(1), 5}});
    VM_Stack_Push_Address(vm.p, 0);  // a return frame: location and count,
    VM_Stack_Push_Address(vm.p, 0);  // patched below
    Bytecode b;
    Label next = b.label(), list = b.label();
    c.code(b, next, list);
    b.bind(next).emit(HOST_STOP);
    b.bind(list).vars({I(3)});
    b.load(vm.p);
    // Patched here because the offset of next depends on the length of the instruction just
    // emitted. RETURN_VALUES expects the resume location at the bottom and the number of results,
    // here 0, above it.
    vm.p->stack[0].value = location(vm.p, b.offset(next));
    // RETURN looks at the top entry alone, so its case needs the location there as well. This test
    // goes by the row's name, so renaming the "return" row would leave 0 on top.
    vm.p->stack[1].value = c.name == std::string("return") ? location(vm.p, b.offset(next)) : 0;
    int32_t stop = VM_Execute(vm.p, 0, 1);
    // Taken or not, each case ends at next, so the offset cannot tell counted from uncounted.
    // State and cycles do: a counted instruction ends the slice before the host stop is looked at.
    EXPECT_EQ(stop, b.offset(next));
    EXPECT_EQ(vm.state(), c.counted ? 1 : 0);
    EXPECT_EQ(vm.cycles(), c.counted ? 1 : 0);
}

#define E(...) [](Bytecode &b, Label n, Label l) { (void)n; (void)l; b.emit(__VA_ARGS__); }
// The first eleven rows, moves, arithmetic and JUMP_IF_ZERO, are free; the rest cost one cycle
// each. JUMP_IF_ZERO thus differs from JUMP_IF_FALSE. A jump row's operands may be chosen to take
// or miss the branch, since both ways lead to next.
const CountCase kCounting[] = {
    {"move", false, E(op::MOVE, I(2), I(1))},
    {"add", false, E(op::ADD, I(2), I(1), F(1))},
    {"sub", false, E(op::SUB, F(2), I(1), F(1))},
    {"mul", false, E(op::MUL, I(2), I(1), F(1))},
    {"div", false, E(op::DIV, F(2), I(1), F(1))},
    {"add_int", false, E(op::ADD_INT, 1, 1, 2)},
    {"sub_int", false, E(op::SUB_INT, 1, 1, 2)},
    {"mul_int", false, E(op::MUL_INT, 1, 1, 2)},
    {"div_int", false, E(op::DIV_INT, 1, 1, 2)},
    {"jump_if_zero", false, E(op::JUMP_IF_ZERO, I(0), n)},
    {"jump_if_zero_falls", false, E(op::JUMP_IF_ZERO, I(1), n)},
    {"inc", true, E(op::INC, I(2))},
    {"dec", true, E(op::DEC, F(2))},
    {"and", true, E(op::AND, I(2), I(1), I(1))},
    {"or", true, E(op::OR, I(2), I(1), I(1))},
    {"xor", true, E(op::XOR, I(2), I(1), I(1))},
    {"not", true, E(op::NOT, I(2), I(1))},
    {"eq", true, E(op::EQ, I(2), I(1), F(1))},
    {"ne", true, E(op::NE, I(2), I(1), F(1))},
    {"lt", true, E(op::LT, I(2), I(1), F(1))},
    {"gt", true, E(op::GT, I(2), I(1), F(1))},
    {"le", true, E(op::LE, I(2), I(1), F(1))},
    {"ge", true, E(op::GE, I(2), I(1), F(1))},
    {"jump", true, E(op::JUMP, n)},
    {"jump_if_false", true, E(op::JUMP_IF_FALSE, I(0), n)},
    {"jump_if_false_2", true, E(op::JUMP_IF_FALSE_2, I(0), n)},
    {"next", true, E(op::NEXT, I(0), I(1), n)},
    {"jump_if_gt", true, E(op::JUMP_IF_GT, I(1), I(0), n)},
    {"jump_if_lt", true, E(op::JUMP_IF_LT, I(0), I(1), n)},
    {"jump_if_not_neg", true, E(op::JUMP_IF_NOT_NEG, I(0), I(1), n)},
    {"jump_if_past", true, E(op::JUMP_IF_PAST, I(0), I(1), I(0), n)},
    {"select_jump", true, E(op::SELECT_JUMP, I(0), 1, n)},
    {"gosub", true, E(op::GOSUB, n)},
    {"return", true, E(op::RETURN)},
    {"call", true, E(op::CALL, 1, 0, I(1), n)},
    {"return_values", true, E(op::RETURN_VALUES)},
    {"push", true, E(op::PUSH, I(1))},
    {"pop_int", true, E(op::POP_INT, I(2))},
    {"pop_float", true, E(op::POP_FLOAT, I(2))},
    {"push_vars", true, E(op::PUSH_VARS, 1, I(1))},
    {"pop_vars", true, E(op::POP_VARS, 1, I(2))},
    {"clear_locals", true, E(op::CLEAR_LOCALS, l)},
    {"save_locals", true, E(op::SAVE_LOCALS, l)},
    {"restore_locals", true, E(op::RESTORE_LOCALS, l)},
};
#undef E
INSTANTIATE_TEST_SUITE_P(Execute, Counting, ::testing::ValuesIn(kCounting),
                         [](const auto &info) { return std::string(info.param.name); });

// GOSUB pushes the location of the word after its target word; RETURN
// resumes from what it finds there, whoever pushed it.
TEST(Subroutines, GosubPushesTheResumeLocationAndReturnUsesIt) {
    Vm vm;
    Bytecode b;
    Label sub = b.label();
    b.emit(op::GOSUB, sub);
    int32_t back = b.here();
    b.emit(HOST_STOP);
    b.bind(sub).emit(op::INC, I(0));
    int32_t in_sub = b.here();
    // The host stop inside the subroutine lets the test inspect the stack before RETURN, which is
    // the following word, consumes the entry.
    b.emit(HOST_STOP).emit(op::RETURN);
    EXPECT_EQ(vm.run(b), in_sub);
    ASSERT_EQ(vm.depth(), 1);
    EXPECT_EQ(vm.entry_kind(0), op::ENTRY_ADDRESS);
    EXPECT_EQ(vm.entry_value(0), location(vm.p, back));
    EXPECT_EQ(VM_Execute(vm.p, in_sub + 1, 100), back);
    EXPECT_EQ(vm.depth(), 0);
    EXPECT_EQ(vm.cycles(), 1);
    // A host's own address entry is a resume location just the same.
    VM_Stack_Push_Address(vm.p, location(vm.p, in_sub));
    // RETURN lands on the host stop after the INC, so i(0) remains 1.
    EXPECT_EQ(VM_Execute(vm.p, in_sub + 1, 100), in_sub);
    EXPECT_EQ(vm.i(0), 1);
}

TEST(Subroutines, NestedGosubs) {
    Vm vm;
    Bytecode b;
    Label outer = b.label(), inner = b.label();
    b.emit(op::GOSUB, outer).emit(HOST_STOP);
    b.bind(outer).emit(op::INC, I(0)).emit(op::GOSUB, inner).emit(op::INC, I(0)).emit(op::RETURN);
    // The MOVE records i(0) while the outer subroutine is half done: i(1) becomes 1, after the
    // first INC and before the second, which proves the order of the two returns.
    b.bind(inner).emit(op::MOVE, I(1), I(0)).emit(op::RETURN);
    EXPECT_EQ(vm.run(b), 2);
    EXPECT_EQ(vm.cycles(), 6);  // the MOVE is free
    EXPECT_EQ(vm.i(0), 2);
    EXPECT_EQ(vm.i(1), 1);
    EXPECT_EQ(vm.depth(), 0);
}

// CALL with two parameters and one result: the callee pops its parameters,
// RETURN_VALUES leaves exactly the result and resumes after the target word.
TEST(Calls, ParametersInAndOneValueBack) {
    Vm vm;
    vm.set({{I(0), 30}, {F(0), 12.75}});
    Bytecode b;
    Label fn = b.label();
    // The operands are the parameter count, the result count, the parameters in order and then the
    // target. 12.75 is pushed as the integer 12, so the callee computes 30 + 12 = 42.
    b.emit(op::CALL, 2, 1, I(0), F(0), fn);
    int32_t back = b.here();
    b.emit(HOST_STOP);
    // callee: POP_VARS takes the last parameter first
    b.bind(fn).emit(op::POP_VARS, 2, F(5), I(5)).emit(op::ADD, I(6), I(5), F(5));
    // RETURN_VALUES carries no count of its own; the number of operands to read comes from the
    // frame CALL left on the stack. The callee must have popped its parameters by now, so that the
    // frame is on top.
    b.emit(op::RETURN_VALUES, I(6));
    EXPECT_EQ(vm.run(b), back);
    EXPECT_EQ(vm.state(), 0);
    EXPECT_EQ(vm.cycles(), 3);
    EXPECT_EQ(vm.i(5), 30);
    EXPECT_EQ(vm.f(5), 12.0f);  // a float parameter travels truncated
    ASSERT_EQ(vm.depth(), 1);
    EXPECT_EQ(vm.entry_kind(0), op::ENTRY_INT);
    EXPECT_EQ(vm.entry_value(0), 42);
}

TEST(Calls, FrameLayoutAndTwoValuesBack) {
    Vm vm;
    vm.set({{I(0), 3}, {I(1), 4}});
    Bytecode b;
    Label fn = b.label();
    b.emit(op::CALL, 1, 2, I(1), fn);
    int32_t back = b.here();
    b.emit(op::POP_VARS, 2, I(8), F(8)).emit(HOST_STOP);
    b.bind(fn);
    int32_t entry = b.here();
    // The host stop at the callee's entry exposes the untouched frame: resume location, result
    // count 2, then the parameter 4. Execution resumes one word later, where POP_INT clears the
    // parameter off the frame.
    b.emit(HOST_STOP).emit(op::POP_INT, I(2)).emit(op::RETURN_VALUES, I(0), I(2));
    EXPECT_EQ(vm.run(b), entry);
    ASSERT_EQ(vm.depth(), 3);
    EXPECT_EQ(vm.entry_kind(0), op::ENTRY_ADDRESS);
    EXPECT_EQ(vm.entry_value(0), location(vm.p, back));
    EXPECT_EQ(vm.entry_kind(1), op::ENTRY_ADDRESS);
    EXPECT_EQ(vm.entry_value(1), 2);
    EXPECT_EQ(vm.entry_kind(2), op::ENTRY_INT);
    EXPECT_EQ(vm.entry_value(2), 4);
    // Back in the caller, POP_VARS with two variables takes 2 + 2 x 2 = 6 words, so the host stop
    // is at back + 6. Results were pushed as 3 then 4, hence i(8) gets 4.
    EXPECT_EQ(VM_Execute(vm.p, entry + 1, 100), back + 6);
    EXPECT_EQ(vm.i(8), 4);     // pushed last, popped first
    EXPECT_EQ(vm.f(8), 3.0f);
    EXPECT_EQ(vm.depth(), 0);
}

TEST(Calls, NoParametersNoValues) {
    Vm vm;
    Bytecode b;
    Label fn = b.label();
    b.emit(op::CALL, 0, 0, fn);
    int32_t back = b.here();
    b.emit(HOST_STOP);
    b.bind(fn).emit(op::INC, I(0)).emit(op::RETURN_VALUES);
    EXPECT_EQ(vm.run(b), back);
    EXPECT_EQ(vm.i(0), 1);
    EXPECT_EQ(vm.depth(), 0);
}

// A negative count is no operands: CALL's target follows r, the list
// instructions take nothing and skip nothing.
TEST(Calls, NegativeCountsAreNoOperands) {
    Vm vm;
    vm.set({{I(0), 4}});
    Bytecode b;
    Label fn = b.label();
    // Each list instruction is two words here, opcode and count. Were a negative count to move the
    // decoder in either direction, the CALL would be misread and the five cycles (PUSH_VARS,
    // POP_VARS, CALL, INC, RETURN_VALUES) would not add up.
    b.emit(op::PUSH_VARS, -2).emit(op::POP_VARS, -1).emit(op::CALL, -3, 0, fn);
    int32_t back = b.here();
    b.emit(HOST_STOP);
    b.bind(fn).emit(op::INC, I(0)).emit(op::RETURN_VALUES);
    EXPECT_EQ(vm.run(b), back);
    EXPECT_EQ(vm.cycles(), 5);
    EXPECT_EQ(vm.i(0), 5);
    EXPECT_EQ(vm.depth(), 0);
}

// A return with no return location on top cannot resume anywhere: the
// slice stops in front of it, state 0, stack untouched.
struct FaultCase {
    const char *name;
    int32_t opcode;
    std::vector<int32_t> kinds;  // entry kinds pushed, bottom to top
};
class ReturnFaults : public ::testing::TestWithParam<FaultCase> {};
TEST_P(ReturnFaults, StopInFront) {
    const FaultCase &c = GetParam();
    Vm vm;
    for (int32_t k : c.kinds) {
        VM_Stack_Push_Address(vm.p, 0);
        // Entries are pushed as addresses and then relabelled, so a case can build any mix of
        // kinds by hand.
        vm.p->stack[vm.depth() - 1].kind = k;
    }
    Bytecode b;
    b.emit(op::INC, I(0)).word(c.opcode).emit(HOST_STOP);
    // The INC before it runs and is counted; the failing return at offset 3 costs nothing and
    // leaves the depth as it was.
    EXPECT_EQ(vm.run(b), 3);
    EXPECT_EQ(vm.state(), 0);
    EXPECT_EQ(vm.cycles(), 1);
    EXPECT_EQ(vm.depth(), static_cast<int32_t>(c.kinds.size()));
}
// RETURN needs an address on top, and one further down does not help. RETURN_VALUES needs two
// addresses, count over location, so a single address or an int in either place stops it.
INSTANTIATE_TEST_SUITE_P(
    Execute, ReturnFaults,
    ::testing::Values(FaultCase{"return_empty", op::RETURN, {}},
                      FaultCase{"return_on_int", op::RETURN, {op::ENTRY_ADDRESS, op::ENTRY_INT}},
                      FaultCase{"values_empty", op::RETURN_VALUES, {}},
                      FaultCase{"values_one_address", op::RETURN_VALUES, {op::ENTRY_ADDRESS}},
                      FaultCase{"values_int_below", op::RETURN_VALUES, {op::ENTRY_INT, op::ENTRY_ADDRESS}},
                      FaultCase{"values_int_on_top", op::RETURN_VALUES, {op::ENTRY_ADDRESS, op::ENTRY_INT}}),
    [](const auto &info) { return std::string(info.param.name); });

// Programs may be run alternately; each run makes its own program current.
TEST(Execute, AlternatingPrograms) {
    Vm a, b;
    Bytecode code;
    Label top = code.label();
    code.bind(top).emit(op::INC, I(0)).emit(op::JUMP, top);
    // INC and JUMP cost a cycle each, so ten cycles give a 5 INCs, four give b 2, and a's further
    // two bring it to 6.
    a.run(code, 10);
    b.run(code, 4);
    VM_Execute(a.p, 0, 2);
    EXPECT_EQ(a.i(0), 6);
    EXPECT_EQ(b.i(0), 2);
    // The entry goes onto b's stack, but the variable is read from the current program, which is a
    // since it ran last. The value is therefore a's 6 and not b's own 2.
    VM_Stack_Push_Variable(b.p, op::KIND_INT, 0);
    EXPECT_EQ(b.entry_value(0), 6);
}

}  // namespace
}  // namespace quorb::test
