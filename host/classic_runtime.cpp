/*
 * Implements what a running classic program needs outside its own logic: number formatting and
 * parsing, checked functions, random numbers, a column-tracking console and the Data pool.
 * Failures come back as Error values, or as false where text cannot be taken, and results go out
 * through reference parameters. Input lines and Data statements share one path: split_fields cuts
 * the text, then field_value converts each field through read_number, which val also uses. Console
 * output goes through put, which keeps column_ right for wrapping, zones and Tab; only the echo in
 * read_line writes to the stream directly and resets the column itself. Random and DataPool each
 * carry a position from one call to the next.
 */
#include "classic_runtime.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/float_chars.h"

namespace quorb::classic {

const char *error_text(Error e) {
    switch (e) {
    case Error::NONE: return "No error";
    case Error::NEXT_WITHOUT_FOR: return "Next without For";
    case Error::SYNTAX: return "Syntax error";
    case Error::RETURN_WITHOUT_GOSUB: return "Return without Gosub";
    case Error::OUT_OF_DATA: return "Out of data";
    case Error::ILLEGAL_FUNCTION_CALL: return "Illegal function call";
    case Error::OVERFLOW: return "Overflow";
    case Error::OUT_OF_MEMORY: return "Out of memory";
    case Error::UNDEFINED_LINE: return "Undefined line number";
    case Error::SUBSCRIPT_OUT_OF_RANGE: return "Subscript out of range";
    case Error::REDIMENSIONED_ARRAY: return "Redimensioned array";
    case Error::DIVISION_BY_ZERO: return "Division by zero";
    case Error::TYPE_MISMATCH: return "Type mismatch";
    case Error::STRING_TOO_LONG: return "String too long";
    case Error::UNDEFINED_FUNCTION: return "Undefined user function";
    }
    // Reached only for a value outside the enumerators. With no default label in the switch, a
    // compiler can warn when a new Error has no text.
    return "Unknown error";
}

std::string error_message(Error e, int32_t line) {
    std::string m = std::string("?") + error_text(e);
    if (line >= 0) m += " in " + std::to_string(line);
    return m;
}

// ---- numbers ---------------------------------------------------------------

std::string number_digits(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
    // Negative zero compares equal to 0 too, so it prints without a minus sign, and the code below
    // can count on a nonzero leading digit.
    if (v == 0) return "0";
    // The exact decimal value of the float: no float needs more than 112
    // significant digits.
    char buf[160];
    // A precision of 120 gives one digit, the point, 120 more digits and the exponent, about 126
    // characters, so the buffer is large enough and the seventh digit read below exists.
    auto r = double_to_chars_scientific(buf, buf + sizeof buf, std::fabs(static_cast<double>(v)), 120);
    std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
    size_t e_at = s.find('e');
    int exponent = 0;
    // from_chars accepts a minus sign but not a plus, so "e+06" is read from after the plus and
    // "e-05" from the minus.
    std::from_chars(s.data() + e_at + (s[e_at + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
    // All significant digits without the point.
    std::string all;
    all += s[0];
    all.append(s.substr(2, e_at - 2));
    // Six digits, half away from zero: the seventh digit of the exact value
    // decides.
    std::string d = all.substr(0, 6);
    // Looking at one digit is enough because the digits are exact, not already rounded. A 9 that
    // is raised turns to 0 and carries to the left.
    if (all[6] >= '5') {
        int i = 5;
        while (i >= 0 && d[static_cast<size_t>(i)] == '9') d[static_cast<size_t>(i--)] = '0';
        // The carry ran off the front: 999999.5 has the digits 999999 and then 5, so it becomes
        // 100000 with exponent 6 and prints as "1E+06".
        if (i < 0) {
            d = "100000";
            ++exponent;
        } else {
            ++d[static_cast<size_t>(i)];
        }
    }
    while (d.size() > 1 && d.back() == '0') d.pop_back();
    int n = static_cast<int>(d.size());
    std::string out = v < 0 ? "-" : "";
    // The exponent is tested after rounding. The float nearest 0.01 lies just below it, with
    // exponent -3, but its nines round up to 1 with exponent -2, so it prints as ".01".
    if (exponent >= -2 && exponent <= 5) {
        if (exponent >= 0) {
            // Whole part, padded with zeros, then the fraction if any.
            int whole = exponent + 1;
            // For 120000, d is "12" and whole is 6, so four zeros are added. For 12.5, d is "125"
            // and whole is 2, which gives "12.5" in the other branch.
            if (n <= whole) {
                out += d;
                out.append(static_cast<size_t>(whole - n), '0');
            } else {
                out += d.substr(0, static_cast<size_t>(whole));
                out += '.';
                out += d.substr(static_cast<size_t>(whole));
            }
        } else {
            out += '.';
            out.append(static_cast<size_t>(-exponent - 1), '0');
            out += d;
        }
        return out;
    }
    out += d[0];
    if (n > 1) {
        out += '.';
        out += d.substr(1);
    }
    out += exponent < 0 ? "E-" : "E+";
    int a = exponent < 0 ? -exponent : exponent;
    // The exponent has at least two digits, as in "1E+06".
    if (a < 10) out += '0';
    out += std::to_string(a);
    return out;
}

// Console::printed_number counts on exactly one trailing space here and cuts it off by length.
std::string print_number(float v) { return str_number(v) + ' '; }
std::string print_integer(int32_t v) { return str_integer(v) + ' '; }

std::string str_number(float v) {
    std::string d = number_digits(v);
    return d[0] == '-' ? d : ' ' + d;
}

std::string str_integer(int32_t v) {
    std::string d = std::to_string(v);
    return v < 0 ? d : ' ' + d;
}

// Roughly where the first significant digit of a number in from_chars form
// stands: positive for magnitudes of 1 and more.
static long decimal_exponent(const std::string &n) {
    // Only the sign of the result matters to read_number, which calls this after a range error.
    // "1e39" gives 1 + 39 = 40, too large; "1e-50" gives 1 - 50 = -49, too small.
    size_t e_at = n.find('e');
    std::string_view m(n.data(), e_at == std::string::npos ? n.size() : e_at);
    long exponent = 0;
    if (e_at != std::string::npos) {
        // Exponents of more digits than a long holds are far out of range.
        std::string_view t(n.data() + e_at + 1, n.size() - e_at - 1);
        bool minus = !t.empty() && t[0] == '-';
        if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
        // The cap is applied at each digit, so a very long exponent cannot overflow the long.
        for (char c : t) exponent = std::min(exponent * 10 + (c - '0'), 100000L);
        if (minus) exponent = -exponent;
    }
    size_t point = m.find('.');
    if (point == std::string_view::npos) point = m.size();
    size_t first = m.find_first_not_of("0.");
    // With no significant digit there is no magnitude, so the number counts as too small.
    if (first == std::string_view::npos) return -100000;
    // "123.4" gives 3, the digits before the point; "0.001" gives -2, the zeros between the point
    // and the 1.
    long lead = first < point ? static_cast<long>(point - first) : -static_cast<long>(first - point - 1);
    return lead + exponent;
}

// Builds a blank-free copy in n for the conversion while i and end keep positions in the original
// text, so `used` includes skipped blanks, also those after the last digit.
Error read_number(std::string_view text, float &value, size_t &used) {
    // The number without its blanks, in the form from_chars reads.
    std::string n;
    size_t i = 0, end = 0;
    auto skip = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    auto digits = [&] {
        size_t count = 0;
        for (skip(); i < text.size() && text[i] >= '0' && text[i] <= '9'; skip()) {
            n += text[i++];
            ++count;
        }
        return count;
    };
    skip();
    bool negative = false;
    // The sign is kept out of n and applied at the end, since from_chars would not take a plus.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        n += '.';
        ++i;
        mantissa += digits();
    }
    value = 0;
    used = 0;
    // A lone sign or point is no number: value and used stay 0 with no error, and val turns such
    // text into 0 that way.
    if (mantissa == 0) return Error::NONE;
    end = i;
    // An exponent counts only when digits follow it.
    skip();
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        size_t at = i++;
        // A D exponent is written as e as well, the only mark from_chars knows: "1.5D3" is
        // converted as "1.5e3".
        std::string mark = "e";
        skip();
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) mark += text[i++];
        std::string before = n;
        n += mark;
        // In "5E" or "5E+" no digit follows, so the mark is taken out of n again and end stays
        // before the E, which is left to the caller as text after the number.
        if (digits() > 0) end = i;
        else {
            n = before;
            i = at;
        }
    }
    used = end;
    // Read at once in single precision (one rounding). Out of range means
    // too small (0) or too large (Overflow): the decimal exponent tells.
    float f = 0;
    auto r = float_from_chars(n.data(), n.data() + n.size(), f);
    if (r.ec == std::errc::result_out_of_range) {
        // On overflow value is still 0, but used is already set. A number that is too small is no
        // error and reads as 0.
        if (decimal_exponent(n) > 0) return Error::OVERFLOW;
        f = 0;
    }
    value = negative ? -f : f;
    return Error::NONE;
}

Error val(std::string_view text, float &value) {
    size_t used;
    return read_number(text, value, used);
}

// ---- functions -------------------------------------------------------------

// Computed in double and rounded once: the same single-precision result on
// every system's maths library.
float int_floor(float x) { return std::floor(x); }
float sgn(float x) { return x > 0 ? 1.0f : x < 0 ? -1.0f : 0.0f; }

Error sqr(float x, float &r) {
    if (x < 0) return Error::ILLEGAL_FUNCTION_CALL;
    r = static_cast<float>(std::sqrt(static_cast<double>(x)));
    return Error::NONE;
}

Error log(float x, float &r) {
    // Written as a negation so that NaN is refused too.
    if (!(x > 0)) return Error::ILLEGAL_FUNCTION_CALL;
    r = static_cast<float>(std::log(static_cast<double>(x)));
    return Error::NONE;
}

Error exp(float x, float &r) {
    r = static_cast<float>(std::exp(static_cast<double>(x)));
    // The overflow shows only after narrowing: the exponential of 89 is about 4.5E+38, which a
    // double holds and a float does not.
    return std::isinf(r) ? Error::OVERFLOW : Error::NONE;
}

Error divide(float a, float b, float &r) {
    if (b == 0) return Error::DIVISION_BY_ZERO;
    r = a / b;
    return std::isinf(r) ? Error::OVERFLOW : Error::NONE;
}

Error power(float a, float b, float &r) {
    if (a == 0 && b < 0) return Error::DIVISION_BY_ZERO;
    // A negative base needs a whole exponent: -2 to the power 3 is -8, while the power 0.5 has no
    // real result.
    if (a < 0 && b != std::floor(b)) return Error::ILLEGAL_FUNCTION_CALL;
    r = static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b)));
    return std::isinf(r) ? Error::OVERFLOW : Error::NONE;
}

