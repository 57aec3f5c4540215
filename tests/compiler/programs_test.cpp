// Programs with the output they must print, compiled and run on the VM.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

// Compiles small BASIC programs, runs them on the VM and compares what they print, how they stop
// and how many banks they leave in use with what is expected. kCases feeds the parameterized
// Programs suite, one test to a row, while kFailures and kManyTimes are walked by loops inside
// single tests. The remaining tests build their source in code or supply an included file
// themselves. Each program goes through compile_and_run, which gives it its own image, streams and
// Outcome, so a test that needs a comparison runs the program twice with different counts.
struct Case {
    const char *name;
    const char *source;
    // Compared whole, so spaces and the final newline count. A Print that ends in a semicolon
    // leaves its line open.
    const char *output;
    // Rows that read nothing leave this out and get an empty input. The row named input supplies
    // it: its prompts print without a line break, then 3 + 1.5 follows the name, giving "NameTwo
    // numbersann4.5".
    const char *input = "";
};

const Case kCases[] = {
    {"arithmetic", "Print 1 + 2 * 3; \" \"; (1 + 2) * 3; \" \"; 7 / 2; \" \"; 7 \\ 2; \" \"; -7 \\ 2; \" \"; 7 Mod 3; \" \"; -7 Mod 3\n",
     "7 9 3.5 3 -3 1 -1\n"},
    {"power and unary minus", "Print 2 ^ 10; \" \"; -2 ^ 2; \" \"; 2 ^ -1\n", "1024 -4 0.5\n"},
    {"integer wrap", "x = 2147483647\nx = x + 1\nPrint x\nPrint 65536 * 65536\n", "-2147483648\n0\n"},
    {"division by zero gives 0", "a = 5: b = 0\nPrint a \\ b; \" \"; a / b; \" \"; a Mod b\n", "0 0 5\n"},
    {"mixed types", "i = 3\nf# = 0.5\nPrint i + f#; \" \"; i * f#\nj = f# * 7\nPrint j\n", "3.5 1.5\n3\n"},
    {"comparisons and logic", "Print 3 < 4; 3 = 4; Not 0; Not 5; 6 And 3; 6 Or 3; 6 Xor 3\n", "1010275\n"},
    {"large integers compare exactly", "a = 16777217: b = 16777216\nPrint a = b; a <> b\n", "01\n"},
    {"strings", "s$ = \"Hello, World\"\nPrint Len(s$); Left$(s$, 5); Right$(s$, 5); Mid$(s$, 8); Mid$(s$, 1, 4)\n"
                "Print UCase$(s$); LCase$(\"ABC\"); Instr(s$, \"o\"); Instr(s$, \"o\", 6)\n",
     "12HelloWorldWorldHell\nHELLO, WORLDabc59\n"},
    {"string functions", "Print \"[\" + Trim$(\"  ab  \") + \"]\"; Chr$(65); Asc(\"a\"); String$(3, \"xy\"); \"[\" + Space$(2) + \"]\"\n"
                         "Print Replace$(\"a-b-c\", \"-\", \"+\"); Str$(42); Val(\"2.5\") * 2\n"
                         "n = Split(\"red, green,blue\", \",\")\nPrint n; Part$(1); Part$(3)\n",
     "[ab]A97xyxyxy[  ]\na+b+c425\n3redblue\n"},
    {"string comparison", "Print \"abc\" < \"abd\"; \"b\" > \"abc\"; \"x\" = \"x\"; \"ab\" < \"abc\"\na$ = \"q\"\nIf a$ <> \"r\" Then Print \"diff\"\n",
     "1111\ndiff\n"},
    {"print separators", "Print 1, 2; 3\nPrint \"a\"; Tab(5); \"b\"; Spc(2); \"c\"\nPrint \"x\";\nPrint \"y\"\n",
     "1             23\na   b  c\nxy\n"},
    {"if forms", "x = 5\nIf x > 3 Then Print \"big\" Else Print \"small\"\nIf x = 1 Then\n Print 1\nElseIf x = 5 Then\n Print 5\nElse\n Print 0\nEndIf\n"
                 "If x < 0 Then Print \"neg\": Print \"never\"\nPrint \"end\"\n",
     "big\n5\nend\n"},
    {"for loops", "For i = 1 To 3: Print i;: Next\nPrint\nFor i = 10 To 1 Step -3: Print i; \" \";: Next\nPrint\n"
                  "For f# = 0 To 1 Step 0.25: Print f#; \" \";: Next\nPrint\nFor i = 5 To 1: Print \"no\": Next\nPrint \"done\"\n",
     "123\n10 7 4 1 \n0 0.25 0.5 0.75 1 \ndone\n"},
    {"while do repeat", "i = 0\nWhile i < 3\n i = i + 1\nWend\nPrint i\nDo\n i = i - 1\nLoop Until i = 0\nPrint i\n"
                        "Do While i < 2: i = i + 1: Loop\nPrint i\nRepeat\n i = i * 3\nUntil i > 50\nPrint i\n",
     "3\n0\n2\n54\n"},
    {"exit", "For i = 1 To 10\n If i = 4 Then Exit For\nNext\nPrint i\nDo\n j = j + 1\n If j > 6 Then Exit Do\nLoop\nPrint j\n", "4\n7\n"},
    {"select dense and ranges", "For k = 0 To 6\nSelect Case k\nCase 1: Print \"a\";\nCase 2, 3: Print \"b\";\nCase 4 To 5: Print \"c\";\nCase Else: Print \"-\";\nEnd Select\nNext\nPrint\n"
                                "s$ = \"hi\"\nSelect s$\nCase \"ho\": Print 1\nCase \"hi\": Print 2\nEnd Select\n"
                                "x# = 2.5\nSelect x#\nCase Is < 1: Print \"lt\"\nCase 2 To 3: Print \"in\"\nEnd Select\n",
     "-abbcc-\n2\nin\n"},
    {"goto gosub on", "Gosub sub1\nOn 2 Goto l1, l2, l3\nl1: Print \"one\"\nl2: Print \"two\"\nOn 1 Gosub sub1\nEnd\nl3: Print \"three\"\nsub1:\n Print \"sub\"\nReturn\n",
     "sub\ntwo\nsub\n"},
    // A Goto is a jump, however often it runs (a Gosub would fill the stack).
    {"goto loops", "i = 0\nagain:\ni = i + 1\nIf i < 100000 Then Goto again\nPrint i\n"
                   "Sub count()\n Local n\nmore:\n n = n + 1\n If n < 70000 Then Goto more\n Goto done\n Print \"no\"\ndone:\n Print n\nEnd Sub\ncount\n",
     "100000\n70000\n"},
    // Arrays passed to procedures are the caller's own, of any type and shape,
    // through recursion too.
    {"array parameters",
     "Type Point\n  x\n  y\nEndType\nFunction total(a())\n  Local s\n  For i = 0 To UBound(a)\n"
     "    s = s + a(i)\n  Next\n  Return s\nEnd Function\nSub fill(m#(,), v#)\n"
     "  For r = 0 To UBound(m#, 1)\n    For c = 0 To UBound(m#, 2)\n      m#(r, c) = v# * (r + 1) + c\n"
     "    Next\n  Next\nEnd Sub\nFunction sumsq#(m#(,))\n  s# = 0\n"
     "  For r = 0 To UBound(m#, 1): For c = 0 To UBound(m#, 2): s# = s# + m#(r, c): Next: Next\n"
     "  Return s#\nEnd Function\nSub shift(p() As Point, dx)\n  For i = 0 To UBound(p)\n"
     "    p(i).x = p(i).x + dx\n  Next\nEnd Sub\nFunction depth(a(), n)\n  If n = 0 Then Return a(0)\n"
     "  a(n) = a(n) + depth(a, n - 1)\n  Return a(n)\nEnd Function\nSub names(s$())\n"
     "  s$(1) = s$(0) + \"!\"\nEnd Sub\nDim v(4)\nFor i = 0 To 4: v(i) = i * 10: Next\n"
     "Print total(v); \" \"; total(v())\nDim g#(1, 2)\nfill g#, 0.5\nPrint sumsq#(g#); \" \"; g#(1, 2)\n"
     "Dim pts(2) As Point\npts(1).x = 5\nshift pts, 3\nPrint pts(0).x; \" \"; pts(1).x\n"
     "Print depth(v, 4); \" \"; v(2)\nDim w$(1)\nw$(0) = \"hi\"\nnames w$\nPrint w$(1)\n",
     "100 100\n10.5 3\n3 8\n100 30\nhi!\n"},
    {"line numbers", "10 Print \"a\"\n20 Goto 40\n30 Print \"b\"\n40 Print \"c\"\n", "a\nc\n"},
    {"functions and subs", "Function add(a, b)\n Return a + b\nEnd Function\nSub show(s$, n)\n Print s$; n\nEnd Sub\nshow \"sum\", add(2, 3)\n"
                           "Function twice$(s$)\n twice$ = s$ + s$\nEnd Function\nPrint twice$(\"ab\")\n",
     "sum5\nabab\n"},
    {"recursion with integers", "Function fib(n)\n If n < 2 Then Return n\n Return fib(n - 1) + fib(n - 2)\nEnd Function\nPrint fib(20)\n", "6765\n"},
    // A large frame makes the VM stack larger: the chain may still go 16,384
    // calls deep. Mutual recursion is recursion too.
    {"recursion goes 16,000 calls deep whatever its frame",
     "Function d(n)\n Dim a, b, c, e, f, g, h, k, m, p, q, r\n a = n: b = n: c = n: e = n: f = n: g = n\n"
     " h = n: k = n: m = n: p = n: q = n: r = n\n If n = 0 Then Return 0\n"
     " Return d(n - 1) + 1 + a + b + c + e + f + g + h + k + m + p + q + r - 12 * n\nEnd Function\n"
     "Function odd(n)\n If n = 0 Then Return 0\n Return even(n - 1)\nEnd Function\n"
     "Function even(n)\n If n = 0 Then Return 1\n Return odd(n - 1)\nEnd Function\n"
     "Print d(16000); odd(15001); even(15001)\n",
     "1600010\n"},
    // A leading "If ... Then Return ..." is tested before anything is saved:
    // its temporaries must not be the ones a caller holds across a call.
    {"recursion with a test on the way in",
     "Global calls\nFunction h(n)\n If n * n - n <= 0 Then Return n * 3 + 1\n calls = calls + 1\n"
     " Return n * 3 + h(n - 1) * 2 - h(n - 2)\nEnd Function\n"
     "Function half#(n, s$)\n If n < 1 Or s$ = \"\" Then Return n\n Return half#(n - 1, Mid$(s$, 2)) / 2 + 0.5\nEnd Function\n"
     "Sub count(n)\n If n = 0 Then Return\n calls = calls + 1\n count n - 1\nEnd Sub\n"
     "For k = 0 To 9: Print h(k); \" \";: Next\nPrint\nPrint calls\ncalls = 0\ncount 5\nPrint calls\n"
     "Print half#(3, \"abcd\")\nPrint half#(3, \"ab\")\n",
     "1 4 13 31 61 106 169 253 361 496 \n133\n5\n0.875\n1\n"},
    {"recursion keeps floats, strings and locals exactly",
     "Function f#(x#, depth)\n Local y# = x# * 1.5\n Local s$ = \"<\" + Str$(depth)\n If depth = 0 Then Return y#\n r# = f#(x# + 0.25, depth - 1)\n"
     " acc$ = acc$ + s$\n Return r# + y# + 0.125\nEnd Function\nGlobal acc$\nPrint f#(0.1, 3)\nPrint acc$\n",
     "3.2250004\n<1<2<3\n"},
    {"recursion keeps the values a statement holds across its calls",
     "Function g(n)\n If n <= 0 Then Return 1\n Return n * 3 + g(n - 1) * 2 - g(n - 2) + (n Mod 3) * g(n - 3)\nEnd Function\n"
     "Function h$(s$, n)\n If n = 0 Then Return s$\n Return h$(s$ + Str$(n), n - 1) + \"|\" + s$\nEnd Function\n"
     "Function acc(n)\n acc = n\n If n > 0 Then acc = acc + acc(n - 1) * 10\nEnd Function\n"
     "For k = 0 To 11: Print g(k); \" \";: Next\nPrint\nPrint h$(\"a\", 4)\nPrint acc(4)\n",
     "1 5 17 38 76 163 268 470 1022 1601 2680 5836 \na4321|a432|a43|a4|a\n1234\n"},
    {"a Function left without a value gives zero, whatever a call before left behind",
     "Function g(n)\n If n > 0 Then Return n * 2\nEnd Function\n"
     "Function h(n)\n x = g(n)\n If n = 1 Then Exit Function\n If n = 2 Then Return\n Return x + 1\nEnd Function\n"
     "Function s$(n)\n t$ = \"q\" + Str$(g(n))\n If n = 0 Then Exit Function\n Return t$\nEnd Function\n"
     "Function f#(n)\n y# = g(n) + 0.5\n If n = 0 Then Exit Function\n Return y#\nEnd Function\n"
     "Function r(n)\n If n > 0 Then x = r(n - 1) + 5\n If n = 3 Then Return x\nEnd Function\n"
     "Print h(1); h(2); h(3); g(0); \"[\"; s$(0); \"]\"; s$(2); f#(0); \" \"; f#(1); \" \"; r(2); \" \"; r(3)\n",
     "0070[]q40 2.5 0 5\n"},
    {"float parameters and results keep fractions", "Function mid#(a#, b#)\n Return (a# + b#) / 2\nEnd Function\nPrint mid#(0.25, 0.5)\n", "0.375\n"},
    {"globals", "Global total\nSub add(n)\n total = total + n\nEnd Sub\nFor i = 1 To 4: add i: Next\nPrint total\n", "10\n"},
    {"arrays", "Dim a(5)\nFor i = 0 To 5: a(i) = i * i: Next\nPrint a(5); UBound(a)\nDim m#(2, 3)\nm#(1, 2) = 1.5\nPrint m#(1, 2); m#(0, 0)\n"
               "Dim s$(3)\ns$(2) = \"x\"\nPrint \"[\" + s$(1) + s$(2) + \"]\"\nDim c(1, 1, 2)\nc(1, 1, 2) = 7\nPrint c(1, 1, 2)\n",
     "255\n1.50\n[x]\n7\n"},
    {"redim keeps contents", "Dim a(2)\na(0) = 1: a(2) = 3\nReDim a(5)\na(5) = 6\nPrint a(0); a(2); a(5); UBound(a)\nDim s$(1)\ns$(1) = \"k\"\nReDim s$(3)\nPrint s$(1)\n",
     "1365\nk\n"},
    {"records", "Type Ship\n x As Float\n lives\n name$\n hits(2)\nEndType\nDim s As Ship\ns.x = 1.5: s.lives = 3: s.name$ = \"ace\": s.hits(2) = 4\n"
                "Print s.x; s.lives; s.name$; s.hits(2)\nDim fleet(3) As Ship\nfleet(2).lives = 9\nfleet(2).name$ = \"b\"\nfleet(1) = s\n"
                "Print fleet(2).lives; fleet(1).name$; fleet(1).x\nSub hurt(t As Ship)\n t.lives = t.lives - 1\nEnd Sub\nhurt s\nPrint s.lives\n",
     "1.53ace4\n9ace1.5\n2\n"},
    {"const", "Const Size = 4, Name$ = \"q\"\nConst Half# = Size / 8\nPrint Size * 2; Name$; Half#\nPrint DrawBlend; True\n", "8q0.5\n161\n"},
    {"data read restore", "Data 1, \"two\", 3.5\nlater:\nData -4\nRead a, b$, c#\nRead d\nPrint a; b$; c#; d\nRestore later\nRead e\nPrint e\nRestore\nRead f$\nPrint f$\n",
     "1two3.5-4\n-4\n1\n"},
    {"input", "Input \"Name\"; n$\nInput \"Two numbers\", a, b#\nPrint n$; a + b#\n", "NameTwo numbersann4.5\n", "ann\n3, 1.5\n"},
    {"exports by short name", "Print Rnd(0) >= 0; StrLen(\"abcd\")\nh = NewQuorbStr(0)\nStrStringL h, 42\nPrint BankExist(h)\n", "14\n1\n"},
    {"includes", "Include \"lib.bas\"\nPrint twice(21)\n", "42\n"},
    {"local arrays and records on each call", "Type P\n v\nEndType\nSub s(n)\n Dim a(n)\n Dim r As P\n a(n) = n: r.v = r.v + n\n Print a(n); r.v; UBound(a)\nEnd Sub\n"
                                              "For k = 1 To 3: s k: Next\n",
     "111\n222\n333\n"},
    {"float conditions are true unless zero", "f# = 0.5\nIf f# Then Print \"a\";\nIf Not f# Then Print \"b\";\ng# = 0\nIf g# Then Print \"c\";\n"
                                              "n = 0\nRepeat\n f# = f# - 0.25\n n = n + 1\nUntil f# = 0\nPrint n;\n"
                                              "h# = 0.75\nDo\n h# = h# - 0.25\n n = n + 1\nLoop While h#\nPrint n\n",
     "ab25\n"},
    // Steps of one (the VM's increment) wrap as the VM's adds do, in either order.
    {"steps of one wrap", "x = -2147483647 - 1\nx = x - 1\ny = 2147483647\ny = 1 + y\nz# = 0.5\nz# = z# + 1\nPrint x; \" \"; y; \" \"; z#\n",
     "2147483647 -2147483648 1.5\n"},
    {"integer tests at the edges", "For k = -2 To 2\n If k < 0 Then Print \"<\";\n If k <= 0 Then Print \"L\";\n If k > 0 Then Print \">\";\n"
                                   " If k >= 0 Then Print \"G\";\n If k = 0 Then Print \"=\";\n If k <> 0 Then Print \"!\";\nNext\nPrint\n"
                                   "big = 2147483647\nIf big > 16777216 Then Print \"big\"\nIf big - 1 <> big Then Print \"exact\"\n",
     "<L!<L!LG=>G!>G!\nbig\nexact\n"},
    {"appending to a String", "s$ = \"ab\"\nFor i = 1 To 3\n s$ = s$ + Str$(i)\nNext\ns$ = s$ + s$\nt$ = \"<\" + s$\nPrint s$; \" \"; t$; Len(s$)\n",
     "ab123ab123 <ab123ab12310\n"},
    {"end stops", "Print 1\nEnd\nPrint 2\n", "1\n"},
    {"comments and case", "' a comment\nREM another\nPRINT \"x\" ' trailing\nprint \"y\": rem more\nDIM A(2): a(1) = 4: PrInT A(1)\n", "x\ny\n4\n"},
};

