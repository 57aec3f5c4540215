// Shared pieces of the fuzz targets that drive the VM library through its
// exports, as a host does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "quorb_vm.h"

namespace fuzzing {

// A failed expectation is a finding: libFuzzer keeps the input that led here.
#define FUZZ_EXPECT(cond)                                                             \
    do {                                                                              \
        if (!(cond)) {                                                                \
            std::fprintf(stderr, "%s:%d: expected %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                             \
        }                                                                             \
    } while (0)

#define FUZZ_EXPECT_EQ(got, want)                                                            \
    do {                                                                                     \
        const long long g_ = (long long)(got), w_ = (long long)(want);                       \
        if (g_ != w_) {                                                                      \
            std::fprintf(stderr, "%s:%d: %s is %lld, expected %lld\n", __FILE__, __LINE__, #got, \
                         g_, w_);                                                            \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

// The memory manager is opened once per process, as a host does at start-up.
inline void open_vm() {
    static const bool opened = VM_OpenMemoryManager(1024) != 0;
    if (!opened) std::abort();
}

// String bank h holds exactly the bytes of text (zero bytes included).
inline void set_text(int32_t h, const std::string &text) {
    if (text.empty())
        VM_NullStr(h);
    else
        VM_PeekMemToStr(h, text.data(), static_cast<int32_t>(text.size()));
}

inline int32_t new_text(const std::string &text) {
    const int32_t h = VM_NewQuorbStr(0);
    if (!h) std::abort();
    set_text(h, text);
    return h;
}

// The characters of string bank h.
inline std::string text_of(int32_t h) {
    const int32_t n = VM_StrLen(h);
    const char *p = VM_StrFirstChrPtr(h);
    return n > 0 && p ? std::string(p, static_cast<size_t>(n)) : std::string();
}

}  // namespace fuzzing
