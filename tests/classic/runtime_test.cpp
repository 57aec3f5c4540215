// The classic run time on its own: number forms at every boundary, Val,
// the console's zones and columns, Input's retries, Data, Rnd, the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "classic_runtime.h"

namespace classic = quorb::classic;
using classic::Console;
using classic::Error;

namespace {

// Tests the classic run time by direct calls, with no compiler or runner between. Functions that
// can fail return an Error and put their result in an argument, so most checks come in pairs,
// first the code and then the value. The console tests write through a Screen, which joins a
// Console to two string streams, and compare all the text at the end because column and line width
// carry over from one call to the next. Input and Data share the Want kinds and the Value type,
// and the last tests follow their fields from raw text to typed values.
float from_bits(uint32_t b) {
    float f;
    // Copying the bytes is the defined way to view an integer's bits as a float; reading through a
    // cast pointer would break the aliasing rules.
    std::memcpy(&f, &b, sizeof f);
    return f;
}

struct NumberCase {
    // The float nearest to the literal is what gets printed, and near a boundary the two can lie
    // on different sides, so choose new cases by the stored value.
    float value;
    const char *printed;  // what Print writes, sign place and trailing space
};

// Rounding to six digits comes first and the choice of form second. 999999.5 rounds to 1000000,
// which has seven digits, so it prints as 1E+06, while 999999.375 rounds to 999999 and stays
// fixed. At the lower edge 0.009999999 rounds up to .01 and stays fixed, but 0.0099999 keeps its
// five nines and becomes 9.9999E-03. Exact halves go away from zero: 123456.5 gives 123457, where
// rounding to even would give 123456. Negative zero prints like zero.
TEST(ClassicNumbers, PrintFormAtEveryBoundary) {
    const NumberCase cases[] = {
        {0.0f, " 0 "},
        {-0.0f, " 0 "},
        {1.0f, " 1 "},
        {-1.0f, "-1 "},
        {7.0f, " 7 "},
        {0.5f, " .5 "},
        {-0.5f, "-.5 "},
        {0.25f, " .25 "},
        {1.5f, " 1.5 "},
        {3.14159265f, " 3.14159 "},
        {-3.14159265f, "-3.14159 "},
        {1.0f / 3.0f, " .333333 "},
        {2.0f / 3.0f, " .666667 "},
        {100.0f / 3.0f, " 33.3333 "},
        {0.1f + 0.2f, " .3 "},
        // The upper edge of the fixed form: six digits.
        {99999.0f, " 99999 "},
        {123456.0f, " 123456 "},
        {999999.0f, " 999999 "},
        {999999.4f, " 999999 "},   // the float is 999999.375
        {999999.5f, " 1E+06 "},    // rounds up to seven digits: exponent form
        {1000000.0f, " 1E+06 "},
        {-1000000.0f, "-1E+06 "},
        {1234567.0f, " 1.23457E+06 "},
        {1500000.0f, " 1.5E+06 "},
        {10000000.0f, " 1E+07 "},
        {123456789.0f, " 1.23457E+08 "},
        {333333.34375f, " 333333 "},
        {123456.5f, " 123457 "},   // exactly half: away from zero
        {-123456.5f, "-123457 "},
        {12345.65f, " 12345.7 "},  // the float is 12345.650390625
        {12345.64f, " 12345.6 "},
        {1e38f, " 1E+38 "},
        {3.4028235e38f, " 3.40282E+38 "},
        // The lower edge: two zeros after the point are the most.
        {0.1f, " .1 "},
        {0.0123456f, " .0123456 "},
        {0.01f, " .01 "},           // the float is just below 0.01: rounds to it
        {0.0099999f, " 9.9999E-03 "},
        {0.00999999f, " 9.99999E-03 "},
        {0.009999999f, " .01 "},    // rounds to six digits and reaches 0.01
        {0.001f, " 1E-03 "},
        {-0.001f, "-1E-03 "},
        {0.0015f, " 1.5E-03 "},
        {0.000015f, " 1.5E-05 "},
        {1e-10f, " 1E-10 "},
        {from_bits(1), " 1.4013E-45 "},  // the smallest float
    };
    // The value shown on failure goes through the stream's default six digits, so close neighbours
    // such as 0.01 and 0.009999999 look the same there; tell them apart by the expected text.
    for (const NumberCase &c : cases) EXPECT_EQ(classic::print_number(c.value), c.printed) << c.value;
}

TEST(ClassicNumbers, StrHasTheSignPlaceButNoTrailingSpace) {
    EXPECT_EQ(classic::str_number(5.0f), " 5");
    EXPECT_EQ(classic::str_number(-5.0f), "-5");
    EXPECT_EQ(classic::str_number(0.001f), " 1E-03");
    EXPECT_EQ(classic::str_integer(42), " 42");
    EXPECT_EQ(classic::str_integer(-42), "-42");
    EXPECT_EQ(classic::print_integer(2000000), " 2000000 ");  // integers keep every digit
    // The smallest 32-bit integer, written as a difference because 2147483648 does not fit an int.
    // Its positive counterpart does not fit either, so code that negates first and then prints
    // digits would overflow.
    EXPECT_EQ(classic::print_integer(-2147483647 - 1), "-2147483648 ");
}

// Val reads as much of a number as it can and ignores the rest, so bad text is not an error: 12abc
// gives 12, 1.5.5 gives 1.5, and text with no number gives 0. Spaces inside are skipped, which
// makes "1 2" twelve. An exponent without digits is dropped, so 3E+ is 3, and D serves as well as
// E.
TEST(ClassicNumbers, Val) {
    struct Case {
        const char *text;
        // Compared exactly, so the conversion must give the same nearest float as the compiler's
        // literal. 16777217 lies halfway between two floats and goes to the even one, 16777216.
        float value;
    } cases[] = {
        {"", 0.0f},        {"abc", 0.0f},      {"12", 12.0f},     {"  -3.5", -3.5f}, {"+7", 7.0f},
        {"1 2", 12.0f},    {"12abc", 12.0f},   {".5", 0.5f},      {"-.25", -0.25f},  {"1E3", 1000.0f},
        {"1e-2", 0.01f},   {"2.5E+2x", 250.0f}, {"3E", 3.0f},     {"3E+", 3.0f},     {"1D2", 100.0f},
        {"1 E 2", 100.0f}, {".", 0.0f},        {"-", 0.0f},       {"1.5.5", 1.5f},   {"1E-60", 0.0f},
        {"0.1", 0.1f},     {"16777217", 16777216.0f},
    };
    for (const Case &c : cases) {
        // A value that no case expects. If val returned without storing a result, the zero cases
        // would otherwise be able to pass by luck.
        float v = -99;
        EXPECT_EQ(classic::val(c.text, v), Error::NONE) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    float v;
    // Too large is an error, but too small is not: 1E-60 in the table above quietly becomes 0.
    EXPECT_EQ(classic::val("1E39", v), Error::OVERFLOW);
    EXPECT_EQ(classic::val("-99999999999999999999999999999999999999999", v), Error::OVERFLOW);
    // The exponent itself is too long for 32 bits. Gathering its digits without a bound could wrap
    // round to a small number and give a wrong value in place of the overflow; the next case does
    // the same on the negative side, where the answer is 0.
    EXPECT_EQ(classic::val("1E999999999999", v), Error::OVERFLOW);
    EXPECT_EQ(classic::val("0.000000000000000000000000000000000000000000000000000001E-999999999999", v),
              Error::NONE);
    EXPECT_EQ(v, 0.0f);
}

TEST(ClassicFunctions, ResultsAndErrors) {
    EXPECT_EQ(classic::int_floor(2.7f), 2.0f);
    EXPECT_EQ(classic::int_floor(-2.5f), -3.0f);
    EXPECT_EQ(classic::int_floor(-3.0f), -3.0f);
    EXPECT_EQ(classic::sgn(-0.1f), -1.0f);
    EXPECT_EQ(classic::sgn(0.0f), 0.0f);
    EXPECT_EQ(classic::sgn(9.0f), 1.0f);
    // Shared by the calls below, so each check of its value must stay directly after the call that
    // sets it.
    float r = 0;
    EXPECT_EQ(classic::sqr(16.0f, r), Error::NONE);
    EXPECT_EQ(r, 4.0f);
    EXPECT_EQ(classic::sqr(-1.0f, r), Error::ILLEGAL_FUNCTION_CALL);
    EXPECT_EQ(classic::log(0.0f, r), Error::ILLEGAL_FUNCTION_CALL);
    EXPECT_EQ(classic::log(-2.0f, r), Error::ILLEGAL_FUNCTION_CALL);
    // e is rounded to a float before its logarithm is taken, so the result need not be exactly 1.
    // The check goes through the six printed digits, which hide a difference in the last bit.
    EXPECT_EQ(classic::log(std::exp(1.0f), r), Error::NONE);
    EXPECT_EQ(classic::print_number(r), " 1 ");
    // e to the power 89 is about 4.5E38, above the largest float of about 3.4E38. At -200 the true
    // result is far below the smallest float and becomes 0 without an error, the same rule as for
    // Val.
    EXPECT_EQ(classic::exp(89.0f, r), Error::OVERFLOW);
    EXPECT_EQ(classic::exp(-200.0f, r), Error::NONE);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(classic::divide(1.0f, 0.0f, r), Error::DIVISION_BY_ZERO);
    // A zero divisor of either sign is reported even when the dividend is zero too, so the caller
    // gets an error and not a NaN.
    EXPECT_EQ(classic::divide(0.0f, -0.0f, r), Error::DIVISION_BY_ZERO);
    EXPECT_EQ(classic::divide(3e38f, 0.1f, r), Error::OVERFLOW);
    EXPECT_EQ(classic::divide(7.0f, 2.0f, r), Error::NONE);
    EXPECT_EQ(r, 3.5f);
    // Three cases that a plain power function would answer with infinity or NaN, or must still
    // allow: zero to a negative power counts as a division by zero, a negative base with a
    // fractional exponent is refused, and a negative base with a whole exponent works, -2 cubed
    // being -8.
    EXPECT_EQ(classic::power(0.0f, -1.0f, r), Error::DIVISION_BY_ZERO);
    EXPECT_EQ(classic::power(-8.0f, 0.5f, r), Error::ILLEGAL_FUNCTION_CALL);
    EXPECT_EQ(classic::power(-2.0f, 3.0f, r), Error::NONE);
    EXPECT_EQ(r, -8.0f);
    EXPECT_EQ(classic::power(0.0f, 0.0f, r), Error::NONE);
    EXPECT_EQ(r, 1.0f);

    std::string s;
    // Arguments are floats, and the whole part is used: 65.9 means character 65. The result must
    // lie in 0 to 255.
    EXPECT_EQ(classic::chr(65.9f, s), Error::NONE);
    EXPECT_EQ(s, "A");
    EXPECT_EQ(classic::chr(256.0f, s), Error::ILLEGAL_FUNCTION_CALL);
    EXPECT_EQ(classic::chr(-1.0f, s), Error::ILLEGAL_FUNCTION_CALL);
    EXPECT_EQ(classic::asc("", r), Error::ILLEGAL_FUNCTION_CALL);
    // The first byte is taken as unsigned. Where char is signed, 0xE9 would come out as -23
    // instead of 233.
    EXPECT_EQ(classic::asc("\xe9t", r), Error::NONE);
    EXPECT_EQ(r, 233.0f);
    EXPECT_EQ(classic::left("HELLO", 2.0f, s), Error::NONE);
    EXPECT_EQ(s, "HE");
    // A length beyond the text gives the whole text, while a negative one is an error. Mid follows
    // the same pattern, with positions counted from 1: position 9 of a five-letter text gives an
    // empty result, and position 0 is refused.
    EXPECT_EQ(classic::left("HELLO", 99.0f, s), Error::NONE);
    EXPECT_EQ(s, "HELLO");
    EXPECT_EQ(classic::left("HELLO", -1.0f, s), Error::ILLEGAL_FUNCTION_CALL);
    EXPECT_EQ(classic::right("HELLO", 3.0f, s), Error::NONE);
    EXPECT_EQ(s, "LLO");
    EXPECT_EQ(classic::right("HELLO", 0.0f, s), Error::NONE);
    EXPECT_EQ(s, "");
    EXPECT_EQ(classic::mid("HELLO", 2.0f, 3.0f, s), Error::NONE);
    EXPECT_EQ(s, "ELL");
    EXPECT_EQ(classic::mid("HELLO", 4.0f, s), Error::NONE);
    EXPECT_EQ(s, "LO");
    EXPECT_EQ(classic::mid("HELLO", 9.0f, 2.0f, s), Error::NONE);
    EXPECT_EQ(s, "");
    EXPECT_EQ(classic::mid("HELLO", 0.0f, 2.0f, s), Error::ILLEGAL_FUNCTION_CALL);
    EXPECT_EQ(classic::mid("HELLO", 1.0f, -1.0f, s), Error::ILLEGAL_FUNCTION_CALL);
}

TEST(ClassicErrors, MessagesNameTheLine) {
    EXPECT_EQ(classic::error_message(Error::OUT_OF_DATA, 120), "?Out of data in 120");
    EXPECT_EQ(classic::error_message(Error::RETURN_WITHOUT_GOSUB, 0), "?Return without Gosub in 0");
    EXPECT_EQ(classic::error_message(Error::SUBSCRIPT_OUT_OF_RANGE, 30), "?Subscript out of range in 30");
    EXPECT_EQ(classic::error_message(Error::DIVISION_BY_ZERO, 65535), "?Division by zero in 65535");
    // A negative line means that there is none to name, and the ending is left off. Zero does not
    // mean that, as 0 is a valid line number and is printed above.
    EXPECT_EQ(classic::error_message(Error::SYNTAX, -1), "?Syntax error");
}

TEST(ClassicRandom, ArgumentMeaningsAndTheSequence) {
    classic::Random a, b;
    // The documented sequence: state * 1664525 + 1013904223, top 24 bits.
    uint32_t state = classic::Random::kStart;
    for (int i = 0; i < 1000; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits divided by 2 to the power 24 fit a float exactly, so the comparison can
        // be exact, and the largest result is 16777215 / 16777216, still below 1.
        float want = static_cast<float>(state >> 8) / 16777216.0f;
        float got = a.rnd(1.0f);
        ASSERT_EQ(got, want) << i;
        ASSERT_GE(got, 0.0f);
        ASSERT_LT(got, 1.0f);
        // The repeat must leave the state alone. If it took a step, the next turn of the loop
        // would find the generator one value ahead of the sequence computed here.
        ASSERT_EQ(a.rnd(0.0f), got);  // zero repeats the last value
        ASSERT_EQ(b.rnd(5.5f), got);  // any positive argument steps the same way
    }
    // A negative argument reseeds: the same argument, the same sequence.
    float first = a.rnd(-3.0f), second = a.rnd(1.0f);
    EXPECT_EQ(b.rnd(-3.0f), first);
    EXPECT_EQ(b.rnd(1.0f), second);
    EXPECT_NE(b.rnd(-4.0f), first);
    // Rnd(0) before any value gives the first one.
    classic::Random c;
    classic::Random d;
    // Two untouched generators are needed, since asking one object twice would compare its first
    // value with a later one.
    EXPECT_EQ(c.rnd(0.0f), d.rnd(1.0f));
}

// ---- the console -----------------------------------------------------------

struct Screen {
    // Members are built in the order they are declared, and the console is given both streams, so
    // it has to stay last.
    std::ostringstream out;
    std::istringstream in;
    Console console;
    explicit Screen(const std::string &input = "", bool echo = false) : in(input), console(out, in, echo) {}
};

TEST(ClassicConsole, ZonesJoinsAndColumns) {
    Screen s;
    Console &c = s.console;
    c.text("A");
    c.next_zone();
    c.text("B");
    c.next_zone();
    c.number(-1.5f);
    c.number(2.0f);
    // A and a comma lead to 14, B and a comma to 28; -1.5 with its trailing space takes 5 columns
    // and 2 with both its blanks takes 3, which makes 36.
    EXPECT_EQ(c.column(), 36);
    c.newline();
    c.next_zone();  // from column 0: the second zone
    c.text("X");
    c.newline();
    c.text("ABCDEFGHIJKLMN");  // a whole zone: the comma goes on to the third
    c.next_zone();
    c.text("Y");
    c.newline();
    EXPECT_EQ(s.out.str(),
              "A             B             -1.5  2 \n"
              "              X\n"
              "ABCDEFGHIJKLMN              Y\n");
}

TEST(ClassicConsole, TheLastZoneAndTheLineWidth) {
    Screen s;
    Console &c = s.console;
    for (int i = 0; i < 4; ++i) {
        c.text("Z");
        c.next_zone();
    }
    EXPECT_EQ(c.column(), 56);
    c.text("E");
    c.next_zone();  // no whole zone after column 57 on an 80-column line
    EXPECT_EQ(c.column(), 0);
    // The line breaks when a character has no room, not when the line becomes full: 80 stars fill
    // it, then 5 go below. That delay is why a newline after exactly 80 characters ends the line
    // once and leaves no empty one.
    c.text(std::string(85, '*'));  // the 81st character starts a new line
    EXPECT_EQ(c.column(), 5);
    c.newline();
    c.text(std::string(80, '-'));  // a full line: no empty line after it
    c.newline();
    c.text(std::string(75, '.'));
    // Unlike text, which is cut at the edge, a number moves to the next line as a whole. What must
    // fit is the sign place and the digits; the trailing space does not count.
    c.number(123456.0f);  // " 123456" does not fit in the 5 columns left
    c.newline();
    c.text(std::string(74, '.'));
    c.number(-12345.0f);  // "-12345" fits exactly; its trailing space falls off
    c.newline();
    EXPECT_EQ(s.out.str(), "Z             Z             Z             Z             E\n" + std::string(80, '*') +
                               "\n*****\n" + std::string(80, '-') + "\n" + std::string(75, '.') + "\n 123456 \n" +
                               std::string(74, '.') + "-12345\n");
}

TEST(ClassicConsole, TabAndSpc) {
    Screen s;
    Console &c = s.console;
    EXPECT_EQ(c.tab(5.0f), Error::NONE);
    c.text("A");
    EXPECT_EQ(c.tab(3.0f), Error::NONE);  // already past column 3: nothing
    c.text("B");
    EXPECT_EQ(c.tab(7.0f), Error::NONE);  // at column 7: nothing
    c.text("C");
    EXPECT_EQ(c.spc(2.0f), Error::NONE);
    c.text("D");
    EXPECT_EQ(c.spc(0.0f), Error::NONE);
    EXPECT_EQ(c.tab(12.9f), Error::NONE);  // the whole part
    c.text("E");
    // The two refused calls write nothing, as the expected line ends with E. Spc stops at 255, and
    // a Tab may not be negative.
    EXPECT_EQ(c.tab(-1.0f), Error::ILLEGAL_FUNCTION_CALL);
    EXPECT_EQ(c.spc(256.0f), Error::ILLEGAL_FUNCTION_CALL);
    c.newline();
    EXPECT_EQ(s.out.str(), "     ABC  D E\n");
}

// A Tab past the line's width lands in that column of a line, and ends.
TEST(ClassicConsole, TabPastTheLineWidth) {
    Screen s;
    Console &c = s.console;
    // The column is taken modulo the width of 80: 120 becomes 40, and 80 becomes 0, where the line
    // already stands. Without this, a Tab that kept writing spaces until column 120 would not
    // finish, since the column starts again at each line end.
    EXPECT_EQ(c.tab(120.0f), Error::NONE);
    c.text("X");
    c.newline();
    EXPECT_EQ(c.tab(80.0f), Error::NONE);  // column 0 of a line: nothing at the start of one
    c.text("Y");
    c.newline();
    EXPECT_EQ(s.out.str(), std::string(40, ' ') + "X\nY\n");
}

TEST(ClassicFields, SplittingLines) {
    std::vector<classic::Field> f;
    // The comma inside the quotes does not divide, so the other four give five fields. Blanks
    // around a field are dropped and those inside it are kept.
    ASSERT_TRUE(classic::split_fields("  12 , HELLO WORLD ,\"A, B\" ,,  \"\"", f));
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0].text, "12");
    EXPECT_EQ(f[1].text, "HELLO WORLD");
    EXPECT_EQ(f[2].text, "A, B");
    EXPECT_TRUE(f[2].quoted);
    EXPECT_EQ(f[3].text, "");
    EXPECT_FALSE(f[3].quoted);
    EXPECT_EQ(f[4].text, "");
    // The flag is what separates an empty quoted text from a field with nothing in it, whose texts
    // are equal. It also matters for numbers, because Input refuses a quoted 5 for one.
    EXPECT_TRUE(f[4].quoted);
    ASSERT_TRUE(classic::split_fields("\"OPEN", f));  // an unclosed quote runs to the end
    // The list held five fields from the call before, so a size of 1 also shows that split_fields
    // replaces its contents and does not add to them.
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].text, "OPEN");
    EXPECT_FALSE(classic::split_fields("\"A\"B", f));
}

