// Classic programs, one rule per case: the program, its standard input and
// the exact output, and the error that stops it (empty: it ran to its end).
#include <gtest/gtest.h>

#include "classic_ops.h"
#include "compiler/classic/classic.h"
#include "host_ops.h"
#include "language_ops.h"
#include "run_classic.h"

namespace {

// Checks the classic language from program text to screen text. The table below pairs small
// programs with the output and error they must give, and one test compiles and runs them in turn
// through classic_test::run. The later tests look at what the table cannot show: the place and
// wording of compile errors, hostile or random text, a warning that still lets the program run,
// the split of instruction codes between two run-time parts, and how numbered source is
// recognised. Apart from the random programs, which go straight to the classic compiler, programs
// enter by the compiler's general entry.
struct Case {
    // Printed with a failed check. All the rows share one test, so this text is what tells which
    // of them broke.
    const char *rule;
    const char *program;
    // Handed to Input as a stream and echoed as it is read, so the typed lines turn up again in
    // the expected output, straight after their prompt.
    const char *input;
    // Compared character by character, which makes the blanks count: a number that is not negative
    // has a space in front, and a printed number has one behind. A run-time error message is part
    // of this text as well, on a line of its own.
    const char *output;
    // The same message as the last line of the output, without its newline. A program that runs
    // into Stop, or into the end of its input, leaves this empty too, because neither is reported
    // as an error.
    const char *error;
};

// The expected texts follow from single precision, six printed digits and zones of 14 columns.
// 1E-38 / 1000 falls among the tiniest floats, which are multiples of about 1.4013E-45; the
// nearest to 1E-41 is 7136 of them, hence 9.99967E-42. In the row with six commas the values start
// at columns 0, 14, 28, 42 and 56, and a zone from 70 would end at 84, past an 80-column line, so
// the sixth value goes to a new line. 2147483520 is the largest float below 2 to the power 31,
// since floats are 128 apart there.
const Case kCases[] = {
    // ---- values
    {"unsuffixed variables are single-precision floats", "10 A = 16777217: B = 1 / 3: PRINT A; B; B * 3\n", "",
     " 1.67772E+07  .333333  1 \n", ""},
    {"% holds whole numbers, toward zero", "10 A% = 7.9: B% = -7.9: PRINT A%; B%; A% / 2\n", "", " 7 -7  3.5 \n", ""},
    {"$ holds text", "10 A$ = \"HI\": B$ = A$ + \" THERE\": PRINT B$; LEN(B$)\n", "", "HI THERE 8 \n", ""},
    {"a name with each suffix is another variable", "10 A = 1: A% = 2: A$ = \"S\": A# = 1.5: PRINT A; A%; A$; A#\n",
     "", " 1  2 S 1.5 \n", ""},
    {"variables start at 0 and empty", "10 PRINT X; Y%; \"[\"; Z$; \"]\"\n", "", " 0  0 []\n", ""},
    {"arrays without Dim reach index 10", "10 A(0) = 1: A(10) = 5: PRINT A(0); A(10); A(3)\n", "", " 1  5  0 \n",
     ""},
    {"an array and a variable of one name are different", "10 A = 5: A(1) = 7: A$(1) = \"T\": PRINT A; A(1); A$(1)\n",
     "", " 5  7 T\n", ""},
    {"Dim of several arrays, of several dimensions",
     "10 DIM A(30), B$(2, 3), C%(4)\n20 A(30) = 1.5: B$(2, 3) = \"X\": C%(4) = 9\n30 PRINT A(30); B$(2, 3); C%(4)\n",
     "", " 1.5 X 9 \n", ""},
    {"Let is optional", "10 LET X = 2: Y = 3: LET Z = X * Y: PRINT Z\n", "", " 6 \n", ""},
    {"two-dimensional arrays without Dim", "10 FOR I = 0 TO 10: M(I, 10 - I) = I: NEXT\n20 PRINT M(3, 7); M(7, 3)\n",
     "", " 3  7 \n", ""},

    // ---- numbers in Print, at the edges of the fixed form
    {"six digits fixed, seven in exponent form", "10 PRINT 999999; 1000000; 123456.7; 1234567\n", "",
     " 999999  1E+06  123457  1.23457E+06 \n", ""},
    {"two zeros after the point, not three", "10 PRINT .01; .001; .0123456; .00015\n", "",
     " .01  1E-03  .0123456  1.5E-04 \n", ""},
    {"negative numbers have no sign place", "10 PRINT -1; -.5; -1E-07; -1E+20\n", "", "-1 -.5 -1E-07 -1E+20 \n", ""},
    {"the largest exponents, and the smallest floats", "10 PRINT 1E38 * 3; 1E-30 / 1E7; 1E-38 / 1000\n", "",
     " 3E+38  1E-37  9.99967E-42 \n", ""},
    {"arithmetic in single precision", "10 PRINT 0.1 + 0.2; 100 / 3; 2 / 3; 1E7 + 1\n", "",
     " .3  33.3333  .666667  1E+07 \n", ""},

    // ---- Print
    {"a comma moves to the next zone of 14", "10 PRINT \"A\", \"B\", 3, -4\n", "",
     "A             B              3            -4 \n", ""},
    {"a comma in the last zone ends the line", "10 PRINT 1, 2, 3, 4, 5, 6\n", "",
     " 1             2             3             4             5 \n 6 \n", ""},
    {"a semicolon joins", "10 PRINT \"A\"; \"B\"; 1; \"C\"\n", "", "AB 1 C\n", ""},
    {"items without a separator join", "10 A = 2: PRINT \"A=\"A\"!\"\n", "", "A= 2 !\n", ""},
    {"a trailing ; or , keeps the line open", "10 PRINT \"A\";: PRINT \"B\",: PRINT \"C\"\n", "", "AB            C\n",
     ""},
    {"Print alone ends the line", "10 PRINT \"A\";\n20 PRINT\n30 PRINT\n40 PRINT \"B\"\n", "", "A\n\nB\n", ""},
    {"Tab moves to a column counted from 0", "10 PRINT TAB(5); \"X\"; TAB(12); \"Y\"\n", "", "     X      Y\n", ""},
    {"Tab to a column already passed does nothing", "10 PRINT \"ABCDEF\"; TAB(3); \"X\"; TAB(7); \"Y\"\n", "",
     "ABCDEFXY\n", ""},
    {"Tab may stand apart from its parenthesis", "10 PRINT TAB (3); \"X\"; SPC (2); \"Y\"\n", "", "   X  Y\n", ""},
    {"Spc prints spaces", "10 PRINT \"A\"; SPC(3); \"B\"; SPC(0); \"C\"\n", "", "A   BC\n", ""},
    {"the column counts across Print statements", "10 PRINT \"ABC\";\n20 PRINT TAB(5); \"D\"\n", "", "ABC  D\n", ""},
    {"? is Print", "10 ? \"SHORT\"; 1\n", "", "SHORT 1 \n", ""},
    {"Str$ keeps the sign place, no trailing space", "10 PRINT \"[\"; STR$(5); \"][\"; STR$(-2.5); \"]\"\n", "",
     "[ 5][-2.5]\n", ""},

    // ---- Input
    {"a prompt, then ? and the value", "10 INPUT \"YOUR AGE\"; A\n20 PRINT A * 2\n", "21\n", "YOUR AGE? 21\n 42 \n",
     ""},
    {"a prompt with a comma has no ?", "10 INPUT \"N=\", N\n20 PRINT N\n", "5\n", "N=5\n 5 \n", ""},
    {"several values from one line", "10 INPUT A, B$, C\n20 PRINT A + C; B$\n", "1, HELLO, 2\n",
     "? 1, HELLO, 2\n 3 HELLO\n", ""},
    {"quoted text keeps its commas", "10 INPUT N$, A\n20 PRINT N$; A\n", "\"DOE, J\", 7\n",
     "? \"DOE, J\", 7\n" "DOE, J 7 \n", ""},
    {"too few values: ?? asks for the rest", "10 INPUT A, B, C\n20 PRINT A; B; C\n", "1\n2, 3\n",
     "? 1\n?? 2, 3\n 1  2  3 \n", ""},
    {"a value that does not fit: Redo from start", "10 INPUT \"X\"; X\n20 PRINT X\n", "TEN\n10\n",
     "X? TEN\n?Redo from start\nX? 10\n 10 \n", ""},
    {"Redo asks for every value again", "10 INPUT A, B\n20 PRINT A; B\n", "1, Q\n4, 5\n",
     "? 1, Q\n?Redo from start\n? 4, 5\n 4  5 \n", ""},
    {"too many values: Extra ignored", "10 INPUT A\n20 PRINT A\n", "1, 2\n", "? 1, 2\n?Extra ignored\n 1 \n", ""},
    {"Input into array elements, subscripts after the values", "10 INPUT N, A(N)\n20 PRINT A(3); A(0)\n", "3, 9\n",
     "? 3, 9\n 9  0 \n", ""},
    {"the end of the input stops the program", "10 INPUT A\n20 PRINT A\n30 GOTO 10\n", "1\n2\n",
     "? 1\n 1 \n? 2\n 2 \n? \n", ""},

    // ---- statements
    {"If Then a line number", "10 IF 2 > 1 THEN 30\n20 PRINT \"NO\"\n30 PRINT \"YES\"\n", "", "YES\n", ""},
    {"If Then statements, the rest of the line skipped when false",
     "10 IF 0 THEN PRINT \"A\": PRINT \"B\"\n20 IF 1 THEN PRINT \"C\": PRINT \"D\"\n", "", "C\nD\n", ""},
    {"If Goto and If with Else", "10 IF 1 GOTO 30\n20 PRINT \"NO\"\n30 IF 0 THEN PRINT \"NO\" ELSE PRINT \"ELSE\"\n",
     "", "ELSE\n", ""},
    {"any number but 0 is true", "10 IF .5 THEN PRINT \"HALF\"\n20 IF -1 THEN PRINT \"MINUS\"\n", "", "HALF\nMINUS\n",
     ""},
    {"comparisons give -1 and 0, And Or Not work on bits",
     "10 PRINT 1 = 1; 1 = 2; NOT 0; NOT -1; 3 AND 5; 3 OR 4; 2 < 3 AND 3 < 4\n", "", "-1  0 -1  0  1  7 -1 \n", ""},
    {"text comparisons", "10 PRINT \"A\" < \"B\"; \"AB\" > \"A\"; \"X\" = \"X\"; \"a\" < \"B\"\n", "",
     "-1 -1 -1  0 \n", ""},
    {"precedence: ^ before unary minus, then * /, then + -", "10 PRINT -2 ^ 2; 2 ^ 3 ^ 2; 2 + 3 * 4; 2 ^ -1\n", "",
     "-4  64  14  .5 \n", ""},
    {"Gosub and Return, nested", "10 GOSUB 100: PRINT \"BACK\"\n20 END\n100 PRINT \"ONE\": GOSUB 200: RETURN\n200 PRINT "
     "\"TWO\": RETURN\n", "", "ONE\nTWO\nBACK\n", ""},
    {"On Goto picks the target", "10 X = 2: ON X GOTO 100, 200, 300\n100 PRINT 1: END\n200 PRINT 2: END\n300 PRINT 3\n",
     "", " 2 \n", ""},
    {"On Goto out of range falls through", "10 ON 0 GOTO 100\n20 ON 3 GOTO 100, 100\n30 PRINT \"FELL\": END\n100 PRINT "
     "\"JUMPED\"\n", "", "FELL\n", ""},
    {"On Gosub returns after the statement",
     "10 FOR I = 1 TO 3: ON I GOSUB 100, 200: PRINT \"-\";: NEXT: PRINT\n20 END\n100 PRINT \"A\";: RETURN\n200 PRINT "
     "\"B\";: RETURN\n", "", "A-B--\n", ""},
    {"For with a fractional step", "10 FOR X = 0 TO 1 STEP .25: PRINT X;: NEXT X: PRINT\n", "",
     " 0  .25  .5  .75  1 \n", ""},
    {"For with a negative step", "10 FOR I = 5 TO 1 STEP -2: PRINT I;: NEXT: PRINT I\n", "", " 5  3  1 -1 \n", ""},
    {"the counter after a loop is one step past", "10 FOR I = 1 TO 3: NEXT I: PRINT I\n", "", " 4 \n", ""},
    {"a loop runs once even when it starts past its limit", "10 FOR I = 5 TO 1: PRINT I;: NEXT: PRINT I\n", "",
     " 5  6 \n", ""},
    {"Next naming several counters",
     "10 FOR I = 1 TO 2: FOR J = 1 TO 3 STEP 2: PRINT I; J,: NEXT J, I\n20 PRINT\n", "",
     " 1  1          1  3          2  1          2  3         \n", ""},
    {"a loop left by Goto and started again",
     "10 FOR I = 1 TO 10: IF I = 3 THEN 30\n20 NEXT I\n30 FOR I = 1 TO 2: PRINT I;: NEXT I: PRINT\n", "", " 1  2 \n",
     ""},
    {"limit and step are taken when the loop starts",
     "10 N = 3: S = 1: FOR I = 1 TO N STEP S: N = 10: S = 5: PRINT I;: NEXT: PRINT\n", "", " 1  2  3 \n", ""},
    {"Def Fn with one parameter, the variable of that name untouched",
     "10 X = 5: DEF FNA(X) = X * 2 + Y\n20 Y = 1: PRINT FNA(3); FNA(FNA(1)); X\n", "", " 7  7  5 \n", ""},
    {"Def Fn of text", "10 DEF FNR$(A$) = RIGHT$(A$, 2) + LEFT$(A$, 1)\n20 PRINT FNR$(\"HELLO\")\n", "", "LOH\n",
     ""},
    {"Data and Read in order, across lines",
     "10 READ A, B$, C\n20 PRINT A; B$; C\n30 DATA 1, \"TWO, 2\"\n40 DATA 3\n", "", " 1 TWO, 2 3 \n", ""},
    {"Restore, and Restore to a line",
     "10 READ A, B: RESTORE: READ C: RESTORE 40: READ D\n20 PRINT A; B; C; D\n30 DATA 1, 2\n40 DATA 3\n", "",
     " 1  2  1  3 \n", ""},
    {"Data items unquoted keep their inner spaces", "10 READ A$, B$\n20 PRINT \"[\"; A$; \"][\"; B$; \"]\"\n30 DATA  "
     "NEW YORK , X\n", "", "[NEW YORK][X]\n", ""},
    {"Stop ends the program with Break", "10 PRINT \"A\";: STOP: PRINT \"B\"\n", "", "A\nBreak in 10\n", ""},
    {"End ends the program", "10 PRINT \"A\": END: PRINT \"B\"\n20 PRINT \"C\"\n", "", "A\n", ""},
    {"Rem and ' comments", "10 REM A COMMENT: PRINT \"NO\"\n20 PRINT \"YES\" ' AND A NOTE\n", "", "YES\n", ""},
    {"several statements on a line", "10 A = 1: B = 2: PRINT A;: PRINT B\n", "", " 1  2 \n", ""},
    {"lines run in the order of their numbers, a repeated number replaces",
     "30 PRINT \"C\"\n10 PRINT \"A\"\n20 PRINT \"X\"\n20 PRINT \"B\"\n", "", "A\nB\nC\n", ""},
    {"keywords need no spaces around them", "10 FORI=1TO3:PRINTI;:NEXTI:IFI=4THENPRINT\"OK\"\n", "",
     " 1  2  3 OK\n", ""},
    {"lower case is the same", "10 for i = 1 to 2: print i;: next: print \"x\"\n", "", " 1  2 x\n", ""},
    {"Go To and Go Sub in two words", "10 GO SUB 30: GO TO 40\n30 PRINT \"S\": RETURN\n40 PRINT \"E\"\n", "", "S\nE\n",
     ""},

    // ---- functions
    {"Int is floor, Abs, Sgn, Sqr",
     "10 PRINT INT(2.7); INT(-2.5); INT(-3); ABS(-3.5); SGN(-2); SGN(0); SGN(9); SQR(16); SQR(2)\n", "",
     " 2 -3 -3  3.5 -1  0  1  4  1.41421 \n", ""},
    {"Sin Cos Tan Atn Exp Log",
     "10 PRINT SIN(0); COS(0); TAN(.5); ATN(1) * 4; EXP(1); LOG(10); SIN(1.5707963)\n", "",
     " 0  1  .546302  3.14159  2.71828  2.30259  1 \n", ""},
    {"the text functions",
     "10 A$ = \"HELLO\"\n20 PRINT LEN(A$); LEFT$(A$, 2); \"/\"; RIGHT$(A$, 3); \"/\"; MID$(A$, 2, 3); \"/\"; MID$(A$, "
     "4); \"/\"; MID$(A$, 9)\n",
     "", " 5 HE/LLO/ELL/LO/\n", ""},
    {"Chr$ Asc Val", "10 PRINT CHR$(65); CHR$(66); ASC(\"A\"); VAL(\"12.5\") + 1; VAL(\"X\"); VAL(\" -3E2 \")\n",
     "", "AB 65  13.5  0 -300 \n", ""},
    {"Rnd: 0 repeats, a negative argument starts a sequence again",
     "10 X = RND(-7): A = RND(1): B = RND(0): C = RND(5)\n20 X = RND(-7): D = RND(1): E = RND(1)\n30 PRINT A = B; "
     "A = D; C = E; A = C; A >= 0 AND A < 1\n",
     "", "-1 -1 -1  0 -1 \n", ""},

    {"Randomize n starts one sequence for each n",
     "10 RANDOMIZE 5: A = RND(1): RANDOMIZE 5: B = RND(1): RANDOMIZE 6: C = RND(1)\n20 X = RND(-7): D = RND(1)\n"
     "30 PRINT A = B; A = C; C = D\n",
     "", "-1  0 -1 \n", ""},

    // ---- errors: the message names the line, the program stops
    {"subscript past 10 without Dim", "10 A(10) = 1\n20 A(11) = 1\n", "", "?Subscript out of range in 20\n",
     "?Subscript out of range in 20"},
    {"subscript past the Dim", "10 DIM A(3)\n20 PRINT A(4)\n", "", "?Subscript out of range in 20\n",
     "?Subscript out of range in 20"},
    {"negative subscript", "10 PRINT A(-1)\n", "", "?Subscript out of range in 10\n", "?Subscript out of range in 10"},
    {"wrong number of subscripts", "10 DIM A(3, 3)\n20 PRINT A(1)\n", "", "?Subscript out of range in 20\n",
     "?Subscript out of range in 20"},
    {"Dim of an array already made", "10 A(1) = 1\n20 DIM A(5)\n", "", "?Redimensioned array in 20\n",
     "?Redimensioned array in 20"},
    {"Return without Gosub", "10 PRINT \"A\"\n20 RETURN\n", "", "A\n?Return without Gosub in 20\n",
     "?Return without Gosub in 20"},
    {"Next without For", "10 FOR I = 1 TO 2: NEXT I\n20 NEXT J\n", "", "?Next without For in 20\n",
     "?Next without For in 20"},
    {"division by zero, the open line ended first", "10 PRINT \"X\";\n20 Y = 1 / (2 - 2)\n", "",
     "X\n?Division by zero in 20\n", "?Division by zero in 20"},
    {"zero to a negative power", "10 PRINT 0 ^ -1\n", "", "?Division by zero in 10\n", "?Division by zero in 10"},
    {"out of data", "100 READ A, B\n110 PRINT A\n120 READ C\n130 DATA 1, 2\n", "", " 1 \n?Out of data in 120\n",
     "?Out of data in 120"},
    {"text read into a number: an error of the Data line", "10 READ A\n20 DATA ABC\n", "", "?Syntax error in 20\n",
     "?Syntax error in 20"},
    {"illegal function calls", "10 PRINT SQR(4)\n20 PRINT SQR(-4)\n", "", " 2 \n?Illegal function call in 20\n",
     "?Illegal function call in 20"},
    {"Mid$ from position 0", "10 PRINT MID$(\"AB\", 0, 1)\n", "", "?Illegal function call in 10\n",
     "?Illegal function call in 10"},
    {"Log of 0", "10 PRINT LOG(0)\n", "", "?Illegal function call in 10\n", "?Illegal function call in 10"},
    {"Chr$ past 255", "10 PRINT CHR$(256)\n", "", "?Illegal function call in 10\n", "?Illegal function call in 10"},
    {"Val too large", "10 PRINT VAL(\"1E40\")\n", "", "?Overflow in 10\n", "?Overflow in 10"},
    {"arithmetic past the largest float", "10 A = 2E38: PRINT A + A / 2\n20 PRINT A * 2\n", "",
     " 3E+38 \n?Overflow in 20\n", "?Overflow in 20"},
    {"a negative result past the largest float", "10 A = -3E38 - 1E38\n", "", "?Overflow in 10\n",
     "?Overflow in 10"},
    {"division past the largest float", "10 A = 1E30 / 1E-30\n", "", "?Overflow in 10\n", "?Overflow in 10"},
    {"an integer variable past 32 bits", "10 A% = 2147483520: PRINT A%\n20 A% = 3E9\n", "",
     " 2147483520 \n?Overflow in 20\n", "?Overflow in 20"},
    {"an integer array element past 32 bits", "10 A%(1) = -3E9\n", "", "?Overflow in 10\n", "?Overflow in 10"},
    {"a jump to a line that does not exist, when taken", "10 PRINT \"A\"\n20 IF 1 THEN 99\n", "",
     "A\n?Undefined line number in 20\n", "?Undefined line number in 20"},
    {"Gosub without end", "10 GOSUB 10\n", "", "?Out of memory\n", "?Out of memory"},
    {"a Return ends the loops begun in the subroutine",
     "10 GOSUB 100: PRINT \"BACK\"\n20 NEXT I\n100 FOR I = 1 TO 3: RETURN\n", "", "BACK\n?Next without For in 20\n",
     "?Next without For in 20"},
    {"a subroutine cannot step a loop of its caller", "10 FOR I = 1 TO 2: GOSUB 100: NEXT I\n100 NEXT I\n", "",
     "?Next without For in 100\n", "?Next without For in 100"},
    {"On Goto with a negative selector", "10 ON -1 GOTO 10\n", "", "?Illegal function call in 10\n",
     "?Illegal function call in 10"},
};

// The rows do not depend on each other's order. A wrong output or error is noted and the loop goes
// on, so one run can list several broken rules, while a row that fails to compile ends the test at
// once.
TEST(ClassicRules, EachRule) {
    for (const Case &c : kCases) {
        // Each call compiles into an image of its own and opens its own input and output streams,
        // so text left unread by one row cannot reach the next.
        classic_test::Outcome o = classic_test::run(c.program, c.input);
        // When compiling fails, run returns before executing anything, and the empty output would
        // only add misleading mismatches. The message picks the first diagnostic, with a test for
        // an empty list because indexing one is undefined.
        ASSERT_TRUE(o.compiled) << c.rule << ": " << (o.diagnostics.empty() ? "" : o.diagnostics[0].message);
        EXPECT_EQ(o.output, c.output) << c.rule;
        EXPECT_EQ(o.error, c.error) << c.rule;
        // True when the first character is the terminating zero, that is, when the row expects no
        // error. Rows that do expect one make no claim about the ended flag.
        if (!*c.error) {
            // An empty error alone would also fit a run that was halted for some other reason
            // without a message. This flag makes the row prove that the program came to its end.
            EXPECT_TRUE(o.ended) << c.rule;
        }
    }
}

// Mistakes found before the program runs, with their place.
TEST(ClassicRules, CompileErrors) {
    struct Bad {
        const char *program;
        int line, column;
        // Has to match the whole message, including names the compiler puts in, such as FNQ or the
        // number 50. Restore to a line that does not exist is an error here, whereas a Goto to one
        // is a warning.
        const char *message;
    } cases[] = {
        {"10 A = \"X\"\n", 1, 6, "Type mismatch"},
        {"10 PRINT 1\n20 A$ = 1 + \"B\"\n", 2, 11, "Type mismatch"},
        {"10 PRINT FNQ(1)\n", 1, 10, "Undefined user function FNQ"},
        {"10 FOR I = 1 10\n", 1, 14, "expected TO"},
        {"10 PRINT (1\n", 1, 12, "expected ')'"},
        {"10 RESTORE 50\n", 1, 12, "Undefined line number 50"},
        {"10 X = 1E39\n", 1, 8, "Overflow"},
        {"10 GOTO\n", 1, 8, "expected a line number"},
        {"10 GOTO 99999999999\n", 1, 9, "line numbers go from 0 to 65529"},
        {"10 DEF FNA(X) = FNA(X) + 1\n20 PRINT FNA(1)\n", 1, 17, "FNA calls itself without end"},
        {"10 NEXT I, \n", 1, 12, "expected a loop's counter"},
    };
    // Just the first diagnostic is compared, so a mistake may cause further messages without
    // failing its case. The order in which the compiler reports therefore matters to this loop.
    for (const Bad &b : cases) {
        classic_test::Outcome o = classic_test::run(b.program);
        EXPECT_FALSE(o.compiled) << b.program;
        // Has to stop the test and not merely note the failure, because the three checks after it
        // read the first element of the list.
        ASSERT_FALSE(o.diagnostics.empty()) << b.program;
        EXPECT_EQ(o.diagnostics[0].message, b.message) << b.program;
        EXPECT_EQ(o.diagnostics[0].line, b.line) << b.program;
        EXPECT_EQ(o.diagnostics[0].column, b.column) << b.program;
    }
    // Several errors in one run: every line is compiled.
    classic_test::Outcome o = classic_test::run("10 A = \"X\"\n20 PRINT 1\n30 B$ = 2\n");
    EXPECT_EQ(o.diagnostics.size(), 2u);
}

// Any text gives a program or diagnostics, never a crash: deep nesting is
// refused, functions that use each other many times are cut short, and
// random token soup is only diagnosed.
TEST(ClassicRules, AnyTextGivesAProgramOrDiagnostics) {
    // One value inside 5000 pairs of parentheses, correctly closed, so depth is the sole reason to
    // refuse it. A parser that calls itself for each parenthesis needs a limit of this kind, or
    // the text decides how much stack is used.
    std::string deep = "10 X = " + std::string(5000, '(') + "1" + std::string(5000, ')') + "\n";
    classic_test::Outcome o = classic_test::run(deep);
    ASSERT_FALSE(o.compiled);
    EXPECT_EQ(o.diagnostics[0].message, "nested too deeply");
    std::string ifs = "10 ";
    // The same limit reached by another road: each If holds the next one as its Then part, giving
    // 3000 nested statements on one line with no deep expression among them.
    for (int i = 0; i < 3000; ++i) ifs += "IF 1 THEN ";
    o = classic_test::run(ifs + "PRINT 1\n");
    ASSERT_FALSE(o.compiled);
    EXPECT_EQ(o.diagnostics[0].message, "nested too deeply");
    // Each function uses the one before it three times. Written out in full, FNA has 3 uses of X,
    // FNB has 9, and FNJ, the tenth, has 3 to the power 10, or 59049. The nesting is shallow and
    // the text short, so the depth limit alone would not catch this growth. The test asks for a
    // refusal and leaves its wording open.
    o = classic_test::run(
        "10 DEF FNA(X) = X + X + X\n20 DEF FNB(X) = FNA(X) + FNA(X) + FNA(X)\n30 DEF FNC(X) = FNB(X) + FNB(X) + FNB(X)\n"
        "40 DEF FND(X) = FNC(X) + FNC(X) + FNC(X)\n50 DEF FNE(X) = FND(X) + FND(X) + FND(X)\n"
        "60 DEF FNF(X) = FNE(X) + FNE(X) + FNE(X)\n70 DEF FNG(X) = FNF(X) + FNF(X) + FNF(X)\n"
        "80 DEF FNH(X) = FNG(X) + FNG(X) + FNG(X)\n90 DEF FNI(X) = FNH(X) + FNH(X) + FNH(X)\n"
        "100 DEF FNJ(X) = FNI(X) + FNI(X) + FNI(X)\n110 PRINT FNJ(1)\n");
    EXPECT_FALSE(o.compiled);
    // Whole keywords are mixed with broken pieces: a lone quote, a number that stops at its
    // exponent, calls with an open parenthesis. Joined at random they give unfinished statements
    // at the end of a line, where a parser can easily read too far.
    const char *pieces[] = {"PRINT", "IF", "THEN", "ELSE", "FOR", "TO", "STEP", "NEXT", "GOTO", "GOSUB", "ON",
                            "DIM", "DEF", "FN", "A", "B$", "C%", "(", ")", ",", ";", ":", "=", "<>", "+", "-",
                            "*", "/", "^", "\"", "1", "2.5E3", "MID$", "TAB(", "DATA", "READ", "REM", "'",
                            "INPUT", "RETURN", "AND", "NOT", "X(", "1E", "."};
    // A fixed start gives the same 300 programs on each run and platform, as unsigned 32-bit
    // arithmetic wraps in a defined way. A failure can thus be repeated, and the checks print the
    // text that caused it. Changing the list of pieces changes the programs.
    uint32_t state = 12345;
    // The low bits of such a generator repeat quickly: with an odd factor and an odd addend the
    // lowest one just flips between 0 and 1. Dropping eight bits keeps that pattern out of the
    // remainders taken below.
    auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 8; };
    for (int program = 0; program < 300; ++program) {
        std::string text;
        for (int line = 1; line <= 5; ++line) {
            text += std::to_string(line * 10) + " ";
            // The first draw gives 0 to 11 pieces, so a line can also be a bare number. The space
            // after each piece keeps neighbours from running together into another word or number.
            for (uint32_t k = next() % 12; k > 0; --k) text += std::string(pieces[next() % std::size(pieces)]) + " ";
            text += "\n";
        }
        // Image and diagnostics are new for each program, otherwise leftovers from an earlier one
        // could satisfy the checks below. The result is compiled but not run, so a random program
        // that loops without end cannot hang the test.
        quorb::ProgramImage image;
        std::vector<quorb::compiler::Diagnostic> d;
        bool ok = quorb::classic::compile("soup.bas", text, image, d);
        // Either a program (at least its End) or the reasons there is none.
        if (ok) {
            EXPECT_FALSE(image.code.empty()) << text;
        } else {
            EXPECT_FALSE(d.empty()) << text;
        }
    }
}

