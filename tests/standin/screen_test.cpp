// Screens made in one call and the screen record filled from them.
#include <cstring>

#include "helpers.h"
#include "quorb_vm.h"

namespace quorb::standin::test {
namespace {

// One screen to open: the format code, width and height go to open_screen, while depth is what the
// filled record must report. Codes 1 and 2 both give 16, code 3 gives 24 and code 4 gives 32.
struct ScreenCase {
    int32_t format, width, height, depth;
};

class Screens : public StandinTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(Screens, OpenScreenAndItsRecord) {
    const ScreenCase c = GetParam();
    const int32_t live = live_objects();
    Screen screen{};
    ASSERT_TRUE(open_screen(c.format, c.width, c.height, &screen));
    // Three objects match the three pointers checked in the record below: ddraw, display and
    // device.
    EXPECT_EQ(live_objects(), live + 3);
    EXPECT_TRUE(surface_caps(screen.display) & dx::DDSCAPS_PRIMARYSURFACE);
    EXPECT_EQ(surface_format(screen.display), c.format);

    // The record memory as a host's bank holds it, with words of its own.
    alignas(4) uint8_t memory[120];
    // A recognisable fill, so that a word the call did not write reads back as 0xCCCCCCCC.
    std::memset(memory, 0xCC, sizeof memory);
    // Opening the screen may have made calls of its own, so the counts are cleared before one
    // GetSurfaceDesc is expected.
    reset_calls();
    ASSERT_TRUE(fill_screen_record(memory, screen));
    EXPECT_EQ(calls(screen.display, Method::GetSurfaceDesc), 1);
    auto word = [&](int offset) {
        int32_t v;
        std::memcpy(&v, memory + offset, 4);
        return v;
    };
    EXPECT_EQ(word(4), c.width);
    EXPECT_EQ(word(8), c.height);
    EXPECT_EQ(word(12), c.depth);
    // Words 16 to 28 are a rectangle from the origin to the full width and height.
    EXPECT_EQ(word(16), 0);
    EXPECT_EQ(word(20), 0);
    EXPECT_EQ(word(24), c.width);
    EXPECT_EQ(word(28), c.height);
    EXPECT_EQ(word(32), 0);  // unlocked
    EXPECT_EQ(word(44), c.format);
    EXPECT_EQ(word(64), 1);
    EXPECT_EQ(word(68), 1);
    // A pointer takes one 4-byte word of the record, so the address is compared as 32 bits.
    EXPECT_EQ(word(72), static_cast<int32_t>(reinterpret_cast<uintptr_t>(screen.ddraw)));
    EXPECT_EQ(word(80), static_cast<int32_t>(reinterpret_cast<uintptr_t>(screen.display)));
    EXPECT_EQ(word(92), static_cast<int32_t>(reinterpret_cast<uintptr_t>(screen.device)));
    // These words belong to the host and must still hold the fill.
    for (int offset : {0, 48, 52, 56, 60, 76, 84, 88, 96, 116})
        EXPECT_EQ(static_cast<uint32_t>(word(offset)), 0xCCCCCCCCu) << "host word " << offset;

    close_screen(&screen);
    EXPECT_EQ(screen.ddraw, nullptr);
    EXPECT_EQ(live_objects(), live);
}

INSTANTIATE_TEST_SUITE_P(Formats, Screens,
                         ::testing::Values(ScreenCase{1, 640, 480, 16}, ScreenCase{2, 320, 200, 16},
                                           ScreenCase{3, 17, 9, 24}, ScreenCase{4, 800, 600, 32}));

class ScreenFailures : public StandinTest {};

TEST_F(ScreenFailures, NothingIsLeftOfAScreenThatCannotBeMade) {
    const int32_t live = live_objects();
    Screen screen{};
    EXPECT_FALSE(open_screen(5, 64, 64, &screen));
    EXPECT_FALSE(open_screen(1, 0, 64, &screen));
    // The DirectDraw object does not exist yet, so the failure is armed with null in place of an
    // object. Whatever was made before the surface failed must be released again.
    ASSERT_TRUE(fail_next(nullptr, Method::CreateSurface, dx::DDERR_OUTOFVIDEOMEMORY));
    EXPECT_FALSE(open_screen(1, 64, 64, &screen));
    EXPECT_EQ(screen.ddraw, nullptr);
    EXPECT_EQ(screen.display, nullptr);
    EXPECT_EQ(live_objects(), live);
}

TEST_F(ScreenFailures, RecordIsLeftAloneWhenTheDisplayCannotBeDescribed) {
    Screen screen{};
    ASSERT_TRUE(open_screen(1, 64, 64, &screen));
    QuorbScreenRecord record;
    std::memset(&record, 0x11, sizeof record);
    // The armed failure is spent by one call, which is why the last fill on this same screen
    // succeeds.
    ASSERT_TRUE(fail_next(screen.display, Method::GetSurfaceDesc, dx::DDERR_SURFACELOST));
    EXPECT_FALSE(fill_screen_record(&record, screen));
    // Still the 0x11 fill, so a failed description writes no width.
    EXPECT_EQ(record.width, 0x11111111);
    EXPECT_FALSE(fill_screen_record(nullptr, screen));
    Screen none{};
    EXPECT_FALSE(fill_screen_record(&record, none));
    ASSERT_TRUE(fill_screen_record(&record, screen));
    EXPECT_EQ(record.lock.format, 1);
    EXPECT_EQ(record.viewport.right, 64);
    EXPECT_EQ(record.display_surface, screen.display);
    close_screen(&screen);
}

}  // namespace
}  // namespace quorb::standin::test