// Rounds down before checking: with bounds 0 and 255, 255.9 passes as 255, but -0.5 becomes -1 and
// is refused. The negated comparison refuses NaN as well.
Error whole(float x, int32_t lo, int32_t hi, int32_t &r) {
    float f = std::floor(x);
    if (!(f >= static_cast<float>(lo) && f <= static_cast<float>(hi))) return Error::ILLEGAL_FUNCTION_CALL;
    r = static_cast<int32_t>(f);
    return Error::NONE;
}

Error chr(float code, std::string &r) {
    int32_t c;
    if (Error e = whole(code, 0, 255, c); e != Error::NONE) return e;
    r.assign(1, static_cast<char>(c));
    return Error::NONE;
}

Error asc(std::string_view s, float &r) {
    if (s.empty()) return Error::ILLEGAL_FUNCTION_CALL;
    // Going through unsigned char keeps codes above 127 from coming out negative where char is
    // signed.
    r = static_cast<float>(static_cast<unsigned char>(s[0]));
    return Error::NONE;
}

// Counts reach 255 on those machines; strings here may be longer, so the
// bound is the largest length a program can hold.
constexpr int32_t kMaxCount = std::numeric_limits<int32_t>::max();

Error left(std::string_view s, float n, std::string &r) {
    int32_t k;
    if (Error e = whole(n, 0, kMaxCount, k); e != Error::NONE) return e;
    // substr stops at the end of the text, so a count beyond the length gives the whole string.
    r = s.substr(0, static_cast<size_t>(k));
    return Error::NONE;
}

