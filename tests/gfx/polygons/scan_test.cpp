// The shared polygon walk on its own: what every polygon kind builds on.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "polygons/scan.h"

namespace {

using namespace olvane::poly;

struct Row {
    int32_t y, left, right;       // 16.16 edge positions
    uint32_t left_c, right_c;     // packed colours (ColourAttr walks)
    bool operator==(const Row &) const = default;
};

struct Shape {
    std::vector<int32_t> x, y;
    std::vector<uint32_t> colour;
    Polygon polygon() const {
        return Polygon{x.data(), y.data(), nullptr, nullptr, colour.empty() ? nullptr : colour.data(),
                       int32_t(x.size())};
    }
};

template <class Attr, BandRule Rule = BandRule::Shortest>
std::vector<Row> walk(const Shape &s, int32_t top = INT32_MIN, int32_t bottom = INT32_MAX) {
    std::vector<Row> rows;
    Polygon p = s.polygon();
    BoundingBox b = bounding_box(p.x, p.y, p.n);
    scan<Attr, Rule>(p, b.top, top, bottom, [&](int32_t y, const Edge<Attr> &l, const Edge<Attr> &r) {
        Row row{y, l.x, r.x, 0, 0};
        if constexpr (std::is_same_v<Attr, ColourAttr>) row.left_c = l.attr.packed(), row.right_c = r.attr.packed();
        rows.push_back(row);
        return true;
    });
    return rows;
}

TEST(Scan, VertexListSteps) {
    const int32_t y[] = {5, 5, 9, 5, 2, 2};
    BoundingBox b = bounding_box(y, y, 6);
    EXPECT_EQ(b.top, 4);  // the first of the two smallest
    EXPECT_EQ(b.min_y, 2);
    EXPECT_EQ(b.max_y, 9);
    EXPECT_EQ(bounding_box(y, y, 0).top, 0);
    EXPECT_EQ(flat_run_end(y, 6, 0, +1, 5), 1);
    EXPECT_EQ(flat_run_end(y, 6, 0, -1, 5), 0);  // vertex 5 is off the row
    EXPECT_EQ(flat_run_end(y, 6, 4, +1, 2), 5);
    EXPECT_EQ(flat_run_end(y, 6, 5, +1, 2), 5);  // wraps to vertex 0, off the row
    EXPECT_EQ(next_off_row(y, 6, 0, +1, 5), 2);
    EXPECT_EQ(next_off_row(y, 6, 3, -1, 5), 2);
    EXPECT_EQ(next_off_row(y, 6, 2, +1, 5), 2);  // i itself is off the row
    const int32_t flat[] = {7, 7, 7};
    EXPECT_EQ(flat_run_end(flat, 3, 1, +1, 7), 1);  // all n steps: back at 1
    EXPECT_EQ(next_off_row(flat, 3, 1, -1, 7), 1);
}

// Eight vertices: every row from the top to the one before the bottom, the
// same rows whichever vertex comes first.
TEST(Scan, OctagonFromEveryStart) {
    const Shape base{{10, 20, 27, 27, 20, 10, 3, 3}, {0, 0, 7, 17, 24, 24, 17, 7}, {}};
    auto ref = walk<NoAttr>(base);
    ASSERT_EQ(ref.size(), 24u);
    for (size_t i = 0; i < ref.size(); ++i) EXPECT_EQ(ref[i].y, int32_t(i));
    EXPECT_EQ(ref[10].left >> 16, 3);
    EXPECT_EQ(ref[10].right >> 16, 27);
    for (size_t rot = 1; rot < 8; ++rot) {
        Shape s;
        for (size_t i = 0; i < 8; ++i) s.x.push_back(base.x[(i + rot) % 8]), s.y.push_back(base.y[(i + rot) % 8]);
        EXPECT_EQ(walk<NoAttr>(s), ref) << "rotation " << rot;
    }
}

// The left chain climbs from (0, 20) back to (10, 5): the walk ends there,
// although the right chain goes on to row 30.
TEST(Scan, EndsWhereAChainClimbs) {
    const Shape s{{0, 20, 20, 10, 0}, {0, 0, 30, 5, 20}, {}};
    auto rows = walk<NoAttr>(s);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows.back().y, 19);
}

