// Every diagnostic with its position, several per run, and the format.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

using quorb::compiler::Diagnostic;

// One error that a Case expects. Lines and columns count from 1, as the compiler reports them: in
// "x = 1 +" the plus sign is column 7, and the missing value is reported at column 8, just past
// the text.
struct Expected {
    int line, column;
    const char *message;  // the start of it
};

// A whole program with all the errors it must give, in the order they are reported. Warnings don't
// belong here: the test drops them before it compares.
struct Case {
    const char *source;
    std::vector<Expected> errors;
};

// The column tells which part is blamed. In y$ = 5 it is the value, column 6; in Print "a" + 1 it
// is the operator, column 11. A wrong argument, as in x = f(2), is reported at the argument,
// column 7, but a wrong number of them, as in x = f(1, 2), at the function's name, column 5.
const std::vector<Case> kCases = {
    {"x = 1 +\n", {{1, 8, "expected a value but found the end of the statement"}}},
    // Array parameters take the caller's array itself, of their type and shape.
    {"Sub f(a())\nEnd Sub\nn = 3\nf n\n", {{4, 3, "argument 1 of 'f' is an array of Integer with 1 dimension"}}},
    {"Sub f(a(,) As Float)\nEnd Sub\nDim b#(2)\nf b#\n", {{4, 3, "argument 1 of 'f' is an array of Float with 2 dimensions"}}},
    {"Sub f(a$())\nEnd Sub\nDim b(2)\nf b\n", {{4, 3, "argument 1 of 'f' is an array of String with 1 dimension"}}},
    {"Sub f(a())\nEnd Sub\nDim b(2)\nf b(1)\n", {{4, 3, "argument 1 of 'f' is an array of Integer"}}},
    {"Sub f(a())\n ReDim a(9)\nEnd Sub\nDim b(2)\nf b\n", {{2, 8, "'a' is the caller's array: ReDim it where it was made"}}},
    {"Print \"a\" + 1\n", {{1, 11, "'+' joins two Strings, but one side is a number"}}},
    {"y$ = 5\n", {{1, 6, "the value is a number where a String is needed"}}},
    {"n = \"5\"\n", {{1, 5, "the value is a String where a number is needed"}}},
    {"Foo 1, 2\n", {{1, 1, "there is no command 'Foo'"}}},
    {"Dim a(3)\na = 4\n", {{2, 1, "'a' is an array: assign to one element"}}},
    {"Dim a(3)\nx = a(1, 2)\n", {{2, 5, "'a' has 1 dimension(s) but 2 index(es) are given"}}},
    {"Goto nowhere\n", {{1, 1, "there is no label 'nowhere'"}}},
    {"Print Left$(\"a\")\n", {{1, 7, "'Left$' takes 2 argument(s) but 1 is given"}}},
    {"If 1 Then\nPrint 1\n", {{1, 1, "this block has no EndIf"}}},
    {"w = 9999999999\n", {{1, 5, "the number 9999999999 does not fit in an integer"}}},
    {"Print \"abc\n", {{1, 7, "this text has no closing quote"}}},
    {"Exit For\n", {{1, 1, "Exit for is not inside such a block"}}},
    {"Next\n", {{1, 1, "'Next' closes no block here"}}},
    {"Dim x As Thing\n", {{1, 5, "there is no type named 'Thing'"}}},
    {"Dim x# As String\n", {{1, 5, "the suffix '#' says Float but the declaration says String"}}},
    {"Const k = 1\nk = 2\n", {{2, 1, "'k' is a constant and cannot be changed"}}},
    {"x = 1\nConst c = x\n", {{2, 11, "a Const needs a value known before the program runs"}}},
    {"Type P\n a\nEndType\nDim p As P\np.b = 1\n", {{5, 3, "the record type P has no field 'b'"}}},
    {"Type P\n a\nEndType\nDim p As P\nx = p\n", {{5, 5, "'p' is a record: use its fields"}}},
    // A field's array index that is itself wrong is one error, not a crash.
    {"Type P\n h(4)\nEndType\nDim p As P\np.h(?) = 7\nx = p.h(1, 2)\n",
     {{5, 3, "a field's array takes an index"}, {5, 5, "unexpected character '?'"},
      {6, 7, "a field's array has one dimension"}}},
    {"Sub s()\nEnd Sub\nx = s()\n", {{3, 5, "the Sub 's' gives no value"}}},
    {"Function f(a)\n Return a\nEnd Function\nx = f(1, 2)\n", {{4, 5, "'f' takes 1 argument(s) but 2 are given"}}},
    {"Function f(a$)\n Return 1\nEnd Function\nx = f(2)\n", {{4, 7, "argument 1 is a number where a String is needed"}}},
    {"x = Box(1, 2, 3, 4, 5, 6)\n", {{1, 5, "'Box' gives no value"}}},
    {"Box 1, 2, \"c\", 4, 5, 6\n", {{1, 11, "argument 3 of Box is a String where a number is needed"}}},
    {"ImageCreate 1, 2\n", {{1, 1, "'Quorb_ImageCreate' takes 5 argument(s) but 2 are given"}}},
    {"Line 1, 2, 3, 4, 5, \"m\"\n", {{1, 21, "argument 6 of Line is a String where a number is needed"}}},
    {"Print 1 2\n", {{1, 9, "expected ';' or ',' between the items of Print"}}},
    {"Data x\n", {{1, 6, "a Data item is a constant number or text"}}},
    {"Gosub g\nEnd\nSub s()\nGosub g\nEnd Sub\ng:\nReturn\n", {{4, 1, "Gosub belongs to the main program"}}},
    {"Include \"missing.bas\"\n", {{1, 9, "cannot read the included file 'missing.bas'"}}},
    {"If \"a\" Then Print 1\n", {{1, 4, "a condition is a number (0 is false), not a String"}}},
    {"x = 1 @ 2\n", {{1, 7, "unexpected character '@'"}, {1, 9, "expected the end of the statement"}}},
    {"Function f()\n Exit Sub\nEnd Function\nx = f()\n", {{2, 2, "Exit Sub outside a Sub"}}},
    // Several errors in one run: each statement is checked after a bad one.
    {"x = \nPrint \"a\" + 1\ny$ = 2\nGoto none\nPrint 1\n",
     {{1, 5, "expected a value"}, {2, 11, "'+' joins"}, {3, 6, "the value is a number"}, {4, 1, "there is no label"}}},
};

