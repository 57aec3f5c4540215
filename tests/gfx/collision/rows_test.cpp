// The rows each span buffer builder writes, inside guard words, in a buffer
// exactly as large as the public header's formula asks.
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "spans.h"

namespace quorb::test::collision {
namespace {

using Rows = std::vector<int32_t>;

// Every test starts from a fresh Olvane_Init_Lib, then sets up for itself what its builder needs,
// a bound texture or a target buffer.
class Builders : public ::testing::Test {
protected:
    void SetUp() override { Olvane_Init_Lib(); }
};

// The expected words are the header (count, top, bottom), then one triple per row: y, left, right,
// with right exclusive. build is a std::function so that a case can capture a vertex set declared
// beside the table.
struct FilledCase {
    const char *name;
    int64_t words;  // the header's formula for this shape
    std::function<void(int32_t *)> build;
    Rows expected;
};

// Flattens the triples into the layout of the buffer; in the table below the first triple is the
// header.
Rows rows_of(std::initializer_list<std::initializer_list<int32_t>> rows) {
    Rows out;
    for (auto r : rows) out.insert(out.end(), r.begin(), r.end());
    return out;
}

TEST_F(Builders, FilledRowsOfSmallShapes) {
    Vertices tri;
    // The slanted side runs from (10, 0) to (0, 10), so row r covers columns 0 to 9 - r and the
    // last row is one pixel wide.
    tri.add(0, 0).add(10, 0).add(0, 10);
    Rows tri_rows = {10, 0, 10};
    for (int32_t r = 0; r < 10; ++r) tri_rows.insert(tri_rows.end(), {r, 0, 10 - r});
    // Not monotone in y: the walk stops where its left chain climbs; the rows
    // it does not reach are written empty.
    Vertices notch;
    // The side from (0, 0) to (4, 8) moves half a column per row, so row 5 starts at 5 >> 1 = 2.
    // The opposite side runs down x = 0 and gives right = 0, so these rows hold no pixels either.
    notch.add(0, 0).add(4, 8).add(8, 0).add(8, 12).add(0, 12);
    Rows notch_rows = {12, 0, 12};
    for (int32_t y = 0; y < 8; ++y) notch_rows.insert(notch_rows.end(), {y, y >> 1, 0});
    for (int32_t y = 8; y < 12; ++y) notch_rows.insert(notch_rows.end(), {y, 0, 0});
    Vertices one, nine;
    // Used with counts 1 and 0. Both give no rows and a header with this vertex's y, 7, as top and
    // bottom, so the first y is reported even for a count of 0.
    one.add(3, 7);
    // Eight vertices are all w can hold, since its y values start at w[8]. The count of nine is
    // only claimed in the call, and must give an all-zero header.
    for (int k = 0; k < 8; ++k) nine.add(k, k);

    // The count in the header can exceed the rows written. A horizontal line and an ellipse of
    // radius y 1 write one row but count 2, because a comparison leaves out the last counted row
    // and would otherwise look at nothing.
    const FilledCase cases[] = {
        {"rect, corners reversed", 3 + 3 * 3, [](int32_t *b) { CreateSpanCollision_Rect(b, 10, 5, 2, 8); },
         rows_of({{3, 5, 8}, {5, 2, 10}, {6, 2, 10}, {7, 2, 10}})},
        {"rect of zero height", 3, [](int32_t *b) { CreateSpanCollision_Rect(b, 0, 4, 9, 4); }, {0, 4, 4}},
        {"horizontal line", 3 + 3, [](int32_t *b) { CreateSpanCollision_Line(b, 0, 0, 5, 0); },
         rows_of({{2, 0, 0}, {0, 0, 5}})},
        {"vertical line starts at its second end", 3 + 3 * 4,
         [](int32_t *b) { CreateSpanCollision_Line(b, 0, 0, 0, 3); },
         rows_of({{3, 0, 3}, {3, 0, 2}, {2, 0, 2}, {1, 0, 2}, {0, 0, 2}})},
        {"steep line, two pixels thick", 3 + 3 * 5, [](int32_t *b) { CreateSpanCollision_Line(b, 2, 4, 0, 0); },
         rows_of({{4, 0, 4}, {0, 0, 2}, {1, 1, 3}, {2, 1, 3}, {3, 2, 4}, {4, 2, 4}})},
        {"shallow line, runs overlap the next row", 3 + 3 * 3,
         [](int32_t *b) { CreateSpanCollision_Line(b, 0, 0, 4, 2); },
         rows_of({{3, 0, 2}, {0, 0, 2}, {1, 1, 4}, {3, 3, 7}})},
        {"shallow line at negative rows", 3 + 3 * 2,
         [](int32_t *b) { CreateSpanCollision_Line(b, 10, -6, 0, -5); },
         rows_of({{2, -6, -5}, {-5, 0, 7}, {-6, 6, 13}})},
        {"steep line at negative columns", 3 + 3 * 3,
         [](int32_t *b) { CreateSpanCollision_Line(b, -1, 0, -1, 2); },
         rows_of({{2, 0, 2}, {2, -1, 1}, {1, -1, 1}, {0, -1, 1}})},
        {"ellipse of radius y 1: its apex row", 3 + 3, [](int32_t *b) { CreateSpanCollision_Ellipse(b, 5, 7, 3, 1); },
         rows_of({{2, 7, 8}, {7, 5, 5}})},
        {"ellipse of radius y 0", 3, [](int32_t *b) { CreateSpanCollision_Ellipse(b, 5, 7, 3, 0); }, {0, 8, 7}},
        {"ellipse 4 by 2", 3 + 3 * 3, [](int32_t *b) { CreateSpanCollision_Ellipse(b, 10, 10, 4, 2); },
         rows_of({{4, 9, 12}, {11, 7, 13}, {10, 7, 13}, {9, 10, 10}})},
        {"triangle", 3 + 3 * 10, [&](int32_t *b) { CreateSpanCollision_Polygon(tri.w, 3, b); }, tri_rows},
        {"polygon not monotone", 3 + 3 * 12, [&](int32_t *b) { CreateSpanCollision_Polygon(notch.w, 5, b); },
         notch_rows},
        {"one vertex", 3, [&](int32_t *b) { CreateSpanCollision_Polygon(one.w, 1, b); }, {0, 7, 7}},
        {"no vertices", 3, [&](int32_t *b) { CreateSpanCollision_Polygon(one.w, 0, b); }, {0, 7, 7}},
        {"nine vertices", 3, [&](int32_t *b) { CreateSpanCollision_Polygon(nine.w, 9, b); }, {0, 0, 0}},
        {"negative count", 3, [&](int32_t *b) { CreateSpanCollision_Polygon(nine.w, -1, b); }, {0, 0, 0}},
        {"null vertex buffer", 3, [](int32_t *b) { CreateSpanCollision_Polygon(nullptr, 3, b); }, {0, 0, 0}},
        {"all on one row", 3, [&](int32_t *b) {
             // All three corners share y 5, so the height is 0 and the formula leaves room for the
             // header alone.
             Vertices flat;
             flat.add(0, 5).add(9, 5).add(4, 5);
             CreateSpanCollision_Polygon(flat.w, 3, b);
         },
         {0, 5, 5}},
    };
    for (const FilledCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Sized to exactly c.words, so one word too many lands in the guards. Comparing all of
        // written() also catches a row that is missing or extra.
        Words buf(c.words);
        c.build(buf.data());
        EXPECT_TRUE(buf.guards_intact());
        EXPECT_EQ(buf.written(), c.expected);
    }
}

TEST_F(Builders, EllipseRowsFollowTheCircleTable) {
    for (auto [cx, cy, rx, ry] : {std::array<int32_t, 4>{0, 0, 37, 9}, {-20, 50, 5, 31}, {100, -3, 0, 3}}) {
        SCOPED_TRACE(::testing::Message() << rx << "x" << ry);
        // Each i from 1 to ry - 1 gives two rows and the apex one more: 2 * (ry - 1) + 1.
        Words buf(3 + 3 * (2 * ry - 1));
        CreateSpanCollision_Ellipse(buf.data(), cx, cy, rx, ry);
        ASSERT_TRUE(buf.guards_intact());
        Rows expected = {2 * ry, cy + 1 - ry, cy + ry};
        for (int32_t i = 1; i < ry; ++i) {
            // Scales row i to a circle of radius 16384. For radii 4 by 2, i = 1 gives k = 8192, t
            // = 14188 and h = 14188 * 4 >> 14 = 3, the columns 7 to 13 around x 10 in the table
            // above. As i < ry, k + 1 is at most 16384 and the root never goes negative.
            const int64_t k = int64_t(i) * 16384 / ry;
            const int64_t t = int64_t(std::floor(std::sqrt(16384.0 * 16384.0 - double(k + 1) * double(k + 1))));
            const int32_t h = int32_t(t * rx >> 14);
            // The two rows of a pair share one half-width. The first pair is cy + 1 and cy, so the
            // ellipse is centred between those rows, not on cy.
            expected.insert(expected.end(), {cy + i, cx - h, cx + h, cy - i + 1, cx - h, cx + h});
        }
        // The apex comes last and is empty, its left and right both being cx.
        expected.insert(expected.end(), {cy + 1 - ry, cx, cx});
        EXPECT_EQ(buf.written(), expected);
    }
}

// Every row of a line lies between its ends; a steep line has one row per y.
TEST_F(Builders, LinesStayBetweenTheirEnds) {
    // A fixed seed makes every run draw the same lines. Unsigned arithmetic wraps by definition,
    // and the comma expression returns its second part, a value from -128 to 127.
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, int32_t(seed >> 8 & 0xFF) - 128; };
    for (int n = 0; n < 400; ++n) {
        // Dividing y by 4 keeps it within -32 to 31, so that shallow lines come up often beside
        // steep ones.
        const int32_t x1 = next(), y1 = next() / 4, x2 = next(), y2 = next() / 4;
        Words buf(3 + 3 * (std::abs(y2 - y1) + 1));
        CreateSpanCollision_Line(buf.data(), x1, y1, x2, y2);
        ASSERT_TRUE(buf.guards_intact()) << x1 << "," << y1 << " " << x2 << "," << y2;
        const int32_t count = buf[0], top = buf[1], bottom = buf[2];
        EXPECT_EQ(top, std::min(y1, y2));
        EXPECT_EQ(bottom, std::max(y1, y2));
        // Taken from the words written, not from count: the vertical line of the table writes four
        // rows but counts three.
        const int64_t rows = (int64_t(buf.written().size()) - 3) / 3;
        const bool flat = y1 == y2, steep = std::abs(y2 - y1) >= std::abs(x2 - x1);
        // flat is tested first because a line of zero length is also steep by the test above, yet
        // must count 2.
        EXPECT_EQ(count, flat ? 2 : steep ? std::abs(y2 - y1) : rows);
        // Every row but the last (which a comparison never looks at) lies
        // within the line's rows and columns.
        for (int64_t i = 0; i + 1 < rows; ++i) {
            const int32_t *r = buf.data() + 3 + 3 * i;
            // The last row is left out because it can fall past the bottom: the line (0, 0) to (4,
            // 2) ends with a row at y 3.
            EXPECT_GE(r[0], top);
            EXPECT_LE(r[0], bottom);
            // Only the left end is held to the line's columns. Right may pass them, as in the
            // steep line (2, 4) to (0, 0), whose row 3 is 2 to 4.
            EXPECT_GE(r[1], std::min(x1, x2));
            EXPECT_LE(r[1], std::max(x1, x2));
            EXPECT_LT(r[1], r[2]);
        }
    }
}

// Where all columns are positive, a polygon's rows are exactly the pixels
// the flat polygon of the same vertices fills.
TEST_F(Builders, PolygonRowsMatchTheFilledPolygon) {
    std::vector<uint32_t> pixels(200 * 200);
    Olvane_SetBuffer(pixels.data(), 200 * 4, 4);
    Olvane_SetBufferViewPort(0, 0, 200, 200);
    uint32_t seed = 99;
    // Gives 0 to m - 1, so m must be positive; w and h start at 2 to keep w / 2 and h / 2 at least
    // 1.
    auto next = [&](int32_t m) { return seed = seed * 1664525u + 1013904223u, int32_t((seed >> 8) % uint32_t(m)); };
    for (int n = 0; n < 300; ++n) {
        Vertices q;
        // Convex by construction: corners of a random box, nudged inward.
        const int32_t x0 = next(80), y0 = next(80), w = 2 + next(100), h = 2 + next(100);
        // Each corner stays on its own side of the box. No coordinate exceeds 79 + 101 = 180, so
        // the view port clips nothing and both pictures stay inside the 200 x 200 pixels.
        q.add(x0 + next(w / 2), y0).add(x0 + w, y0 + next(h / 2)).add(x0 + w - next(w / 2), y0 + h).add(x0, y0 + h - next(h / 2));
        // Without this the previous quad's pixels would remain and the comparison would fail.
        std::fill(pixels.begin(), pixels.end(), 0);
        Olvane_Quad(q.w[0], q.w[8], q.w[1], q.w[9], q.w[2], q.w[10], q.w[3], q.w[11], 0xFFFFFF, 2);
        Words buf(3 + 3 * 200);
        CreateSpanCollision_Polygon(q.w, 4, buf.data());
        ASSERT_TRUE(buf.guards_intact());
        std::vector<uint32_t> from_rows(pixels.size(), 0);
        // Paints all counted rows, the last one included, unlike a comparison.
        for (int32_t i = 0; i < buf[0]; ++i) {
            const int32_t *r = buf.data() + 3 + 3 * i;
            for (int32_t x = r[1]; x < r[2]; ++x) from_rows[size_t(r[0] * 200 + x)] = 0xFFFFFF;
        }
        ASSERT_EQ(from_rows, pixels) << "quad " << n;
    }
}

TEST_F(Builders, TexturedRowsCarryTexelCentres) {
    Texture tex(16, 16, 4);
    tex.bind();
    Vertices q;
    q.add(0, 0, 0, 0).add(10, 0, 9, 0).add(10, 10, 9, 9).add(0, 10, 0, 9);
    // Ten rows of seven words, plus the zero row that ends a textured buffer.
    Words buf(6 + 7 * 11);
    Olvane_SpanBufferCollisionPolygon(q.w, 4, buf.data(), 0xAB00FF00);
    ASSERT_TRUE(buf.guards_intact());
    // The header is top, bottom, the low 32 bits of the pixel address, format, pitch and mask. The
    // mask passed in has 0xAB in its top byte, which format 4 drops.
    Rows expected = {0, 10, int32_t(reinterpret_cast<uintptr_t>(tex.pixels())), 4, 64, 0x00FF00};
    // Texel n has its centre at n * 65536 + 32768 in 16.16 fixed point. The step is 589824 / 10,
    // cut to 58982, so row 9 has v = 563606, still in texel 8.
    const int32_t centre0 = 32768, centre9 = 9 * 65536 + 32768, dv = (centre9 - centre0) / 10;
    // A row is y, then x, u, v at the left end and x, u, v at the right. u is the same in every
    // row because both sides are vertical.
    for (int32_t y = 0; y < 10; ++y)
        expected.insert(expected.end(), {y, 0, centre0, centre0 + y * dv, 10, centre9, centre0 + y * dv});
    expected.insert(expected.end(), 7, 0);
    EXPECT_EQ(buf.written().size(), expected.size());
    EXPECT_EQ(std::vector<int32_t>(buf.data(), buf.data() + expected.size()), expected);
}

TEST_F(Builders, TexturedHeaderAndClampedTexels) {
    struct Case {
        int32_t format;
        uint32_t mask;
        uint32_t stored;
    };
    // The mask is stored in the width the format compares: 16 bits for 1, 15 for 2, 24 for 3 and
    // 4, all 32 for 5.
    const Case cases[] = {{1, 0xFFFFFF, 0xFFFF}, {2, 0xFFFFFF, 0x7FFF}, {3, 0xAB123456, 0x123456},
                          {4, 0xAB123456, 0x123456}, {5, 0xAB123456, 0xAB123456}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        Texture tex(8, 8, c.format);
        tex.bind();
        // u below 0 and past the row's last texel, v below 0.
        Vertices t;
        // The rows are 8 texels long, so u = 100 must come back to 7, and the negative u and v to
        // 0.
        t.add(0, 0, -5, -3).add(6, 0, 100, 0).add(0, 4, 0, 7);
        Words buf(6 + 7 * 5);
        Olvane_SpanBufferCollisionPolygon(t.w, 3, buf.data(), c.mask);
        ASSERT_TRUE(buf.guards_intact());
        EXPECT_EQ(buf[0], 0);
        EXPECT_EQ(buf[1], 4);
        EXPECT_EQ(buf[3], c.format);
        EXPECT_EQ(buf[4], tex.pitch());
        // Compared as unsigned because format 5 keeps 0xAB123456, which is negative as an int32_t.
        EXPECT_EQ(uint32_t(buf[5]), c.stored);
        // Row 0 starts at the centres of texel (0, 0) and of texel (7, 0).
        EXPECT_EQ(buf[6 + 2], 32768);
        EXPECT_EQ(buf[6 + 3], 32768);
        EXPECT_EQ(buf[6 + 5], 7 * 65536 + 32768);
        // Row index 4 is the closing row, after the four rows y 0 to 3.
        for (int k = 0; k < 7; ++k) EXPECT_EQ(buf[6 + 7 * 4 + k], 0);
    }
}

TEST_F(Builders, TexturedDegenerateInput) {
    Texture tex(8, 8, 4);
    tex.bind();
    Vertices v;
    v.add(3, 5, 1, 1).add(2, 9).add(7, 2);
    struct Case {
        const char *name;
        const int32_t *vertices;
        int32_t count;
        int32_t top, bottom;
    };
    const Case cases[] = {{"one vertex", v.w, 1, 5, 5},
                          {"nine vertices", v.w, 9, 0, 0},
                          {"negative count", v.w, -3, 0, 0},
                          {"null vertices", nullptr, 3, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Room for one row even though none is expected, since the zero row is written for
        // degenerate input too.
        Words buf(6 + 7);
        Olvane_SpanBufferCollisionPolygon(c.vertices, c.count, buf.data(), 0);
        ASSERT_TRUE(buf.guards_intact());
        EXPECT_EQ(buf[0], c.top);
        EXPECT_EQ(buf[1], c.bottom);
        for (int k = 0; k < 7; ++k) EXPECT_EQ(buf[6 + k], 0);
    }
    // Not monotone: every row from top to bottom - 1 is there, the ones the
    // walk does not reach empty, then the zero row.
    Vertices notch;
    notch.add(0, 0, 0, 0).add(4, 8, 4, 4).add(8, 0, 7, 0).add(8, 12, 7, 7).add(0, 12, 0, 7);
    Words buf(6 + 7 * 13);
    Olvane_SpanBufferCollisionPolygon(notch.w, 5, buf.data(), 0);
    ASSERT_TRUE(buf.guards_intact());
    EXPECT_EQ(buf.written().size(), size_t(6 + 7 * 13));
    // Unreached rows still carry their y, so the row for y can be found by its offset from top,
    // without a search.
    for (int32_t y = 0; y < 12; ++y) EXPECT_EQ(buf[6 + 7 * y], y);
    for (int32_t y = 8; y < 12; ++y)
        for (int k = 1; k < 7; ++k) EXPECT_EQ(buf[6 + 7 * y + k], 0);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(buf[6 + 7 * 12 + k], 0);
}

TEST_F(Builders, NullBuffersAreLeftAlone) {
    Vertices t;
    t.add(0, 0).add(5, 0).add(0, 5);
    CreateSpanCollision_Polygon(t.w, 3, nullptr);
    CreateSpanCollision_Line(nullptr, 0, 0, 5, 5);
    CreateSpanCollision_Ellipse(nullptr, 0, 0, 5, 5);
    CreateSpanCollision_Rect(nullptr, 0, 0, 5, 5);
    // Besides surviving a null buffer, this builder returns a value, which must be 0.
    EXPECT_EQ(CreateSpanCollision_ShapeSpanBuffer(nullptr, 0, 0, 5, 5, nullptr, 0), 0);
    Olvane_SpanBufferCollisionPolygon(t.w, 3, nullptr, 0);
    // Matches the spacing in Vertices: the y values start eight 4-byte words after the x values.
    EXPECT_EQ(Olvane_GetVertexBufferModulo(), 32);
}

// Shapes too tall for any 32-bit buffer give their header alone.
TEST_F(Builders, HugeShapesWriteOnlyTheirHeader) {
    // One row more than the header needs, so a row written by mistake shows up in written().
    Words buf(3 + 3);
    // The height is 2^32 - 1, which no int32_t count can hold; the count is 0 while top and bottom
    // keep the given corners.
    CreateSpanCollision_Rect(buf.data(), 0, INT32_MIN, 5, INT32_MAX);
    EXPECT_TRUE(buf.guards_intact());
    EXPECT_EQ(buf.written(), (Rows{0, INT32_MIN, INT32_MAX}));
    Words e(3 + 3);
    // Here 2 * ry is 2^31, one more than the largest int32_t.
    CreateSpanCollision_Ellipse(e.data(), 0, 0, 10, 1 << 30);
    EXPECT_TRUE(e.guards_intact());
    EXPECT_EQ(e[0], 0);
    Words l(3 + 3);
    CreateSpanCollision_Line(l.data(), 0, INT32_MIN, 1, INT32_MAX);
    EXPECT_TRUE(l.guards_intact());
    EXPECT_EQ(l.written(), (Rows{0, INT32_MIN, INT32_MAX}));
}

}  // namespace
}  // namespace quorb::test::collision
