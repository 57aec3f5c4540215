// Random pairs of shapes (polygons, ellipses, rectangles, lines, textured
// sprites with masked texels; overlapping, touching, apart, reaching past
// the screen on every side). Each pair's collision answer is compared with a
// brute-force model: both shapes' rows are drawn into per-row pixel masks
// (covered, and opaque where the texture's own texel is not masked), and a
// collision is a row both cover over at least two columns with one pixel
// opaque in both. Every buffer is built inside guard words, at the size the
// public header's formula gives.
#include <cmath>
#include <map>
#include <memory>
#include <random>

#include "spans.h"

namespace quorb::test::collision {
namespace {

// One shape's span buffer and what the model needs to redraw it.
struct Shape {
    bool textured = false;
    std::unique_ptr<Words> buf;
    std::shared_ptr<Texture> tex;
    std::string what;
};

// A row of coverage: columns [left, right), and per column "opaque".
struct MaskRow {
    int64_t left, right;
    std::vector<uint8_t> opaque;
};
using Mask = std::map<int64_t, MaskRow>;

int64_t trunc_div(int64_t a, int64_t b) { return a / b; }

// The model's masks. Filled: the rows a comparison looks at (all but the
// last of count). Textured: every row, each pixel's texel found directly
// from the row's ends (u at column x = u-left + (x - x-left) * step).
::testing::AssertionResult mask_of(const Shape &s, Mask &m) {
    const int32_t *b = s.buf->data();
    if (!s.textured) {
        for (int64_t i = 0; i + 1 < b[0]; ++i) {
            const int32_t *r = b + 3 + 3 * i;
            if (m.count(r[0])) return ::testing::AssertionFailure() << s.what << ": two rows at y " << r[0];
            MaskRow row{r[1], r[2], {}};
            if (row.right > row.left) row.opaque.assign(size_t(row.right - row.left), 1);
            m[r[0]] = row;
        }
        return ::testing::AssertionSuccess();
    }
    const Texture &t = *s.tex;
    for (int64_t y = b[0]; y < b[1]; ++y) {
        const int32_t *r = b + 6 + 7 * (y - b[0]);
        if (r[0] != y) return ::testing::AssertionFailure() << s.what << ": row " << y << " says " << r[0];
        MaskRow row{r[1], r[4], {}};
        const int64_t w = row.right - row.left;
        if (w > 0) {
            const int64_t du = trunc_div(int64_t(r[5]) - r[2], w), dv = trunc_div(int64_t(r[6]) - r[3], w);
            for (int64_t k = 0; k < w; ++k) {
                const int32_t u = int32_t(uint32_t(uint64_t(r[2] + k * du))), v = int32_t(uint32_t(uint64_t(r[3] + k * dv)));
                const int32_t tu = u >> 16, tv = v >> 16;
                if (tu < 0 || tu >= t.width() || tv < 0 || tv >= t.height())
                    return ::testing::AssertionFailure() << s.what << ": texel " << tu << "," << tv << " outside";
                row.opaque.push_back(t.opaque(tu, tv));
            }
        }
        m[y] = row;
    }
    return ::testing::AssertionSuccess();
}

bool model_collides(const Shape &a, const Shape &b, const Mask &ma, const Mask &mb) {
    int64_t last = INT64_MAX;  // two textured: the last shared row is not looked at
    if (a.textured && b.textured) last = std::min<int64_t>(a.buf->data()[1], b.buf->data()[1]) - 1;
    for (const auto &[y, ra] : ma) {
        if (y >= last) continue;
        auto it = mb.find(y);
        if (it == mb.end()) continue;
        const MaskRow &rb = it->second;
        const int64_t lo = std::max(ra.left, rb.left), hi = std::min(ra.right, rb.right);
        if (hi - lo < 2) continue;
        for (int64_t x = lo; x < hi; ++x)
            if (ra.opaque[size_t(x - ra.left)] && rb.opaque[size_t(x - rb.left)]) return true;
    }
    return false;
}

class Differential : public ::testing::Test {
protected:
    void SetUp() override { Olvane_Init_Lib(); }

