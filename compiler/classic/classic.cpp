/*
 * Turns the text of a line-numbered BASIC program into bytecode, constants and variable tables in
 * a ProgramImage. Text is split into numbered lines and tokens, a first pass gathers Data texts
 * and Def Fn headers, and a second pass parses statements by recursive descent and emits code as
 * it goes, with no syntax tree in between. Expression methods return a Val that names where the
 * result will be at run time, and the calling method uses it as an operand. Jumps are written as a
 * placeholder word and patched once the offsets of the lines are known. A faulty statement reports
 * a diagnostic and throws Fail, which the pass catches so that the following lines are still
 * checked.
 */
#include "classic.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "common/float_chars.h"
#include "host/classic_functions.h"
#include "host/classic_runtime.h"
#include "host/host_ops.h"
#include "quorb_bytecode.h"

namespace quorb::classic {
namespace {

namespace op = quorb::op;
using compiler::Diagnostic;

// ---- tokens ----------------------------------------------------------------

enum class Tok { NUMBER, STRING, NAME, KEYWORD, SYMBOL, DATA, END };

// For a NUMBER both fields are set: text keeps the spelling, which line_number() checks for plain
// digits, and number holds the value already rounded to a float.
struct Token {
    Tok kind = Tok::END;
    std::string text;  // upper case for names and keywords; the raw text of a Data
    double number = 0;
    int column = 1;
};

// Keywords are found anywhere in a line, spaces or not, as the machines'
// tokenisers found them; the longest first.
const char *const kKeywords[] = {
    "RANDOMIZE", "RESTORE", "RETURN", "RIGHT$", "GOSUB", "INPUT", "PRINT", "LEFT$", "MID$", "CHR$", "STR$", "DATA",
    "READ",    "STEP",   "STOP",   "THEN",  "ELSE",  "GOTO",  "NEXT",  "TAB(", "SPC(", "LET",  "DEF",
    "DIM",     "END",    "FOR",    "REM",   "AND",   "NOT",   "INT",   "ABS",  "SGN",  "SQR",  "SIN",
    "COS",     "TAN",    "ATN",    "EXP",   "LOG",   "RND",   "LEN",   "ASC",  "VAL",  "IF",   "ON",
    "OR",      "TO",     "FN",     "GO",
};

// `length` is how many characters the keyword takes: blanks may stand
// before the '(' of TAB( and SPC(.
bool keyword_at(const std::string &s, size_t i, std::string &kw, size_t &length) {
    // The first match wins, so GOTO and GOSUB must stand before GO in the table, or they would be
    // cut into GO and a rest.
    for (const char *k : kKeywords) {
        size_t n = std::strlen(k), at = i;
        bool same = true;
        for (size_t j = 0; j < n && same; ++j) {
            // The blanks are skipped through `at`, not `j`, so they count in `length`: "TAB  ("
            // matches TAB( with a length of 6.
            if (k[j] == '(')
                while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
            same = at < s.size() && std::toupper(static_cast<unsigned char>(s[at])) == k[j];
            ++at;
        }
        if (same) {
            kw = k;
            length = at - i;
            return true;
        }
    }
    return false;
}

// The lexer asks this at each further character of a name, to find where the name must stop.
bool keyword_at(const std::string &s, size_t i) {
    std::string kw;
    size_t length;
    return keyword_at(s, i, kw, length);
}

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
// A text may start with the byte-order mark some editors write.
size_t text_start(const std::string &text) { return text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// FnDef and Fixup keep pointers to lines and the parser keeps one to their tokens, so a line must
// stay where it is once the first pass has begun.
struct Line {
    int number = 0;
    int source_line = 0;  // 1-based line of the file
    std::string text;
    std::vector<Token> tokens;
};

// ---- the compiler ----------------------------------------------------------

struct Val {
    // An operand as the bytecode takes it: the kind of table and the index in it, two words when
    // emitted. `type` is known to the compiler alone and differs from `kind` in purpose: it
    // decides type checks and range checks.
    int32_t kind = op::KIND_FLOAT;
    int32_t index = 0;
    char type = 'f';  // 'f' float, 'i' integer, 's' string
    bool number() const { return type != 's'; }
};

struct Fail {};  // a statement that cannot be compiled: its diagnostic is out

// Nesting past these is refused rather than run into the end of the stack
// (or of time, for functions that call each other many times).
constexpr int kMaxNesting = 200;
// Counted over the whole program. If each function uses the next one twice, 15 of them make 1 + 2
// + 4 + ... + 16384 = 32767 bodies for one call, past this limit although the depth is still
// allowed.
constexpr int kMaxExpansions = 20000;

// A definition is kept as a place in the tokens, not as code; user_function() parses the body
// again for each call.
struct FnDef {
    std::string param;  // name with its suffix
    char param_type;
    char type;
    const Line *line;
    size_t body;  // first token of the body
};

// Good for one program: the error count, the expansion count and the tables are not reset between
// runs.
class Compiler {
public:
    Compiler(const std::string &path, ProgramImage &out, std::vector<Diagnostic> &diags)
        : path_(path), img_(out), diags_(diags) {}

    bool run(const std::string &text);

private:
    // -- diagnostics
    void report(Diagnostic::Severity sev, int column, const std::string &message, const std::string &help = "") {
        Diagnostic d;
        d.severity = sev;
        d.file = path_;
        d.line = cur_ ? cur_->source_line : 1;
        d.column = column;
        d.message = message;
        d.help = help;
        diags_.push_back(d);
        // Warnings are left out of the count, so a program with nothing but warnings still
        // compiles.
        if (sev == Diagnostic::Severity::ERROR) ++errors_;
    }
    // Points at the next token not yet taken. Code that has moved past the culprit saves its
    // column first and calls report() or mismatch() instead.
    [[noreturn]] void fail(const std::string &message, const std::string &help = "") {
        report(Diagnostic::Severity::ERROR, peek().column, message, help);
        throw Fail{};
    }

    // -- tokens of the line being compiled
    const Token &peek() const { return (*toks_)[pos_]; }
    // END is not stepped over, so peek() stays in range however often this is called. The
    // reference points into the line's token list and stays good after further takes, which the
    // operator loops below rely on.
    const Token &take() {
        const Token &t = (*toks_)[pos_];
        if (t.kind != Tok::END) ++pos_;
        return t;
    }
    bool at_symbol(const char *s) const { return peek().kind == Tok::SYMBOL && peek().text == s; }
    bool at_keyword(const char *k) const { return peek().kind == Tok::KEYWORD && peek().text == k; }
    bool accept_symbol(const char *s) {
        if (!at_symbol(s)) return false;
        take();
        return true;
    }
    bool accept_keyword(const char *k) {
        if (!at_keyword(k)) return false;
        take();
        return true;
    }
    void expect_symbol(const char *s) {
        if (!accept_symbol(s)) fail(std::string("expected '") + s + "'");
    }
    // The end of a statement: ':', Else or the end of the line.
    bool at_statement_end() const { return peek().kind == Tok::END || at_symbol(":") || at_keyword("ELSE"); }

    // -- lexing
    bool lex(Line &line);

    // -- variables and constants
    int32_t new_float(const std::string &name, float init) {
        // Names and first values are parallel lists, and the position in them is the variable's
        // index. Constants and temporaries share these lists under an empty name.
        img_.float_names.push_back(name);
        img_.float_init.push_back(init);
        return static_cast<int32_t>(img_.float_names.size() - 1);
    }
    int32_t new_int(const std::string &name, int32_t init) {
        img_.int_names.push_back(name);
        img_.int_init.push_back(init);
        return static_cast<int32_t>(img_.int_names.size() - 1);
    }
    int32_t new_string(const std::string &name, const std::string &init) {
        img_.string_names.push_back(name);
        img_.string_init.push_back(init);
        return static_cast<int32_t>(img_.string_names.size() - 1);
    }
    // Keyed by the bits and not the value, so that 0 and -0, which compare equal, get separate
    // constants.
    Val fconst(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        auto it = fconsts_.find(bits);
        if (it == fconsts_.end()) it = fconsts_.emplace(bits, new_float("", v)).first;
        return {op::KIND_FLOAT, it->second, 'f'};
    }
    // The same value gives the same slot throughout the program, so no instruction may use a
    // constant as its destination; results go to temporaries.
    Val iconst(int32_t v) {
        auto it = iconsts_.find(v);
        if (it == iconsts_.end()) it = iconsts_.emplace(v, new_int("", v)).first;
        return {op::KIND_INT, it->second, 'i'};
    }
    Val sconst(const std::string &v) {
        auto it = sconsts_.find(v);
        if (it == sconsts_.end()) it = sconsts_.emplace(v, new_string("", v)).first;
        return {op::KIND_STRING, it->second, 's'};
    }
    // The number of the line whose tokens are being read. Inside a function body that is the line
    // of the Def, not the line of the call.
    Val line_const() { return iconst(cur_->number); }
    Val variable(const std::string &name) {
        // Parameters of the functions being expanded come before the program's variables, the
        // innermost first, so a parameter X hides the variable X within the body.
        for (auto it = scope_.rbegin(); it != scope_.rend(); ++it)
            if (it->first == name) return it->second;
        // A name is known with its suffix, so A, A% and A$ are three variables. The first mention
        // creates the variable, with 0 or an empty text.
        auto found = vars_.find(name);
        if (found != vars_.end()) return found->second;
        char t = type_of(name);
        Val v;
        v.type = t;
        if (t == 's') v = {op::KIND_STRING, new_string(name, ""), 's'};
        else if (t == 'i') v = {op::KIND_INT, new_int(name, 0), 'i'};
        else v = {op::KIND_FLOAT, new_float(name, 0), 'f'};
        vars_.emplace(name, v);
        return v;
    }
    static char type_of(const std::string &name) {
        // Needs a name of at least one character. A name ending in # is a float like one without a
        // suffix.
        char last = name.back();
        return last == '$' ? 's' : last == '%' ? 'i' : 'f';
    }
    // Temporaries live for one statement.
    Val temp(char type) {
        // The pools grow to the largest number any statement needs, and the slots are handed out
        // again once the used counts go back to 0. Integers have no pool: type 'i' gets a float
        // slot.
        if (type == 's') {
            if (stemp_used_ == stemps_.size()) stemps_.push_back(new_string("", ""));
            return {op::KIND_STRING, stemps_[stemp_used_++], 's'};
        }
        if (ftemp_used_ == ftemps_.size()) ftemps_.push_back(new_float("", 0));
        return {op::KIND_FLOAT, ftemps_[ftemp_used_++], 'f'};
    }
    // An array's number names its type too: index * 3 + 0 float, 1 integer, 2 string.
    int32_t array_id(const std::string &name) {
        // Arrays have a table of their own, so A and A(1) do not share storage. The count before
        // the insertion is the index: if the third array met is N%, it gets 2 * 3 + 1 = 7, and 7 %
        // 3 gives the type back.
        auto it = arrays_.find(name);
        if (it != arrays_.end()) return it->second;
        char t = type_of(name);
        int32_t id = static_cast<int32_t>(arrays_.size()) * 3 + (t == 'f' ? 0 : t == 'i' ? 1 : 2);
        arrays_.emplace(name, id);
        return id;
    }

    // -- code
    int32_t here() const { return static_cast<int32_t>(img_.code.size()); }
    void emit(int32_t w) { img_.code.push_back(w); }
    void emit(const Val &v) {
        emit(v.kind);
        emit(v.index);
    }
    // Writes the opcode and then two words per operand. Plain words, such as counts and jump
    // targets, have to be emitted separately after it.
    void emit_op(int32_t code, std::initializer_list<Val> refs) {
        emit(code);
        for (const Val &v : refs) emit(v);
    }
    // A jump to a line: patched when every line is known.
    void emit_line_target(int target_line, int column) {
        // here() must be read before the 0 goes out: it is the position of the word that run()
        // overwrites with the line's offset.
        fixups_.push_back({here(), target_line, cur_, column});
        emit(0);
    }
    // A jump to code that stops with an error on this line.
    void emit_error_target(Error e) {
        // The key is the error with the line number, so that the many checks of one line can share
        // a single stop, made at the end of run().
        auto key = std::make_pair(static_cast<int>(e), cur_->number);
        error_fixups_.push_back({here(), key});
        emit(0);
    }

    // -- expressions
    Val expression();
    Val expr_or();
    Val expr_and();
    Val expr_not();
    Val expr_relation();
    Val expr_add();
    Val expr_mul();
    Val expr_negate();
    Val expr_power();
    Val expr_atom();
    Val number_expression() {
        // The column is saved first because after expression() the cursor stands behind the
        // operand, and the message should point at its start.
        int column = peek().column;
        Val v = expression();
        if (!v.number()) mismatch(column);
        return v;
    }
    Val string_expression() {
        int column = peek().column;
        Val v = expression();
        if (v.number()) mismatch(column);
        return v;
    }
    [[noreturn]] void mismatch(int column) {
        report(Diagnostic::Severity::ERROR, column, "Type mismatch");
        throw Fail{};
    }
    // A result past the largest float stops the program with Overflow.
    Val arithmetic(int32_t code, Val a, Val b) {
        // The result goes to a new temporary and the operands are left as they were, since either
        // may be a variable or a shared constant.
        Val t = temp('f');
        emit_op(code, {t, a, b});
        check_range(t, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max());
        return t;
    }
    // Two compare-and-jump instructions; a value equal to a bound passes. The target word has to
    // follow its compare directly, so nothing may be emitted between them.
    void check_range(const Val &v, float high, float low) {
        emit_op(op::JUMP_IF_GT, {v, fconst(high)});
        emit_error_target(Error::OVERFLOW);
        emit_op(op::JUMP_IF_LT, {v, fconst(low)});
        emit_error_target(Error::OVERFLOW);
    }
    // Word order: opcode, function number, line, result, argument count, arguments. The count is a
    // bare word while the others are operands of two words. The arguments' own code must already
    // be out, since it cannot stand inside this instruction.
    Val call(Function f, std::vector<Val> args, char result) {
        Val t = temp(result == 's' ? 's' : 'f');
        emit(host::HOST_C_FUNCTION);
        emit(iconst(static_cast<int32_t>(f)));
        emit(line_const());
        emit(t);
        emit(static_cast<int32_t>(args.size()));
        for (const Val &a : args) emit(a);
        return t;
    }
    Val builtin(const std::string &name);
    Val user_function(int column);
    std::vector<Val> subscripts();
    Val array_get(const std::string &name, const std::vector<Val> &subs) {
        // An element of an integer array is also fetched into a float temporary; the array's
        // number tells the host what the element really is.
        Val t = temp(type_of(name) == 's' ? 's' : 'f');
        emit(host::HOST_C_GET);
        emit(t);
        emit(iconst(array_id(name)));
        emit(line_const());
        emit(static_cast<int32_t>(subs.size()));
        for (const Val &s : subs) emit(s);
        return t;
    }
    // The value comes before the count here, so that the subscripts, whose number varies, end the
    // instruction as they do in array_get().
    void array_set(const std::string &name, const std::vector<Val> &subs, const Val &value) {
        emit(host::HOST_C_SET);
        emit(iconst(array_id(name)));
        emit(line_const());
        emit(value);
        emit(static_cast<int32_t>(subs.size()));
        for (const Val &s : subs) emit(s);
    }

    // -- statements
    void statements();
    void statement();
    void assignment();
    void print_statement();
    void input_statement();
    void read_statement();
    void if_statement();
    void for_statement();
    void next_statement();
    void dim_statement();
    void on_statement();
    void def_statement();
    int line_number();
    // A variable or array element that a statement writes to.
    struct Target {
        std::string name;
        bool element = false;
        size_t subscripts_at = 0;  // token of the '(' of an element
        Val value;                 // the variable, or the temporary read into
    };
    Target target();
    void store_elements(std::vector<Target> &targets);
    void store(const Val &dest, const Val &value, int column) {
        // Floats near 2147483648 are 128 apart, so 2147483520 is the last one below it. The
        // constant 2147483600 rounds up to 2147483648 and stops with Overflow. An integer source
        // needs no check.
        if (dest.number() != value.number()) mismatch(column);
        // An integer variable holds what 32 bits hold.
        if (dest.type == 'i' && value.type == 'f') check_range(value, 2147483520.0f, -2147483648.0f);
        emit_op(op::MOVE, {dest, value});
    }

    // `at` is the word to patch. `from` and `column` serve when the line does not exist: they
    // place the warning and give the number for the run-time error.
    struct Fixup {
        int32_t at;
        int line;
        const Line *from;
        int column;
    };

    std::string path_;
    ProgramImage &img_;
    std::vector<Diagnostic> &diags_;
    int errors_ = 0;
    std::vector<Line> lines_;
    // cur_ decides the line in diagnostics and in run-time errors, while toks_ and pos_ are the
    // reading position. They must be changed together, as user_function() does.
    const Line *cur_ = nullptr;
    const std::vector<Token> *toks_ = nullptr;
    size_t pos_ = 0;
    std::map<uint32_t, int32_t> fconsts_;
    std::map<int32_t, int32_t> iconsts_;
    std::map<std::string, int32_t> sconsts_;
    std::map<std::string, Val> vars_;
    std::map<std::string, int32_t> arrays_;
    std::map<std::string, FnDef> functions_;
    // A stack: user_function() pushes one entry around each body and pops it on success and on
    // failure.
    std::vector<std::pair<std::string, Val>> scope_;  // Def Fn parameters while a body is compiled
    int fn_depth_ = 0;
    int expansions_ = 0;  // function bodies compiled in place
    int nesting_ = 0;
    // Counts one level of nesting while it lives.
    struct Nest {
        Compiler &c;
        explicit Nest(Compiler &compiler) : c(compiler) {
            // A constructor that throws does not get its destructor run, so the count is taken
            // back by hand before fail().
            if (++c.nesting_ > kMaxNesting) {
                --c.nesting_;
                c.fail("nested too deeply");
            }
        }
        ~Nest() { --c.nesting_; }
        Nest(const Nest &) = delete;
        Nest &operator=(const Nest &) = delete;
    };
    // The slots made so far, by index into the float and string tables. The used counts start
    // again at each statement, the slots themselves stay.
    std::vector<int32_t> ftemps_, stemps_;
    size_t ftemp_used_ = 0, stemp_used_ = 0;
    std::vector<Fixup> fixups_;
    std::vector<std::pair<int32_t, std::pair<int, int>>> error_fixups_;
    // Offsets of the first word of each compiled line, including lines such as Rem that emit
    // nothing, so that they can be jumped to as well.
    std::map<int, int32_t> line_offsets_;
    // Words waiting for the start of the next line. They are patched as soon as the current line
    // is done, so the list is empty between lines.
    std::vector<int32_t> if_ends_;  // jumps to the next line
};

// ---- lexing ----------------------------------------------------------------

bool Compiler::lex(Line &line) {
    // Fills line.tokens, ending with an END token. Returns false after reporting a number too
    // large for a float; the caller then drops the line.
    const std::string &s = line.text;
    size_t i = 0;
    auto column = [&](size_t at) { return static_cast<int>(at) + 1; };
    // The line number has been read already: start after it.
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    while (i < s.size() && is_digit(s[i])) ++i;
    while (i < s.size()) {
        char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        Token t;
        t.column = column(i);
        std::string kw;
        size_t length = 0;
        if (c == '"') {
            size_t close = s.find('"', i + 1);
            // A text without its closing quote runs to the end of the line.
            size_t stop = close == std::string::npos ? s.size() : close;
            t.kind = Tok::STRING;
            t.text = s.substr(i + 1, stop - i - 1);
            i = close == std::string::npos ? s.size() : close + 1;
        } else if (is_digit(c) || (c == '.' && i + 1 < s.size() && is_digit(s[i + 1]))) {
            size_t start = i;
            while (i < s.size() && is_digit(s[i])) ++i;
            if (i < s.size() && s[i] == '.') {
                ++i;
                while (i < s.size() && is_digit(s[i])) ++i;
            }
            if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
                // The E belongs to the number only when a digit follows, with or without a sign.
                // In "10ELSE20" the L stops that, so the tokens are 10, ELSE and 20.
                size_t e = i + 1;
                if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
                if (e < s.size() && is_digit(s[e])) {
                    i = e;
                    while (i < s.size() && is_digit(s[i])) ++i;
                }
            }
            t.kind = Tok::NUMBER;
            t.text = s.substr(start, i - start);
            float f = 0;
            auto r = float_from_chars(t.text.data(), t.text.data() + t.text.size(), f);
            if (r.ec == std::errc::result_out_of_range) {
                // Too small is 0; too large has no float.
                size_t e = t.text.find_first_of("Ee");
                // With an exponent its sign decides: 1E-60 is tiny, 1E60 is not. Without one, the
                // number is tiny if its first digit other than 0 stands after the point. A whole
                // number has no point, find() gives npos, and nothing is greater than that.
                bool tiny = e != std::string::npos ? t.text[e + 1] == '-'
                                                   : t.text.find_first_not_of("0.") > t.text.find('.');
                if (!tiny) {
                    cur_ = &line;
                    report(Diagnostic::Severity::ERROR, t.column, "Overflow", "the number is too large for a float");
                    return false;
                }
                f = 0;
            }
            t.number = f;
        } else if (is_letter(c) && keyword_at(s, i, kw, length)) {
            t.kind = Tok::KEYWORD;
            // `length` and not the size of kw, because blanks before the '(' count too.
            i += length;
            if (kw.back() == '(') {
                kw.pop_back();
                // The '(' is the last character matched, even after blanks, so one step back is
                // enough for the parser to find it again.
                --i;  // the '(' stays a token of its own
            }
            t.text = kw;
            // The rest of the line is not read. Leaving the loop still adds the END token.
            if (kw == "REM") {
                line.tokens.push_back(t);
                break;
            }
            // The keyword is pushed here and its raw text right behind it, even when that text is
            // empty; statement() and the first pass of run() count on the pair.
            if (kw == "DATA") {
                line.tokens.push_back(t);
                // The raw text up to a ':' outside quotes.
                size_t start = i;
                bool quoted = false;
                // In DATA "A:B",C:PRINT the first colon is inside quotes and is kept; the second
                // ends the text.
                while (i < s.size() && (quoted || s[i] != ':')) {
                    if (s[i] == '"') quoted = !quoted;
                    ++i;
                }
                Token d;
                d.kind = Tok::DATA;
                d.column = column(start);
                d.text = s.substr(start, i - start);
                if (!d.text.empty() && d.text.back() == '\r') d.text.pop_back();
                line.tokens.push_back(d);
                // Goes round the push at the bottom of the loop, which would add the keyword a
                // second time.
                continue;
            }
        } else if (is_letter(c)) {
            // A name runs until a keyword starts, then takes its suffix.
            t.kind = Tok::NAME;
            t.text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            ++i;
            // Keywords win inside names: SCORE becomes the name SC, the keyword OR and the name E,
            // while FORI=1TOK reads as FOR I = 1 TO K.
            while (i < s.size() && (is_letter(s[i]) || is_digit(s[i])) && !keyword_at(s, i))
                t.text += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++])));
            if (i < s.size() && (s[i] == '$' || s[i] == '%' || s[i] == '#')) t.text += s[i++];
        } else if (c == '\'') {
            break;  // a comment to the end of the line
        } else {
            t.kind = Tok::SYMBOL;
            t.text = c;
            ++i;
            if (i < s.size()) {
                std::string two = t.text + s[i];
                if (two == "<>" || two == "<=" || two == ">=" || two == "><" || two == "=<" || two == "=>") {
                    // The reversed spellings are turned into the usual ones here, so
                    // expr_relation() needs to know six operators and no more.
                    t.text = two == "><" ? "<>" : two == "=<" ? "<=" : two == "=>" ? ">=" : two;
                    ++i;
                }
            }
            // After this the parser cannot tell ? from the word PRINT.
            if (t.text == "?") {
                t.kind = Tok::KEYWORD;
                t.text = "PRINT";
            }
        }
        line.tokens.push_back(t);
    }
    // peek() reads without a bounds check, so the list must end with this token. Its column lies
    // just past the text, where messages about something absent point.
    Token end;
    end.kind = Tok::END;
    end.column = column(s.size());
    line.tokens.push_back(end);
    return true;
}

