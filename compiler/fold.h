// The VM's arithmetic, written once: the compiler folds constants with it
// and the runner computes the language's own operators with it, so that a
// folded expression gives exactly what the program would compute.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quorb::compiler::fold {

// Float to integer: toward zero, the low 32 bits of the 64-bit truncation,
// 0 from magnitude 2^63 up (and for NaN).
inline int32_t to_int(float f) {
    if (!(std::fabs(f) < 9223372036854775808.0f)) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(f))));
}
inline int32_t add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline int32_t div(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
    return a / b;
}
inline int32_t mod(int32_t a, int32_t b) { return sub(a, mul(div(a, b), b)); }
inline float fsub(float a, float b) { return a - b; }

inline int32_t as_int(bool is_int, int32_t i, float f) { return is_int ? i : to_int(f); }
inline float as_float(bool is_int, int32_t i, float f) { return is_int ? static_cast<float>(i) : f; }
inline double as_double(bool is_int, int32_t i, float f) { return is_int ? static_cast<double>(i) : static_cast<double>(f); }

inline int32_t logical_not(bool is_int, int32_t i, float f) { return as_int(is_int, i, f) == 0 ? 1 : 0; }
inline int32_t logic(std::string_view o, int32_t a, int32_t b) {
    return o == "and" ? (a & b) : o == "or" ? (a | b) : (a ^ b);
}

inline int32_t int_arith(std::string_view o, int32_t a, int32_t b) {
    return o == "+" ? add(a, b) : o == "-" ? sub(a, b) : o == "*" ? mul(a, b) : div(a, b);
}

// Typed arithmetic into a float: two floats in single precision, anything
// else in double, rounded once to single.
inline float float_arith(std::string_view o, bool ai, int32_t a_i, float a_f, bool bi, int32_t b_i, float b_f) {
    if (!ai && !bi) {
        float a = a_f, b = b_f;
        if (o == "+") return a + b;
        if (o == "-") return a - b;
        if (o == "*") return a * b;
        return b == 0 ? 0.0f : a / b;
    }
    double a = as_double(ai, a_i, a_f), b = as_double(bi, b_i, b_f);
    if (o == "+") return static_cast<float>(a + b);
    if (o == "-") return static_cast<float>(a - b);
    if (o == "*") return static_cast<float>(a * b);
    return static_cast<float>(b == 0 ? 0 : a / b);
}

// Comparisons as the VM makes them: a at full precision, b rounded to single;
// two integers compare for equality exactly (through their difference).
inline int32_t compare(std::string_view o, bool ai, int32_t a_i, float a_f, bool bi, int32_t b_i, float b_f) {
    if (ai && bi && (o == "=" || o == "<>")) return (a_i == b_i) == (o == "=") ? 1 : 0;
    double a = as_double(ai, a_i, a_f);
    double b = static_cast<double>(static_cast<float>(as_double(bi, b_i, b_f)));
    bool r = o == "=" ? a == b : o == "<>" ? a != b : o == "<" ? a < b : o == ">" ? a > b : o == "<=" ? a <= b : a >= b;
    return r ? 1 : 0;
}

inline float pow(float a, float b) { return static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b))); }

// String order: bytes compared as unsigned, a shorter text before a longer
// one it begins. rel: 0 =, 1 <>, 2 <, 3 >, 4 <=, 5 >=.
inline int32_t string_compare(const char *a, size_t la, const char *b, size_t lb, int32_t rel) {
    size_t n = la < lb ? la : lb;
    int c = n ? std::memcmp(a, b, n) : 0;
    if (c == 0) c = la < lb ? -1 : la > lb ? 1 : 0;
    bool r = rel == 0 ? c == 0 : rel == 1 ? c != 0 : rel == 2 ? c < 0 : rel == 3 ? c > 0 : rel == 4 ? c <= 0 : c >= 0;
    return r ? 1 : 0;
}
inline int32_t string_compare(const std::string &a, const std::string &b, int32_t rel) {
    return string_compare(a.data(), a.size(), b.data(), b.size(), rel);
}

}  // namespace quorb::compiler::fold
