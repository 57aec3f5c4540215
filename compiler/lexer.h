// Source text to tokens. Keywords are names here; the parser tells them
// apart, case-insensitively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorb::compiler {

enum class Tok : uint8_t { NAME, INT, FLOAT, STRING, OP, NEWLINE, END };

struct Token {
    Tok kind = Tok::END;
    std::string text;   // NAME: as written, with its suffix; OP: the operator; STRING: the contents
    char suffix = 0;    // NAME: '%', '#', '$' or 0
    int64_t ivalue = 0;  // INT; OP: op_code of the operator
    float fvalue = 0;    // FLOAT
    int line = 0, column = 0;
    bool line_start = false;  // first token of a source line (line numbers are labels there)
};

struct LexError {
    int line, column;
    std::string message;
};

// Comments (' and REM) are dropped; ':' becomes a NEWLINE token; the list
// ends with NEWLINE, END.
std::vector<Token> lex(const std::string &text, std::vector<LexError> &errors);

// An operator of one or two characters as one number, for quick tests.
constexpr int64_t op_code(const char *o) {
    return static_cast<unsigned char>(o[0]) | (o[0] ? static_cast<int64_t>(static_cast<unsigned char>(o[1])) << 8 : 0);
}

// Case-insensitive comparison with a lower-case word (inline: the parser
// asks it of nearly every token, mostly failing at the first letter).
inline bool is_word(const Token &t, const char *w) {
    if (t.kind != Tok::NAME || t.suffix) return false;
    // Names are ASCII letters, digits and '_': setting bit 5 lowers a letter.
    const char *c = t.text.c_str();
    size_t i = 0;
    for (; c[i] && w[i]; ++i)
        if ((c[i] | 0x20) != w[i]) return false;
    return !c[i] && !w[i];
}
std::string lower(const std::string &s);

}  // namespace quorb::compiler