TEST(Diagnostics, EachHasItsPosition) {
    for (const Case &c : kCases) {
        quorb::test::Outcome o = quorb::test::compile_and_run(c.source);
        EXPECT_FALSE(o.compiled) << c.source;
        // These point into o.diagnostics, so they hold only while o lives and that vector stays
        // unchanged, here to the end of the pass.
        std::vector<const Diagnostic *> errors;
        for (const Diagnostic &d : o.diagnostics)
            if (d.severity == Diagnostic::Severity::ERROR) errors.push_back(&d);
        // The count must match exactly, so a needless follow-on error fails a row just as a
        // missing one does. An ASSERT, because the loop below indexes both lists by errors.size().
        // When it fails it leaves the test, and the rows after it are not run.
        ASSERT_EQ(errors.size(), c.errors.size()) << c.source << quorb::test::errors_of(o);
        for (size_t i = 0; i < errors.size(); ++i) {
            // The main source goes by this name in diagnostics, though the call above passes no
            // name.
            EXPECT_EQ(errors[i]->file, "test.bas");
            EXPECT_EQ(errors[i]->line, c.errors[i].line) << c.source;
            EXPECT_EQ(errors[i]->column, c.errors[i].column) << c.source << errors[i]->message;
            // Starting at 0, rfind can match only at index 0, so this tests for a prefix. "there
            // is no label" accepts a message that goes on with a name, but not one that has these
            // words further in.
            EXPECT_EQ(errors[i]->message.rfind(c.errors[i].message, 0), 0u) << c.source << "got: " << errors[i]->message;
        }
    }
}