using W = Console::Want;

struct InputCase {
    const char *name;
    const char *prompt;
    bool question;
    std::vector<W> wants;
    const char *input;
    // False when the input ends before all the values are in. The values are then not compared.
    bool ok;
    const char *output;  // with the lines read echoed
    const char *values;  // the values read, one per line
};

std::string show(const std::vector<W> &wants, const std::vector<Console::Value> &values) {
    // Turns the values into one text that a case can spell out. Brackets make empty text and stray
    // blanks visible, and the kind wanted decides which member of the value is read. There must be
    // a value for each want, as the index is not checked.
    std::string t;
    for (size_t i = 0; i < wants.size(); ++i) {
        if (wants[i] == W::STRING) t += "[" + values[i].s + "]";
        else if (wants[i] == W::INTEGER) t += std::to_string(values[i].i);
        else t += classic::number_digits(values[i].f);
        t += '\n';
    }
    return t;
}

TEST(ClassicInput, PromptsRetriesAndValues) {
    // A line is used up to its first bad field, and then the whole statement starts over: with two
    // numbers wanted, "1" is taken, "X" is refused, and "5,6" must supply both. An empty line is
    // not treated as too few values; it fills the rest with 0 and empty text. A number out of
    // range, such as 3E9 for an integer, leads to a retry here and not to an overflow error.
    const InputCase cases[] = {
        {"one number", "", true, {W::FLOAT}, "42\n", true, "? 42\n", "42\n"},
        {"prompt and question", "AGE", true, {W::FLOAT}, "7\n", true, "AGE? 7\n", "7\n"},
        {"prompt without question", "NAME: ", false, {W::STRING}, "BOB\n", true, "NAME: BOB\n", "[BOB]\n"},
        {"several on one line", "", true, {W::FLOAT, W::STRING, W::INTEGER}, "1.5, HI THERE ,-7.9\n", true,
         "? 1.5, HI THERE ,-7.9\n", "1.5\n[HI THERE]\n-7\n"},
        {"quoted string with a comma", "", true, {W::STRING, W::FLOAT}, "\"SMITH, J\", 3\n", true,
         "? \"SMITH, J\", 3\n", "[SMITH, J]\n3\n"},
        {"too few ask for more", "", true, {W::FLOAT, W::FLOAT, W::FLOAT}, "1\n2, 3\n", true,
         "? 1\n?? 2, 3\n", "1\n2\n3\n"},
        {"too many are ignored", "", true, {W::FLOAT}, "1, 2\n", true, "? 1, 2\n?Extra ignored\n", "1\n"},
        {"not a number", "N", true, {W::FLOAT}, "TEN\n10\n", true, "N? TEN\n?Redo from start\nN? 10\n", "10\n"},
        {"number with text after it", "", true, {W::FLOAT}, "12X\n12\n", true, "? 12X\n?Redo from start\n? 12\n",
         "12\n"},
        {"redo asks for the whole statement", "", true, {W::FLOAT, W::FLOAT}, "1\nX\n5,6\n", true,
         "? 1\n?? X\n?Redo from start\n? 5,6\n", "5\n6\n"},
        {"quoted text for a number", "", true, {W::FLOAT}, "\"5\"\n5\n", true, "? \"5\"\n?Redo from start\n? 5\n",
         "5\n"},
        {"text after a closing quote", "", true, {W::STRING}, "\"A\"B\nC\n", true,
         "? \"A\"B\n?Redo from start\n? C\n", "[C]\n"},
        {"integer out of range", "", true, {W::INTEGER}, "3E9\n-3\n", true, "? 3E9\n?Redo from start\n? -3\n",
         "-3\n"},
        {"number too large", "", true, {W::FLOAT}, "1E40\n1E30\n", true, "? 1E40\n?Redo from start\n? 1E30\n",
         "1E+30\n"},
        {"empty line leaves zeros", "", true, {W::FLOAT, W::STRING}, "\n", true, "? \n", "0\n[]\n"},
        {"empty field is zero", "", true, {W::FLOAT, W::FLOAT}, ",4\n", true, "? ,4\n", "0\n4\n"},
        {"a line without its newline", "", true, {W::STRING}, "LAST", true, "? LAST\n", "[LAST]\n"},
        {"carriage return dropped", "", true, {W::STRING}, "DOS\r\n", true, "? DOS\n", "[DOS]\n"},
        {"end of input", "Q", true, {W::FLOAT}, "", false, "Q? ", ""},
        {"end of input while asking for more", "", true, {W::FLOAT, W::FLOAT}, "1\n", false, "? 1\n?? ", ""},
        {"end of input after a redo", "", true, {W::FLOAT}, "X\n", false, "? X\n?Redo from start\n? ", ""},
    };
    for (const InputCase &c : cases) {
        Screen s(c.input, true);
        std::vector<Console::Value> values;
        bool ok = s.console.input(c.prompt, c.question, c.wants, values);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(s.out.str(), c.output) << c.name;
        if (ok) {
            EXPECT_EQ(show(c.wants, values), c.values) << c.name;
        }
    }
}

