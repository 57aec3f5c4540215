// Source text to tokens. Every name is looked up once here: its lower-case
// spelling gets a number shared by all files of the program, and the words
// the grammar knows get a keyword id, so that the parser and the generator
// compare small integers instead of strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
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
    // The same, with the text's hash as the lexer found it.
    int32_t intern(std::string_view text, uint32_t hash);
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

// The tokens of a file as the parser reads them: numbered from the first,
// in blocks that never move (a token stays where it is while more are
// added); the blocks before a given token can be given back.
class Tokens {
public:
    Tokens() = default;
    Tokens(const Tokens &) = delete;
    Tokens &operator=(const Tokens &) = delete;
    ~Tokens() {
        for (Token *b : blocks_) delete[] b;
        for (Token *b : spare_) delete[] b;
    }
    void swap(Tokens &o) noexcept {
        blocks_.swap(o.blocks_);
        spare_.swap(o.spare_);
        std::swap(base_, o.base_);
        std::swap(size_, o.size_);
    }
    // A new token at the end, made where it stays.
    [[gnu::always_inline]] Token &add() {
        size_t r = size_ - base_;
        if (r == blocks_.size() * kBlock) {
            if (spare_.empty()) {
                blocks_.push_back(new Token[kBlock]);
            } else {
                blocks_.push_back(spare_.back());
                spare_.pop_back();
            }
        }
        ++size_;
        return blocks_[r / kBlock][r % kBlock] = Token{};
    }
    size_t size() const { return size_; }  // tokens added in all
    bool empty() const { return size_ == 0; }
    const Token &operator[](size_t i) const {
        size_t r = i - base_;
        return blocks_[r / kBlock][r % kBlock];
    }
    Token &back() {
        size_t r = size_ - 1 - base_;
        return blocks_[r / kBlock][r % kBlock];
    }
    // Tokens before `i` are not read again: their blocks are reused.
    void release_before(size_t i) {
        size_t whole = (i - base_) / kBlock;
        if (whole == 0) return;
        spare_.insert(spare_.end(), blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(whole));
        blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(whole));
        base_ += whole * kBlock;
    }

private:
    static constexpr size_t kBlock = 1024;
    std::vector<Token *> blocks_, spare_;
    size_t base_ = 0;  // the number of the first token of blocks_[0]
    size_t size_ = 0;
};

struct LexError {
    int line, column;
    std::string message;
};

// Source text to tokens, a few at a time, as the parser reads on. Comments
// (' and REM) are dropped; ':' becomes a NEWLINE token; the tokens end with
// NEWLINE, END. The tokens point into `text` and into `store` (texts with
// doubled quotes), which must outlive them.
class Lexer {
public:
    Lexer(const std::string &text, Names &names, std::deque<std::string> &store, std::vector<LexError> &errors);
    // Adds tokens up to one that ends no line (or up to END): a NEWLINE the
    // parser sees is never changed afterwards.
    void more(Tokens &out);
    bool done() const { return done_; }

private:
    const std::string &s_;
    Names &names_;
    std::deque<std::string> &store_;
    std::vector<LexError> &errors_;
    size_t i_ = 0, n_;
    int line_ = 1;
    size_t line_begin_ = 0;
    bool at_line_start_ = true;
    bool done_ = false;
};

// An operator of one or two characters as one number, for quick tests.
constexpr int64_t op_code(const char *o) {
    return static_cast<unsigned char>(o[0]) | (o[0] ? static_cast<int64_t>(static_cast<unsigned char>(o[1])) << 8 : 0);
}

std::string lower(const std::string &s);

}  // namespace quorb::compiler