    std::mt19937 rng{20261225};
    int32_t uni(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }
    double unit() { return std::uniform_real_distribution<double>(0, 1)(rng); }

    // Filled shapes around (cx, cy), each built at its formula size.
    Shape filled(int32_t cx, int32_t cy) {
        Shape s;
        const int kind = uni(0, 4);
        auto make = [&](int64_t words) { s.buf = std::make_unique<Words>(words); };
        if (kind == 0) {
            const int32_t x1 = cx + uni(-30, 30), y1 = cy + uni(-30, 30), x2 = cx + uni(-30, 30), y2 = cy + uni(-30, 30);
            make(3 + 3 * std::abs(y2 - y1));
            CreateSpanCollision_Rect(s.buf->data(), x1, y1, x2, y2);
            s.what = "rect";
        } else if (kind == 1) {
            const int32_t rx = uni(0, 30), ry = uni(0, 30);
            make(3 + 3 * std::max(0, 2 * ry - 1));
            CreateSpanCollision_Ellipse(s.buf->data(), cx, cy, rx, ry);
            s.what = "ellipse";
        } else if (kind == 2) {
            const int32_t x1 = cx + uni(-40, 40), y1 = cy + uni(-40, 40);
            const int32_t x2 = cx + uni(-40, 40), y2 = uni(0, 3) == 0 ? y1 : cy + uni(-40, 40);
            make(3 + 3 * (std::abs(y2 - y1) + 1));
            CreateSpanCollision_Line(s.buf->data(), x1, y1, x2, y2);
            s.what = "line";
        } else {
            Vertices v;
            const int32_t n = uni(3, 8);
            if (kind == 3) {  // convex: corners on an ellipse in angle order
                std::vector<double> angles;
                for (int32_t k = 0; k < n; ++k) angles.push_back(unit() * 6.283185307179586);
                std::sort(angles.begin(), angles.end());
                const double rx = uni(2, 35), ry = uni(2, 35);
                for (double t : angles) v.add(cx + int32_t(std::lround(rx * std::cos(t))), cy + int32_t(std::lround(ry * std::sin(t))));
            } else {  // anything, monotone or not
                for (int32_t k = 0; k < n; ++k) v.add(cx + uni(-35, 35), cy + uni(-35, 35));
            }
            int32_t lo = v.w[8], hi = v.w[8];
            for (int32_t k = 1; k < n; ++k) lo = std::min(lo, v.w[8 + k]), hi = std::max(hi, v.w[8 + k]);
            make(3 + 3 * (hi - lo));
            CreateSpanCollision_Polygon(v.w, n, s.buf->data());
            s.what = kind == 3 ? "convex polygon" : "polygon";
        }
        return s;
    }

    // A random texture: an opaque blob with noise, mask texels around it.
    std::shared_ptr<Texture> texture(uint32_t &mask) {
        const int32_t format = uni(1, 5), w = uni(4, 48), h = uni(4, 48);
        auto t = std::make_shared<Texture>(w, h, format, uni(0, 1) * 8);
        mask = uint32_t(rng()) & (format == 5 ? 0xFFFFFFFF : 0xFFFFFF);
        const uint32_t raw = raw_mask(mask, format);
        const double bx = w * unit(), by = h * unit(), br = 2 + std::max(w, h) * unit();
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                bool on = std::hypot(x - bx, y - by) < br;
                if (uni(0, 9) == 0) on = !on;
                uint32_t value = raw;
                if (format == 4) value = raw | (uint32_t(rng()) & 0xFF000000);  // top byte is not colour
                if (on) {
                    do value = uint32_t(rng()) & (format <= 2 ? 0xFFFF : format == 3 ? 0xFFFFFF : 0xFFFFFFFF);
                    while ((format == 4 ? value & 0xFFFFFF : value) == raw);
                }
                t->set(x, y, value, on);
            }
        return t;
    }