// Needs no members: the row under test comes from GetParam, and nothing is set up or carried over
// between rows.
class Programs : public ::testing::TestWithParam<Case> {};

TEST_P(Programs, PrintWhatTheyShould) {
    const Case &c = GetParam();
    // Stands in for the disk when a program says Include. Every row gets it, but it knows one
    // name, lib.bas, and returns false for another. The includes row calls twice(21) from this
    // text and prints 42.
    auto read = [](const std::string &path, const std::string &, std::string &text) {
        if (path != "lib.bas") return false;
        text = "Function twice(n)\n Return n * 2\nEnd Function\n";
        return true;
    };
    quorb::test::Outcome o = quorb::test::compile_and_run(c.source, c.input, read);
    // Stops here on a compile failure, because the program was then never run and the checks below
    // would add nothing to the diagnostics shown.
    ASSERT_TRUE(o.compiled) << quorb::test::errors_of(o);
    EXPECT_EQ(o.error, "");
    // True both for programs that reach an End and for those that run off their last line, as most
    // rows do; a run-time error leaves it false.
    EXPECT_TRUE(o.ended);
    EXPECT_EQ(o.output, c.output);
}

// TEST_P runs nothing until it is instantiated. The prefix makes the suite Language/Programs,
// which keeps it apart from the plain Programs tests at the end of the file.
INSTANTIATE_TEST_SUITE_P(Language, Programs, ::testing::ValuesIn(kCases), [](const auto &info) {
    std::string n;
    // GoogleTest takes letters, digits and underscores in a parameter's name, and the names must
    // differ. "goto gosub on" becomes goto_gosub_on, so two rows whose names differ just in
    // punctuation would clash.
    for (const char *p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

// Run-time errors stop the program with the source line.
struct Failure {
    // Must compile without errors: the fault has to show when the program runs, not before.
    const char *source;
    const char *error;  // the start of the message, after "test.bas:"
    const char *output;
};

const Failure kFailures[] = {
    {"Dim a(3)\nPrint 1\na(4) = 1\nPrint 2\n", "3: run-time error: index 4 is outside the array's bounds 0 to 3", "1\n"},
    {"Dim a(3)\nx = a(-1)\n", "2: run-time error: index -1 is outside", ""},
    {"Dim m(2, 2)\nm(1, 3) = 0\n", "2: run-time error: index 3 is outside the array's bounds 0 to 2 (dimension 2)", ""},
    {"Type T\n v(2)\nEndType\nDim t As T\ni = 3\nt.v(i) = 1\n", "6: run-time error: index 3 is outside the field's bounds 0 to 2", ""},
    {"Type T\n a\nEndType\nIf 0 Then\n Dim t As T\nEndIf\nt.a = 1\n", "7: run-time error: a record field is used, but the record was never made", ""},
    {"Function down(n)\n Return down(n + 1)\nEnd Function\nPrint down(1)\n", "1: run-time error: runaway recursion", ""},
    {"Print 1\nFunction a(n)\n Return b(n) + 1\nEnd Function\nFunction b(n)\n Return a(n)\nEnd Function\nPrint a(1)\n",
     "2: run-time error: runaway recursion", "1\n"},
    {"Print 1\nagain:\nGosub again\n", "3: run-time error: runaway recursion", "1\n"},
    // Inside procedures whose way in is moved ahead of the body: the lines
    // and the jumps of the body move with it.
    {"Sub bad(n)\n Local k = 3\n Dim a(2)\n a(n + k) = 1\nEnd Sub\nbad 1\n", "4: run-time error: index 4 is outside", ""},
    {"Function r(n)\n Local i\nagain:\n i = i + 1\n If i < 3 Then Goto again\n If n > 0 Then Return r(n - 1)\n"
     " Dim a(1)\n Print i;\n Return a(i)\nEnd Function\nPrint r(2)\n",
     "9: run-time error: index 3 is outside", "3"},
    {"ch = OpenRead(\"no such file.txt\")\n", "1: run-time error: cannot open the file 'no such file.txt'", ""},
    {"Read a\n", "1: run-time error: Read has run out of Data", ""},
    {"Dim a(300000000)\n", "1: run-time error: out of memory", ""},
    {"Close 12345\n", "1: run-time error: file channel 12345 is not open", ""},
};

// Integer, Float and String variables are numbered apart: a procedure's
// Integer local must start at 0 on each call whatever Float shares its
// number (a parameter, a temporary), however many Floats come before.
TEST(Locals, FreshOnEachCallWhateverSharesTheirNumber) {
    // Each round puts one more Float variable ahead of the Sub, from none to seven, which shifts
    // the numbers its own Floats get against those of k and m.
    for (int floats = 0; floats < 8; ++floats) {
        std::string program;
        // Writes lines such as v1# = 1.5, one for each Float wanted.
        for (int j = 1; j <= floats; ++j) program += "v" + std::to_string(j) + "# = " + std::to_string(j) + ".5\n";
        // k and m start at 0 on each call, so they print 1 and 2, and u$ starts empty, so it
        // prints a single a. Had k kept its value, the second call would print 2 for it; had m, 4.
        // With x# no more than 3 and k at 1, y# reaches 3 * 0.5 + 0.25 = 1.75 at most, so the last
        // If prints nothing.
        program += "Sub s(x#, t$)\n Local k\n Local m\n k = k + 1\n m = m + 2\n y# = x# * 0.5 + k * 0.25\n"
                   " u$ = u$ + t$\n Print k; m; u$; \" \";\n If y# > 100 Then Print y#\nEnd Sub\n"
                   "For i = 1 To 3: s i, \"a\": Next\nPrint\n";
        quorb::test::Outcome o = quorb::test::compile_and_run(program);
        // Also catches a program that didn't compile, since its output is then empty.
        EXPECT_EQ(o.output, "12a 12a 12a \n") << floats << " Floats before\n" << o.error;
    }
}

// A recursive procedure's own arrays and records are made by each call and
// freed on its way out: as many calls as you like leave no banks behind.
TEST(Recursion, FreesWhatEachCallMade) {
    // Builds the same program with a different number of outer calls, so that the two runs differ
    // in nothing but how often walk is entered.
    auto run = [](int calls) {
        // The array and the record are made before the test on n, so the call that returns early
        // at n = 0 has made them too, and both ways out must free them. In each call seen(1) + p.v
        // - n comes to n, which makes walk(20) the sum of 1 to 20, or 210.
        return quorb::test::compile_and_run(
            "Type P\n v\nEndType\nFunction walk(n)\n Dim seen(3)\n Dim p As P\n seen(1) = n\n p.v = n\n"
            " If n = 0 Then Return 0\n Return walk(n - 1) + seen(1) + p.v - n\nEnd Function\n"
            "For k = 1 To " + std::to_string(calls) + ": t = t + walk(20): Next\nPrint t\n");
    };
    // Each walk(20) enters the Function 21 times, for n from 20 down to 0: 42 entries in the short
    // run and 840 in the long one.
    quorb::test::Outcome few = run(2), many = run(40);
    // Stays false after a compile failure as well as after a run-time error, so this one check
    // covers both.
    ASSERT_TRUE(few.ended && many.ended) << few.error << many.error;
    // 2 * 210. The total depends on seen and p keeping their values across the inner call, so it
    // would also show a call that wrote over its caller's array or record.
    EXPECT_EQ(few.output, "420\n");
    EXPECT_EQ(many.output, "8400\n");
    // Compared with the shorter run rather than with a fixed number, so banks that are in use
    // whatever the program does don't matter. One bank left by each call would make the counts
    // differ by 798.
    EXPECT_EQ(many.banks, few.banks);
}

// Statements run many more times than the VM stack has entries, each
// program printing its count: nothing may pile up on the stack or in banks
// from one time to the next ({N} is the count; a run of 10 N must end with
// the banks of a run of N).
const char *const kManyTimes[] = {
    "For k = 1 To {N}: Gosub bump: Next\nPrint n\nEnd\nbump:\nn = n + 1\nReturn\n",
    "For k = 1 To {N}: On 1 + k Mod 2 Gosub a, b: Next\nPrint n\nEnd\na:\nn = n + 1: Return\nb:\nn = n + 1: Return\n",
    "k = 0\nagain:\nk = k + 1\nOn 1 + k Mod 2 Goto odd, even\nodd:\neven:\nIf k < {N} Then Goto again\nPrint k\n",
    "Function f(a)\n Return a + 1\nEnd Function\nFor k = 1 To {N}: n = f(n): Next\nPrint n\n",
    "Function d(a)\n If a > 0 Then Return d(a - 1)\n Return 1\nEnd Function\nFor k = 1 To {N}: n = n + d(3): Next\nPrint n\n",
    "For k = 1 To {N}\n For j = 1 To 5\n  If j = 2 Then Exit For\n Next\n While 1\n  Exit While\n Wend\n Do\n  n = n + 1\n  Exit Do\n Loop\nNext\nPrint n\n",
    "For k = 1 To {N}\n Select k Mod 3\n Case 0, 1: n = n + 1\n Case Else: n = n + 1\n End Select\nNext\nPrint n\n",
    "For k = 1 To {N}\n s$ = Left$(\"abc\", 2) + Str$(k) + Mid$(\"xyz\", 2, 1)\n If Len(s$) > 3 Then n = n + 1\nNext\nPrint n\n",
    "Function w$(a$)\n Return a$ + \"!\"\nEnd Function\nFor k = 1 To {N}: t$ = w$(Str$(k)): n = n + (Right$(t$, 1) = \"!\"): Next\nPrint n\n",
};

TEST(ManyTimes, NothingPilesUp) {
    // Fills the count into a program's text and runs it.
    auto run = [](const char *program, int n) {
        std::string text = program;
        // Replaces the three characters of the mark wherever they stand. The digits put in never
        // contain the mark, so the search comes to an end.
        for (size_t at; (at = text.find("{N}")) != std::string::npos;) text.replace(at, 3, std::to_string(n));
        return quorb::test::compile_and_run(text);
    };
    for (const char *program : kManyTimes) {
        // Every program must print exactly its count, so each pass adds 1 by whatever route it
        // takes. With On 1 + k Mod 2, an odd k picks the second label and an even k the first. In
        // the string program s$ has at least four characters, such as "ab1y", so its test on the
        // length holds each time; in the last one the comparison itself yields the 1 that is
        // added.
        quorb::test::Outcome once = run(program, 20000), more = run(program, 200000);
        ASSERT_TRUE(once.compiled && more.compiled) << program << quorb::test::errors_of(once);
        // If something piled up until the run failed, the count would never be printed, and the
        // error shown beside the program tells why.
        EXPECT_EQ(once.output, "20000\n") << program << once.error;
        EXPECT_EQ(more.output, "200000\n") << program << more.error;
        // A single bank left behind on each pass would make these differ by 180000.
        EXPECT_EQ(more.banks, once.banks) << program;
    }
}

TEST(RunTimeErrors, NameTheSourceLineAndStop) {
    // Uses EXPECT for all but the compile check, so one wrong message or output doesn't hide the
    // others.
    for (const Failure &f : kFailures) {
        quorb::test::Outcome o = quorb::test::compile_and_run(f.source);
        ASSERT_TRUE(o.compiled) << f.source << quorb::test::errors_of(o);
        // Searching backwards from position 0 can match nowhere else, so this asks whether the
        // error starts with the text. A row may therefore stop short of the full message, as
        // "index -1 is outside" does.
        EXPECT_EQ(o.error.rfind(std::string("test.bas:") + f.error, 0), 0u) << f.source << "\ngot: " << o.error;
        // A run stopped by an error must not pass for one that came to its end.
        EXPECT_FALSE(o.ended) << f.source;
        EXPECT_EQ(o.output, f.output) << f.source;
    }
}

}  // namespace

// A name is the same name in every file of the program, whatever its case:
// the included file's procedures, constants and words in the main file's spelling.
TEST(Programs, NamesAreOneAcrossIncludedFilesWhateverTheirCase) {
    // Hands over the included file, which mixes cases within itself: the parameter is N in the
    // header and n in the test, T$ in one line and t$ in the next. It also spells one closing word
    // apart, END FUNCTION, and one joined, ENDSUB.
    auto read = [](const std::string &path, const std::string &, std::string &text) {
        if (path != "parts.bas") return false;
        text = "CONST LIMIT = 3\nFUNCTION ADDUP(N)\n  IF n > 0 THEN RETURN N + 1\n  RETURN 0\nEND FUNCTION\n"
               "sub SHOUT(T$)\n print t$\nENDSUB\n";
        return true;
    };
    // AddUp(Limit) is ADDUP(3), which returns 4, so shout prints n=4. The last line finds COUNT
    // equal to addup(3) and prints 2 * 3. If a spelling such as COUNT made a new variable, it
    // would hold 0 and both lines of output would be wrong.
    quorb::test::Outcome o = quorb::test::compile_and_run(
        "Include \"parts.bas\"\ncount = AddUp(Limit)\nshout \"n=\" + Str$(COUNT)\nIf COUNT = addup(3) Then Print limit * 2\n", "", read);
    ASSERT_TRUE(o.compiled) << quorb::test::errors_of(o);
    EXPECT_EQ(o.output, "n=4\n6\n");
}

// Statements of thousands of tokens, and a command whose arguments are read a
// second time (the first reading took them for an array's or a function's)
// across such a stretch.
TEST(Programs, VeryLongStatements) {
    // The text and its expected output grow side by side. Each pass adds a semicolon and one digit
    // to the same Print, so the statement ends with 3001 items.
    std::string source = "Print 0", want = "0";
    for (int i = 1; i <= 3000; ++i) {
        // The remainder keeps every item to one digit, and since the digits cycle, an item lost or
        // read twice would shift what follows.
        source += "; " + std::to_string(i % 10);
        want += std::to_string(i % 10);
    }
    // The brackets right after the name look like an argument list, yet they hold just the first
    // argument; the comma after them shows that Show is called as a command with two. The 150
    // additions put that comma far from the name.
    source += "\nShow (0";
    for (int i = 0; i < 150; ++i) source += " + 1";
    source += "), 2\nSub Show(a, b)\n Print a + b\nEnd Sub\n";
    // The first newline ends the long Print. Then a is 150 and b is 2, which makes 152.
    want += "\n152\n";
    quorb::test::Outcome o = quorb::test::compile_and_run(source);
    ASSERT_TRUE(o.compiled) << quorb::test::errors_of(o);
    EXPECT_EQ(o.output, want);
}
