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

// Case-insensitive comparison with a lower-case word.
bool is_word(const Token &t, const char *lower);
std::string lower(const std::string &s);

}  // namespace quorb::compiler