Error right(std::string_view s, float n, std::string &r) {
    int32_t k;
    if (Error e = whole(n, 0, kMaxCount, k); e != Error::NONE) return e;
    // Limiting the count to the length keeps the unsigned subtraction below from wrapping. For
    // "ABCDE" and 2, the copy starts at 3 and gives "DE".
    size_t keep = std::min(s.size(), static_cast<size_t>(k));
    r = s.substr(s.size() - keep);
    return Error::NONE;
}

static Error mid_count(std::string_view s, float start, int32_t k, std::string &r) {
    int32_t from;
    if (Error e = whole(start, 1, kMaxCount, from); e != Error::NONE) return e;
    // A start past the end gives an empty string; substr itself would throw for a position beyond
    // the size. For "ABCDE", start 2 and count 3, it takes 3 characters from index 1, "BCD".
    r = static_cast<size_t>(from) > s.size() ? std::string()
                                             : std::string(s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(k)));
    return Error::NONE;
}

Error mid(std::string_view s, float start, std::string &r) { return mid_count(s, start, kMaxCount, r); }

Error mid(std::string_view s, float start, float n, std::string &r) {
    int32_t k;
    if (Error e = whole(n, 0, kMaxCount, k); e != Error::NONE) return e;
    return mid_count(s, start, k, r);
}