// ---- expressions -----------------------------------------------------------

Val Compiler::expression() { return expr_or(); }

// The methods from here to expr_atom() go from the loosest to the tightest operator, each calling
// the next for its operands. Both sides are compiled ahead of the OR, so there is no short cut:
// A=0 OR 1/A>2 still divides, and stops with an error when A is 0.
Val Compiler::expr_or() {
    Val a = expr_and();
    while (at_keyword("OR")) {
        int column = take().column;
        Val b = expr_and();
        if (!a.number() || !b.number()) mismatch(column);
        Val t = temp('f');
        emit_op(op::OR, {t, a, b});
        a = t;
    }
    return a;
}

Val Compiler::expr_and() {
    Val a = expr_not();
    while (at_keyword("AND")) {
        int column = take().column;
        Val b = expr_not();
        if (!a.number() || !b.number()) mismatch(column);
        Val t = temp('f');
        emit_op(op::AND, {t, a, b});
        // The result becomes the left operand of the next AND, which groups the chain from the
        // left.
        a = t;
    }
    return a;
}

Val Compiler::expr_not() {
    // A parenthesis passes through here and through expr_negate(), two levels each time. Outside
    // an If, 99 nested parentheses use 2 * 100 = 200 levels and are accepted; the 100th is
    // refused.
    Nest nest(*this);
    if (at_keyword("NOT")) {
        int column = take().column;
        // The operand may be another NOT or a whole relation, so NOT A=B means NOT (A=B).
        Val a = expr_not();
        if (!a.number()) mismatch(column);
        // Bitwise, on the whole number: Not 0 is -1, Not -1 is 0.
        Val t = temp('f');
        emit_op(op::XOR, {t, a, iconst(-1)});
        return t;
    }
    return expr_relation();
}