// Rows above the window are stepped over in one go and give the same edges
// (positions and attributes) as stepping row by row.
TEST(Scan, WindowRowsEqualTheFullWalk) {
    const Shape s{{3, 40, 31, -5, -9}, {-6, 2, 29, 35, 11}, {0x102030, 0xFF8000, 0x00FF7F, 0x8080FF, 0xFFFFFF}};
    auto full = walk<ColourAttr>(s);
    for (int32_t top : {-6, -3, 2, 10, 30})
        for (int32_t bottom : {0, 12, 35, 100}) {
            std::vector<Row> want;
            for (const Row &r : full)
                if (r.y >= top && r.y < bottom) want.push_back(r);
            EXPECT_EQ(walk<ColourAttr>(s, top, bottom), want) << top << " … " << bottom;
        }
}

// Colours are not reset at a vertex: 0 → 100 in three rows of 2184533
// reaches 6553599 (99), and from there heads back down.
TEST(Scan, ColoursContinueThroughVertices) {
    const Shape s{{2, 12, 2, 0}, {0, 6, 6, 3}, {0x000000, 0x000000, 0x000000, 0x640000}};
    auto rows = walk<ColourAttr>(s);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[3].left_c, 0x630000u);
    EXPECT_EQ(rows[3].left >> 16, 0);
    EXPECT_EQ(rows[5].left_c, 0x210000u);  // 6553599 - 2 × 2184533 = 2184533
}

// The taller band rule: a band whose chains end together gains a row,
// unless it starts at a single point.
TEST(Scan, TallerBands) {
    const Shape square{{0, 10, 10, 0}, {0, 0, 10, 10}, {}};
    EXPECT_EQ(walk<NoAttr>(square).size(), 10u);
    auto tall = walk<NoAttr, BandRule::TallerWhenOpen>(square);
    ASSERT_EQ(tall.size(), 11u);
    EXPECT_EQ(tall.back().y, 10);

    const Shape apex{{5, 10, 0}, {0, 10, 10}, {}};
    EXPECT_EQ((walk<NoAttr, BandRule::TallerWhenOpen>(apex).size()), 10u);
}

// A one-row edge more than 32767 columns long: its step does not fit 32
// bits, but one step still lands exactly on the next vertex.
TEST(Scan, OneRowEdgeAcrossTheWholeRange) {
    const Shape s{{-32768, -32767, 32767, -32768}, {0, 0, 1, 1}, {}};
    auto rows = walk<NoAttr, BandRule::TallerWhenOpen>(s);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].right, fixed(-32767));
    EXPECT_EQ(rows[1].right, fixed(32767));
    EXPECT_EQ(rows[1].left, fixed(-32768));
}

TEST(Scan, FewerThanTwoVerticesGiveNoRows) {
    const Shape one{{4}, {4}, {}};
    EXPECT_TRUE(walk<NoAttr>(one).empty());
    // No vertices: the box is still vertex 0's (the arrays have 8 slots).
    const int32_t x[8] = {4}, y[8] = {4};
    Polygon none{x, y, nullptr, nullptr, nullptr, 0};
    BoundingBox b = bounding_box(x, y, 0);
    EXPECT_EQ(b.min_x, 4);
    bool called = false;
    scan<NoAttr>(none, b.top, INT32_MIN, INT32_MAX, [&](int32_t, const Edge<NoAttr> &, const Edge<NoAttr> &) {
        return called = true;
    });
    EXPECT_FALSE(called);
}

// emit returning false stops the walk at once.
TEST(Scan, EmitCanStop) {
    const Shape s{{0, 10, 10, 0}, {0, 0, 10, 10}, {}};
    Polygon p = s.polygon();
    int calls = 0;
    scan<NoAttr>(p, 0, INT32_MIN, INT32_MAX, [&](int32_t, const Edge<NoAttr> &, const Edge<NoAttr> &) {
        return ++calls < 3;
    });
    EXPECT_EQ(calls, 3);
}

}  // namespace
