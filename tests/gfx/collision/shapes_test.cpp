// Shapes: crossings added to their rows in order, edges turned into
// crossings, shape span buffers drawn into guard-byte buffers and turned
// into filled span buffers; the debug display of textured span buffers.
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>

#include "support/guarded_buffer.h"
#include "spans.h"

namespace quorb::test::collision {
namespace {

constexpr int ROWS = 40;

class Shapes : public ::testing::Test {
protected:
    void SetUp() override {
        Olvane_Init_Lib();
        table_ = std::make_unique<Words>(1 + ROWS);
        reset();
        EXPECT_EQ(Shape_Set_Buffers(table(), pool_.data()), table());
    }
    void TearDown() override { Shape_Set_Buffers(nullptr, nullptr); }

    int32_t *table() { return table_->data(); }
    void reset() {
        std::fill_n(table(), 1 + ROWS, 0);
        table()[0] = 12;
    }
    // Row r's crossings, in list order.
    std::vector<float> row(int32_t r) {
        std::vector<float> xs;
        for (int32_t off = table()[r + 1]; off != 0; off = next(off)) xs.push_back(x(off));
        return xs;
    }
    int32_t next(int32_t off) {
        int32_t v;
        std::memcpy(&v, pool_.data() + off, 4);
        return v;
    }
    int32_t spare(int32_t off) {
        int32_t v;
        std::memcpy(&v, pool_.data() + off + 4, 4);
        return v;
    }
    float x(int32_t off) {
        float v;
        std::memcpy(&v, pool_.data() + off + 8, 4);
        return v;
    }
    std::map<int32_t, std::vector<float>> all_rows() {
        std::map<int32_t, std::vector<float>> m;
        for (int32_t r = 0; r < ROWS; ++r)
            if (table()[r + 1]) m[r] = row(r);
        return m;
    }

