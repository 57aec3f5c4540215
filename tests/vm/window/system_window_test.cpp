// What only real windows can show: moving and sizing leave the stacking
// order and the active window alone, and the full-screen size is the
// system's.
#include "window_fixture.h"

#if defined(_WIN32)
namespace quorb::window::test {
namespace {

// Whether a lies above b in the stacking order.
bool above(HWND a, HWND b) {
    for (HWND h = GetWindow(a, GW_HWNDNEXT); h; h = GetWindow(h, GW_HWNDNEXT))
        if (h == b) return true;
    return false;
}

TEST_F(WindowTest, MovingAndSizingNeitherReorderNorActivate) {
    const int32_t top = windows_.make(300, 200, 300, 200, "on top");
    ASSERT_NE(top, 0);
    HWND below = Windows::hwnd(window_), upper = Windows::hwnd(top);
    SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetActiveWindow(upper);
    Windows::pump();
    ASSERT_TRUE(above(upper, below));
    ASSERT_EQ(GetActiveWindow(), upper);

    // Each command as a frame of a host: the command, then its messages.
    struct Step {
        const char *name;
        int32_t (*run)(int32_t w, int32_t hwnd);
        Rect want;
    };
    const Step steps[] = {
        {"PositionWindow", [](int32_t w, int32_t) { return Quorb_PositionWindow(w, 20, 30); }, {20, 30, 420, 330}},
        {"SizeWindow", [](int32_t w, int32_t) { return Quorb_SizeWindow(w, 640, 400); }, {20, 30, 660, 430}},
        {"PositionHWND", [](int32_t, int32_t h) { return Quorb_PositionHWND(h, 25, 35); }, {25, 35, 665, 435}},
    };
    for (const Step &step : steps) {
        EXPECT_EQ(step.run(record_, window_), 1) << step.name;
        Windows::pump();
        EXPECT_EQ(windows_.rect(window_), step.want) << step.name;
        EXPECT_TRUE(above(upper, below)) << step.name << ": the moved window stays below";
        EXPECT_EQ(GetActiveWindow(), upper) << step.name << ": and is not activated";
    }
}

TEST_F(WindowTest, TheFullScreenAreaIsTheSystemsOwn) {
    ASSERT_EQ(Quorb_FullScreenWindow(record_), 1);
    const Rect r = windows_.normal(window_);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXFULLSCREEN));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYFULLSCREEN));
    EXPECT_EQ(Quorb_WindowDebug(12), GetSystemMetrics(SM_CXFULLSCREEN));
    EXPECT_EQ(Quorb_WindowDebug(13), GetSystemMetrics(SM_CYFULLSCREEN));
    EXPECT_EQ(Quorb_WindowDebug(0), window_);
}

}  // namespace
}  // namespace quorb::window::test
#endif