Val Compiler::expr_relation() {
    // Relations chain from the left: 3>2>1 is (3>2)>1, that is -1>1, which gives 0.
    Val a = expr_add();
    for (;;) {
        const Token &t = peek();
        if (t.kind != Tok::SYMBOL) return a;
        static const std::pair<const char *, std::pair<int32_t, Function>> ops[] = {
            {"=", {op::EQ, Function::TEXT_EQ}},  {"<>", {op::NE, Function::TEXT_NE}},
            {"<", {op::LT, Function::TEXT_LT}},  {">", {op::GT, Function::TEXT_GT}},
            {"<=", {op::LE, Function::TEXT_LE}}, {">=", {op::GE, Function::TEXT_GE}},
        };
        const std::pair<int32_t, Function> *found = nullptr;
        for (const auto &o : ops)
            if (t.text == o.first) found = &o.second;
        // Some other symbol, such as ')' or ',', belongs to the caller and is left untaken.
        if (!found) return a;
        int column = take().column;
        Val b = expr_add();
        if (a.number() != b.number()) mismatch(column);
        if (!a.number()) {
            // Two texts are compared by a host function, whose result is a number and takes part
            // in the chain as it is; the negation below is for the VM's own compares.
            a = call(found->second, {a, b}, 'n');
            continue;
        }
        // True is -1, false 0.
        Val r = temp('f');
        emit_op(found->first, {r, a, b});
        // 0 - r turns the 1 of a true compare into -1 and leaves 0 alone. The plain SUB is enough,
        // as this cannot leave the range of a float.
        emit_op(op::SUB, {r, iconst(0), r});
        a = r;
    }
}

