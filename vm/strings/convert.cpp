// Conversions between strings and numbers, characters and codes, and the
// string comparisons behind the relational operators.
#include <algorithm>
#include <cstring>

#include "quorb_vm.h"
#include "strings/number_text.h"
#include "strings/string_bank.h"
#include "strings/work_bank.h"

namespace quorb::strings {
namespace {

struct ConversionState {
    WorkBank text;  // the conversion work string
};
ConversionState g_conversion{};

}  // namespace

// Copies n characters into the shared work string and returns its handle, or 0 when the string
// cannot be had or filled. Later calls use the same slot, so a caller must finish with the text
// before converting again.
int32_t conversion_text(const uint8_t *text, int32_t n, int32_t capacity) {
    const int32_t h = work_string(g_conversion.text, capacity);
    if (!h || assign(h, text, n, 16) < 0) return 0;
    work_note(g_conversion.text);
    return h;
}

}  // namespace quorb::strings

namespace str = quorb::strings;

namespace {

// h becomes the n characters at text, its capacity first raised to at least
// min_capacity.
void put(int32_t h, const char *text, int32_t n, int32_t min_capacity) {
    if (!str::is_string(h)) return;
    if (str::room(h) < min_capacity && !str::resize(h, min_capacity)) return;
    str::assign(h, reinterpret_cast<const uint8_t *>(text), n, 16);
}

// Writes exactly 33 characters and no terminator, highest bit first with leading zeros kept: 5
// gives % then 29 zeros and 101.
void bin_text(int32_t value, char *out) {
    out[0] = '%';
    for (int i = 0; i < 32; ++i) out[1 + i] = static_cast<char>('0' + (static_cast<uint32_t>(value) >> (31 - i) & 1u));
}

// Writes 9 characters and no terminator. The shift falls from 28 to 0 in steps of 4, so 255 gives
// $000000FF.
void hex_text(int32_t value, char *out) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out[0] = '$';
    for (int i = 0; i < 8; ++i) out[1 + i] = kDigits[static_cast<uint32_t>(value) >> (28 - 4 * i) & 15u];
}

// How a compares with b: bytes as unsigned values, then the longer is the
// greater. An empty string is neither greater nor less than any other.
struct Order {
    int sign;    // -1, 0 or 1
    bool empty;  // one or both empty: sign is not used
    bool both_empty;
};
Order order(int32_t a, int32_t b) {
    const int32_t la = str::length(a), lb = str::length(b);
    if (std::min(la, lb) == 0) return {0, true, la == 0 && lb == 0};
    // memcmp sees only the shared length: "ab" and "abc" tie on two bytes, then 2 < 3 gives -1.
    const int c = std::memcmp(str::chars(a), str::chars(b), static_cast<size_t>(std::min(la, lb)));
    return {c != 0 ? (c < 0 ? -1 : 1) : (la < lb ? -1 : la > lb ? 1 : 0), false, false};
}

}  // namespace

// Reading stops at the first character that does not fit, so "12ab" gives 12 and an empty string
// 0.
QUORB_API(int32_t) VM_StrValL(int32_t h) { return str::value_l(str::chars(h), str::length(h)); }

// A % or $ text is read as a signed 32-bit integer first, so $FFFFFFFF gives -1.0.
QUORB_API(float) VM_StrValF(int32_t h) { return str::value_f(str::chars(h), str::length(h)); }

QUORB_API(void) VM_StrStringL(int32_t h, int32_t value) {
    char text[12];
    put(h, text, str::format_decimal(value, text), 32);
}

QUORB_API(void) VM_StrStringF(int32_t h, float value) {
    char text[32];
    put(h, text, str::format_float(value, text), 64);
}

