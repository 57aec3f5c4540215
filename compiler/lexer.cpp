/*
 * Turns source text into tokens in one forward pass and gives each name a number that does not
 * depend on letter case. Every call of more() picks up at the saved position, adds a batch of
 * tokens and stores the position again, so the parser can ask for more whenever it runs short.
 * Names are hashed while their characters are read, and that hash goes straight to the name table,
 * a hash table with open addressing that also yields the keyword id. Errors in the text are put in
 * a list and reading goes on, so the token stream ends in NEWLINE, END whatever the input holds.
 */
#include "lexer.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace quorb::compiler {

// Changes only A to Z and leaves other bytes alone, so the result does not depend on the locale.
std::string lower(const std::string &s) {
    std::string r = s;
    for (char &c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return r;
}

namespace {

// Character classes, by table: the lexer asks of every character.
enum : uint8_t { kLetter = 1, kDigit = 2 };
// Bytes that are neither letter, digit nor underscore have class 0, so no name can contain them;
// the bytes above 127 are among these.
struct Classes {
    uint8_t of[256] = {};
    unsigned char folded[256] = {};  // ASCII letters to lower case, the rest as they are
    constexpr Classes() {
        for (int c = 0; c < 256; ++c) folded[c] = static_cast<unsigned char>(c);
        for (int c = 'a'; c <= 'z'; ++c) {
            of[c] = of[c - 'a' + 'A'] = kLetter;
            folded[c - 'a' + 'A'] = static_cast<unsigned char>(c);
        }
        of[static_cast<unsigned char>('_')] = kLetter;
        for (int c = '0'; c <= '9'; ++c) of[c] = kDigit;
    }
};
constexpr Classes kClasses;
// The cast matters where char is signed: a byte above 127 would otherwise be a negative index.
bool name_start(char c) { return kClasses.of[static_cast<unsigned char>(c)] & kLetter; }
bool name_char(char c) { return kClasses.of[static_cast<unsigned char>(c)] & (kLetter | kDigit); }
char fold(char c) { return static_cast<char>(kClasses.folded[static_cast<unsigned char>(c)]); }

// The names' hash (FNV-1a of the folded spelling), a character at a time.
constexpr uint32_t kHashStart = 2166136261u;
// Folds before mixing, so "Print" and "PRINT" reach the same hash. The product wraps at 32 bits,
// as unsigned arithmetic does.
uint32_t hash_step(uint32_t h, char c) { return (h ^ kClasses.folded[static_cast<unsigned char>(c)]) * 16777619u; }
// Must give the same value as the character by character hash in Lexer::more, suffix included, or
// one spelling would get two numbers.
uint32_t fold_hash(std::string_view t) {
    uint32_t h = kHashStart;
    for (char c : t) h = hash_step(h, c);
    return h;
}

// Only the first argument is folded here; the second must be lower case already, as the entries of
// texts_ are.
bool fold_equal(std::string_view written, const std::string &folded) {
    if (written.size() != folded.size()) return false;
    for (size_t i = 0; i < written.size(); ++i)
        if (fold(written[i]) != folded[i]) return false;
    return true;
}

struct Word {
    const char *text;
    Kw kw;
};
// Each spelling may appear once, since its number picks the one keyword it stands for. Rem is
// absent because the lexer drops it as a comment before any lookup.
constexpr Word kWords[] = {
    {"and", Kw::AND}, {"as", Kw::AS}, {"case", Kw::CASE}, {"const", Kw::CONST}, {"data", Kw::DATA},
    {"dim", Kw::DIM}, {"do", Kw::DO}, {"else", Kw::ELSE}, {"elseif", Kw::ELSEIF}, {"end", Kw::END},
    {"endfunction", Kw::ENDFUNCTION}, {"endif", Kw::ENDIF}, {"endselect", Kw::ENDSELECT}, {"endsub", Kw::ENDSUB},
    {"endtype", Kw::ENDTYPE}, {"endwhile", Kw::ENDWHILE}, {"exit", Kw::EXIT}, {"field", Kw::FIELD},
    {"for", Kw::FOR}, {"forever", Kw::FOREVER}, {"function", Kw::FUNCTION}, {"global", Kw::GLOBAL},
    {"gosub", Kw::GOSUB}, {"goto", Kw::GOTO}, {"if", Kw::IF}, {"include", Kw::INCLUDE}, {"input", Kw::INPUT},
    {"is", Kw::IS}, {"let", Kw::LET}, {"local", Kw::LOCAL}, {"loop", Kw::LOOP}, {"mod", Kw::MOD},
    {"next", Kw::NEXT}, {"not", Kw::NOT}, {"on", Kw::ON}, {"or", Kw::OR}, {"preserve", Kw::PRESERVE},
    {"print", Kw::PRINT}, {"read", Kw::READ}, {"redim", Kw::REDIM}, {"repeat", Kw::REPEAT},
    {"restore", Kw::RESTORE}, {"return", Kw::RETURN}, {"select", Kw::SELECT}, {"shared", Kw::SHARED},
    {"step", Kw::STEP}, {"sub", Kw::SUB}, {"then", Kw::THEN}, {"to", Kw::TO}, {"type", Kw::TYPE},
    {"until", Kw::UNTIL}, {"wend", Kw::WEND}, {"while", Kw::WHILE}, {"xor", Kw::XOR},
};

}  // namespace

// The slot count must be a power of two, because the probes wrap with a mask. Interning the words
// first gives them the lowest numbers; intern() adds the kws_ entry, with NONE, before it is
// overwritten here.
Names::Names() {
    slots_.assign(1024, Slot{0, -1});
    for (const Word &w : kWords) kws_[static_cast<size_t>(intern(w.text))] = w.kw;
}

int32_t Names::intern(std::string_view t) { return intern(t, fold_hash(t)); }

// Linear probing: start at the hash's low bits and step until the name or an empty slot turns up.
// The search ends because the table is kept at least half empty. `h` must be the fold_hash of `t`.
int32_t Names::intern(std::string_view t, uint32_t h) {
    size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        Slot &s = slots_[i];
        if (s.id < 0) break;
        // The stored hash is compared first, so that texts are compared only when a match is
        // likely.
        if (s.hash == h && fold_equal(t, texts_[static_cast<size_t>(s.id)])) return s.id;
    }
    int32_t id = static_cast<int32_t>(texts_.size());
    std::string &folded = texts_.emplace_back(t);
    for (char &c : folded) c = fold(c);
    // texts_ and kws_ grow together, as one number indexes both. A name with a suffix, such as
    // print$, is a spelling of its own and so stays NONE.
    kws_.push_back(Kw::NONE);
    // With 1024 slots the 513th name makes 1026 > 1024 and doubles the table. The new name is not
    // in a slot yet, so grow() moves only the older ones.
    if (texts_.size() * 2 > slots_.size()) grow();
    // The mask and the free slot are worked out afresh, since growing may have moved everything.
    mask = slots_.size() - 1;
    size_t i = h & mask;
    while (slots_[i].id >= 0) i = (i + 1) & mask;
    slots_[i] = {h, id};
    return id;
}