Val Compiler::expr_add() {
    Val a = expr_mul();
    while (at_symbol("+") || at_symbol("-")) {
        // t still refers to the operator after the right side is parsed, even if a function body
        // was read in between: take() refers into the line's own tokens.
        const Token &t = take();
        bool plus = t.text == "+";
        Val b = expr_mul();
        // Both sides must be of one kind, and texts can be joined with + but not subtracted.
        if (a.number() != b.number() || (!a.number() && !plus)) mismatch(t.column);
        if (!a.number()) a = call(Function::CONCAT, {a, b}, 's');
        else a = arithmetic(plus ? op::ADD : op::SUB, a, b);
    }
    return a;
}

Val Compiler::expr_mul() {
    Val a = expr_negate();
    while (at_symbol("*") || at_symbol("/")) {
        const Token &t = take();
        Val b = expr_negate();
        if (!a.number() || !b.number()) mismatch(t.column);
        if (t.text == "*") {
            a = arithmetic(op::MUL, a, b);
        } else {
            // The divisor is tested before the DIV is reached. Its code has been emitted by then,
            // so b holds its value.
            emit(op::JUMP_IF_ZERO);
            emit(b);
            emit_error_target(Error::DIVISION_BY_ZERO);
            a = arithmetic(op::DIV, a, b);
        }
    }
    return a;
}

