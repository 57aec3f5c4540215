// The demo host's assembler: the words it lays out, its errors, and a
// program it assembles run on the VM.
#include "assembler.h"
#include "host_ops.h"
#include "vm_fixture.h"

namespace quorb::test {
namespace {

using quorb::host::Assembly;

Assembly must_assemble(const std::string &text) {
    Assembly a;
    std::string error;
    EXPECT_TRUE(quorb::host::assemble(text, a, error)) << error;
    return a;
}

TEST(Assembler, LaysOutWordsLabelsAndConstants) {
    Assembly a = must_assemble(
        ".stack 9\n"
        "        MOVE %i, 1        ; comment\n"
        "loop:   INC #x\n"
        "        NEXT %i, %n, loop\n"
        "        ADD_INT %i, 1, %j\n"
        "        JUMP end\n"
        "end:    END\n");
    const std::vector<int32_t> expected = {
        op::MOVE, op::KIND_INT, 0, op::KIND_INT, 1,  // %i is 0, the constant 1 is 1
        op::INC, op::KIND_FLOAT, 0,                  // loop: 5
        op::NEXT, op::KIND_INT, 0, op::KIND_INT, 2, 5,
        op::ADD_INT, 0, 1, 3,
        op::JUMP, 20,
        quorb::host::HOST_END,                       // end: 20
        quorb::host::HOST_END};                      // the guard
    EXPECT_EQ(a.code, expected);
    EXPECT_EQ(a.stack_capacity, 9);
    ASSERT_EQ(a.int_names.size(), 4u);
    EXPECT_EQ(a.int_init[1], 1);
}

TEST(Assembler, ListsGoAfterTheCodeAndCallsCountTheirRefs) {
    Assembly a = must_assemble(
        "  CALL f, 1, %a, 2.5\n"
        "  SAVE_LOCALS %a, #b\n"
        "f: RETURN_VALUES %a\n");
    // CALL n=2 r=1 refs target
    ASSERT_GE(a.code.size(), 10u);
    EXPECT_EQ(a.code[0], op::CALL);
    EXPECT_EQ(a.code[1], 2);
    EXPECT_EQ(a.code[2], 1);
    EXPECT_EQ(a.code[5], op::KIND_FLOAT);
    EXPECT_EQ(a.float_init.at(static_cast<size_t>(a.code[6])), 2.5f);
    EXPECT_EQ(a.code[7], 10);  // f
    EXPECT_EQ(a.code[8], op::SAVE_LOCALS);
    int32_t list = a.code[9];
    EXPECT_EQ(list, 14);  // after RETURN_VALUES (3 words) and the guard
    EXPECT_EQ(std::vector<int32_t>(a.code.begin() + list, a.code.end()),
              (std::vector<int32_t>{2, op::KIND_INT, 0, op::KIND_FLOAT, 1}));
}

TEST(Assembler, FloatNextAimsOneShortOfItsLabel) {
    Assembly a = must_assemble("top: INC %z\n NEXT #x, 3, top\n");
    EXPECT_EQ(a.code[3 + 5], -1);  // the VM adds one for a float counter
}

TEST(Assembler, Errors) {
    struct Bad {
        const char *text, *message;
    };
    const Bad bad[] = {
        {"  FROB %a\n", "line 1: unknown instruction"},
        {"  MOVE 3, %a\n", "line 1: a constant cannot be written"},
        {"\n  JUMP nowhere\n", "line 2: undefined label: nowhere"},
        {"a: INC %x\na: INC %x\n", "line 2: label defined twice"},
        {"  ADD %a, %b\n", "line 1: ADD takes 3 operand(s)"},
        {"  ADD_INT %a, 2.5, %c\n", "line 1: expected an integer variable"},
        {"  PRINT \"open\n", "line 1: unterminated string"},
        {"  SAVE_LOCALS $s\n", "line 1: a saved list holds integer and float variables only"},
        {".speed 3\n", "line 1: unknown directive"},
    };
    for (const Bad &b : bad) {
        Assembly a;
        std::string error;
        EXPECT_FALSE(quorb::host::assemble(b.text, a, error)) << b.text;
        EXPECT_EQ(error.rfind(b.message, 0), 0u) << error;
    }
}

// A recursive call with saved locals, assembled and run on the VM.
TEST(Assembler, ProgramRunsOnTheVm) {
    Assembly a = must_assemble(
        "      CALL fact, 1, 6\n"
        "      POP_INT %result\n"
        "      END\n"
        "fact: POP_INT %n\n"
        "      JUMP_IF_GT %n, 1, more\n"
        "      RETURN_VALUES 1\n"
        "more: SAVE_LOCALS %n\n"
        "      SUB %m, %n, 1\n"
        "      CALL fact, 1, %m\n"
        "      POP_INT %inner\n"
        "      RESTORE_LOCALS %n\n"
        "      MUL %r, %n, %inner\n"
        "      RETURN_VALUES %r\n");
    Vm vm(static_cast<int32_t>(a.code.size()), 64, static_cast<int32_t>(a.int_names.size()), 1);
    for (size_t i = 0; i < a.code.size(); ++i) VM_PokeProgramMemory(vm.p, static_cast<int32_t>(i), a.code[i]);
    for (size_t i = 0; i < a.int_init.size(); ++i) VM_PokeIntVariable(vm.p, static_cast<int32_t>(i), a.int_init[i]);
    int32_t stop = VM_Execute(vm.p, 0, 10000);
    EXPECT_EQ(vm.state(), 0);
    EXPECT_EQ(VM_PeekProgramMemory(vm.p, stop), quorb::host::HOST_END);
    int32_t result = -1;
    for (size_t i = 0; i < a.int_names.size(); ++i)
        if (a.int_names[i] == "%result") result = vm.i(static_cast<int32_t>(i));
    EXPECT_EQ(result, 720);
    EXPECT_EQ(vm.depth(), 0);
}

}  // namespace
}  // namespace quorb::test
