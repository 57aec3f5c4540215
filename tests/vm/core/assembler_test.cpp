// The demo host's assembler: the words it lays out, its errors, and a
// program it assembles run on the VM; and the host's string instructions
// carried out by its runner through the VM's string banks.
#include <sstream>

#include <cstdio>
#include <fstream>

#include "assembler.h"
#include "exports.h"
#include "host_ops.h"
#include "png_writer.h"
#include "runner.h"
#include "standin/standin.h"
#include "../imageload/writers.h"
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
        // strings stay out of numbers and numbers out of strings
        {"  MOVE $a, 5\n", "line 1: MOVE between a string and a number"},
        {"  MOVE %a, \"x\"\n", "line 1: MOVE between a string and a number"},
        {"  ADD %a, $b, 1\n", "line 1: expected a number: $b"},
        {"  NEXT $i, 3, top\ntop: END\n", "line 1: expected a number: $i"},
        {"  POP_VARS %a, $b\n", "line 1: expected a number: $b"},
        {"  CONCAT $a, 3, $b\n", "line 1: expected a string: 3"},
        {"  CONCAT \"x\", $a, $b\n", "line 1: a constant cannot be written"},
        {"  LEFT $a, $b, \"2\"\n", "line 1: expected a number: \"2\""},
        {"  VAL $a, $b\n", "line 1: expected a number: $a"},
        {"  STR $a, %n, 2\n", "line 1: STR takes 2 operand(s)"},
        {"  BOX $a, 1, 2, 3, 4, 5\n", "line 1: expected a number: $a"},
        {"  SCREEN 3\n", "line 1: a constant cannot be written"},
        // INVOKE checks the export's own parameter list
        {"  INVOKE No_Such_Export, 1\n", "line 1: no export named No_Such_Export"},
        {"  INVOKE Quorb_Box, 1, 2, 3\n", "line 1: Quorb_Box takes 6 operand(s)"},
        {"  INVOKE\n", "line 1: INVOKE takes an export name"},
        {"  INVOKE_TO %r\n", "line 1: INVOKE_TO takes a destination and an export name"},
        {"  INVOKE_TO %r, Quorb_Cls, 0\n", "line 1: Quorb_Cls gives no result"},
        {"  INVOKE_TO 3, VM_Alloc, 16\n", "line 1: a constant cannot be written"},
        {"  INVOKE_TO $s, VM_Alloc, 16\n", "line 1: expected a number: $s"},
        {"  INVOKE Olvane_FillRect_Blur, 0, \"9\"\n", "line 1: expected a number: \"9\""},
    };
    for (const Bad &b : bad) {
        Assembly a;
        std::string error;
        EXPECT_FALSE(quorb::host::assemble(b.text, a, error)) << b.text;
        EXPECT_EQ(error.rfind(b.message, 0), 0u) << error;
    }
}