// Unary minus binds less tightly than ^: -2^2 is -4.
Val Compiler::expr_negate() {
    Nest nest(*this);
    if (at_symbol("-") || at_symbol("+")) {
        const Token &t = take();
        // Calls itself, so that --2 works; Nest keeps a long row of signs from using up the stack.
        Val a = expr_negate();
        if (!a.number()) mismatch(t.column);
        if (t.text == "+") return a;
        return arithmetic(op::SUB, iconst(0), a);
    }
    return expr_power();
}

Val Compiler::expr_power() {
    // Powers group from the left: 2^3^2 is (2^3)^2 = 64.
    Val a = expr_atom();
    while (at_symbol("^")) {
        int column = take().column;
        // The exponent may carry its own sign: 2^-1.
        int signs = 0;
        // The signs are counted and applied once at most: 2^--3 has two and leaves the exponent as
        // it is. They belong to the next atom alone, so 2^-3^2 is (2^-3)^2.
        while (at_symbol("-") || at_symbol("+"))
            if (take().text == "-") ++signs;
        Val b = expr_atom();
        if (!a.number() || !b.number()) mismatch(column);
        if (signs % 2) b = arithmetic(op::SUB, iconst(0), b);
        a = call(Function::POWER, {a, b}, 'n');
    }
    return a;
}

std::vector<Val> Compiler::subscripts() {
    // Emits the code of the subscripts and returns where their values are. At least one is
    // required: for "()" number_expression() fails on the ')'.
    expect_symbol("(");
    std::vector<Val> subs;
    do subs.push_back(number_expression());
    while (accept_symbol(","));
    expect_symbol(")");
    return subs;
}

Val Compiler::expr_atom() {
    // t refers into the token list, so its text can still be read after take().
    const Token &t = peek();
    switch (t.kind) {
    case Tok::NUMBER: {
        take();
        float f = static_cast<float>(t.number);
        return fconst(f);
    }
    case Tok::STRING: take(); return sconst(t.text);
    case Tok::NAME: {
        std::string name = take().text;
        // A name before '(' is an array element even when a plain variable of that name exists.
        // Functions of the program are reached through FN instead.
        if (at_symbol("(")) {
            std::vector<Val> subs = subscripts();
            return array_get(name, subs);
        }
        return variable(name);
    }
    case Tok::KEYWORD:
        if (t.text == "FN") return user_function(take().column);
        if (t.text == "TAB" || t.text == "SPC") fail(t.text + "( belongs in a Print statement");
        // Entries with an empty name are helpers that the compiler calls itself; the test keeps
        // them out of reach of the source.
        for (const FunctionInfo &f : kFunctions)
            if (f.name[0] && t.text == f.name) return builtin(take().text);
        fail("expected an expression, found " + t.text);
    case Tok::SYMBOL:
        if (t.text == "(") {
            take();
            Val v = expression();
            expect_symbol(")");
            return v;
        }
        fail("expected an expression, found '" + t.text + "'");
    default: fail("expected an expression");
    }
}

Val Compiler::builtin(const std::string &name) {
    // The position in kFunctions is also the value of the Function enum, so the two must keep the
    // same order. The search has no end test: the name must be in the table, which expr_atom() has
    // made sure of.
    int index = 0;
    while (name != kFunctions[index].name) ++index;
    const FunctionInfo &f = kFunctions[index];
    std::vector<Val> args;
    // Rnd alone is Rnd(1).
    if (!at_symbol("(") && name == "RND") return call(Function::RND, {fconst(1)}, 'n');
    expect_symbol("(");
    // One letter per argument: n for a number, otherwise a text, in upper case when it may be left
    // out. With "snN" the call takes two or three arguments.
    size_t want = std::strlen(f.args);
    for (size_t k = 0; k < want; ++k) {
        bool optional = std::isupper(static_cast<unsigned char>(f.args[k])) != 0;
        if (k > 0) {
            if (optional && at_symbol(")")) break;
            expect_symbol(",");
        } else if (optional && at_symbol(")")) {
            break;
        }
        int at = peek().column;
        Val v = expression();
        if (v.number() != (std::tolower(static_cast<unsigned char>(f.args[k])) == 'n')) mismatch(at);
        args.push_back(v);
    }
    expect_symbol(")");
    // Rnd() with empty parentheses gets the same argument as Rnd alone.
    if (name == "RND" && args.empty()) args.push_back(fconst(1));
    return call(static_cast<Function>(index), args, f.result);
}

// Fn: the body is compiled where it is called, its parameter bound to the
// argument's value.
Val Compiler::user_function(int column) {
    // Each call compiles the body afresh into the calling code, so there is no call or return at
    // run time.
    if (peek().kind != Tok::NAME) fail("expected the name of a function after Fn");
    std::string name = take().text;
    auto it = functions_.find(name);
    if (it == functions_.end()) {
        report(Diagnostic::Severity::ERROR, column, "Undefined user function FN" + name,
               "define it with DEF FN" + name + "(X) = ...");
        throw Fail{};
    }
    const FnDef &def = it->second;
    expect_symbol("(");
    int at = peek().column;
    // The argument is compiled while the caller's scope is still in force. For FNB(X+1) inside a
    // body, X is thus the caller's parameter, even if FNB names its own parameter X too.
    Val arg = expression();
    if (arg.number() != (def.param_type != 's')) mismatch(at);
    expect_symbol(")");
    // The depth allows 16 bodies inside each other, which stops a function that reaches itself.
    // The second count stops functions that fan out widely within that depth.
    if (fn_depth_ >= 16 || ++expansions_ > kMaxExpansions) {
        report(Diagnostic::Severity::ERROR, column, "FN" + name + " calls itself without end",
               "a function may use others, but not itself");
        throw Fail{};
    }
    // The argument is held in a temporary of its own, as the parameter.
    Val param = temp(def.param_type == 's' ? 's' : 'f');
    if (def.param_type == 'i') {
        param = {op::KIND_INT, new_int("", 0), 'i'};  // truncated as any integer variable
    }
    // Stored once, so a body such as X*X works its argument out a single time.
    emit_op(op::MOVE, {param, arg});
    const Line *saved_line = cur_;
    const std::vector<Token> *saved_toks = toks_;
    size_t saved_pos = pos_;
    // Moves the reading position to the body. Errors found there, and line numbers given to the
    // host, then name the line of the Def.
    cur_ = def.line;
    toks_ = &def.line->tokens;
    pos_ = def.body;
    scope_.emplace_back(def.param, param);
    ++fn_depth_;
    Val r;
    try {
        r = expression();
    } catch (Fail &) {
        --fn_depth_;
        scope_.pop_back();
        cur_ = saved_line;
        toks_ = saved_toks;
        pos_ = saved_pos;
        throw;
    }
    --fn_depth_;
    scope_.pop_back();
    cur_ = saved_line;
    toks_ = saved_toks;
    pos_ = saved_pos;
    // Checked after the position is restored, so that the message names the calling line. The
    // function's own suffix sets the type: FNA$ must give a text.
    if (r.number() != (def.type != 's')) mismatch(column);
    return r;
}