    std::unique_ptr<Words> table_;
    std::vector<uint8_t> pool_ = std::vector<uint8_t>(12 * 512, 0);
};

using RowMap = std::map<int32_t, std::vector<float>>;

TEST_F(Shapes, CrossingsKeepTheirRowSorted) {
    for (float x : {7.0f, 2.0f, 7.0f, 5.0f}) Shape_AddVert(x, 3);
    EXPECT_EQ(row(3), (std::vector<float>{2, 5, 7, 7}));
    EXPECT_EQ(table()[0], 12 + 4 * 12);
    // Nodes in the order taken: 7 at 12, 2 at 24, 7 at 36, 5 at 48; the
    // second 7 goes after the first, and the node that was first learns of
    // the one put before it.
    EXPECT_EQ(table()[4], 24);
    EXPECT_EQ(next(24), 48);
    EXPECT_EQ(next(48), 12);
    EXPECT_EQ(next(12), 36);
    EXPECT_EQ(spare(12), 24);
    EXPECT_TRUE(table_->guards_intact());
}

TEST_F(Shapes, EdgesCrossTheRowsTheyCover) {
    struct Case {
        const char *name;
        float x1, y1, x2, y2;
        int32_t top, bottom;
        RowMap expected;
    };
    const Case cases[] = {
        {"rows 3 to 6", 5, 2.5f, 9, 6.5f, 0, ROWS, {{3, {5}}, {4, {6}}, {5, {7}}, {6, {8}}}},
        {"either direction", 9, 6.5f, 5, 2.5f, 0, ROWS, {{3, {5}}, {4, {6}}, {5, {7}}, {6, {8}}}},
        {"from top row 4", 5, 2.5f, 9, 6.5f, 4, ROWS, {{4, {6}}, {5, {7}}, {6, {8}}}},
        {"to bottom row 5", 5, 2.5f, 9, 6.5f, 0, 5, {{3, {5}}, {4, {6}}}},
        {"a point", 3, 4, 3, 4, 0, ROWS, {}},
        {"horizontal", 0, 4, 9, 4, 0, ROWS, {}},
        {"less than a row tall", 0, 1.8f, 10, 2.3f, 0, ROWS, {{2, {0}}}},
        {"between two rows", 0, 1.2f, 10, 1.7f, 0, ROWS, {}},
        {"above row 0", 0, -3, 6, 3, -10, ROWS, {{0, {3}}, {1, {4}}, {2, {5}}}},
        {"wholly above row 0", 0, -9, 6, -3, -10, ROWS, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        Shape_BufferEdge(c.x1, c.y1, c.x2, c.y2, c.top, c.bottom);
        EXPECT_EQ(all_rows(), c.expected);
        EXPECT_TRUE(table_->guards_intact());
    }
}

TEST_F(Shapes, TriangleGivesTwoCrossingsPerRow) {
    Shape_BufferEdge(10, 0, 20, 10, 0, ROWS);
    Shape_BufferEdge(20, 10, 0, 10, 0, ROWS);
    Shape_BufferEdge(0, 10, 10, 0, 0, ROWS);
    RowMap expected;
    for (int32_t r = 0; r < 10; ++r) expected[r] = {float(10 - r), float(10 + r)};
    EXPECT_EQ(all_rows(), expected);
}

TEST_F(Shapes, BadRowsAndMissingBuffersStoreNothing) {
    Shape_AddVert(1, -1);  // would land on the free offset
    Shape_AddVert(1, INT32_MIN);
    EXPECT_EQ(table()[0], 12);
    EXPECT_TRUE(table_->guards_intact());
    table()[0] = -12;  // a free offset before the pool
    Shape_AddVert(1, 2);
    EXPECT_EQ(table()[2 + 1], 0);
    table()[0] = 12;
    Shape_Set_Buffers(nullptr, pool_.data());
    Shape_AddVert(1, 2);
    Shape_BufferEdge(0, 0, 5, 5, 0, ROWS);
    Shape_Set_Buffers(table(), nullptr);
    Shape_AddVert(1, 2);
    EXPECT_EQ(table()[0], 12);
    EXPECT_EQ(all_rows(), RowMap{});
}

struct DrawCase {
    const char *name;
    Rect viewport;
    std::vector<std::pair<int32_t, int32_t>> columns;  // drawn on row 4
};

TEST_F(Shapes, DrawnRowsPairTheirCrossings) {
    const DrawCase cases[] = {
        {"whole row", {0, 0, 16, 8}, {{2, 7}}},
        {"clipped left and right", {4, 0, 6, 8}, {{4, 6}}},
        {"row below the viewport", {0, 0, 16, 4}, {}},
    };
    for (int32_t format : {1, 3, 4}) {
        for (const DrawCase &c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", format " << format);
            reset();
            for (float x : {2.5f, 7.9f, 9.0f}) Shape_AddVert(x, 4);
            Shape_AddVert(1.0f, 1);
            Shape_AddVert(3.0f, 1);
            GuardedBuffer buf(16, 8, format);
            buf.fill(0);
            buf.bind(c.viewport);
            Olvane_Draw_Shape_Span_Buffer(table() + 1, 0, 0xFFFFFF, 2);
            const uint32_t white = format == 1 ? 0xFFFF : 0xFFFFFF;
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 16; ++x) {
                    bool on = false;
                    if (y == 4)
                        for (auto [a, b] : c.columns) on |= x >= a && x < b;
                    if (y == 1) on = x >= std::max(1, c.viewport.left) && x < std::min(3, c.viewport.right);
                    EXPECT_EQ(buf.get(x, y), on ? white : 0u) << x << "," << y;
                }
            EXPECT_TRUE(buf.guards_intact());
            // Visited rows are emptied; rows outside the viewport keep theirs.
            EXPECT_EQ(table()[1 + 1], 0);
            EXPECT_EQ(table()[4 + 1] == 0, c.viewport.bottom > 4);
            EXPECT_TRUE(table_->guards_intact());
        }
    }
}

TEST_F(Shapes, DrawingNeverLeavesTheHeadsOrThePool) {
    GuardedBuffer buf(16, 8, 4);
    buf.fill(0);
    // Rows above 0 have no head: a viewport starting above the buffer reads
    // and clears only heads 0 onward.
    buf.bind({0, 0, 16, 8});
    Olvane_SetBufferViewPort(0, -5, 16, 8);
    Shape_AddVert(1, 0);
    Shape_AddVert(4, 0);
    const auto before = buf.snapshot();
    Olvane_Draw_Shape_Span_Buffer(table() + 1, 0, 0xFFFFFF, 2);
    EXPECT_TRUE(table_->guards_intact());
    EXPECT_EQ(buf.get(1, 0), 0xFFFFFFu);
    EXPECT_TRUE(buf.unchanged_outside(before, {1, 0, 4, 1}));
    // A head past the nodes handed out, and a node linked to itself, are
    // not followed.
    reset();
    Shape_AddVert(1, 2);  // node 12
    Shape_AddVert(5, 2);  // node 24
    const int32_t self = 24;
    std::memcpy(pool_.data() + 24, &self, 4);  // node 24 now follows itself
    table()[3 + 1] = 400;
    Olvane_Draw_Shape_Span_Buffer(table() + 1, 0, 0xFF, 2);
    EXPECT_EQ(buf.get(1, 2), 0xFFu);
    EXPECT_EQ(table()[3 + 1], 0);
    Olvane_Draw_Shape_Span_Buffer(nullptr, 0, 0xFF, 2);
    // Crossings far outside any column are cut to the viewport.
    Shape_AddVert(-1e20f, 5);
    Shape_AddVert(1e20f, 5);
    buf.bind({3, 0, 9, 8});
    Olvane_Draw_Shape_Span_Buffer(table() + 1, 0, 0xFF00, 2);
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(buf.get(x, 5), x >= 3 && x < 9 ? 0xFF00u : 0u) << x;
    EXPECT_TRUE(buf.guards_intact());
}

TEST_F(Shapes, OutOfRangeEdgesStayInsideTheirRows) {
    const float nan = std::nanf("");
    Shape_BufferEdge(nan, 0, 5, 10, 0, ROWS);
    Shape_BufferEdge(0, nan, 5, 10, 0, ROWS);
    Shape_BufferEdge(0, 0, INFINITY, 10, 0, ROWS);
    EXPECT_EQ(table()[0], 12);
    // An edge of huge extent crosses only the rows asked for.
    Shape_BufferEdge(7, -1e30f, 7, 1e30f, 0, ROWS);
    EXPECT_EQ(table()[0], 12 + ROWS * 12);
    for (int32_t r = 0; r < ROWS; ++r) EXPECT_EQ(row(r), (std::vector<float>{7})) << r;
    EXPECT_TRUE(table_->guards_intact());
}

// Random outlines (stars, self-crossing polygons, edges past the viewport)
// drawn into a guard-byte buffer, pixel by pixel against the even-odd rule
// applied to each edge's crossings as the edge rule defines them; the same
// outline converted to filled rows gives the same pixels.
TEST_F(Shapes, RandomOutlinesFillByTheEvenOddRule) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> coord(-12.0f, 52.0f);
    for (int n = 0; n < 200; ++n) {
        const int corners = 3 + int(rng() % 10);
        std::vector<float> xs, ys;
        for (int k = 0; k < corners; ++k) xs.push_back(coord(rng)), ys.push_back(coord(rng) * 0.75f);
        const Rect vp{int32_t(rng() % 8), int32_t(rng() % 8), 40 - int32_t(rng() % 8), ROWS - int32_t(rng() % 8)};
        // The model's crossings per row.
        std::map<int32_t, std::vector<float>> model;
        for (int k = 0; k < corners; ++k) {
            float x1 = xs[size_t(k)], y1 = ys[size_t(k)], x2 = xs[size_t((k + 1) % corners)], y2 = ys[size_t((k + 1) % corners)];
            if (!(y1 < y2)) std::swap(x1, x2), std::swap(y1, y2);
            const float dy = y2 - y1;
            if (dy == 0) continue;
            const float slope = std::floor(dy) == 0 ? 0.0f : (x2 - x1) / dy;
            int32_t first = int32_t(std::ceil(y1)), end = std::min<int32_t>(int32_t(std::ceil(y2)), ROWS);
            float x = x1;
            for (int32_t r = first; r < end; ++r, x += slope)
                if (r >= 0) model[r].push_back(x);
        }
        reset();
        for (int k = 0; k < corners; ++k)
            Shape_BufferEdge(xs[size_t(k)], ys[size_t(k)], xs[size_t((k + 1) % corners)], ys[size_t((k + 1) % corners)], 0,
                             ROWS);
        GuardedBuffer buf(48, ROWS, 4);
        buf.fill(0);
        buf.bind(vp);
        Olvane_Draw_Shape_Span_Buffer(table() + 1, 0, 0xFFFFFF, 2);
        ASSERT_TRUE(buf.guards_intact());
        for (int32_t y = 0; y < ROWS; ++y) {
            std::vector<float> c = model[y];
            std::stable_sort(c.begin(), c.end());
            for (int32_t x = 0; x < 48; ++x) {
                bool inside = false;
                for (size_t k = 0; k + 1 < c.size(); k += 2) inside |= x >= int32_t(c[k]) && x < int32_t(c[k + 1]);
                inside &= x >= vp.left && x < vp.right && y >= vp.top && y < vp.bottom;
                ASSERT_EQ(buf.get(x, y), inside ? 0xFFFFFFu : 0u) << "outline " << n << " at " << x << "," << y;
            }
        }
        // The rows the viewport left, converted: the same pixels as drawing them.
        Words rows(3 + 3 * 512);
        const int32_t count = CreateSpanCollision_ShapeSpanBuffer(rows.data(), vp.left, 0, vp.right, ROWS, table(), 0);
        ASSERT_TRUE(rows.guards_intact());
        std::vector<uint8_t> from_rows(48 * ROWS, 0);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t *r = rows.data() + 3 + 3 * i;
            for (int32_t x = r[1]; x < r[2]; ++x) from_rows[size_t(r[0] * 48 + x)] = 1;
        }
        for (int32_t y = 0; y < ROWS; ++y) {
            // Rows drawn were emptied by drawing them.
            std::vector<float> c = y >= vp.top && y < vp.bottom ? std::vector<float>{} : model[y];
            std::stable_sort(c.begin(), c.end());
            for (int32_t x = 0; x < 48; ++x) {
                bool inside = false;
                for (size_t k = 0; k + 1 < c.size(); k += 2) inside |= x >= int32_t(c[k]) && x < int32_t(c[k + 1]);
                inside &= x >= vp.left && x < vp.right;
                ASSERT_EQ(from_rows[size_t(y * 48 + x)], inside ? 1 : 0) << "outline " << n << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(Shapes, ConvertedToFilledRows) {
    for (float x : {2.5f, 7.9f, 9.0f}) Shape_AddVert(x, 4);
    for (float x : {-3.0f, 1.0f, 5.0f, 12.0f}) Shape_AddVert(x, 6);
    Shape_AddVert(6.0f, 9);
    Shape_AddVert(8.0f, 9);
    Words buf(3 + 3 * 4);
    EXPECT_EQ(CreateSpanCollision_ShapeSpanBuffer(buf.data(), 0, 3, 10, 8, table(), 12345), 3);
    EXPECT_TRUE(buf.guards_intact());
    EXPECT_EQ(buf.written(), (std::vector<int32_t>{3, 3, 8, 4, 2, 7, 6, 0, 1, 6, 5, 10}));
    // Rows 3 … 7 were consumed, row 9 kept.
    EXPECT_EQ(table()[4 + 1], 0);
    EXPECT_EQ(table()[6 + 1], 0);
    EXPECT_EQ(row(9), (std::vector<float>{6, 8}));
    // Top at or below bottom: the header alone.
    Words empty(3);
    EXPECT_EQ(CreateSpanCollision_ShapeSpanBuffer(empty.data(), 0, 9, 10, 9, table(), 0), 0);
    EXPECT_EQ(empty.written(), (std::vector<int32_t>{0, 9, 9}));
    EXPECT_EQ(row(9), (std::vector<float>{6, 8}));
    // Rows below 0 are passed over, and a null table gives the empty header.
    Words neg(3 + 3);
    EXPECT_EQ(CreateSpanCollision_ShapeSpanBuffer(neg.data(), 0, -4, 10, 10, table(), 0), 1);
    EXPECT_TRUE(neg.guards_intact());
    EXPECT_EQ(neg.written(), (std::vector<int32_t>{1, -4, 10, 9, 6, 8}));
    EXPECT_TRUE(table_->guards_intact());
    Words none(3);
    EXPECT_EQ(CreateSpanCollision_ShapeSpanBuffer(none.data(), 0, 0, 10, 10, nullptr, 0), 0);
    EXPECT_EQ(none.written(), (std::vector<int32_t>{0, 0, 10}));
}

TEST_F(Shapes, ConvertedShapesCollideLikeTheirRows) {
    // Two rows on row 5 of one shape; a rect meets only the second.
    for (float x : {0.0f, 3.0f, 10.0f, 14.0f}) Shape_AddVert(x, 5);
    for (float x : {0.0f, 3.0f}) Shape_AddVert(x, 6);
    Words s(3 + 3 * 4);
    ASSERT_EQ(CreateSpanCollision_ShapeSpanBuffer(s.data(), 0, 0, 20, 8, table(), 0), 3);
    Words gap(3 + 3 * 3), hit(3 + 3 * 3);
    CreateSpanCollision_Rect(gap.data(), 4, 4, 10, 7);
    CreateSpanCollision_Rect(hit.data(), 4, 4, 12, 7);
    EXPECT_EQ(Olvane_CompareFilledSpans(s.data(), gap.data()), 0);
    EXPECT_EQ(Olvane_CompareFilledSpans(s.data(), hit.data()), 1);
    EXPECT_EQ(Olvane_CompareFilledSpans(hit.data(), s.data()), 1);
    // Meeting only the first of the two rows, either way round.
    Words first(3 + 3 * 3);
    CreateSpanCollision_Rect(first.data(), 1, 4, 3, 7);
    EXPECT_EQ(Olvane_CompareFilledSpans(first.data(), s.data()), 1);
    EXPECT_EQ(Olvane_CompareFilledSpans(s.data(), first.data()), 1);
}

TEST_F(Shapes, SpanEdgesAreDottedRed) {
    Texture tex(8, 8, 4);
    tex.bind();
    Vertices q;
    q.add(2, 1, 0, 0).add(9, 1, 7, 0).add(9, 5, 7, 7).add(2, 5, 0, 7);
    Words spans(6 + 7 * 5);
    Olvane_SpanBufferCollisionPolygon(q.w, 4, spans.data(), 0);
    GuardedBuffer buf(12, 8, 4);
    buf.fill(0);
    buf.bind({0, 0, 12, 8});
    Olvane_DrawSpansEdges(spans.data());
    Olvane_DrawSpansEdges(nullptr);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            const bool dot = y >= 1 && y <= 3 && (x == 2 || x == 9);  // rows 1 … 3 of 1 … 4
            EXPECT_EQ(buf.get(x, y), dot ? 0xFF0000u : 0u) << x << "," << y;
        }
    EXPECT_TRUE(buf.guards_intact());
}

}  // namespace
}  // namespace quorb::test::collision