// With echo off the typed line is not written, but the typist's Enter has moved the screen to a
// new line, so the console must count from column 0. The comma then writes 14 spaces; had the
// column stayed at 4, after "X=? ", it would write 10.
TEST(ClassicInput, WithoutEchoTheColumnStillStartsAgain) {
    Screen s("5\n", false);
    std::vector<Console::Value> v;
    s.console.text("X=");
    ASSERT_TRUE(s.console.input("", true, {W::FLOAT}, v));
    EXPECT_EQ(s.console.column(), 0);
    s.console.next_zone();
    s.console.text("!");
    EXPECT_EQ(s.out.str(), "X=?               !");
}

TEST(ClassicData, ReadRestoreAndErrors) {
    classic::DataPool pool;
    ASSERT_TRUE(pool.add(100, " 1, 2.5, \"A, B\", HELLO"));
    ASSERT_TRUE(pool.add(200, "-3,,WORD"));
    ASSERT_TRUE(pool.add(300, "7"));
    // The line is reported as bad but still takes its place in the pool. A program may thus hold
    // such Data, and the error appears when a Read gets there.
    EXPECT_FALSE(pool.add(400, "\"X\"Y"));
    Console::Value v;
    int32_t line = 0;
    // A failed ASSERT inside a lambda leaves the lambda and not the test, so the reads after it
    // still run, and one early failure can bring others behind it.
    auto num = [&](float want, int32_t want_line) {
        ASSERT_EQ(pool.read(W::FLOAT, v, line), Error::NONE);
        EXPECT_EQ(v.f, want);
        EXPECT_EQ(line, want_line);
    };
    auto str = [&](const char *want) {
        ASSERT_EQ(pool.read(W::STRING, v, line), Error::NONE);
        EXPECT_EQ(v.s, want);
    };
    num(1, 100);
    num(2.5f, 100);
    str("A, B");
    EXPECT_EQ(pool.read(W::FLOAT, v, line), Error::SYNTAX);  // HELLO into a number
    EXPECT_EQ(line, 100);
    num(-3, 200);
    num(0, 200);  // an empty item
    str("WORD");
    num(7, 300);
    // The Data that cannot be split stops every Read that reaches it.
    EXPECT_EQ(pool.read(W::STRING, v, line), Error::SYNTAX);
    EXPECT_EQ(line, 400);
    // Unlike an item of the wrong kind, a line that could not be split is not passed over, so the
    // second attempt fails in the same way. Restore is the way out.
    EXPECT_EQ(pool.read(W::STRING, v, line), Error::SYNTAX);
    pool.restore();
    str("1");  // a number item read as a string is its text
    // There is no Data at 150, so reading goes on at the first line after it, 200.
    pool.restore(150);
    num(-3, 200);
    pool.restore(300);
    ASSERT_EQ(pool.read(W::INTEGER, v, line), Error::NONE);
    EXPECT_EQ(v.i, 7);
    // Past the last Data line, Restore itself has nothing to report, and the next Read finds the
    // pool empty.
    pool.restore(401);
    EXPECT_EQ(pool.read(W::FLOAT, v, line), Error::OUT_OF_DATA);
}

}  // namespace
