// String conversions on random text: the integer reading held to the rule
// (binary, hexadecimal, decimal modulo 2^32), the float reading of the
// prefixed forms, and every written form read back to the value it came from.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstring>

#include "fuzz_library.h"

namespace {

using fuzzing::new_text;
using fuzzing::set_text;
using fuzzing::text_of;

// The reference reading that VM_StrValL is held to. After blanks, '%' or '$' picks base 2 or 16
// and returns from its own branch; anything else is read as signed decimal. Reading stops at the
// first character that is no digit of the base, and no digits give 0: "%1012" is 5, "$fFx" is 255.
int32_t value_l(const std::string &t) {
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    // Unsigned, so long digit runs wrap modulo 2^32 where signed arithmetic would overflow:
    // "4294967297" gives 1.
    uint32_t v = 0;
    if (i < t.size() && t[i] == '%') {
        for (++i; i < t.size() && (t[i] == '0' || t[i] == '1'); ++i) v = v << 1 | uint32_t(t[i] - '0');
        return static_cast<int32_t>(v);
    }
    if (i < t.size() && t[i] == '$') {
        for (++i; i < t.size(); ++i) {
            const char c = t[i];
            const int d = c >= '0' && c <= '9' ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (d < 0) break;
            v = v << 4 | uint32_t(d);
        }
        return static_cast<int32_t>(v);
    }
    // The standard decimal conversion: any white space, a sign, digits.
    while (i < t.size() && std::strchr(" \t\n\v\f\r", t[i]) && t[i]) ++i;
    bool minus = false;
    // A sign counts only for decimal: "-%1" gives 0, because '%' is no digit.
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) minus = t[i++] == '-';
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = v * 10 + uint32_t(t[i] - '0');
    return static_cast<int32_t>(minus ? 0u - v : v);
}

// Skips the same blanks as value_l, so both agree on which texts take a prefixed branch.
bool prefixed(const std::string &t) {
    const size_t i = t.find_first_not_of(" \t");
    return i != std::string::npos && (t[i] == '%' || t[i] == '$');
}