// Inputs nested past what the compiler takes give an error, not a crash.
TEST(Diagnostics, DeepNestingIsAnError) {
    // Gives n copies of s end to end, and an empty string for n = 0.
    auto repeat = [](const std::string &s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += s;
        return r;
    };
    // The brackets and the long sum are well formed, so only their size can make them fail. The
    // While blocks are never closed, but each For has its Next: 50000 of both.
    const std::string inputs[] = {
        "x = " + repeat("(", 100000) + "1" + repeat(")", 100000) + "\n",
        "x = " + repeat("1 + ", 100000) + "1\n",
        "x = " + repeat("Not ", 100000) + "1\n",
        "x = " + repeat("-", 100000) + "1\n",
        "x = p" + repeat(".f", 100000) + "\n",
        repeat("If 1 Then ", 100000) + "Print 1\n",
        repeat("While 1\n", 100000),
        repeat("For i = 1 To 2\n", 50000) + repeat("Next\n", 50000),
    };
    for (const std::string &in : inputs) {
        quorb::test::Outcome o = quorb::test::compile_and_run(in);
        // Only the start of the source is shown: the If input alone is over a million characters
        // long.
        EXPECT_FALSE(o.compiled) << in.substr(0, 40);
        // Which error comes is left open, as long as there is one. A crash would end the whole
        // test run before this line.
        ASSERT_FALSE(o.diagnostics.empty());
    }
}

TEST(Diagnostics, WarnAboutUnusedVariablesAndUnreachableCode) {
    quorb::test::Outcome o = quorb::test::compile_and_run(
        "Dim unused\nx = 1\nPrint 2\nEnd\nPrint 3\nFunction f(p)\n Local t\n Return 1\n Print 4\nEnd Function\nPrint f(1)\n");
    // Warnings alone must not stop a program from compiling and running.
    ASSERT_TRUE(o.compiled) << quorb::test::errors_of(o);
    std::vector<std::string> got;
    for (const Diagnostic &d : o.diagnostics) {
        EXPECT_EQ(d.severity, Diagnostic::Severity::WARNING);
        // Position and text go into one string, so that comparing the two lists below checks
        // position, wording, order and number at once.
        got.push_back(std::to_string(d.line) + ":" + std::to_string(d.column) + " " + d.message);
    }
    // In source order, main program and function alike: the parameter at 6:12 and the local at 7:8
    // come between the two unreachable statements.
    std::vector<std::string> want = {"1:5 the variable 'unused' is never read", "2:1 the variable 'x' is never read",
                                     "5:1 this code is never reached", "6:12 the variable 'p' is never read",
                                     "7:8 the variable 't' is never read", "9:2 this code is never reached"};
    EXPECT_EQ(got, want);
    // End stops the program after the first Print, so neither Print 3 nor the call of f shows
    // anything.
    EXPECT_EQ(o.output, "2\n");
}

// A variable named like a built-in (a command of the runner, a string
// function, an export) is warned about where it is made, declared or not.
TEST(Diagnostics, WarnAboutVariablesThatHideBuiltIns) {
    // Four names hide a built-in, made in three ways: by a first assignment, by Dim and by Local.
    // boxes is there to show that only a whole name counts, not one that merely begins like box.
    quorb::test::Outcome o = quorb::test::compile_and_run(
        "len = 3\nDim Mid$ As String\nbox = 1\nboxes = 2\nSub s()\n Local frame\n frame = 1\n Print frame\nEnd Sub\n"
        "s\nPrint len + box + boxes; Mid$\n");
    ASSERT_TRUE(o.compiled) << quorb::test::errors_of(o);
    std::vector<std::string> got;
    // Picks the warnings by their wording, so others that this program might get do not matter
    // here.
    for (const Diagnostic &d : o.diagnostics)
        if (d.message.find("built-in") != std::string::npos) got.push_back(std::to_string(d.line) + ":" + std::to_string(d.column) + " " + d.message);
    std::vector<std::string> want = {"1:1 the variable 'len' has the name of a built-in, which it hides",
                                     "2:5 the variable 'Mid$' has the name of a built-in, which it hides",
                                     "3:1 the variable 'box' has the name of a built-in, which it hides",
                                     "6:8 the variable 'frame' has the name of a built-in, which it hides"};
    EXPECT_EQ(got, want);
    // The variables win over the built-ins: s prints its own frame, 1, then 3 + 1 + 2 gives 6,
    // followed by the empty Mid$.
    EXPECT_EQ(o.output, "1\n6\n");
}

