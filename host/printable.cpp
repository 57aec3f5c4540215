/*
 * Prepares untrusted text for messages and judges whether bytes are text at all. printable() walks
 * the input one unit at a time: plain ASCII is copied, a tab becomes a space, a sequence that
 * utf8_length() accepts is copied whole, and another byte becomes an escape. looks_binary() works
 * on its own and samples only the start.
 */
#include "printable.h"

#include <cstdint>

namespace quorb::host {
namespace {

// The length of the well-formed UTF-8 sequence at s[i] (1 to 4), or 0.
size_t utf8_length(const std::string &s, size_t i) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t b = byte(i);
    size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // overlong three- and four-byte forms, surrogates, and past U+10FFFF
    uint8_t c = byte(i + 1);
    if (b == 0xE0 && c < 0xA0) return 0;
    if (b == 0xED && c >= 0xA0) return 0;
    if (b == 0xF0 && c < 0x90) return 0;
    if (b == 0xF4 && c >= 0x90) return 0;
    return n;
}

}  // namespace

std::string printable(const std::string &text, size_t limit) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    size_t shown = 0, i = 0;
    while (i < text.size()) {
        // The limit counts units, not output bytes: an escape or a multi-byte character counts as
        // one. Text of exactly limit units gets no dots.
        if (shown >= limit) {
            out += "...";
            break;
        }
        uint8_t b = static_cast<uint8_t>(text[i]);
        if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
            ++i;
        } else if (b == '\t') {
            out += ' ';
            ++i;
        } else if (size_t n = b >= 0x80 ? utf8_length(text, i) : 0) {
            out.append(text, i, n);
            i += n;
        } else {
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 15];
            ++i;
        }
        ++shown;
    }
    return out;
}

bool looks_binary(const std::string &bytes) {
    size_t n = bytes.size() < 8192 ? bytes.size() : 8192, control = 0;
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = static_cast<uint8_t>(bytes[i]);
        if (b == 0) return true;
        if (b < 0x20 && b != '\n' && b != '\r' && b != '\t' && b != '\f') ++control;
    }
    // Of 100 bytes, 5 control bytes still pass as text (100 > 100 is false) and 6 do not.
    return control > 0 && control * 20 > n;  // more than one in twenty
}

}  // namespace quorb::host