TEST(ClassicRules, AJumpToAMissingLineIsAWarning) {
    classic_test::Outcome o = classic_test::run("10 IF 0 THEN 500\n20 PRINT \"RAN\"\n");
    ASSERT_TRUE(o.compiled);
    // Diagnostics are kept when compiling succeeds, so a caller must look at the compiled flag,
    // not at an empty list, to know whether there is a program. Exactly one is required before the
    // first is read.
    ASSERT_EQ(o.diagnostics.size(), 1u);
    EXPECT_EQ(o.diagnostics[0].severity, quorb::compiler::Diagnostic::Severity::WARNING);
    EXPECT_EQ(o.diagnostics[0].message, "Undefined line number 500");
    EXPECT_EQ(o.output, "RAN\n");
}

// Every classic instruction reaches the classic machine: the language's own
// run time, which the runner asks first, keeps to its range.
TEST(ClassicRules, TheClassicInstructionsAreTheClassicMachines) {
    // Counts the expansions of the list. Should the list come out empty, the checks inside the
    // macro would vanish and the test would pass without testing anything; the lower bound of more
    // than 20 prevents that.
    int count = 0;
// The list macro applies this one to each of its entries, so the six parameters must keep the
// number and order the list uses, though just the code and the text are needed here. It expands
// inside the function and adds to the local count, and it is undefined straight afterwards to keep
// the name from leaking.
#define QUORB_CLASSIC_OP_CHECK(id, code, text, layout, basic, types)        \
    EXPECT_TRUE(quorb::host::ClassicMachine::handles(code)) << text;        \
    EXPECT_FALSE(quorb::host::LanguageOps::owns(code)) << text;             \
    ++count;
    QUORB_CLASSIC_OPS(QUORB_CLASSIC_OP_CHECK)
#undef QUORB_CLASSIC_OP_CHECK
    EXPECT_GT(count, 20);
    // The opposite direction: the list above shows that the classic machine accepts its own codes,
    // and this loop shows that it claims no others from the host's table. A range set too wide
    // would pass the first half and fail here.
    for (const quorb::host::HostOpInfo &op : quorb::host::kHostOps)
        if (quorb::host::ClassicMachine::handles(op.code)) {
            // Searching backwards from position 0 can match nowhere but at the start, so a result
            // of 0 means that the text begins with C_.
            EXPECT_EQ(std::string(op.text).rfind("C_", 0), 0u) << op.text;
        }
}