// Called or not, wherever the callers are: before or after the procedure,
// in the main program or in another procedure.
TEST(Diagnostics, WarnAboutProceduresNeverCalled) {
    // The first two programs differ only in whether the called Sub stands before or after its
    // caller. In the last one a is called only from b, which nobody calls: just b is reported, so
    // a call counts even from a procedure that is itself never called.
    const struct {
        const char *program;
        std::vector<std::string> warned;  // the procedures never called
    } cases[] = {
        {"Sub a()\n Print 1\nEnd Sub\nSub b()\n a\nEnd Sub\nb\n", {}},
        {"Sub b()\n a\nEnd Sub\nSub a()\n Print 1\nEnd Sub\nb\n", {}},
        {"Function a()\n Return 1\nEnd Function\nFunction b()\n Return a() + 1\nEnd Function\nPrint b()\n", {}},
        {"Sub a()\n Print 1\nEnd Sub\nSub b()\n Print 2\nEnd Sub\nb\n", {"1:1 the procedure 'a' is never called"}},
        {"Sub a()\n Print 1\nEnd Sub\nSub b()\n a\nEnd Sub\n", {"4:1 the procedure 'b' is never called"}},
    };
    for (const auto &c : cases) {
        quorb::test::Outcome o = quorb::test::compile_and_run(c.program);
        ASSERT_TRUE(o.compiled) << c.program << quorb::test::errors_of(o);
        std::vector<std::string> got;
        // Nothing is filtered out here, so an empty warned list means that the program gives no
        // diagnostic of any kind.
        for (const Diagnostic &d : o.diagnostics)
            got.push_back(std::to_string(d.line) + ":" + std::to_string(d.column) + " " + d.message);
        EXPECT_EQ(got, c.warned) << c.program;
    }
}

TEST(Diagnostics, WarnWhenAProcedureMakesItsOwnVariableOfAMainName) {
    quorb::test::Outcome o = quorb::test::compile_and_run("score = 5\nSub show()\n Print score\nEnd Sub\nshow\nPrint score\n");
    ASSERT_TRUE(o.compiled);
    // An ASSERT, since the lines below read element 0.
    ASSERT_EQ(o.diagnostics.size(), 1u);
    EXPECT_EQ(o.diagnostics[0].line, 3);
    EXPECT_EQ(o.diagnostics[0].column, 8);
    EXPECT_EQ(o.diagnostics[0].help, "declare it with Global in the main program to share it");
    // The Sub's own score starts at 0, and the main program's 5 is left as it was.
    EXPECT_EQ(o.output, "0\n5\n");
}

TEST(Diagnostics, FormatShowsTheLineACaretAndHelp) {
    // The severity is not set before the first format call, which expects "error": that is the
    // default of a Diagnostic.
    Diagnostic d;
    d.file = "game.bas";
    d.line = 3;
    d.column = 9;
    d.message = "the value is a number where a String is needed";
    d.help = "Str$() turns a number into text";
    // The caret goes under column 9, so 8 characters stand before it. The tab of the source line
    // is copied as a tab and 7 spaces follow, which keeps the caret in place whatever the width of
    // a tab.
    EXPECT_EQ(quorb::compiler::format(d, "\tname$ = 5"),
              "game.bas:3:9: error: the value is a number where a String is needed\n\tname$ = 5\n\t       ^\n"
              "help: Str$() turns a number into text\n");
    d.severity = Diagnostic::Severity::WARNING;
    // With no help text the help line is left out altogether, not printed empty.
    d.help.clear();
    // Column 9 lies far beyond this one-character line. The caret then stops just past the end of
    // the text, at column 2.
    EXPECT_EQ(quorb::compiler::format(d, "x"), "game.bas:3:9: warning: the value is a number where a String is needed\nx\n ^\n");
}

