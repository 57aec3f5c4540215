// Floats to and from text with <charconv>'s rules. The web build's C++
// library has no floating-point <charconv>: there the C library's
// conversions stand in (the same values; a shortest form may be spelled
// otherwise).
#pragma once

#include <charconv>
#include <system_error>

#if defined(__EMSCRIPTEN__)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#endif

namespace quorb {

// A decimal float (no leading blanks, no sign rules beyond from_chars').
inline std::from_chars_result float_from_chars(const char *first, const char *last, float &value) {
#if defined(__EMSCRIPTEN__)
    const std::string text(first, last);
    if (text.empty() || text[0] == ' ' || text[0] == '+' || text.find_first_of("xXnN") != std::string::npos)
        return {first, std::errc::invalid_argument};
    char *end = nullptr;
    errno = 0;
    const float f = std::strtof(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char *ptr = first + (end - text.c_str());
    if (errno == ERANGE && (f == 0 || f > 1 || f < -1)) return {ptr, std::errc::result_out_of_range};
    value = f;
    return {ptr, std::errc()};
#else
    return std::from_chars(first, last, value);
#endif
}

// The shortest text that reads back as f.
inline std::to_chars_result float_to_chars(char *first, char *last, float f) {
#if defined(__EMSCRIPTEN__)
    const int size = static_cast<int>(last - first);
    int n = 0;
    for (int digits = 1; digits <= 9; ++digits) {
        n = std::snprintf(first, static_cast<size_t>(size), "%.*g", digits, static_cast<double>(f));
        if (n < 0 || n >= size) return {last, std::errc::value_too_large};
        if (std::strtof(first, nullptr) == f || f != f) break;
    }
    return {first + n, std::errc()};
#else
    return std::to_chars(first, last, f);
#endif
}

// d in scientific form with precision digits after the point.
inline std::to_chars_result double_to_chars_scientific(char *first, char *last, double d, int precision) {
#if defined(__EMSCRIPTEN__)
    const int size = static_cast<int>(last - first);
    const int n = std::snprintf(first, static_cast<size_t>(size), "%.*e", precision, d);
    if (n < 0 || n >= size) return {last, std::errc::value_too_large};
    return {first + n, std::errc()};
#else
    return std::to_chars(first, last, d, std::chars_format::scientific, precision);
#endif
}

}  // namespace quorb