// ---- statements ------------------------------------------------------------

int Compiler::line_number() {
    // The spelling is tested and not just the value, which keeps out 10.5 and also 1E3, although
    // that is a whole number.
    if (peek().kind != Tok::NUMBER || peek().text.find_first_not_of("0123456789") != std::string::npos)
        fail("expected a line number");
    if (peek().number > 65529) fail("line numbers go from 0 to 65529");
    return static_cast<int>(take().number);
}

// Compiles statements up to the end of the line or an ELSE. The ELSE is left for if_statement();
// if no If takes it, run() reports it.
void Compiler::statements() {
    for (;;) {
        while (accept_symbol(":")) {
        }
        if (peek().kind == Tok::END || at_keyword("ELSE")) return;
        // No temporary carries a value from one statement to the next, so both pools can start
        // over.
        ftemp_used_ = stemp_used_ = 0;
        // Ties the code that follows to its line in the source file, which is not the BASIC line
        // number.
        img_.lines.push_back({here(), 0, cur_->source_line});
        statement();
        // Catches leftovers such as a second value after an assignment.
        if (!at_statement_end()) fail("expected the end of the statement, found '" + peek().text + "'");
    }
}

void Compiler::statement() {
    const Token &t = peek();
    if (t.kind == Tok::NAME) return assignment();
    if (t.kind != Tok::KEYWORD) fail("expected a statement");
    // Copied, because GO TO and GO SUB are rewritten below to the one-word forms and then handled
    // with them.
    std::string k = take().text;
    if (k == "LET") return assignment();
    if (k == "PRINT") return print_statement();
    if (k == "INPUT") return input_statement();
    if (k == "IF") return if_statement();
    if (k == "FOR") return for_statement();
    if (k == "NEXT") return next_statement();
    if (k == "DIM") return dim_statement();
    if (k == "ON") return on_statement();
    if (k == "DEF") return def_statement();
    if (k == "READ") return read_statement();
    if (k == "REM" || k == "DATA") {
        // The first pass of run() has already emitted this text; here its token must just be
        // stepped over.
        if (k == "DATA") take();  // the text, read at the start
        return;
    }
    if (k == "GO") {
        if (accept_keyword("TO")) k = "GOTO";
        else if (peek().kind == Tok::NAME && peek().text == "SUB") {
            take();
            k = "GOSUB";
        } else {
            fail("expected GO TO or GO SUB");
        }
    }
    if (k == "GOTO") {
        // Saved before line_number() takes the number, so that a later warning about a missing
        // line can point at it.
        int column = peek().column;
        int n = line_number();
        emit(op::JUMP);
        emit_line_target(n, column);
        return;
    }
    if (k == "GOSUB") {
        int column = peek().column;
        int n = line_number();
        emit(host::HOST_C_GOSUB);
        emit_line_target(n, column);
        return;
    }
    if (k == "RETURN") {
        emit(host::HOST_C_RETURN);
        emit(line_const());
        return;
    }
    if (k == "RESTORE") {
        // -1 cannot be a line number and stands for a Restore without one.
        int n = -1;
        if (!at_statement_end()) {
            int column = peek().column;
            n = line_number();
            // Unlike a jump to a missing line, which is a warning, this is an error at once, since
            // no fixup follows it up.
            if (!std::any_of(lines_.begin(), lines_.end(), [n](const Line &l) { return l.number == n; })) {
                report(Diagnostic::Severity::ERROR, column, "Undefined line number " + std::to_string(n));
                throw Fail{};
            }
        }
        emit(host::HOST_C_RESTORE);
        emit(iconst(n));
        return;
    }
    if (k == "RANDOMIZE") {
        // Randomize n starts the sequence again as Rnd(-1 - Abs(n)) does;
        // alone, as Randomize 0.
        Val seed = at_statement_end() ? fconst(0) : number_expression();
        Val t = call(Function::ABS, {seed}, 'n');
        // For Randomize 5, t is 5 and becomes -1 - 5 = -6. Overwriting t is allowed because call()
        // returned a temporary. The value of the Rnd call below is not used.
        emit_op(op::SUB, {t, iconst(-1), t});
        call(Function::RND, {t}, 'n');
        return;
    }
    if (k == "STOP") {
        emit(host::HOST_C_STOP);
        emit(line_const());
        return;
    }
    if (k == "END") {
        emit(host::HOST_END);
        return;
    }
    fail(k + " cannot start a statement");
}

void Compiler::assignment() {
    if (peek().kind != Tok::NAME) fail("expected a variable");
    std::string name = take().text;
    if (at_symbol("(")) {
        // Subscripts are worked out before the value on the right, and the element is written
        // last.
        std::vector<Val> subs = subscripts();
        int column = peek().column;
        expect_symbol("=");
        Val v = expression();
        if (v.number() != (type_of(name) != 's')) mismatch(column);
        array_set(name, subs, v);
        return;
    }
    Val dest = variable(name);
    int column = peek().column;
    expect_symbol("=");
    Val v = expression();
    store(dest, v, column);
}

void Compiler::print_statement() {
    // A newline is due unless a separator ends the statement. Items need no separator between
    // them: PRINT "X="X prints both.
    bool open = false;  // the line stays open: the last item was ';' or ','
    while (!at_statement_end()) {
        open = false;
        if (accept_symbol(";")) {
            open = true;
            continue;
        }
        if (accept_symbol(",")) {
            emit(host::HOST_C_ZONE);
            open = true;
            continue;
        }
        if (at_keyword("TAB") || at_keyword("SPC")) {
            bool tab = take().text == "TAB";
            expect_symbol("(");
            Val n = number_expression();
            expect_symbol(")");
            emit_op(tab ? host::HOST_C_TAB : host::HOST_C_SPC, {n, line_const()});
            // Tab() and Spc() leave the line open when the statement ends with them.
            open = true;
            if (at_statement_end()) open = false;
            continue;
        }
        Val v = expression();
        emit_op(v.number() ? host::HOST_C_PRINT_NUMBER : host::HOST_C_PRINT_TEXT, {v});
        // Print has no later use for the item, so even a long list needs few temporaries.
        ftemp_used_ = stemp_used_ = 0;  // every item is printed before the next is made
    }
    if (!open) emit(host::HOST_C_NEWLINE);
}