// ---- Rnd ------------------------------------------------------------------

float Random::step() {
    // Unsigned arithmetic wraps, which does the modulo. The shift and the factor 2^-24 belong
    // together: a state of 0x80000000 leaves 0x800000, which scales to 0.5.
    state_ = state_ * 1664525u + 1013904223u;
    last_ = static_cast<float>(state_ >> 8) * (1.0f / 16777216.0f);
    return last_;
}

float Random::rnd(float x) {
    if (x < 0) {
        uint32_t bits;
        // Copies the bit pattern, not the numeric value, so negative fractions give distinct
        // states too.
        std::memcpy(&bits, &x, sizeof bits);
        state_ = bits;
        return step();
    }
    // last_ is negative only until the first step, because step never gives a value below 0.
    if (x == 0 && last_ >= 0) return last_;
    return step();
}

// ---- the console -----------------------------------------------------------

void Console::put(char c) {
    if (c == '\n' || c == '\r') {
        out_.put(c);
        column_ = 0;
        return;
    }
    // The wrap waits for the next character. A line of exactly 80 characters leaves column_ at 80,
    // and a newline that follows ends that line without adding an empty one.
    if (column_ >= kWidth) {
        out_.put('\n');
        column_ = 0;
    }
    out_.put(c);
    ++column_;
}

void Console::text(std::string_view s) {
    for (char c : s) put(c);
}

// A number is never split: it starts a new line when its digits do not fit
// in the rest of the line; a trailing space past the end is dropped.
void Console::printed_number(const std::string &t) {
    // Leaves out the trailing space but counts the sign place. " 123456 " needs 7 columns: from
    // column 73 it just fits and its space is dropped, from column 75 it moves to a new line.
    int32_t digits = static_cast<int32_t>(t.size()) - 1;
    if (column_ > 0 && column_ + digits > kWidth) newline();
    text(std::string_view(t).substr(0, static_cast<size_t>(digits)));
    if (column_ < kWidth) put(' ');
}

void Console::number(float v) { printed_number(print_number(v)); }
void Console::integer(int32_t v) { printed_number(print_integer(v)); }

void Console::next_zone() {
    // Always moves on, even from the start of a zone: column 14 goes to 28. From column 56 the
    // next zone would be 70 to 84, past the width, so a new line starts instead.
    int32_t next = (column_ / kZone + 1) * kZone;
    if (next + kZone > kWidth) {
        newline();
        return;
    }
    while (column_ < next) put(' ');
}

// Tab(85) aims at column 5 and Tab(80) at column 0, which prints nothing. The target stays below
// kWidth, so the loop ends before put would wrap.
Error Console::tab(float n) {
    int32_t to;
    if (Error e = whole(n, 0, 255, to); e != Error::NONE) return e;
    // A column past the line's end is that column of a line: the spaces
    // wrap there (an unreachable column would never be met).
    to %= kWidth;
    while (column_ < to) put(' ');
    return Error::NONE;
}

Error Console::spc(float n) {
    int32_t k;
    if (Error e = whole(n, 0, 255, k); e != Error::NONE) return e;
    while (k-- > 0) put(' ');
    return Error::NONE;
}

void Console::newline() { put('\n'); }

void Console::end_line() {
    if (column_ > 0) newline();
}

bool Console::read_line(std::string &line) {
    // Makes the prompt visible before the read waits for input.
    out_.flush();
    if (!std::getline(in_, line)) {
        // What was there before the end still counts as a line.
        if (line.empty()) return false;
    }
    // Lines ending in a carriage return and newline keep the return after getline; it would
    // otherwise end up in the last string field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (echo_) out_ << line << '\n';
    // The cursor is at the start of a line either way, after the typed Enter or the echoed
    // newline.
    column_ = 0;
    return true;
}