TEST(Diagnostics, IncludedFilesAreNamed) {
    // Stands in for the disk: it gets the path as written in Include and the name of the including
    // file, fills text, and returns false for a file that cannot be read.
    auto read = [](const std::string &path, const std::string &from, std::string &text) {
        EXPECT_EQ(from, "test.bas");
        if (path != "part.bas") return false;
        text = "Sub helper()\n y$ = 1\nEnd Sub\n";
        return true;
    };
    quorb::test::Outcome o = quorb::test::compile_and_run("Include \"part.bas\"\nhelper\n", "", read);
    // Just the error: y$ is never read either, but no warning about that comes with it.
    ASSERT_EQ(o.diagnostics.size(), 1u);
    EXPECT_EQ(o.diagnostics[0].file, "part.bas");
    // Counted from the start of part.bas, not from the Include line of the main file: the value 1
    // is column 7 of that file's second line.
    EXPECT_EQ(o.diagnostics[0].line, 2);
    EXPECT_EQ(o.diagnostics[0].column, 7);
}

// The tree keeps names and texts where the parser found them: in every file's
// text, short ones too, read while more names and files came. Messages show
// them as written, wherever they were read.
TEST(Diagnostics, NamesAsWrittenInEveryFile) {
    auto read = [](const std::string &path, const std::string &, std::string &text) {
        if (path == "a.bas") text = "Sub T()\n Print Zed(1)\nEnd Sub\n";
        else if (path == "b.bas") text = "Sub U(s$)\n qUux 2\n Print s$ + \"\"\"!\"\nEnd Sub\n";
        else return false;
        return true;
    };
    // Each file has its own faults, and the names mix upper and lower case, so a message that
    // changed the spelling or took its text from the wrong file would show.
    quorb::test::Outcome o = quorb::test::compile_and_run(
        "Include \"a.bas\"\nInclude \"b.bas\"\nT\nU \"q\"\"r\"\nDim Alpha(2)\nAlpha = 1\nBeta.f = 2\n", "", read);
    // File and message only; positions are not compared in this test.
    std::vector<std::pair<std::string, std::string>> got;
    for (const Diagnostic &d : o.diagnostics)
        if (d.severity == Diagnostic::Severity::ERROR) got.emplace_back(d.file, d.message);
    // The main program's errors come first although its faulty lines follow both Includes. Those
    // inside the procedures come after, in the order the files were included.
    const std::vector<std::pair<std::string, std::string>> want = {
        {"test.bas", "'Alpha' is an array: assign to one element"},
        {"test.bas", "'Beta' is not a record"},
        {"a.bas", "there is no function or array 'Zed'"},
        {"b.bas", "there is no command 'qUux'"},
    };
    EXPECT_EQ(got, want) << quorb::test::errors_of(o);
}

// The same texts, run: string literals with doubled quotes in an included file
// and in the main file, a label in a procedure.
TEST(Diagnostics, TextsOfEveryFileRun) {
    auto read = [](const std::string &path, const std::string &, std::string &text) {
        if (path != "b.bas") return false;
        // If the jump to Far failed to skip it, "no" would appear in the output.
        text = "Sub U(s$)\n Goto Far\n Print \"no\"\n Far:\n Print s$ + \"\"\"!\"\nEnd Sub\n";
        return true;
    };
    quorb::test::Outcome o = quorb::test::compile_and_run("Include \"b.bas\"\nU \"q\"\"r\"\n", "", read);
    ASSERT_TRUE(o.compiled) << quorb::test::errors_of(o);
    // The argument "q""r" is the text q"r, and the literal """!" is the text "!, so joined they
    // print q"r"!.
    EXPECT_EQ(o.output, "q\"r\"!\n");
}

}  // namespace
