// A Windows host includes windows.h, whose CopyMemory and FillMemory are
// macros; including the library header after it gives the names back to the
// library's exports.
#if defined(_WIN32)
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <cstdint>

#include "quorb_olvane.h"

TEST(SystemHeaders, ExportsNamedLikeSystemMacrosStayCallable) {
    uint8_t from[4] = {1, 2, 3, 4}, to[4] = {};
    CopyMemory(static_cast<int32_t>(reinterpret_cast<uintptr_t>(from)),
               static_cast<int32_t>(reinterpret_cast<uintptr_t>(to)), 4);
    EXPECT_EQ(to[0], 1);
    EXPECT_EQ(to[3], 4);
}
