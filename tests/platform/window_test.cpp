// The window calls of the platform layer for windows that do not exist (on
// POSIX, in a process without a window system: every window).
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"

namespace qp = quorb::platform;

namespace {

TEST(PlatformWindows, CallsOnNoWindowFailAndLeaveTheirOutputsEmpty) {
    for (int32_t window : {0, -1, 0x7FFF0010, 0x7FFFFFF0}) {
        qp::WindowPlacement p;
        std::memset(&p, 0x5A, sizeof p);
        EXPECT_FALSE(qp::window_get_placement(window, &p)) << window;
        EXPECT_FALSE(qp::window_set_placement(window, p)) << window;
        EXPECT_FALSE(qp::window_move(window, 1, 2)) << window;
        EXPECT_FALSE(qp::window_resize(window, 30, 40)) << window;
        char title[16] = "unchanged";
        EXPECT_EQ(qp::window_get_title(window, title, sizeof title), -1) << window;
        EXPECT_EQ(title[0], 0);
        EXPECT_FALSE(qp::window_set_title(window, "t")) << window;
    }
    EXPECT_FALSE(qp::window_get_placement(0x7FFF0010, nullptr));
    EXPECT_EQ(qp::window_get_title(0x7FFF0010, nullptr, 16), -1);
}

#if !defined(_WIN32)
TEST(PlatformWindows, WithoutAWindowSystemTheScreenHasNoSize) {
    int32_t width = -1, height = -1;
    qp::full_screen_size(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}
#endif

}  // namespace