// Writes value right-aligned in exactly width characters with zeros in front: 1234 in width 6
// gives 001234, in width 2 only the last digits, 34. A width below 1 empties h, and one above 128
// reads as 128.
QUORB_API(void) VM_StrDigitsL(int32_t h, int32_t value, int32_t width) {
    if (!str::is_string(h)) return;
    if (width < 1) {
        str::set_length(h, 0);
        return;
    }
    width = std::min(width, 128);
    char local[12];
    const int32_t n = str::format_decimal(value, local);
    // The text goes through the conversion work string, as the fragment
    // conversions' texts do.
    const int32_t work = str::conversion_text(reinterpret_cast<const uint8_t *>(local), n, 1024);
    const char *text = work ? reinterpret_cast<const char *>(str::chars(work)) : local;
    if (str::room(h) < width && !str::resize(h, width)) return;
    uint8_t *c = str::chars(h);
    std::memset(c, '0', static_cast<size_t>(width));
    const int32_t keep = std::min(width, n);
    // Both ends are counted from the right: with width 6 and n 4, keep is 4 and the digits land at
    // offset 2.
    std::memcpy(c + width - keep, text + n - keep, static_cast<size_t>(keep));
    str::set_length(h, width);
}

QUORB_API(void) VM_StrBinL(int32_t h, int32_t value) {
    char text[33];
    bin_text(value, text);
    put(h, text, 33, 40);
}

QUORB_API(void) VM_StrHexL(int32_t h, int32_t value) {
    char text[9];
    hex_text(value, text);
    put(h, text, 9, 16);
}

// The caller's buffer must hold 34 bytes, terminator included.
QUORB_API(void) VM_StrBinPtrL(char *text, int32_t value) {
    if (!text) return;
    bin_text(value, text);
    text[33] = 0;
}

// The caller's buffer must hold 10 bytes, terminator included.
QUORB_API(void) VM_StrHexPtrL(char *text, int32_t value) {
    if (!text) return;
    hex_text(value, text);
    text[9] = 0;
}

// Only the low 8 bits count: 321 gives A (65). A low byte of 0 empties h rather than storing a
// zero character.
QUORB_API(void) VM_StrCHR(int32_t code, int32_t h) {
    const char c = static_cast<char>(code & 255);
    put(h, &c, c ? 1 : 0, 16);
}

// Positions are 1-based, and one below 1 reads as 1. Past the end, or in an empty string, the
// result is -1, which no byte value can be.
QUORB_API(int32_t) VM_StrAsc(int32_t h, int32_t position) {
    const int32_t len = str::length(h);
    position = std::max(position, 1);
    return position > len ? -1 : str::chars(h)[position - 1];
}

QUORB_API(int32_t) VM_StrCmpEqual(int32_t a, int32_t b) {
    const int32_t la = str::length(a);
    if (la != str::length(b)) return 0;
    return la == 0 || std::memcmp(str::chars(a), str::chars(b), static_cast<size_t>(la)) == 0 ? 1 : 0;
}

QUORB_API(int32_t) VM_StrCmpNotEqual(int32_t a, int32_t b) { return 1 - VM_StrCmpEqual(a, b); }

QUORB_API(int32_t) VM_StrCmpGrt(int32_t a, int32_t b) {
    const Order o = order(a, b);
    return !o.empty && o.sign > 0 ? 1 : 0;
}

// Against exactly one empty string this and VM_StrCmpLowE both give 0, so neither may be replaced
// by negating the opposite comparison.
QUORB_API(int32_t) VM_StrCmpGrtE(int32_t a, int32_t b) {
    const Order o = order(a, b);
    return o.empty ? (o.both_empty ? 1 : 0) : (o.sign >= 0 ? 1 : 0);
}

QUORB_API(int32_t) VM_StrCmpLow(int32_t a, int32_t b) {
    const Order o = order(a, b);
    return !o.empty && o.sign < 0 ? 1 : 0;
}

QUORB_API(int32_t) VM_StrCmpLowE(int32_t a, int32_t b) {
    const Order o = order(a, b);
    return o.empty ? (o.both_empty ? 1 : 0) : (o.sign <= 0 ? 1 : 0);
}
