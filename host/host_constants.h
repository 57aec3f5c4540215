// Named constants a program can use by name: the language's built-in
// constants come from this one list, and the runner documents them.
//
// X(Name, value)   Name as the language spells it (case does not matter there)
#pragma once

#include <cstdint>

#define QUORB_HOST_CONSTANTS(X)                                                        \
    /* pixel formats */                                                                \
    X(PixFmt565, 1) X(PixFmt555, 2) X(PixFmtRGB24, 3) X(PixFmtXRGB, 4) X(PixFmtARGB, 5) \
    /* draw modes */                                                                   \
    X(DrawSolid, 2) X(DrawBlend, 16) X(DrawHalf, 32) X(DrawAdd, 64) X(DrawSub, 128)     \
    X(DrawAnd, 256) X(DrawOr, 512) X(DrawXor, 1024) X(DrawMult, 2048) X(DrawRSub, 4096)

namespace quorb::host {

struct HostConstant {
    const char *name;
    int32_t value;
};

#define QUORB_HOST_CONSTANT_ROW(name, value) {#name, value},
inline constexpr HostConstant kHostConstants[] = {QUORB_HOST_CONSTANTS(QUORB_HOST_CONSTANT_ROW)};
#undef QUORB_HOST_CONSTANT_ROW

}  // namespace quorb::host