// Places the old entries by their stored hashes, without reading a text. All of them differ, so
// each takes the first free slot with no comparison.
void Names::grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.size() * 2, Slot{0, -1});
    size_t mask = slots_.size() - 1;
    for (const Slot &s : old) {
        if (s.id < 0) continue;
        size_t i = s.hash & mask;
        while (slots_[i].id >= 0) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

Lexer::Lexer(const std::string &text, Names &names, std::deque<std::string> &store, std::vector<LexError> &errors)
    : s_(text), names_(names), store_(store), errors_(errors), n_(text.size()) {}

void Lexer::more(Tokens &out) {
    if (done_) return;
    Names &names = names_;
    std::deque<std::string> &store = store_;
    std::vector<LexError> &errors = errors_;
    // The state in locals while the batch is made (the tokens written could
    // be anything to the compiler), kept again at the end.
    const char *const src = s_.data();
    const size_t n = n_;
    size_t i = i_;
    int line = line_;
    size_t line_begin = line_begin_;
    bool at_line_start = at_line_start_;
    // Every way out of the loop must go through this, or the next batch would start from an old
    // position.
    auto keep = [&]() __attribute__((always_inline)) {
        i_ = i;
        line_ = line;
        line_begin_ = line_begin;
        at_line_start_ = at_line_start;
    };
    // A batch of tokens, ending on one that is no line end.
    constexpr int kBatch = 256;
    int made = 0;
    auto view = [&](size_t from, size_t to) __attribute__((always_inline)) { return std::string_view(src + from, to - from); };
    // The next token, which starts at `at`.
    auto token = [&](size_t at) __attribute__((always_inline)) -> Token & {
        Token &t = out.add();
        t.line = line;
        // Columns count bytes from 1: a token at offset 12 of a line that begins at offset 10 is
        // in column 3.
        t.column = static_cast<int>(at - line_begin) + 1;
        t.line_start = at_line_start;
        at_line_start = false;
        return t;
    };
    // Runs of line ends and colons become one NEWLINE, so blank lines cost nothing. This leaves
    // at_line_start alone, so a name after a leading ':' still counts as the first of its line.
    auto newline_token = [&](size_t at, bool colon) __attribute__((always_inline)) {
        if (!out.empty() && out.back().kind == Tok::NEWLINE) {
            // Only the text changes. The suffix stays ':', so a label whose colon is the last
            // thing on its line is still seen as a label.
            if (!colon) out.back().text = "\n";  // a line end wins over a ':' before it
            return;
        }
        Token &t = out.add();
        t.kind = Tok::NEWLINE;
        t.text = colon ? ":" : "\n";
        if (colon) t.suffix = ':';  // a label's colon, when it follows a name that starts a line
        t.line = line;
        t.column = static_cast<int>(at - line_begin) + 1;
    };
    while (i < n) {
        char c = src[i];
        if (c == '\n') {
            // Made before the line count moves on, so the token carries the line it ends.
            newline_token(i, false);
            ++i;
            ++line;
            line_begin = i;
            at_line_start = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            do ++i;
            while (i < n && (src[i] == ' ' || src[i] == '\t' || src[i] == '\r'));
            continue;
        }
        if (c == '\'') {
            while (i < n && src[i] != '\n') ++i;
            continue;
        }
        if (c == ':') {
            newline_token(i, true);
            ++i;
            continue;
        }
        size_t start = i;
        if (name_start(c)) {
            // The name's hash as it is read (the table's, of the folded spelling).
            uint32_t h = kHashStart;
            while (i < n && name_char(src[i])) h = hash_step(h, src[i++]);
            // Exactly three letters, in either case: "remark" stays a name. The test comes before
            // the suffix is read, so "rem$" starts a comment too.
            if (i - start == 3 && (src[start] | 0x20) == 'r' && (src[start + 1] | 0x20) == 'e' && (src[start + 2] | 0x20) == 'm') {
                while (i < n && src[i] != '\n') ++i;
                continue;
            }
            Token &t = token(start);
            t.kind = Tok::NAME;
            if (i < n && (src[i] == '%' || src[i] == '#' || src[i] == '$')) {
                // The suffix goes into both the text and the hash, so a, a% and a$ are three
                // different names.
                t.suffix = src[i];
                h = hash_step(h, src[i++]);
            }
            t.text = view(start, i);
            t.sym = names.intern(t.text, h);
            t.kw = names.keyword(t.sym);
            if (++made == kBatch) return keep();
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(src[i + 1])))) {
            bool is_float = false;
            while (i < n && std::isdigit(static_cast<unsigned char>(src[i]))) ++i;
            if (i < n && src[i] == '.') {
                is_float = true;
                ++i;
                while (i < n && std::isdigit(static_cast<unsigned char>(src[i]))) ++i;
            }
            if (i < n && (src[i] == 'e' || src[i] == 'E')) {
                // The exponent counts only when a digit follows: "1e5" is one number, while
                // "3else" gives the number 3 and then the word else.
                size_t j = i + 1;
                if (j < n && (src[j] == '+' || src[j] == '-')) ++j;
                if (j < n && std::isdigit(static_cast<unsigned char>(src[j]))) {
                    is_float = true;
                    i = j;
                    while (i < n && std::isdigit(static_cast<unsigned char>(src[i]))) ++i;
                }
            }
            Token &t = token(start);
            t.text = view(start, i);
            // A '#' after the digits makes a float of a whole number, as in 5#. It is consumed but
            // is not part of the token's text.
            if (is_float || (i < n && src[i] == '#')) {
                if (i < n && src[i] == '#') ++i;
                t.kind = Tok::FLOAT;
                // strtof reads up to the first character that is no part of the number
                t.fvalue = std::strtof(src + start, nullptr);
            } else {
                t.kind = Tok::INT;
                // Decimal literals past 32 bits are an error the parser reports.
                int64_t v = 0;
                for (char d : t.text) {
                    // Once past 32 bits the value is set back to 0x100000000 at every digit, so a
                    // literal of any length stays too large without overflowing 64 bits.
                    v = v * 10 + (d - '0');
                    if (v > 0xFFFFFFFFLL) { v = 0x100000000LL; }
                }
                t.ivalue = v;
            }
            if (++made == kBatch) return keep();
            continue;
        }
        if (c == '&' && i + 1 < n && (src[i + 1] == 'h' || src[i + 1] == 'H' || src[i + 1] == 'b' || src[i + 1] == 'B')) {
            int base = (src[i + 1] == 'h' || src[i + 1] == 'H') ? 16 : 2;
            i += 2;
            int64_t v = 0;
            size_t digits = 0;
            while (i < n && std::isxdigit(static_cast<unsigned char>(src[i]))) {
                int d = std::isdigit(static_cast<unsigned char>(src[i])) ? src[i] - '0'
                                                                       : std::tolower(static_cast<unsigned char>(src[i])) - 'a' + 10;
                // In base 2 a digit above 1 ends the number: "&b102" gives 2 and then a separate
                // number 2.
                if (d >= base) break;
                v = v * base + d;
                if (v > 0xFFFFFFFFLL) v = 0x100000000LL;
                ++i;
                ++digits;
            }
            // The token is still made, with the value 0, so the parser does not report the same
            // place again for a missing value.
            if (!digits) errors.push_back({line, static_cast<int>(start - line_begin) + 1, "a number needs digits after '&h' or '&b'"});
            Token &t = token(start);
            t.kind = Tok::INT;
            t.text = view(start, i);
            // Hexadecimal and binary literals name bit patterns: &hFFFFFFFF is -1.
            t.ivalue = v > 0xFFFFFFFFLL ? v : static_cast<int32_t>(static_cast<uint32_t>(v));
            if (++made == kBatch) return keep();
            continue;
        }
        if (c == '"') {
            ++i;
            size_t from = i;
            bool closed = false, doubled = false;
            // A text cannot run over the end of its line; a missing quote spoils one line and not
            // the rest of the file.
            while (i < n && src[i] != '\n') {
                if (src[i] == '"') {
                    if (i + 1 < n && src[i + 1] == '"') {  // "" inside a text is one quote
                        doubled = true;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                ++i;
            }
            Token &t = token(start);
            t.kind = Tok::STRING;
            t.text = view(from, i);
            // The source holds both quotes of a pair, so a plain view would show them; "a""b" is
            // copied as a"b. The copy goes into a deque, whose elements stay in place as it grows,
            // so earlier views remain good.
            if (doubled) {
                std::string &text = store.emplace_back();
                for (size_t k = from; k < i; ++k) {
                    text += src[k];
                    if (src[k] == '"') ++k;
                }
                t.text = text;
            }
            if (closed) ++i;
            else errors.push_back({line, static_cast<int>(start - line_begin) + 1, "this text has no closing quote"});
            if (++made == kBatch) return keep();
            continue;
        }
        std::string_view text;
        char d = i + 1 < n ? src[i + 1] : 0;
        // Two-character comparisons, either way round.
        if ((c == '<' && d == '>') || (c == '>' && d == '<')) text = "<>";
        else if ((c == '<' && d == '=') || (c == '=' && d == '<')) text = "<=";
        else if ((c == '>' && d == '=') || (c == '=' && d == '>')) text = ">=";
        if (!text.empty()) {
            i += 2;
        } else {
            // The test for zero comes first because strchr would find the string's own end for it.
            if (!c || !std::strchr("+-*/\\^=<>(),.;#", c)) {
                errors.push_back({line, static_cast<int>(start - line_begin) + 1,
                                  std::string("unexpected character '") +
                                      (std::isprint(static_cast<unsigned char>(c)) ? std::string(1, c) : "?") + "'"});
                // No token is made for such a character, so the parser reads on as if it were not
                // there.
                ++i;
                continue;
            }
            text = view(start, start + 1);
            ++i;
        }
        Token &t = token(start);
        t.kind = Tok::OP;
        t.text = text;
        // The same number that op_code() gives: '+' is 43, and "<=" is 60 + 61 * 256 = 15676.
        // Pairs written the other way round already have their usual spelling here.
        t.ivalue = static_cast<unsigned char>(text[0]) |
                   (text.size() > 1 ? static_cast<int64_t>(static_cast<unsigned char>(text[1])) << 8 : 0);
        if (++made == kBatch) return keep();
    }
    // A last line without a line end gets its NEWLINE here; after a real line end this adds
    // nothing.
    newline_token(i, false);
    Token &e = out.add();
    e.kind = Tok::END;
    e.line = line;
    e.column = static_cast<int>(i - line_begin) + 1;
    done_ = true;
    keep();
}

}  // namespace quorb::compiler