// Each host instruction: its words (destination first, every operand a kind
// and index pair) and a code the VM leaves to the host.
TEST(Assembler, HostInstructionsAreHostOpcodesWithRefPairs) {
    using namespace quorb::host;
    constexpr int32_t S = op::KIND_STRING, I = op::KIND_INT, F = op::KIND_FLOAT;
    // $d is string 0, $s string 1, the text "x" string 2; %n integer 0, the
    // constant 2 integer 1; #f float 0.
    const char *prologue = "  MOVE $d, $s\n  MOVE $d, \"x\"\n  MOVE %n, 2\n  MOVE #f, %n\n";
    struct Case {
        const char *line;
        std::vector<int32_t> words;
    };
    const Case cases[] = {
        {"CONCAT $d, $s, \"x\"", {HOST_CONCAT, S, 0, S, 1, S, 2}},
        {"STR $d, #f", {HOST_STR, S, 0, F, 0}},
        {"VAL %n, $s", {HOST_VAL, I, 0, S, 1}},
        {"LEFT $d, $s, 2", {HOST_LEFT, S, 0, S, 1, I, 1}},
        {"RIGHT $d, \"x\", %n", {HOST_RIGHT, S, 0, S, 2, I, 0}},
        {"MID $d, $s, 2, #f", {HOST_MID, S, 0, S, 1, I, 1, F, 0}},
        {"UPPER $d, $d", {HOST_UPPER, S, 0, S, 0}},
        {"LOWER $s, \"x\"", {HOST_LOWER, S, 1, S, 2}},
        {"LEN #f, $s", {HOST_LEN, F, 0, S, 1}},
        {"INSTR %n, $s, \"x\", 2", {HOST_INSTR, I, 0, S, 1, S, 2, I, 1}},
        {"HEX $d, %n", {HOST_HEX, S, 0, I, 0}},
        {"DIGITS $d, %n, 2", {HOST_DIGITS, S, 0, I, 0, I, 1}},
        {"STR_EQ %n, $d, $s", {HOST_STR_EQ, I, 0, S, 0, S, 1}},
        {"PRINT $d, \"x\", #f", {HOST_PRINT, 3, S, 0, S, 2, F, 0}},
        {"SCREEN #f", {HOST_SCREEN, F, 0}},
        {"IMAGE %n, 2, #f, 2", {HOST_IMAGE, I, 0, I, 1, F, 0, I, 1}},
        {"BOX %n, 2, #f, %n, 2, 2", {HOST_BOX, I, 0, I, 1, F, 0, I, 0, I, 1, I, 1}},
        {"LINE #f, 2, #f, 2, %n, 2", {HOST_LINE, F, 0, I, 1, F, 0, I, 1, I, 0, I, 1}},
        {"SHADE_BOX 2, 2, 2, 2, %n, %n, #f, #f", {HOST_SHADE_BOX, I, 1, I, 1, I, 1, I, 1, I, 0, I, 0, F, 0, F, 0}},
        {"BLIT %n, 2, 2, #f", {HOST_BLIT, I, 0, I, 1, I, 1, F, 0}},
    };
    for (const Case &c : cases) {
        Assembly a = must_assemble(std::string(prologue) + "  " + c.line + "\n");
        const size_t at = 5 + 5 + 5 + 5;
        ASSERT_GE(a.code.size(), at + c.words.size()) << c.line;
        EXPECT_EQ(std::vector<int32_t>(a.code.begin() + at, a.code.begin() + static_cast<long>(at + c.words.size())),
                  c.words)
            << c.line;
        EXPECT_EQ(a.string_init, (std::vector<std::string>{"", "", "x"})) << c.line;
        // The VM stops at the first string MOVE, then (resumed past the
        // string moves) at the instruction.
        Vm vm(static_cast<int32_t>(a.code.size()), 4, static_cast<int32_t>(a.int_names.size()), 1);
        for (size_t i = 0; i < a.code.size(); ++i) VM_PokeProgramMemory(vm.p, static_cast<int32_t>(i), a.code[i]);
        EXPECT_EQ(VM_Execute(vm.p, 0, 100), 0) << c.line;
        EXPECT_EQ(VM_Execute(vm.p, 10, 100), static_cast<int32_t>(at)) << c.line;
        EXPECT_EQ(vm.state(), 0) << c.line;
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

// The runner gives every string a VM string bank and carries out the string
// instructions through the string exports: operand order, number kinds both
// ways, aliased operands, and a MOVE that copies instead of sharing a bank.
TEST(HostRunner, StringInstructionsGoThroughTheStringBanks) {
    Assembly a = must_assemble(
        "      MOVE $w, \"Abc\"\n"
        "      MOVE $copy, $w\n"
        "      CONCAT $w, $w, $w\n"            // all three the same bank
        "      PRINT $w, $copy\n"
        "      UPPER $u, $w\n"
        "      LOWER $l, \"MiXeD\"\n"
        "      LEFT $p, $u, 2\n"
        "      RIGHT $q, $u, 4\n"
        "      MID $m, $w, 3, 2\n"
        "      MID $e, $w, 2, -1\n"            // nothing for a negative count
        "      PRINT $u, $l, $p, $q, $m, \"[\", $e, \"]\"\n"
        "      STR $s, -42\n"
        "      STR $t, 0.5\n"
        "      CONCAT $st, $s, $t\n"
        "      LEN %n, $st\n"
        "      VAL %i, \" 17x\"\n"
        "      VAL #f, $t\n"
        "      VAL %h, \"$ff\"\n"
        "      VAL #g, \"2.75\"\n"
        "      VAL %k, \"2.75\"\n"
        "      PRINT $st, %n, %i, #f, %h, #g, %k\n"
        "      INSTR %at, $w, \"cA\", 1\n"
        "      INSTR #none, $w, \"x\", 1\n"
        "      HEX $x, 255\n"
        "      DIGITS $z, 7, 3\n"
        "      MOVE #frac, 3.9\n"
        "      LEFT $r, $w, #frac\n"           // a float count truncates
        "      STR_EQ %same, $copy, \"Abc\"\n"
        "      STR_EQ %diff, $copy, $w\n"
        "      PRINT %at, #none, $x, $z, $r, %same, %diff\n"
        "      END\n");
    std::ostringstream out;
    quorb::host::RunReport rep = quorb::host::run(a, out);
    EXPECT_TRUE(rep.error.empty()) << rep.error;
    EXPECT_TRUE(rep.ended);
    EXPECT_EQ(out.str(),
              "AbcAbc Abc\n"
              "ABCABC mixed AB CABC cA [  ]\n"
              "-420.5 6 17 0.5 255 2.75 2\n"
              "3 0 $000000FF 007 Abc 1 0\n");
    // every string had its bank (a VM work string may come on top)
    EXPECT_GE(rep.banks_in_use, static_cast<int32_t>(a.string_names.size()));
    // and the host closed the bank table again
    EXPECT_EQ(VM_MMCacheSize(), 0);
}

// The drawing instructions reach the screen (and an image blitted onto it);
// the picture the runner takes reads the display's pixels back as RGB, and
// everything the run made is released again.
TEST(HostRunner, DrawsOnTheScreenAndTakesItsPicture) {
    Assembly a = must_assemble(
        "  SCREEN %s\n"
        "  CLS 0x102030\n"
        "  BOX 10, 10, 20, 20, 0xFF0000, 2\n"     // right column and bottom row excluded
        "  BOX 30, 10, 40, 20, 0x00FF00, 1\n"     // an outline
        "  DOT 600, 5, 0xABCDEF, 1\n"
        "  LINE 0, 200.5, 639, 200.5, 0x0000FF, 1\n"
        "  IMAGE %img, 8, 4, 2\n"
        "  SURFACE %img\n"
        "  CLS 0xFFFF00\n"
        "  DOT 0, 0, 0xFF00FF, 1\n"
        "  MASK %img, 0xFF00FF\n"
        "  SURFACE %s\n"
        "  BLIT %img, 100, 50, 0\n"
        "  BLIT %img, 200, 50, 1\n"               // the masked corner stays background
        "  IMAGE %video, 4, 4, 1\n"               // a DirectDraw surface the host releases
        "  BLIT %video, 300, 300, 0\n"
        "  END\n");
    const int32_t alive = quorb::standin::live_objects();
    std::ostringstream out;
    quorb::host::RunReport rep = quorb::host::run(a, out);
    ASSERT_TRUE(rep.error.empty()) << rep.error;
    EXPECT_TRUE(rep.graphics_bound);
    EXPECT_TRUE(rep.drew);
    EXPECT_EQ(quorb::standin::live_objects(), alive);
    ASSERT_EQ(rep.screen.width, 640);
    ASSERT_EQ(rep.screen.height, 480);
    ASSERT_EQ(rep.screen.rgb.size(), 640u * 480u * 3u);
    auto px = [&](int x, int y) {
        const uint8_t *p = rep.screen.rgb.data() + (static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3;
        return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    };
    struct At {
        int x, y;
        uint32_t rgb;
    };
    const At expected[] = {
        {0, 0, 0x102030},     {639, 479, 0x102030}, {10, 10, 0xFF0000}, {19, 19, 0xFF0000},
        {20, 20, 0x102030},   {9, 10, 0x102030},    {30, 10, 0x00FF00}, {40, 20, 0x00FF00},
        {35, 15, 0x102030},   {600, 5, 0xABCDEF},   {320, 200, 0x0000FF}, {320, 201, 0x102030},
        {100, 50, 0xFF00FF},  {107, 53, 0xFFFF00},  {108, 53, 0x102030}, {107, 54, 0x102030},
        {200, 50, 0x102030},  {201, 50, 0xFFFF00},  {207, 53, 0xFFFF00},  {300, 300, 0x000000},
        {303, 303, 0x000000}, {304, 303, 0x102030},
    };
    for (const At &e : expected) EXPECT_EQ(px(e.x, e.y), e.rgb) << e.x << ", " << e.y;

    // A program that draws nothing leaves no picture.
    quorb::host::RunReport quiet = quorb::host::run(must_assemble("  PRINT 1\n"), out);
    EXPECT_FALSE(quiet.drew);
    EXPECT_TRUE(quiet.screen.rgb.empty());
}

TEST(Assembler, InvokeNamesTheExportAndItsDestination) {
    Assembly a = must_assemble(
        "  INVOKE Quorb_Cls, 0x123456\n"
        "  INVOKE_TO #s, Quorb_Sin, 30.0\n");
    const int32_t cls = quorb::host::find_export("Quorb_Cls"), sin = quorb::host::find_export("Quorb_Sin");
    ASSERT_GE(cls, 0);
    ASSERT_GE(sin, 0);
    const std::vector<int32_t> expected = {
        quorb::host::HOST_INVOKE, cls, 0, 0, 1, op::KIND_INT, 0,                          // result dropped
        quorb::host::HOST_INVOKE, sin, op::KIND_FLOAT, 0, 1, op::KIND_FLOAT, 1,           // into #s
        quorb::host::HOST_END};
    EXPECT_EQ(a.code, expected);
}

// INVOKE reads each argument by its parameter's type and hands back the
// result by the destination's kind: integers, floats (truncated into an
// integer variable), string handles, string characters for pointers.
TEST(HostRunner, InvokeCallsExportsByTheirParameterTypes) {
    Assembly a = must_assemble(
        "  INVOKE_TO %len, VM_StrLen, \"hello\"\n"                // an integer parameter: the bank handle
        "  INVOKE_TO %copy, VM_NewStrFromPtr, \"abc\"\n"            // a pointer parameter: the characters
        "  INVOKE_TO %dir, VM_StrLen, %copy\n"
        "  INVOKE_TO #half, Quorb_Sin, 30\n"                       // a float result into a float
        "  INVOKE_TO %deg, Quorb_Sin, 90.0\n"                      // ... truncated into an integer
        "  INVOKE_TO %bank, VM_Alloc, 64\n"
        "  INVOKE_TO %at, VM_BankPtr, %bank\n"                     // an address into an integer
        "  INVOKE Quorb_PokeIntRect, %at, 7, -8, 9, 10\n"
        "  ADD %at, %at, 4\n"
        "  INVOKE_TO %second, Quorb_PeekINT, %at\n"
        "  PRINT %len, %dir, #half, %deg, %second\n"
        "  END\n");
    std::ostringstream out;
    quorb::host::RunReport rep = quorb::host::run(a, out);
    ASSERT_TRUE(rep.error.empty()) << rep.error;
    EXPECT_TRUE(rep.ended);
    EXPECT_EQ(out.str(), "5 3 0.5 1 -8\n");
}

// FRAME counts frames; --frames stops the run after the last one asked for,
// with the picture as that frame left it.
TEST(HostRunner, FramesAndTheFrameLimit) {
    Assembly a = must_assemble(
        "  MOVE %x, 0\n"
        "top: CLS 0\n"
        "  ADD %x2, %x, 10\n"
        "  BOX %x, 0, %x2, 10, 0xFFFFFF, 2\n"
        "  FRAME\n"
        "  ADD %x, %x, 10\n"
        "  JUMP_IF_LT %x, 100, top\n"
        "  END\n");
    std::ostringstream out;
    quorb::host::RunOptions limited;
    limited.frames = 3;
    quorb::host::RunReport rep = quorb::host::run(a, out, limited);
    ASSERT_TRUE(rep.error.empty()) << rep.error;
    EXPECT_EQ(rep.frames, 3);
    EXPECT_FALSE(rep.ended);
    auto lit = [&](int x) { return rep.screen.rgb.at(static_cast<size_t>(x) * 3) == 0xFF; };
    EXPECT_TRUE(lit(20));  // the third frame's box: 20 .. 29
    EXPECT_FALSE(lit(10));
    EXPECT_FALSE(lit(30));
    quorb::host::RunReport whole = quorb::host::run(a, out);
    EXPECT_EQ(whole.frames, 10);
    EXPECT_TRUE(whole.ended);
}

// The window and mouse records a program gets: the window commands work on
// the host's (stand-in) window, the mouse reads the stand-in mouse, and the
// close-request counter goes through Quorb_GetWindowClose.
TEST(HostRunner, WindowAndMouseRecords) {
    Assembly a = must_assemble(
        "  WINDOW %w\n"
        "  MOUSE %m\n"
        "  INVOKE_TO %width, Quorb_GetWindowWidth, %w\n"
        "  INVOKE_TO %height, Quorb_GetWindowHeight, %w\n"
        "  INVOKE_TO %moved, Quorb_PositionWindow, %w, 50, 60\n"
        "  INVOKE_TO %x, Quorb_GetWindowX, %w\n"
        "  INVOKE_TO %close, Quorb_GetWindowClose, %w\n"
        "  INVOKE_TO %got, Quorb_MouseAquire, %m\n"
        "  INVOKE Quorb_MouseUpdateInputState, %m\n"
        "  INVOKE_TO %mx, Quorb_MouseX, %m\n"
        "  INVOKE_TO %my, Quorb_MouseY, %m\n"
        "  PRINT %width, %height, %moved, %x, %close, %got, %mx, %my\n"
        "  END\n");
    std::ostringstream out;
    quorb::host::RunReport rep = quorb::host::run(a, out);
    ASSERT_TRUE(rep.error.empty()) << rep.error;
#ifdef _WIN32
    // Headless on Windows the record names no real window: it cannot be
    // moved, and the getters answer from the placement the host stored
    // (640 x 480, centred on the stand-in's 1024-pixel-wide area).
    EXPECT_EQ(out.str(), "640 480 0 192 0 1 320 240\n");
#else
    EXPECT_EQ(out.str(), "640 480 1 50 0 1 320 240\n");
#endif
}

// LOAD_IMAGE: a picture file (here one the host's own PNG writer wrote)
// becomes an image; pixels the file makes transparent get the mask colour.
TEST(HostRunner, LoadImageReadsAPictureFile) {
    quorb::host::Picture picture;
    picture.width = 3;
    picture.height = 2;
    picture.rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    std::string error;
    ASSERT_TRUE(quorb::host::write_png("host_picture.png", picture, error)) << error;
    Assembly a = must_assemble(
        "  LOAD_IMAGE %img, \"host_picture.png\"\n"
        "  LOAD_IMAGE %none, \"no_such_picture.png\"\n"
        "  INVOKE_TO %w, Quorb_SurfaceWidth, %img\n"
        "  INVOKE_TO %h, Quorb_SurfaceHeight, %img\n"
        "  INVOKE_TO %mask, Quorb_ImageGetMaskColour, %img\n"
        "  SURFACE %img\n"
        "  INVOKE_TO %a, Quorb_Point, 0, 0\n"
        "  INVOKE_TO %b, Quorb_Point, 2, 1\n"
        "  SCREEN %s\n"
        "  SURFACE %s\n"
        "  BLIT %img, 10, 10, 0\n"
        "  PRINT %none, %w, %h, %mask, %a, %b\n"
        "  END\n");
    std::ostringstream out;
    quorb::host::RunReport rep = quorb::host::run(a, out);
    std::remove("host_picture.png");
    ASSERT_TRUE(rep.error.empty()) << rep.error;
    EXPECT_EQ(out.str(), "0 3 2 16711935 16711680 4608090\n");  // 0xFF00FF, 0xFF0000, 0x46505A
    // The host's PNG writer round trip, seen in the picture of the screen.
    auto px = [&](int x, int y) {
        const uint8_t *p = rep.screen.rgb.data() + (static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3;
        return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    };
    EXPECT_EQ(px(11, 10), 0x00FF00u);
    EXPECT_EQ(px(10, 11), 0x0A141Eu);
}

// A picture with alpha: pixels below half alpha become the mask colour, the
// others keep their colour whatever their alpha.
TEST(HostRunner, LoadImageMasksTransparentPixels) {
    imgtest::PngPlan plan;
    plan.width = 4;
    plan.rows = {{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 127, 9, 9, 9, 0}};
    const imgtest::Bytes png = imgtest::make_png(plan);
    {
        std::ofstream f("host_alpha.png", std::ios::binary);
        f.write(reinterpret_cast<const char *>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    Assembly a = must_assemble(
        "  LOAD_IMAGE %img, \"host_alpha.png\"\n"
        "  SURFACE %img\n"
        "  INVOKE_TO %a, Quorb_Point, 0, 0\n"
        "  INVOKE_TO %b, Quorb_Point, 1, 0\n"
        "  INVOKE_TO %c, Quorb_Point, 2, 0\n"
        "  INVOKE_TO %d, Quorb_Point, 3, 0\n"
        "  HEX $a, %a\n  HEX $b, %b\n  HEX $c, %c\n  HEX $d, %d\n"
        "  PRINT $a, $b, $c, $d\n"
        "  END\n");
    std::ostringstream out;
    quorb::host::RunReport rep = quorb::host::run(a, out);
    std::remove("host_alpha.png");
    ASSERT_TRUE(rep.error.empty()) << rep.error;
    EXPECT_EQ(out.str(), "$00FF0000 $0000FF00 $00FF00FF $00FF00FF\n");
}

TEST(HostRunner, ReportsWhatItCannotCarryOut) {
    Assembly a = must_assemble("  RETURN\n");
    std::ostringstream out;
    quorb::host::RunReport rep = quorb::host::run(a, out);
    EXPECT_EQ(rep.error, "return with no return location on the stack at 0");
    EXPECT_FALSE(rep.ended);
}

}  // namespace
}  // namespace quorb::test
