// The run time of classic line-numbered programs: numbers printed and read
// the way the home computers of the type-in era did, the console with its
// print zones and output column, Input with its retries, Data/Read, Rnd and
// the classic error messages. Plain C++ on standard streams; the runner's
// classic instructions call it.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quorb::classic {

// The run-time errors of a classic program. Each stops it with
// "?<message> in <line>".
enum class Error {
    NONE,
    NEXT_WITHOUT_FOR,
    SYNTAX,
    RETURN_WITHOUT_GOSUB,
    OUT_OF_DATA,
    ILLEGAL_FUNCTION_CALL,
    OVERFLOW,
    OUT_OF_MEMORY,
    UNDEFINED_LINE,
    SUBSCRIPT_OUT_OF_RANGE,
    REDIMENSIONED_ARRAY,
    DIVISION_BY_ZERO,
    TYPE_MISMATCH,
    STRING_TOO_LONG,
    UNDEFINED_FUNCTION,
};

// "Out of data" and the like.
const char *error_text(Error e);
// "?Out of data in 120"; without the line part when line < 0 (a line number
// of 0 is a real line).
std::string error_message(Error e, int32_t line);

// ---- numbers ---------------------------------------------------------------

// The digits of a single-precision value as Print shows them, with its minus
// sign but no sign place: six significant digits (rounded half away from zero
// on the exact value), trailing zeros of the fraction dropped, no leading 0
// before the point; fixed form from 0.01 up to 999999, exponent form
// ("1E+06", "1.5E-05") outside.
std::string number_digits(float v);
// Print's form: a space in place of the sign of a value that is not
// negative, the digits, a trailing space.
std::string print_number(float v);
std::string print_integer(int32_t v);
// Str$: Print's form without the trailing space.
std::string str_number(float v);
std::string str_integer(int32_t v);

// Reads a number as Val and Input do: blanks anywhere are skipped; an
// optional sign, digits with at most one point, an optional exponent (E or
// D, its sign, digits). `used` is how many characters were read (0 when no
// number starts there); a value too large for single precision gives
// OVERFLOW.
Error read_number(std::string_view text, float &value, size_t &used);
// Val: the longest number at the start of the text, 0 when none; OVERFLOW
// for a value beyond single precision.
Error val(std::string_view text, float &value);

// ---- functions with the classic error rules --------------------------------

float int_floor(float x);                // Int: the largest whole number not above x
float sgn(float x);                      // -1, 0 or 1
Error sqr(float x, float &r);            // negative: Illegal function call
Error log(float x, float &r);            // not positive: Illegal function call
Error exp(float x, float &r);            // beyond single precision: Overflow
Error divide(float a, float b, float &r);  // b = 0: Division by zero
Error power(float a, float b, float &r);   // 0 to a negative power: Division by zero
Error chr(float code, std::string &r);     // outside 0..255: Illegal function call
Error asc(std::string_view s, float &r);   // empty: Illegal function call
Error left(std::string_view s, float n, std::string &r);
Error right(std::string_view s, float n, std::string &r);
// Mid$(s, start[, n]): start from 1; without n, to the end.
Error mid(std::string_view s, float start, std::string &r);
Error mid(std::string_view s, float start, float n, std::string &r);

// The argument of a function taking a count or a code: rounded down to a
// whole number, Illegal function call outside lo..hi.
Error whole(float x, int32_t lo, int32_t hi, int32_t &r);

// Rnd on a documented generator: a 32-bit linear congruential sequence
// (state * 1664525 + 1013904223 modulo 2^32) whose top 24 bits make the
// value, state / 2^32 rounded down to 24 bits, so every value is exact in
// single precision and lies in [0, 1). Rnd(x > 0) steps and gives the new
// value; Rnd(0) gives the last value again; Rnd(x < 0) starts the sequence
// again from a state made of x's bits and gives its first value, so the
// same negative argument always gives the same sequence after it. A
// program starts from the same state on every run.
class Random {
public:
    static constexpr uint32_t kStart = 0x2545F491u;
    float rnd(float x);

private:
    float step();
    uint32_t state_ = kStart;
    float last_ = -1.0f;  // no value yet: Rnd(0) first steps
};

// ---- the console -----------------------------------------------------------

// Standard output as a classic screen line: the output column is tracked, a
// line holds 80 columns (a character that would land in column 80 starts a
// new line first), print zones are 14 columns wide, a number that does not
// fit in the rest of the line starts a new one.
class Console {
public:
    static constexpr int32_t kWidth = 80;
    static constexpr int32_t kZone = 14;

    // With `echo`, the lines Input reads are written to the output as the
    // machine showed what was typed (for input that is not a terminal).
    Console(std::ostream &out, std::istream &in, bool echo) : out_(out), in_(in), echo_(echo) {}

    int32_t column() const { return column_; }

    void text(std::string_view s);
    void number(float v);
    void integer(int32_t v);
    // `,`: the start of the next zone, or a new line when no whole zone is
    // left on this one.
    void next_zone();
    // Tab(n): spaces up to column n (counted from 0); nothing when the
    // column is already past it. Spc(n): n spaces. Both take 0..255.
    Error tab(float n);
    Error spc(float n);
    void newline();
    // Ends the line if something is on it (before an error message).
    void end_line();
    void flush() { out_.flush(); }

    // What an Input statement reads into.
    enum class Want { FLOAT, INTEGER, STRING };
    struct Value {
        float f = 0;
        int32_t i = 0;
        std::string s;
    };
    // Input: shows the prompt (and "? " when `question`), reads a line and
    // takes the values from it. Too few values ask for the rest with "?? ";
    // a value that does not fit its variable prints "?Redo from start" and
    // asks for the whole statement again; too many print "?Extra ignored".
    // An empty line leaves the rest 0 or empty. False at the end of the
    // input: the program then stops as at End.
    bool input(std::string_view prompt, bool question, const std::vector<Want> &wants, std::vector<Value> &values);

private:
    void put(char c);
    void printed_number(const std::string &t);
    bool read_line(std::string &line);

    std::ostream &out_;
    std::istream &in_;
    bool echo_;
    int32_t column_ = 0;
};

// One comma-separated field of an Input line or a Data statement.
struct Field {
    std::string text;  // quotes removed; unquoted text without its outer blanks
    bool quoted = false;
};
// Splits at the commas outside quotes. False when something other than
// blanks follows a closing quote (the line cannot be taken).
bool split_fields(std::string_view line, std::vector<Field> &fields);
// A field as a value: false when it does not fit (a number field with other
// text, a quoted field for a number, an integer out of range).
bool field_value(const Field &f, Console::Want want, Console::Value &v);

// ---- Data and Read ---------------------------------------------------------

class DataPool {
public:
    // The items of one Data statement, whose text is all after the keyword.
    // False when the text cannot be split (text after a closing quote): a
    // Read that reaches it then stops with a Syntax error in its line.
    bool add(int32_t line, std::string_view text);
    // The next item; `line` is set to the line of the Data it came from, for
    // an error that names it (a string item read into a number: Syntax
    // error there).
    Error read(Console::Want want, Console::Value &v, int32_t &line);
    void restore() { next_ = 0; }
    // Restore n: from the first item of a line numbered n or above.
    void restore(int32_t line);

private:
    struct Item {
        int32_t line;
        Field field;
        bool bad;
    };
    std::vector<Item> items_;
    size_t next_ = 0;
};

}  // namespace quorb::classic