Compiler::Target Compiler::target() {
    if (peek().kind != Tok::NAME) fail("expected a variable");
    Target t;
    t.name = take().text;
    if (at_symbol("(")) {
        t.element = true;
        // Remembers where the subscripts begin; store_elements() comes back to parse them.
        t.subscripts_at = pos_;
        // Skip the subscripts: they are worked out after the value is read.
        int depth = 0;
        // Counts parentheses, so that A(B(1),2) is skipped up to its last ')'. Mistakes inside
        // show up when the subscripts are really parsed.
        do {
            if (peek().kind == Tok::END) fail("expected ')'");
            if (at_symbol("(")) ++depth;
            if (at_symbol(")")) --depth;
            take();
        } while (depth > 0);
        t.value = temp(type_of(t.name) == 's' ? 's' : 'f');
        // An integer element is read into an integer slot, so that the value read has the
        // element's type. The slot is new each time, as there is no pool for integers.
        if (type_of(t.name) == 'i') t.value = {op::KIND_INT, new_int("", 0), 'i'};
    } else {
        t.value = variable(t.name);
    }
    return t;
}

// Array elements read by Input or Read: their subscripts are worked out now,
// after the values, so that Read N, A(N) uses the N just read.
void Compiler::store_elements(std::vector<Target> &targets) {
    // The cursor is already past the whole list of targets and has to return there after the
    // detours to the subscripts.
    size_t resume = pos_;
    for (Target &t : targets) {
        if (!t.element) continue;
        pos_ = t.subscripts_at;
        std::vector<Val> subs = subscripts();
        array_set(t.name, subs, t.value);
    }
    pos_ = resume;
}

void Compiler::input_statement() {
    // An Input without a prompt passes an empty text, so the instruction has the same shape in
    // both cases.
    Val prompt = sconst("");
    bool question = true;
    if (peek().kind == Tok::STRING) {
        prompt = sconst(take().text);
        if (accept_symbol(",")) question = false;  // a comma after the prompt: no "? "
        else expect_symbol(";");
    }
    std::vector<Target> targets;
    do targets.push_back(target());
    while (accept_symbol(","));
    emit(host::HOST_C_INPUT);
    emit(prompt);
    // 1 asks for the "? ", which a semicolon after the prompt keeps and a comma drops.
    emit(iconst(question ? 1 : 0));
    emit(static_cast<int32_t>(targets.size()));
    for (const Target &t : targets) emit(t.value);
    store_elements(targets);
}

void Compiler::read_statement() {
    std::vector<Target> targets;
    // The full list is parsed before the opcode goes out, because the count precedes the targets.
    // No code for subscripts is emitted until after the instruction.
    do targets.push_back(target());
    while (accept_symbol(","));
    emit(host::HOST_C_READ);
    emit(line_const());
    emit(static_cast<int32_t>(targets.size()));
    for (const Target &t : targets) emit(t.value);
    store_elements(targets);
}

void Compiler::if_statement() {
    // An If inside a Then or Else part comes back here through statements(), so this recursion is
    // counted as well.
    Nest nest(*this);
    Val c = number_expression();
    int32_t to_else;
    auto branch = [&] {
        // THEN 100 and ELSE 100 are short for a jump to that line.
        if (peek().kind == Tok::NUMBER) {
            int column = peek().column;
            int n = line_number();
            emit(op::JUMP);
            emit_line_target(n, column);
        } else {
            statements();
        }
    };
    emit(op::JUMP_IF_ZERO);
    emit(c);
    // Position of the branch word for a false condition. It gets its offset below, from the Else
    // part or from the start of the next line.
    to_else = here();
    emit(0);
    if (accept_keyword("GOTO")) {
        int column = peek().column;
        int n = line_number();
        emit(op::JUMP);
        emit_line_target(n, column);
    } else {
        if (!accept_keyword("THEN")) fail("expected THEN or GOTO");
        branch();
    }
    // A false condition, and a true one after its statements when there is
    // an Else, go on at the next line.
    if (accept_keyword("ELSE")) {
        emit(op::JUMP);
        if_ends_.push_back(here());
        emit(0);
        // Done after the jump is out, so that a false condition lands on the first word of the
        // Else part and not on the jump over it.
        img_.code[static_cast<size_t>(to_else)] = here();
        branch();
    } else {
        // A false condition thus skips the rest of the line, including statements after a ':'.
        if_ends_.push_back(to_else);
    }
}

void Compiler::for_statement() {
    if (peek().kind != Tok::NAME) fail("expected the loop's counter");
    std::string name = take().text;
    if (type_of(name) == 's') fail("a loop counts with a number");
    Val counter = variable(name);
    int column = peek().column;
    expect_symbol("=");
    Val start = number_expression();
    // The counter is set before the limit is worked out: FOR I=5 TO I+2 runs to 7.
    store(counter, start, column);
    if (!accept_keyword("TO")) fail("expected TO");
    Val limit = number_expression();
    Val step = fconst(1);
    if (accept_keyword("STEP")) step = number_expression();
    // No address is tied to a Next here. Which loop a Next continues is settled while the program
    // runs.
    emit_op(host::HOST_C_FOR, {counter, limit, step});
}

void Compiler::next_statement() {
    std::vector<Val> counters;
    if (!at_statement_end()) {
        do {
            if (peek().kind != Tok::NAME || type_of(peek().text) == 's') fail("expected a loop's counter");
            counters.push_back(variable(take().text));
        } while (accept_symbol(","));
    }
    emit(host::HOST_C_NEXT);
    emit(line_const());
    emit(static_cast<int32_t>(counters.size()));
    for (const Val &v : counters) emit(v);
}

void Compiler::dim_statement() {
    do {
        if (peek().kind != Tok::NAME) fail("expected an array's name");
        std::string name = take().text;
        // Bounds are ordinary expressions, worked out when the Dim is reached, so DIM A(N) is
        // possible.
        std::vector<Val> bounds = subscripts();
        emit(host::HOST_C_DIM);
        emit(iconst(array_id(name)));
        emit(line_const());
        emit(static_cast<int32_t>(bounds.size()));
        for (const Val &b : bounds) emit(b);
    } while (accept_symbol(","));
}

void Compiler::on_statement() {
    Val sel = number_expression();
    bool gosub;
    if (accept_keyword("GOTO")) gosub = false;
    else if (accept_keyword("GOSUB")) gosub = true;
    else fail("expected GOTO or GOSUB");
    // Collected first, since their count stands before them in the instruction.
    std::vector<std::pair<int, int>> targets;
    do {
        int column = peek().column;
        targets.emplace_back(line_number(), column);
    } while (accept_symbol(","));
    emit(host::HOST_C_ON);
    emit(sel);
    emit(iconst(gosub ? 1 : 0));
    emit(line_const());
    emit(static_cast<int32_t>(targets.size()));
    // Each target is a bare word, filled in by run() like that of any other jump to a line.
    for (auto &[n, column] : targets) emit_line_target(n, column);
}

