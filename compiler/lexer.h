// Source text to tokens. Every name is looked up once here: its lower-case
// spelling gets a number shared by all files of the program, and the words
// the grammar knows get a keyword id, so that the parser and the generator
// compare small integers instead of strings.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <new>
#include <type_traits>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace quorb::compiler {

enum class Tok : uint8_t { NAME, INT, FLOAT, STRING, OP, NEWLINE, END };

// The words of the grammar (a name without a suffix spelled like one).
enum class Kw : uint8_t {
    NONE,
    AND, AS, CASE, CONST, DATA, DIM, DO, ELSE, ELSEIF, END, ENDFUNCTION, ENDIF, ENDSELECT, ENDSUB, ENDTYPE,
    ENDWHILE, EXIT, FIELD, FOR, FOREVER, FUNCTION, GLOBAL, GOSUB, GOTO, IF, INCLUDE, INPUT, IS, LET, LOCAL, LOOP,
    MOD, NEXT, NOT, ON, OR, PRESERVE, PRINT, READ, REDIM, REPEAT, RESTORE, RETURN, SELECT, SHARED, STEP, SUB,
    THEN, TO, TYPE, UNTIL, WEND, WHILE, XOR,
};

// The names of a program, case folded: one number per spelling, across
// every included file.
class Names {
public:
    Names();
    // The number of `text` (as written; ASCII letters fold to lower case).
    int32_t intern(std::string_view text);
    const std::string &text(int32_t id) const { return texts_[static_cast<size_t>(id)]; }
    Kw keyword(int32_t id) const { return kws_[static_cast<size_t>(id)]; }
    size_t size() const { return texts_.size(); }

private:
    std::vector<std::string> texts_;  // lower case, by number
    std::vector<Kw> kws_;
    struct Slot {
        uint32_t hash;
        int32_t id;  // -1: empty
    };
    std::vector<Slot> slots_;
    void grow();
};

struct Token {
    Tok kind = Tok::END;
    Kw kw = Kw::NONE;   // NAME without a suffix that is a word of the grammar
    char suffix = 0;    // NAME: '%', '#', '$' or 0; NEWLINE: ':' when written as ':'
    bool line_start = false;  // first token of a source line (line numbers are labels there)
    int line = 0, column = 0;
    // NAME: as written, with its suffix; OP: the operator; STRING: the contents;
    // INT and FLOAT: the digits. Points into the source or the lexer's store.
    std::string_view text;
    union {
        int64_t ivalue = 0;  // INT; OP: op_code of the operator
        float fvalue;        // FLOAT
        int32_t sym;         // NAME: its number in the program's Names
    };
};

// The tokens of a file, in one block that grows in place (tokens are plain
// data: growing moves no token one by one, and touches no memory twice).
class Tokens {
public:
    Tokens() = default;
    Tokens(const Tokens &) = delete;
    Tokens &operator=(const Tokens &) = delete;
    Tokens(Tokens &&o) noexcept { swap(o); }
    Tokens &operator=(Tokens &&o) noexcept {
        swap(o);
        return *this;
    }
    ~Tokens() { std::free(data_); }
    void swap(Tokens &o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(cap_, o.cap_);
    }
    void reserve(size_t n) {
        if (n > cap_) grow(n);
    }
    void push_back(const Token &t) {
        if (size_ == cap_) grow(cap_ ? cap_ * 2 : 256);
        data_[size_++] = t;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Token &operator[](size_t i) const { return data_[i]; }
    Token &back() { return data_[size_ - 1]; }

private:
    Token *data_ = nullptr;
    size_t size_ = 0, cap_ = 0;
    void grow(size_t n) {
        void *p = std::realloc(static_cast<void *>(data_), n * sizeof(Token));
        if (!p) throw std::bad_alloc();
        data_ = static_cast<Token *>(p);
        cap_ = n;
    }
};
static_assert(std::is_trivially_copyable_v<Token>);

struct LexError {
    int line, column;
    std::string message;
};

// Comments (' and REM) are dropped; ':' becomes a NEWLINE token; the list
// ends with NEWLINE, END. The tokens point into `text` and into `store`
// (texts with doubled quotes), which must outlive them.
Tokens lex(const std::string &text, Names &names, std::deque<std::string> &store,
                       std::vector<LexError> &errors);

// An operator of one or two characters as one number, for quick tests.
constexpr int64_t op_code(const char *o) {
    return static_cast<unsigned char>(o[0]) | (o[0] ? static_cast<int64_t>(static_cast<unsigned char>(o[1])) << 8 : 0);
}

std::string lower(const std::string &s);

}  // namespace quorb::compiler
