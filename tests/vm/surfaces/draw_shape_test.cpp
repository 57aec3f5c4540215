// The shape command: a shape span buffer built through the graphics library
// and drawn on the current surface through the VM's binding.
#include <cstdint>

#include "fixture.h"

namespace quorb::surfaces::test {
namespace {

using DrawShape = SurfaceTest;

// Row table (free offset, a head for every row of the 640 x 480 screen's
// viewport) and node pool of a shape.
struct ShapeBuffers {
    int32_t table[1 + 480] = {12};
    uint8_t pool[12 * 128] = {};
};

TEST_F(DrawShape, DrawsTheShapeOnAnFxImageAndALockedScreen) {
    ASSERT_TRUE(library_has("_Olvane_Draw_Shape_Span_Buffer@16"));
    const int32_t img = image(32, 32, 2);
    for (int32_t target : {img, screen_}) {
        SCOPED_TRACE(target == img ? "FX image" : "screen");
        Quorb_SetCurrentSurface(target);
        fill(target, 0);
        ShapeBuffers s;
        Shape_Set_Buffers(s.table, s.pool);
        // A triangle (10, 0), (20, 10), (0, 10): row r spans 10 - r … 10 + r.
        Shape_BufferEdge(10, 0, 20, 10, 0, 32);
        Shape_BufferEdge(20, 10, 0, 10, 0, 32);
        Shape_BufferEdge(0, 10, 10, 0, 0, 32);
        const int32_t locks = si::calls(sc_.display, si::Method::Lock);
        Quorb_DrawShape(int32_t(reinterpret_cast<intptr_t>(s.table + 1)), 0, 0xFFFFFF, 2);
        if (target == screen_) {
            EXPECT_EQ(si::calls(sc_.display, si::Method::Lock), locks + 1);
        }
        int drawn = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool inside = y < 10 && x >= 10 - y && x < 10 + y;
                EXPECT_EQ(px(target, x, y), inside ? 0xFFFFu : 0u) << x << "," << y;
                drawn += inside;
            }
        EXPECT_EQ(drawn, 90);
        // Drawing consumed the rows.
        for (int r = 0; r < 32; ++r) EXPECT_EQ(s.table[r + 1], 0) << r;
        EXPECT_EQ(s.table[0], 12 + 20 * 12);
    }
}

}  // namespace
}  // namespace quorb::surfaces::test