// A text counts as numbered when each line that is not blank starts with a number. The two mixed
// texts, one with the plain line first and one with it last, show that looking at the first line
// would not be enough.
TEST(ClassicRules, LineNumberedText) {
    EXPECT_TRUE(quorb::classic::is_line_numbered("\n  10 PRINT\n"));
    EXPECT_FALSE(quorb::classic::is_line_numbered("Print 1\n10 Print 2\n"));
    EXPECT_FALSE(quorb::classic::is_line_numbered(""));
    EXPECT_FALSE(quorb::classic::is_line_numbered("10 Print 1\nPrint 2\n"));
    // Carriage returns belong to the line ends: the middle line holds nothing else and still
    // counts as blank. The last line needs no newline.
    EXPECT_TRUE(quorb::classic::is_line_numbered("10 PRINT 1\r\n\r\n20 END"));
    // The three bytes are the UTF-8 byte order mark. The literal is split after them because a
    // hexadecimal escape takes in as many hex digits as follow, and the 1 and 0 of the line number
    // would become part of it.
    EXPECT_TRUE(quorb::classic::is_line_numbered("\xEF\xBB\xBF" "10 PRINT 1\n"));
    // Recognising the text is half the work; this runs it, to show that neither the mark nor the
    // carriage returns disturb the first line number or get into the output.
    classic_test::Outcome o = classic_test::run("\xEF\xBB\xBF" "10 PRINT \"BOM\"\r\n20 PRINT 2\r\n");
    EXPECT_EQ(o.output, "BOM\n 2 \n");
}

}  // namespace