// An exact comparison of the rule for strings: empty strings order with nothing.
int order(const std::string &a, const std::string &b) {
    const size_t n = std::min(a.size(), b.size());
    const int c = std::memcmp(a.data(), b.data(), n);
    if (c != 0) return c < 0 ? -1 : 1;
    // With equal common bytes the shorter string sorts first: "ab" before "abc". An empty string
    // gets an order here too; the caller masks that case.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::open_vm();
    FuzzedDataProvider in(data, size);
    const int32_t number = in.ConsumeIntegral<int32_t>();
    const float real = in.ConsumeFloatingPoint<float>();
    const int32_t width = in.ConsumeIntegralInRange<int32_t>(-2, 140);
    const int32_t position = in.ConsumeIntegralInRange<int32_t>(-2, 40);
    const std::string other = in.ConsumeRandomLengthString(12);
    // Takes all that is left, so any further draw must come before it.
    const std::string text = in.ConsumeRemainingBytesAsString();

    // h and o must keep their texts until the comparisons at the end; w is scratch for every
    // written form.
    const int32_t h = new_text(text), o = new_text(other), w = VM_NewQuorbStr(0);

    // Reading.
    const int32_t l = VM_StrValL(h);
    FUZZ_EXPECT(l == value_l(text));
    const float f = VM_StrValF(h);
    // Only prefixed texts must agree with the integer reading, sign included: "$FFFFFFFF" is -1.0.
    if (prefixed(text)) FUZZ_EXPECT(f == static_cast<float>(l));

    // Written forms read back.
    VM_StrStringL(w, number);
    FUZZ_EXPECT(text_of(w) == std::to_string(number) && VM_StrValL(w) == number);
    VM_StrHexL(w, number);
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%08X", static_cast<unsigned>(number));
    FUZZ_EXPECT(text_of(w) == hex && VM_StrValL(w) == number);
    VM_StrBinL(w, number);
    std::string bin = text_of(w);
    // '%' and 32 digits, leading zeros kept.
    FUZZ_EXPECT(bin.size() == 33 && bin[0] == '%' && VM_StrValL(w) == number);
    FUZZ_EXPECT(bin.find_first_not_of("01", 1) == std::string::npos);

    // Raw-memory forms: exactly their characters and a zero byte.
    char raw[48];
    // The fill shows how far the call writes: nine characters and the zero byte take raw[0] to
    // raw[9], so raw[10] must survive.
    std::memset(raw, 0x5A, sizeof raw);
    VM_StrHexPtrL(raw, number);
    FUZZ_EXPECT(std::strcmp(raw, hex) == 0 && raw[10] == 0x5A);
    std::memset(raw, 0x5A, sizeof raw);
    VM_StrBinPtrL(raw, number);
    // 33 characters and the zero byte end at raw[33].
    FUZZ_EXPECT(bin == raw && raw[34] == 0x5A);

    if (std::isfinite(real)) {
        VM_StrStringF(w, real);
        const std::string written = text_of(w);
        const float back = VM_StrValF(w);
        FUZZ_EXPECT(!written.empty() && written.find('.') != std::string::npos);
        // Seven significant digits: a relative error below one unit in the
        // seventh digit for normal values.
        if (std::fabs(real) >= 1e-30f && std::fabs(real) <= 1e30f)
            FUZZ_EXPECT(std::fabs(back - real) <= 1e-6 * std::fabs(real));
        else if (real == 0.0f)
            FUZZ_EXPECT(back == 0.0f);
    }

    VM_StrDigitsL(w, number, width);
    const std::string digits = text_of(w), decimal = std::to_string(number);
    // Width is clamped: below 1 gives an empty string, 140 gives 128 characters.
    const int32_t kept = width < 1 ? 0 : std::min(width, 128);
    FUZZ_EXPECT(static_cast<int32_t>(digits.size()) == kept);
    // The end of the decimal text is kept and zeros pad the left, with the sign treated as a
    // character: -42 at width 5 is "00-42", at width 2 "42".
    const size_t tail = std::min(static_cast<size_t>(kept), decimal.size());
    FUZZ_EXPECT(digits.substr(kept - tail) == decimal.substr(decimal.size() - tail));
    FUZZ_EXPECT(digits.substr(0, kept - tail).find_first_not_of('0') == std::string::npos);

    // Characters and character codes.
    VM_StrCHR(number, w);
    // Only the low byte counts: 321 gives "A", and 256 gives an empty string.
    FUZZ_EXPECT(text_of(w) == ((number & 255) ? std::string(1, char(number & 255)) : std::string()));
    const size_t at = static_cast<size_t>(position < 1 ? 1 : position);
    // Positions count from 1 and lower ones read the first character. Past the end is -1, distinct
    // from byte 0xFF, which is 255.
    FUZZ_EXPECT(VM_StrAsc(h, position) == (at <= text.size() ? static_cast<uint8_t>(text[at - 1]) : -1));

    // The six comparisons.
    const bool empty = text.empty() || other.empty(), both_empty = text.empty() && other.empty();
    const int c = order(text, other);
    FUZZ_EXPECT(VM_StrCmpEqual(h, o) == (text == other));
    FUZZ_EXPECT(VM_StrCmpNotEqual(h, o) == (text != other));
    FUZZ_EXPECT(VM_StrCmpGrt(h, o) == (!empty && c > 0));
    FUZZ_EXPECT(VM_StrCmpGrtE(h, o) == (empty ? both_empty : c >= 0));
    FUZZ_EXPECT(VM_StrCmpLow(h, o) == (!empty && c < 0));
    FUZZ_EXPECT(VM_StrCmpLowE(h, o) == (empty ? both_empty : c <= 0));

    set_text(w, "");
    // The fuzzer calls this function repeatedly in one process, so handles kept here would pile
    // up.
    for (int32_t b : {h, o, w}) VM_Free(b);
    return 0;
}
