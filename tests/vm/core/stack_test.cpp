// The VM stack through its exports, and the stack opcodes.
#include "vm_fixture.h"

namespace quorb::test {
namespace {

// Checks the VM stack along two routes that share it: the host calls that push, pop and peek, and
// bytecode that Vm::run loads and executes up to HOST_STOP. A test usually has the host set
// variables and push entries, then runs a short piece of bytecode, then compares variables and
// entries. Table-driven cases cover which pop takes which entry kind and what the stack opcodes do
// with refused, missing or surplus entries. Variable lists for the *_LOCALS opcodes are bound
// behind the stop, so they are never reached as code.
TEST(Stack, PushOntoAFullStackIsDropped) {
    Vm vm(16, 3);
    EXPECT_EQ(VM_Stack_Push_Address(vm.p, 10), 1);
    EXPECT_EQ(VM_Stack_Push_Address(vm.p, 20), 2);
    EXPECT_EQ(VM_Stack_Push_Address(vm.p, 30), 3);
    EXPECT_EQ(VM_Stack_Push_Address(vm.p, 40), 3);
    EXPECT_EQ(vm.depth(), 3);
    EXPECT_EQ(vm.entry_value(2), 30);
    EXPECT_EQ(vm.entry_kind(3), 0);  // the spare entry was not written
    VM_Stack_Push_Variable(vm.p, op::KIND_INT, 0);
    EXPECT_EQ(vm.depth(), 3);
    EXPECT_EQ(VM_Stack_Pop_Addr(vm.p), 30);
}

TEST(Stack, PeekReadsWordsFromTheBottom) {
    Vm vm;
    VM_Stack_Push_Address(vm.p, 77);
    VM_Stack_Push_Address(vm.p, -5);
    EXPECT_EQ(VM_Stack_Peek(vm.p, 0), 0);
    EXPECT_EQ(VM_Stack_Peek(vm.p, 1), op::ENTRY_ADDRESS);
    EXPECT_EQ(VM_Stack_Peek(vm.p, 2), 77);
    // Each entry takes three words, with the kind in the second and the value in the third, so the
    // value of entry 1 is word 3 * 1 + 2 = 5.
    EXPECT_EQ(VM_Stack_Peek(vm.p, 5), -5);
}

// Which pops take which entry kinds.
struct PopCase {
    const char *name;
    int32_t top_kind;
    // int_takes counts only where addr_takes is false, because an accepted address pop has already
    // removed the entry.
    bool addr_takes, int_takes;
};
class Pops : public ::testing::TestWithParam<PopCase> {};
TEST_P(Pops, TakeOnlyTheirKinds) {
    const PopCase &c = GetParam();
    Vm vm;
    // Integer and float differ on purpose: -42.9 loses its fraction on the way to the stack, so
    // both kinds give an entry of value -42.
    vm.set({{I(0), -42}, {F(0), -42.9}});
    VM_Stack_Push_Address(vm.p, 1);  // something below, so a wrong pop shows
    if (c.top_kind == op::ENTRY_ADDRESS) VM_Stack_Push_Address(vm.p, -42);
    else {
        Bytecode b;
        // Only an address can be pushed directly by value. The other kinds come from a PUSH of a
        // variable of the matching type.
        Ref r = c.top_kind == op::ENTRY_INT ? I(0) : c.top_kind == op::ENTRY_FLOAT ? F(0) : S(0);
        b.emit(op::PUSH, r).emit(HOST_STOP);
        vm.run(b);
    }
    // A string entry carries the value 0, so for strings the kind check above the pops is what
    // tells the entry apart.
    int32_t expected_value = c.top_kind == op::ENTRY_STRING ? 0 : -42;
    ASSERT_EQ(vm.entry_kind(1), c.top_kind);
    EXPECT_EQ(vm.entry_value(1), expected_value);
    EXPECT_EQ(VM_Stack_Pop_Addr(vm.p), c.addr_takes ? expected_value : 0);
    EXPECT_EQ(vm.depth(), c.addr_takes ? 1 : 2);
    // A refused pop returns 0 and leaves the entry, so the integer pop meets the same entry. After
    // an accepted address pop it would take the 1 underneath instead, hence the condition.
    if (!c.addr_takes) {
        EXPECT_EQ(VM_Stack_Pop_INT(vm.p), c.int_takes ? expected_value : 0);
        EXPECT_EQ(vm.depth(), c.int_takes ? 1 : 2);
    }
}
// The case names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Stack, Pops,
                         ::testing::Values(PopCase{"address", op::ENTRY_ADDRESS, true, true},
                                           PopCase{"integer", op::ENTRY_INT, false, true},
                                           PopCase{"float", op::ENTRY_FLOAT, false, false},
                                           PopCase{"string", op::ENTRY_STRING, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Stack, PopsOnAnEmptyStackReturn0) {
    Vm vm;
    EXPECT_EQ(VM_Stack_Pop_Addr(vm.p), 0);
    EXPECT_EQ(VM_Stack_Pop_INT(vm.p), 0);
    EXPECT_EQ(vm.depth(), 0);
}

// Pushes read the current program's variables: the one last run.
TEST(Stack, PushVariableReadsTheCurrentProgram) {
    Vm a, b;
    a.set({{I(1), 111}, {F(1), -2.75}});
    b.set({{I(1), 222}, {F(1), 9.5}});
    Bytecode stop;
    stop.emit(HOST_STOP);
    // Running a bare stop is enough to make a the current program. It changes none of its
    // variables.
    a.run(stop);
    VM_Stack_Push_Variable(b.p, op::KIND_INT, 1);
    VM_Stack_Push_Variable(b.p, op::KIND_FLOAT, 1);
    VM_Stack_Push_Variable(b.p, op::KIND_STRING, 1);
    // Only the variable values come from a; the entries go onto the stack of b, the program passed
    // in.
    EXPECT_EQ(a.depth(), 0);
    ASSERT_EQ(b.depth(), 3);
    EXPECT_EQ(b.entry_kind(0), op::ENTRY_INT);
    EXPECT_EQ(b.entry_value(0), 111);
    EXPECT_EQ(b.entry_kind(1), op::ENTRY_FLOAT);
    // The fraction is cut towards zero: -2.75 gives -2, not -3.
    EXPECT_EQ(b.entry_value(1), -2);
    EXPECT_EQ(b.entry_kind(2), op::ENTRY_STRING);
    EXPECT_EQ(b.entry_value(2), 0);
}

// Once the current program is deleted, a push reads the given program's
// own tables instead of freed memory.
TEST(Stack, PushVariableAfterTheCurrentProgramIsDeleted) {
    Vm b;
    b.set({{I(0), 5}});
    {
        // The inner scope ends the life of a, whose destructor deletes the program while it is
        // still the current one. The values 7 and 5 tell which table the later push read.
        Vm a;
        a.set({{I(0), 7}});
        Bytecode stop;
        stop.emit(HOST_STOP);
        a.run(stop);
    }
    VM_Stack_Push_Variable(b.p, op::KIND_INT, 0);
    EXPECT_EQ(b.entry_value(0), 5);
}

// An operand kind of no variable still takes its place, as an entry that
// no pop accepts, not as a stale copy of an older entry.
TEST(Stack, UnknownKindPushesAnEntryOfNoKind) {
    Vm vm;
    // A push and a pop leave 99 behind in the first entry's memory, so an opcode that only raised
    // the depth would show up as an address entry.
    VM_Stack_Push_Address(vm.p, 99);
    VM_Stack_Pop_Addr(vm.p);
    Bytecode b;
    b.emit(op::PUSH, Ref{5000, 0}).emit(HOST_STOP);
    vm.run(b);
    ASSERT_EQ(vm.depth(), 1);
    EXPECT_EQ(vm.entry_kind(0), 0);
    EXPECT_EQ(VM_Stack_Pop_Addr(vm.p), 0);
    EXPECT_EQ(VM_Stack_Pop_INT(vm.p), 0);
    EXPECT_EQ(vm.depth(), 1);
}

// Stack opcodes on given variables and a given stack: (kind, value) entries
// pushed by the host first, bottom to top.
struct Entry {
    int32_t kind, value;
};
// One row of the table: variables and entries to start from, the code to run, and what must hold
// afterwards. Only the variables named in expect are checked, whereas expect_stack must match the
// whole stack, bottom to top, in depth, kinds and values.
struct StackCase {
    const char *name;
    std::vector<Var> given;
    std::vector<Entry> stack;
    // The label stands for the shared variable list, which is bound only after this function has
    // emitted its code.
    std::function<void(Bytecode &, Label list)> code;
    std::vector<Var> expect;
    std::vector<Entry> expect_stack;
};
class StackOps : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackOps, MoveValuesBetweenStackAndVariables) {
    const StackCase &c = GetParam();
    Vm vm;
    vm.set(c.given);
    for (const Entry &e : c.stack) {
        VM_Stack_Push_Address(vm.p, e.value);
        // The push marks the entry as an address, so the kind is overwritten in place to get the
        // one the case asks for.
        vm.p->stack[vm.depth() - 1].kind = e.kind;  // the host may hand over any entry kind
    }
    Bytecode b;
    Label list = b.label();
    c.code(b, list);
    // Execution has to end exactly here. An opcode that consumed too few or too many operand words
    // would leave the VM at another offset.
    int32_t stop = b.here();
    b.emit(HOST_STOP);
    // The list goes behind the stop so that it is not executed, and it has to be in place before
    // run loads the code.
    b.bind(list).vars({I(0), F(0), S(0), I(1)});  // a list for the *_LOCALS cases
    EXPECT_EQ(vm.run(b), stop);
    vm.expect(c.expect);
    ASSERT_EQ(vm.depth(), static_cast<int32_t>(c.expect_stack.size()));
    for (size_t e = 0; e < c.expect_stack.size(); ++e) {
        EXPECT_EQ(vm.entry_kind(static_cast<int32_t>(e)), c.expect_stack[e].kind) << "entry " << e;
        EXPECT_EQ(vm.entry_value(static_cast<int32_t>(e)), c.expect_stack[e].value) << "entry " << e;
    }
}

constexpr int32_t A = op::ENTRY_ADDRESS, N = op::ENTRY_INT, X = op::ENTRY_FLOAT, T = op::ENTRY_STRING;
// The variadic form lets the commas between operands through. The label is ignored, so cases that
// need the list write their lambda out.
#define CODE(...) [](Bytecode &b, Label) { b.emit(__VA_ARGS__); }

// Large values pin down the conversions. 3e9 does not fit an int32_t and is kept as its low 32
// bits, 3000000000 - 4294967296 = -1294967296. 16777217 is 2^24 + 1, which a float cannot hold, so
// it arrives as 16777216, even in an integer variable when POP_FLOAT delivers it. Mind the
// difference on refusal: POP_INT and POP_FLOAT write 0 to the variable, while POP_VARS leaves it
// alone.
const StackCase kStackOps[] = {
    {"push_kinds", {{I(0), 4}, {F(0), -2.75}, {F(1), 3e9}}, {},
     [](Bytecode &b, Label) { b.emit(op::PUSH, I(0)).emit(op::PUSH, F(0)).emit(op::PUSH, S(9)).emit(op::PUSH, F(1)); },
     {}, {{N, 4}, {X, -2}, {T, 0}, {X, -1294967296}}},
    {"pop_int_takes_int", {}, {{N, -8}}, CODE(op::POP_INT, I(0)), {{I(0), -8}}, {}},
    {"pop_int_takes_address", {}, {{A, 12}}, CODE(op::POP_INT, F(0)), {{F(0), 12}}, {}},
    {"pop_int_refused_writes_0", {{I(0), 5}}, {{X, 3}}, CODE(op::POP_INT, I(0)), {{I(0), 0}}, {{X, 3}}},
    {"pop_float_takes_float", {}, {{X, -2}}, CODE(op::POP_FLOAT, F(0)), {{F(0), -2.0}}, {}},
    {"pop_float_rounds", {}, {{X, 16777217}}, CODE(op::POP_FLOAT, F(0)), {{F(0), 16777216.0}}, {}},
    {"pop_float_into_int", {}, {{X, 16777217}}, CODE(op::POP_FLOAT, I(0)), {{I(0), 16777216}}, {}},
    {"pop_float_refused_writes_0", {{F(0), 5}}, {{N, 3}}, CODE(op::POP_FLOAT, F(0)), {{F(0), 0.0}}, {{N, 3}}},
    {"pop_float_empty_writes_0", {{F(0), 5}}, {}, CODE(op::POP_FLOAT, F(0)), {{F(0), 0.0}}, {}},
    {"push_vars_in_order", {{I(0), 1}, {F(0), 2.5}, {I(1), 3}}, {},
     CODE(op::PUSH_VARS, 3, I(0), F(0), I(1)), {}, {{N, 1}, {X, 2}, {N, 3}}},
    {"push_vars_none", {}, {}, CODE(op::PUSH_VARS, 0), {}, {}},
    // POP_VARS: the first ref takes the top entry.
    {"pop_vars_first_takes_top", {}, {{N, 1}, {N, 2}}, CODE(op::POP_VARS, 2, I(0), I(1)), {{I(0), 2}, {I(1), 1}}, {}},
    {"pop_vars_float_entry_into_int", {}, {{X, -3}}, CODE(op::POP_VARS, 1, I(0)), {{I(0), -3}}, {}},
    {"pop_vars_int_entry_into_float", {}, {{N, 16777217}}, CODE(op::POP_VARS, 1, F(0)), {{F(0), 16777216.0}}, {}},
    {"pop_vars_float_entry_into_float", {}, {{X, 7}}, CODE(op::POP_VARS, 1, F(0)), {{F(0), 7.0}}, {}},
    {"pop_vars_leaves_address", {{I(0), 5}}, {{A, 9}}, CODE(op::POP_VARS, 1, I(0)), {{I(0), 5}}, {{A, 9}}},
    {"pop_vars_leaves_string", {{I(0), 5}}, {{T, 0}}, CODE(op::POP_VARS, 1, I(0)), {{I(0), 5}}, {{T, 0}}},
    {"pop_vars_string_ref_takes_nothing", {}, {{N, 4}}, CODE(op::POP_VARS, 2, S(0), I(0)), {{I(0), 4}}, {}},
    {"pop_vars_other_kind_takes_nothing", {{F(0), 1}}, {{N, 4}}, CODE(op::POP_VARS, 1, Ref{1234, 0}), {{F(0), 1}}, {{N, 4}}},
    {"pop_vars_empty_leaves_variable", {{I(0), 5}}, {}, CODE(op::POP_VARS, 1, I(0)), {{I(0), 5}}, {}},
    // The list is (int 0, float 0, string 0, int 1).
    {"clear_locals", {{I(0), 7}, {F(0), 2.5}, {I(1), 8}, {I(2), 9}}, {}, [](Bytecode &b, Label list) {
         // Integer 2 is not on the list and keeps its 9, which shows that clearing goes by the
         // list and not by a range.
         b.emit(op::CLEAR_LOCALS, list);
     }, {{I(0), 0}, {F(0), 0}, {I(1), 0}, {I(2), 9}}, {}},
    {"save_locals_first_to_last", {{I(0), 7}, {F(0), 2.5}, {I(1), 8}}, {}, [](Bytecode &b, Label list) {
         // The string takes an entry of value 0 in its turn, and 2.5 is saved as 2.
         b.emit(op::SAVE_LOCALS, list);
     }, {}, {{N, 7}, {X, 2}, {T, 0}, {N, 8}}},
    {"restore_locals_last_first", {}, {{X, 3}, {N, 1}}, [](Bytecode &b, Label list) {
         // Working backwards, int 1 takes the top entry 1, string 0 takes nothing and float 0
         // takes the 3.
         b.emit(op::RESTORE_LOCALS, list);
     }, {{I(1), 1}, {F(0), 3}, {I(0), 0}}, {}},  // int 0 finds the stack empty
    {"restore_locals_refused_pops_store_0", {{I(0), 5}, {F(0), 5}, {I(1), 5}}, {{T, 0}}, [](Bytecode &b, Label list) {
         // No variable on the list can take the string entry, so it stays on top and blocks each
         // of them in turn.
         b.emit(op::RESTORE_LOCALS, list);
     }, {{I(0), 0}, {F(0), 0}, {I(1), 0}}, {{T, 0}}},
};
INSTANTIATE_TEST_SUITE_P(Stack, StackOps, ::testing::ValuesIn(kStackOps),
                         [](const auto &info) { return std::string(info.param.name); });
#undef CODE

TEST(Locals, SaveClearRestoreGivesBackTruncatedFloats) {
    Vm vm;
    vm.set({{I(3), 7}, {F(2), 2.5}});
    Bytecode b;
    Label list = b.label();
    // Two pieces of code share one list: the first stop lets the test look at the cleared
    // variables before the restore runs.
    b.emit(op::SAVE_LOCALS, list).emit(op::CLEAR_LOCALS, list).emit(HOST_STOP);
    int32_t second = b.here();
    b.emit(op::RESTORE_LOCALS, list).emit(HOST_STOP);
    b.bind(list).vars({I(3), F(2)});
    vm.run(b);
    EXPECT_EQ(vm.i(3), 0);
    EXPECT_EQ(vm.f(2), 0.0f);
    EXPECT_EQ(vm.depth(), 2);
    // Resumes in the code already loaded, at the second piece. Variables and stack carry over from
    // the first run.
    VM_Execute(vm.p, second, 100);
    EXPECT_EQ(vm.i(3), 7);
    EXPECT_EQ(vm.f(2), 2.0f);
    EXPECT_EQ(vm.depth(), 0);
}

// Integer lists: a save that runs out of room keeps what fitted, first to
// last; a restore that meets an entry it may not take stops taking there and
// writes 0 to the rest, while an address entry is taken as an integer.
TEST(Locals, IntegerListsAtTheStacksEdges) {
    // Four entries of room, one of them taken by the 99 below, leave space for three of the four
    // listed integers. The last ref, a repeat of integer 0, is dropped.
    Vm vm(16, 4);
    vm.set({{I(0), 1}, {I(1), 2}, {I(2), 3}});
    VM_Stack_Push_Address(vm.p, 99);
    Bytecode b;
    Label list = b.label();
    b.emit(op::SAVE_LOCALS, list).emit(HOST_STOP);
    b.bind(list).vars({I(0), I(1), I(2), I(0)});
    vm.run(b);
    ASSERT_EQ(vm.depth(), 4);
    EXPECT_EQ(vm.entry_value(1), 1);
    EXPECT_EQ(vm.entry_value(2), 2);
    EXPECT_EQ(vm.entry_value(3), 3);

    Vm rv(16, 8);
    // Starting from 5 makes a written 0 visible, which variables left at 0 would hide.
    rv.set({{I(0), 5}, {I(1), 5}, {I(2), 5}, {F(0), 4.0}});
    Bytecode s;
    s.emit(op::PUSH, F(0)).emit(HOST_STOP);
    rv.run(s);  // a float entry at the bottom
    VM_Stack_Push_Address(rv.p, 70);
    Bytecode r;
    Label rl = r.label();
    r.emit(op::RESTORE_LOCALS, rl).emit(HOST_STOP);
    // The restore begins with the last ref, so integer 2 gets the address on top and integer 1 is
    // the first to meet the float.
    r.bind(rl).vars({I(0), I(1), I(2)});
    rv.run(r);
    EXPECT_EQ(rv.i(2), 70);  // the address
    EXPECT_EQ(rv.i(1), 0);   // the float entry is refused and stays
    EXPECT_EQ(rv.i(0), 0);
    ASSERT_EQ(rv.depth(), 1);
    EXPECT_EQ(rv.entry_kind(0), op::ENTRY_FLOAT);
}

TEST(Locals, NonPositiveCountDoesNothing) {
    Vm vm;
    vm.set({{I(0), 7}});
    Bytecode b;
    Label list = b.label();
    b.emit(op::SAVE_LOCALS, list).emit(op::CLEAR_LOCALS, list).emit(op::RESTORE_LOCALS, list).emit(HOST_STOP);
    // The list is written by hand, a count word and then a ref, to get a negative count. The ref
    // names a real variable, so an opcode that went ahead anyway would change integer 0 or the
    // depth.
    b.bind(list).word(-1).ref(I(0));
    vm.run(b);
    EXPECT_EQ(vm.i(0), 7);
    EXPECT_EQ(vm.depth(), 0);
}

}  // namespace
}  // namespace quorb::test
