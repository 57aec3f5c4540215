// The circle table and owned-pixel descriptors.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/draw_state.h"
#include "core/surface_desc.h"

namespace {

// Checks two internal helpers without drawing anything. The circle table is built into a
// caller-supplied array and compared at its ends and middle with floor(sqrt(16384^2 - (k + 1)^2)).
// The descriptor tests create a surface that owns its pixels, write to its last byte and release
// it.
TEST(CircleTable, HoldsTruncatedQuarterCircleHalfWidths) {
    std::vector<int32_t> t(olvane::CIRCLE_TABLE_SIZE);
    olvane::build_circle_table(t.data());
    EXPECT_EQ(t[0], 16383);  // floor(sqrt(16384^2 - 1))
    EXPECT_EQ(t[1], 16383);  // floor(sqrt(16384^2 - 4))
    // Here k + 1 is 8192 and the root is 14188.96, so rounding instead of truncating would give
    // 14189.
    EXPECT_EQ(t[8191], 14188);
    EXPECT_EQ(t[16382], 181);  // floor(sqrt(32767))
    EXPECT_EQ(t[16383], 0);
    // Neighbours may be equal, as the first two entries are.
    for (int k = 1; k < olvane::CIRCLE_TABLE_SIZE; ++k) ASSERT_LE(t[k], t[k - 1]) << k;
}

TEST(OwnedDesc, OwnsAPitchTimesHeightBlock) {
    OlvaneSurfaceDesc *d = olvane::create_owned_desc(4, 64, 16, 8);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->format, 4);
    EXPECT_EQ(d->pitch, 64);
    // The shift is the base-2 logarithm of the pitch: 64 = 1 << 6.
    EXPECT_EQ(d->pitch_shift, 6);
    EXPECT_EQ(d->width, 16);
    EXPECT_EQ(d->height, 8);
    EXPECT_EQ(d->vp_right, 16);
    EXPECT_EQ(d->vp_bottom, 8);
    ASSERT_NE(d->pixels, nullptr);
    d->pixels[64 * 8 - 1] = 1;  // the whole block is there
    EXPECT_EQ(olvane::destroy_owned_desc(d), 1);
}

TEST(OwnedDesc, RefusesEmptySizesAndNull) {
    EXPECT_EQ(olvane::create_owned_desc(4, 0, 16, 8), nullptr);
    EXPECT_EQ(olvane::create_owned_desc(4, 64, 0, 8), nullptr);
    EXPECT_EQ(olvane::create_owned_desc(4, 64, 16, -1), nullptr);
    EXPECT_EQ(olvane::destroy_owned_desc(nullptr), 0);
}

}  // namespace