bool Console::input(std::string_view prompt, bool question, const std::vector<Want> &wants,
                    std::vector<Value> &values) {
    for (;;) {
        // Each retry starts from cleared values, so nothing from a refused attempt remains.
        values.assign(wants.size(), Value{});
        text(prompt);
        if (question) text("? ");
        size_t have = 0;
        bool redo = false;
        while (have < wants.size() && !redo) {
            if (have > 0) text("?? ");
            std::string line;
            if (!read_line(line)) return false;
            std::vector<Field> fields;
            if (!split_fields(line, fields)) {
                redo = true;
                break;
            }
            bool blank = line.find_first_not_of(" \t") == std::string::npos;
            // Needed because split_fields gives one empty field for a blank line, which would fill
            // a single variable and then ask for more.
            if (blank) return true;  // the rest stay 0 or empty
            size_t k = 0;
            for (; k < fields.size() && have < wants.size(); ++k, ++have)
                if (!field_value(fields[k], wants[have], values[have])) {
                    redo = true;
                    break;
                }
            if (!redo && k < fields.size()) text("?Extra ignored\n");
        }
        if (!redo) return true;
        text("?Redo from start\n");
    }
}

bool split_fields(std::string_view line, std::vector<Field> &fields) {
    fields.clear();
    size_t i = 0;
    for (;;) {
        Field f;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // Only a quote that begins a field protects commas. In A"B,C the quote is plain text and
        // the comma splits.
        if (i < line.size() && line[i] == '"') {
            f.quoted = true;
            size_t close = line.find('"', i + 1);
            // An unclosed quote runs to the end of the line.
            size_t stop = close == std::string_view::npos ? line.size() : close;
            f.text = line.substr(i + 1, stop - i - 1);
            i = close == std::string_view::npos ? line.size() : close + 1;
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            // A doubled quote inside quoted text is refused here as well. Fields split so far stay
            // in the list, and both callers ignore them.
            if (i < line.size() && line[i] != ',') return false;
        } else {
            size_t comma = line.find(',', i);
            size_t stop = comma == std::string_view::npos ? line.size() : comma;
            std::string_view t = line.substr(i, stop - i);
            while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
            f.text = t;
            i = stop;
        }
        fields.push_back(std::move(f));
        // A comma at the end does not stop the loop, so "1," gives two fields, the second empty.
        // An empty line gives one empty field.
        if (i >= line.size()) return true;
        ++i;  // the comma
    }
}

bool field_value(const Field &f, Console::Want want, Console::Value &v) {
    if (want == Console::Want::STRING) {
        v.s = f.text;
        return true;
    }
    if (f.quoted) return false;
    float x = 0;
    size_t used = 0;
    // Overflow also counts as a value that does not fit, so it leads to a retry in Input and a
    // Syntax error in Read.
    if (read_number(f.text, x, used) != Error::NONE) return false;
    // Nothing but blanks may follow; an empty field is 0.
    if (f.text.find_first_not_of(" \t", used) != std::string::npos) return false;
    if (want == Console::Want::FLOAT) {
        v.f = x;
        return true;
    }
    // An integer variable takes the whole part, toward zero, as every
    // assignment from a float does.
    if (!(std::fabs(x) < 2147483648.0f)) return false;
    // The magnitude is below 2^31 here, so the cast fits. -3.7 becomes -3, whereas whole would
    // round it down to -4.
    v.i = static_cast<int32_t>(x);
    return true;
}

// ---- Data and Read ---------------------------------------------------------

bool DataPool::add(int32_t line, std::string_view text) {
    std::vector<Field> fields;
    if (!split_fields(text, fields)) {
        // Reading the statement's items stops there with a Syntax error.
        items_.push_back({line, Field{}, true});
        // One bad item stands for the whole statement; the fields before the fault are not kept.
        return false;
    }
    for (Field &f : fields) items_.push_back({line, std::move(f), false});
    return true;
}

Error DataPool::read(Console::Want want, Console::Value &v, int32_t &line) {
    // `line` is not set in this case, so the caller has to name a line of its own.
    if (next_ >= items_.size()) return Error::OUT_OF_DATA;
    const Item &item = items_[next_];
    line = item.line;
    if (item.bad) return Error::SYNTAX;
    // The position moves on before the conversion, so an item of the wrong type is used up, while
    // a bad item above stays next and fails again on another Read.
    ++next_;
    return field_value(item.field, want, v) ? Error::NONE : Error::SYNTAX;
}

void DataPool::restore(int32_t line) {
    // The scan takes the first match in the order of adding, so it relies on statements being
    // added by rising line number. If no line is high enough, the next Read gives Out of data.
    next_ = 0;
    while (next_ < items_.size() && items_[next_].line < line) ++next_;
}

}  // namespace quorb::classic