    // A textured sprite: the texture on a rotated and scaled quad, or on a
    // triangle of three of its corners.
    Shape sprite(int32_t cx, int32_t cy) {
        Shape s;
        s.textured = true;
        uint32_t mask = 0;
        s.tex = texture(mask);
        const int32_t w = s.tex->width(), h = s.tex->height();
        const double angle = uni(0, 2) == 0 ? 0 : unit() * 6.283185307179586, scale = 0.5 + 1.5 * unit();
        const double c = std::cos(angle) * scale, sn = std::sin(angle) * scale;
        const int32_t corner[4][2] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}};
        Vertices v;
        const int32_t n = uni(0, 3) == 0 ? 3 : 4;
        int32_t lo = INT32_MAX, hi = INT32_MIN;
        for (int32_t k = 0; k < n; ++k) {
            const double px = corner[k][0] - w / 2.0, py = corner[k][1] - h / 2.0;
            const int32_t x = cx + int32_t(std::lround(px * c - py * sn)), y = cy + int32_t(std::lround(px * sn + py * c));
            // u past either end now and then: it is taken back to the texture.
            int32_t u = corner[k][0];
            // (Past the right end only where the pitch holds no spare texels:
            // the library knows the row's length from the pitch alone.)
            const bool tight = s.tex->pitch() == w * bytes_of(s.tex->format());
            if (uni(0, 9) == 0) u = u == 0 ? -uni(1, 9) : tight ? u + uni(1, 9) : u;
            v.add(x, y, u, corner[k][1]);
            lo = std::min(lo, y), hi = std::max(hi, y);
        }
        s.tex->bind();
        s.buf = std::make_unique<Words>(6 + 7 * (hi - lo + 1));
        Olvane_SpanBufferCollisionPolygon(v.w, n, s.buf->data(), mask);
        s.what = "sprite, format " + std::to_string(s.tex->format());
        return s;
    }

    Shape any(int32_t cx, int32_t cy, bool textured) { return textured ? sprite(cx, cy) : filled(cx, cy); }
};

TEST_F(Differential, EveryAnswerMatchesTheMaskModel) {
    struct Kind {
        const char *name;
        bool a_textured, b_textured;
    };
    for (const Kind &k : {Kind{"filled/filled", false, false}, Kind{"filled/textured", false, true},
                          Kind{"textured/textured", true, true}}) {
        SCOPED_TRACE(k.name);
        int hits = 0, misses = 0;
        for (int n = 0; n < 2500; ++n) {
            // Centres around a 128 x 128 screen and past its edges; the
            // second shape near the first so that many pairs touch.
            const int32_t cx = uni(-40, 168), cy = uni(-40, 168);
            const Shape a = any(cx, cy, k.a_textured);
            const Shape b = any(cx + uni(-40, 40), cy + uni(-40, 40), k.b_textured);
            ASSERT_TRUE(a.buf->guards_intact()) << a.what;
            ASSERT_TRUE(b.buf->guards_intact()) << b.what;
            Mask ma, mb;
            ASSERT_TRUE(mask_of(a, ma));
            ASSERT_TRUE(mask_of(b, mb));
            const bool expected = model_collides(a, b, ma, mb);
            int32_t got;
            if (!k.a_textured && !k.b_textured) {
                got = Olvane_CompareFilledSpans(a.buf->data(), b.buf->data());
                ASSERT_EQ(Olvane_CompareFilledSpans(b.buf->data(), a.buf->data()), got) << a.what << " / " << b.what;
            } else if (!k.a_textured) {
                got = Olvane_CompareFilledToTexturedSpans(a.buf->data(), b.buf->data());
            } else {
                got = Olvane_CompareTexturedSpans(a.buf->data(), b.buf->data());
                ASSERT_EQ(Olvane_CompareTexturedSpans(b.buf->data(), a.buf->data()), got) << a.what << " / " << b.what;
            }
            ASSERT_EQ(got, expected ? 1 : 0) << "pair " << n << ": " << a.what << " / " << b.what;
            (expected ? hits : misses) += 1;
        }
        // The pairs must exercise both answers for the comparison to mean much.
        EXPECT_GT(hits, 250) << misses;
        EXPECT_GT(misses, 250) << hits;
    }
}

}  // namespace
}  // namespace quorb::test::collision