// The definitions are gathered before the program is compiled; here the
// statement is only checked to be complete.
void Compiler::def_statement() {
    while (!at_statement_end()) take();
}

// ---- the whole program -----------------------------------------------------

bool Compiler::run(const std::string &text) {
    img_.files = {path_};
    // Lines: the number, then the statements; in the order of their numbers,
    // a later line of the same number replacing the earlier, as typing it
    // in again did.
    std::map<int, Line> by_number;
    size_t start = text_start(text);
    int source_line = 0;
    // The <= lets the last piece through when the text does not end with a newline; the
    // text.size() + 1 below then ends the loop. A final newline gives one more empty piece, which
    // is skipped as blank.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string s = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        start = nl == std::string::npos ? text.size() + 1 : nl + 1;
        ++source_line;
        if (!s.empty() && s.back() == '\r') s.pop_back();
        size_t i = s.find_first_not_of(" \t");
        if (i == std::string::npos) continue;
        Line line;
        line.source_line = source_line;
        line.text = s;
        cur_ = &line;
        if (!is_digit(s[i])) {
            report(Diagnostic::Severity::ERROR, static_cast<int>(i) + 1, "a line of a numbered program needs a number",
                   "every line of a classic program starts with its line number");
            continue;
        }
        size_t j = i;
        long n = 0;
        while (j < s.size() && is_digit(s[j]) && n <= 65529) n = n * 10 + (s[j++] - '0');
        // The loop above stops reading once n is past the limit, so a long row of digits cannot
        // overflow n: for 1234567 it stops at 123456.
        if (n > 65529 || (j < s.size() && is_digit(s[j]))) {
            report(Diagnostic::Severity::ERROR, static_cast<int>(i) + 1, "line numbers go from 0 to 65529");
            continue;
        }
        line.number = static_cast<int>(n);
        if (!lex(line)) continue;
        by_number[line.number] = std::move(line);
    }
    cur_ = nullptr;
    // In ascending order of the numbers. From here on lines_ must not grow or shrink, because
    // definitions, fixups and cur_ point into it.
    for (auto &[n, line] : by_number) lines_.push_back(std::move(line));

    // Data statements and function definitions first: Read finds every Data
    // of the program, and a function may be used above its definition.
    for (const Line &line : lines_) {
        for (size_t k = 0; k + 1 < line.tokens.size(); ++k) {
            const Token &t = line.tokens[k];
            if (t.kind == Tok::KEYWORD && t.text == "DATA" && line.tokens[k + 1].kind == Tok::DATA) {
                // These instructions stand ahead of the code of the first line, and carry the line
                // number that a Restore refers to.
                emit(host::HOST_C_DATA);
                emit(iconst(line.number));
                emit(sconst(line.tokens[k + 1].text));
            }
            if (t.kind == Tok::KEYWORD && t.text == "DEF") {
                cur_ = &line;
                toks_ = &line.tokens;
                pos_ = k + 1;
                try {
                    if (!accept_keyword("FN")) fail("expected FN after DEF");
                    if (peek().kind != Tok::NAME) fail("expected the function's name");
                    std::string name = take().text;
                    expect_symbol("(");
                    if (peek().kind != Tok::NAME) fail("expected the parameter's name");
                    std::string param = take().text;
                    expect_symbol(")");
                    expect_symbol("=");
                    // pos_ now stands just past the '=', on the first token of the body. The body
                    // itself is not checked until a call compiles it.
                    FnDef def{param, type_of(param), type_of(name), &line, pos_};
                    // A second definition of the name replaces the first for the whole program,
                    // since this pass is over before any call is compiled.
                    functions_[name] = def;
                } catch (Fail &) {
                }
            }
        }
    }

    for (const Line &line : lines_) {
        cur_ = &line;
        toks_ = &line.tokens;
        pos_ = 0;
        // Must come before the statements, so that a jump to the line runs it from its start.
        line_offsets_[line.number] = here();
        try {
            statements();
            if (peek().kind != Tok::END) fail("ELSE without IF");
        } catch (Fail &) {
        }
        // A failed If jumps to the next line.
        for (int32_t at : if_ends_) img_.code[static_cast<size_t>(at)] = here();
        if_ends_.clear();
    }
    cur_ = nullptr;
    // Running past the last line ends the program.
    emit(host::HOST_END);

    // Error stops: one per kind of error and line.
    std::map<std::pair<int, int>, int32_t> stops;
    // The stops are placed behind the HOST_END, where the program arrives by a jump and not by
    // running on.
    for (auto &[at, key] : error_fixups_) {
        auto it = stops.find(key);
        if (it == stops.end()) {
            it = stops.emplace(key, here()).first;
            emit_op(host::HOST_C_ERROR, {iconst(key.first), iconst(key.second)});
        }
        img_.code[static_cast<size_t>(at)] = it->second;
    }
    for (const Fixup &f : fixups_) {
        // Looked up once all lines are compiled, so jumps forward and backward are treated alike.
        auto it = line_offsets_.find(f.line);
        if (it != line_offsets_.end()) {
            img_.code[static_cast<size_t>(f.at)] = it->second;
            continue;
        }
        // The machines complained only when such a jump was taken.
        cur_ = f.from;
        report(Diagnostic::Severity::WARNING, f.column, "Undefined line number " + std::to_string(f.line),
               "the program stops here if it ever jumps there");
        // A jump to a missing line gets a stop of its own, which names the line that holds the
        // jump.
        img_.code[static_cast<size_t>(f.at)] = here();
        emit_op(host::HOST_C_ERROR, {iconst(static_cast<int>(Error::UNDEFINED_LINE)), iconst(f.from->number)});
    }
    cur_ = nullptr;
    // Gosubs and loops live in the host; the VM stack holds nothing.
    img_.stack_capacity = 16;
    // Warnings do not count against the result. After an error the image is incomplete, with some
    // jump words possibly still 0.
    return errors_ == 0;
}

}  // namespace

// True if the lines that are not blank all start with a digit and there is at least one; an empty
// text gives false.
bool is_line_numbered(const std::string &text) {
    bool any = false;
    size_t start = text_start(text);
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        size_t i = text.find_first_not_of(" \t\r", start);
        // The search does not skip a newline, so on a blank line it stops at nl, or finds nothing
        // at the end of the text; either way i is not below nl.
        if (i < nl) {
            if (!is_digit(text[i])) return false;
            any = true;
        }
        start = nl + 1;
    }
    return any;
}

bool compile(const std::string &path, const std::string &text, ProgramImage &out,
             std::vector<compiler::Diagnostic> &diagnostics) {
    // What `out` held before is dropped, while diagnostics are added to those already in the list.
    // `out` may be partly filled when the result is false.
    out = ProgramImage{};
    Compiler c(path, out, diagnostics);
    return c.run(text);
}

}  // namespace quorb::classic
