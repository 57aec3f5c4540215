#include "strings/number_text.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quorb::strings {
namespace {

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// The white space of the standard conversions.
bool is_space(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int hex_digit(uint8_t c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Where a text stops being blank (spaces and tabs only).
int32_t skip_blanks(const uint8_t *t, int32_t n) {
    int32_t i = 0;
    while (i < n && (t[i] == ' ' || t[i] == '\t')) ++i;
    return i;
}

// %binary or $hexadecimal at t[i]; false when the text has neither prefix.
bool prefixed(const uint8_t *t, int32_t n, int32_t i, uint32_t &v) {
    if (i >= n || (t[i] != '%' && t[i] != '$')) return false;
    v = 0;
    if (t[i] == '%') {
        for (++i; i < n && (t[i] == '0' || t[i] == '1'); ++i) v = v << 1 | (t[i] - '0');
    } else {
        for (++i; i < n && hex_digit(t[i]) >= 0; ++i) v = v << 4 | static_cast<uint32_t>(hex_digit(t[i]));
    }
    return true;
}

// Length of the longest decimal float at the start of t: sign, digits with
// an optional fraction, optional exponent. 0 when there is none.
int32_t float_prefix(const uint8_t *t, int32_t n) {
    int32_t i = 0;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    int32_t digits = 0;
    while (i < n && is_digit(t[i])) ++i, ++digits;
    if (i < n && t[i] == '.') {
        ++i;
        while (i < n && is_digit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        int32_t j = i + 1;
        if (j < n && (t[j] == '+' || t[j] == '-')) ++j;
        if (j < n && is_digit(t[j])) {
            while (j < n && is_digit(t[j])) ++j;
            i = j;
        }
    }
    return i;
}

}  // namespace

int32_t value_l(const uint8_t *t, int32_t n) {
    if (!t || n <= 0) return 0;
    int32_t i = skip_blanks(t, n);
    uint32_t v;
    if (prefixed(t, n, i, v)) return static_cast<int32_t>(v);
    while (i < n && is_space(t[i])) ++i;
    bool negative = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    v = 0;
    for (; i < n && is_digit(t[i]); ++i) v = v * 10u + (t[i] - '0');
    return static_cast<int32_t>(negative ? 0u - v : v);
}

float value_f(const uint8_t *t, int32_t n) {
    if (!t || n <= 0) return 0.0f;
    int32_t i = skip_blanks(t, n);
    uint32_t v;
    if (prefixed(t, n, i, v)) return static_cast<float>(static_cast<int32_t>(v));
    while (i < n && is_space(t[i])) ++i;
    const int32_t len = float_prefix(t + i, n - i);
    if (len == 0) return 0.0f;
    // Only the decimal form is converted (no hexadecimal floats, no inf or
    // nan), with the point the conversion expects in the current locale.
    char local[128];
    char *buf = len < static_cast<int32_t>(sizeof local) ? local : static_cast<char *>(std::malloc(len + 1u));
    if (!buf) return 0.0f;
    std::memcpy(buf, t + i, static_cast<size_t>(len));
    buf[len] = 0;
    const char point = *std::localeconv()->decimal_point;
    if (point != '.')
        if (char *dot = std::strchr(buf, '.')) *dot = point;
    const double d = std::strtod(buf, nullptr);
    if (buf != local) std::free(buf);
    return static_cast<float>(d);
}

int32_t format_decimal(int32_t value, char *out) {
    char digits[12];
    int32_t k = 0;
    uint32_t v = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        digits[k++] = static_cast<char>('0' + v % 10u);
        v /= 10u;
    } while (v);
    int32_t n = 0;
    if (value < 0) out[n++] = '-';
    while (k) out[n++] = digits[--k];
    return n;
}

int32_t format_float(float value, char *out) {
    const double d = value;
    if (std::isnan(d)) return static_cast<int32_t>(std::strlen(std::strcpy(out, "nan")));
    int32_t n = 0;
    if (d < 0) out[n++] = '-';
    if (std::isinf(d)) return static_cast<int32_t>(std::strlen(std::strcpy(out + n, "inf"))) + n;
    // Seven significant digits, rounded to nearest: d1.d2...d7e<x>.
    char sci[32];
    std::snprintf(sci, sizeof sci, "%.6e", std::fabs(d));
    char digits[7];
    digits[0] = sci[0];
    std::memcpy(digits + 1, sci + 2, 6);
    const int x = d == 0 ? -1 : std::atoi(sci + 9);
    const int e = x + 1;  // the value is 0.d1...d7 times 10^e
    if (e < 0 || e > 7) {
        out[n++] = digits[0];
        out[n++] = '.';
        std::memcpy(out + n, digits + 1, 6);
        n += 6;
        // The point stays even when every digit after it goes ("5.e-002").
        while (out[n - 1] == '0') --n;
        n += std::snprintf(out + n, 8, "e%c%03d", x < 0 ? '-' : '+', x < 0 ? -x : x);
        return n;
    }
    if (e == 0) out[n++] = '0';
    std::memcpy(out + n, digits, static_cast<size_t>(e));
    n += e;
    out[n++] = '.';
    const int32_t last = n;
    std::memcpy(out + n, digits + e, static_cast<size_t>(7 - e));
    n += 7 - e;
    while (n > last && out[n - 1] == '0') --n;
    if (n == last) out[n++] = '0';
    return n;
}

}  // namespace quorb::strings
