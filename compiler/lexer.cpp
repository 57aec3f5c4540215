#include "lexer.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace quorb::compiler {

std::string lower(const std::string &s) {
    std::string r = s;
    for (char &c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return r;
}

namespace {

bool name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::vector<Token> lex(const std::string &s, std::vector<LexError> &errors) {
    std::vector<Token> out;
    out.reserve(s.size() / 4 + 16);
    size_t i = 0, n = s.size();
    int line = 1;
    size_t line_begin = 0;
    bool at_line_start = true;
    auto push = [&](Token &&t, size_t at) {
        t.line = line;
        t.column = static_cast<int>(at - line_begin) + 1;
        t.line_start = at_line_start;
        at_line_start = false;
        out.push_back(std::move(t));
    };
    auto newline_token = [&](size_t at, const char *text) {
        if (!out.empty() && out.back().kind == Tok::NEWLINE) {
            if (text[0] == '\n') out.back().text = text;  // a line end wins over a ':' before it
            return;
        }
        Token t;
        t.kind = Tok::NEWLINE;
        t.text = text;
        if (text[0] == ':') t.suffix = ':';  // a label's colon, when it follows a name that starts a line
        t.line = line;
        t.column = static_cast<int>(at - line_begin) + 1;
        out.push_back(t);
    };
    while (i < n) {
        char c = s[i];
        if (c == '\n') {
            newline_token(i, "\n");
            ++i;
            ++line;
            line_begin = i;
            at_line_start = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
        if (c == '\'') {
            while (i < n && s[i] != '\n') ++i;
            continue;
        }
        if (c == ':') {
            newline_token(i, ":");
            ++i;
            continue;
        }
        size_t start = i;
        if (name_start(c)) {
            while (i < n && name_char(s[i])) ++i;
            Token t;
            t.kind = Tok::NAME;
            t.text.assign(s, start, i - start);
            if (i - start == 3 && (s[start] | 0x20) == 'r' && (s[start + 1] | 0x20) == 'e' && (s[start + 2] | 0x20) == 'm') {
                while (i < n && s[i] != '\n') ++i;
                continue;
            }
            if (i < n && (s[i] == '%' || s[i] == '#' || s[i] == '$')) {
                t.suffix = s[i];
                t.text += s[i];
                ++i;
            }
            push(std::move(t), start);
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            bool is_float = false;
            while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
            if (i < n && s[i] == '.') {
                is_float = true;
                ++i;
                while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
            }
            if (i < n && (s[i] == 'e' || s[i] == 'E')) {
                size_t j = i + 1;
                if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
                if (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) {
                    is_float = true;
                    i = j;
                    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
                }
            }
            Token t;
            t.text.assign(s, start, i - start);
            const std::string &text = t.text;
            if (is_float || (i < n && s[i] == '#')) {
                if (i < n && s[i] == '#') ++i;
                t.kind = Tok::FLOAT;
                t.fvalue = std::strtof(text.c_str(), nullptr);
            } else {
                t.kind = Tok::INT;
                // Decimal literals past 32 bits are an error the parser reports.
                int64_t v = 0;
                for (char d : text) {
                    v = v * 10 + (d - '0');
                    if (v > 0xFFFFFFFFLL) { v = 0x100000000LL; }
                }
                t.ivalue = v;
            }
            push(std::move(t), start);
            continue;
        }
        if (c == '&' && i + 1 < n && (s[i + 1] == 'h' || s[i + 1] == 'H' || s[i + 1] == 'b' || s[i + 1] == 'B')) {
            int base = (s[i + 1] == 'h' || s[i + 1] == 'H') ? 16 : 2;
            i += 2;
            int64_t v = 0;
            size_t digits = 0;
            while (i < n && std::isxdigit(static_cast<unsigned char>(s[i]))) {
                int d = std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0'
                                                                       : std::tolower(static_cast<unsigned char>(s[i])) - 'a' + 10;
                if (d >= base) break;
                v = v * base + d;
                if (v > 0xFFFFFFFFLL) v = 0x100000000LL;
                ++i;
                ++digits;
            }
            if (!digits) errors.push_back({line, static_cast<int>(start - line_begin) + 1, "a number needs digits after '&h' or '&b'"});
            Token t;
            t.kind = Tok::INT;
            t.text = s.substr(start, i - start);
            // Hexadecimal and binary literals name bit patterns: &hFFFFFFFF is -1.
            t.ivalue = v > 0xFFFFFFFFLL ? v : static_cast<int32_t>(static_cast<uint32_t>(v));
            if (v > 0xFFFFFFFFLL) t.ivalue = v;
            push(std::move(t), start);
            continue;
        }
        if (c == '"') {
            ++i;
            std::string text;
            bool closed = false;
            while (i < n && s[i] != '\n') {
                if (s[i] == '"') {
                    if (i + 1 < n && s[i + 1] == '"') {  // "" inside a text is one quote
                        text += '"';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                text += s[i++];
            }
            if (!closed)
                errors.push_back({line, static_cast<int>(start - line_begin) + 1, "this text has no closing quote"});
            Token t;
            t.kind = Tok::STRING;
            t.text = text;
            push(std::move(t), start);
            continue;
        }
        static const char *two[] = {"<>", "<=", ">=", "=<", "=>", "><"};
        Token t;
        t.kind = Tok::OP;
        bool matched = false;
        if (i + 1 < n)
            for (const char *o : two)
                if (s[i] == o[0] && s[i + 1] == o[1]) {
                    t.text = o;
                    if (t.text == "=<") t.text = "<=";
                    if (t.text == "=>") t.text = ">=";
                    if (t.text == "><") t.text = "<>";
                    i += 2;
                    matched = true;
                    break;
                }
        if (!matched) {
            if (!c || !std::strchr("+-*/\\^=<>(),.;#", c)) {
                errors.push_back({line, static_cast<int>(start - line_begin) + 1,
                                  std::string("unexpected character '") +
                                      (std::isprint(static_cast<unsigned char>(c)) ? std::string(1, c) : "?") + "'"});
                ++i;
                continue;
            }
            t.text = std::string(1, c);
            ++i;
        }
        t.ivalue = op_code(t.text.c_str());
        push(std::move(t), start);
    }
    newline_token(i, "\n");
    Token e;
    e.kind = Tok::END;
    e.line = line;
    e.column = static_cast<int>(i - line_begin) + 1;
    out.push_back(e);
    return out;
}

}  // namespace quorb::compiler
