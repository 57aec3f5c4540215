// Pixel-exact collision tests beside a brute-force mask overlap of the same
// pairs in the same run, and span buffer builds beside a plain scanline fill
// of the same outline into a mask.
//
// Pairs: a filled 8-vertex polygon (about 64 × 64) against a textured 64 × 64
// sprite, and two textured 64 × 64 sprites, at 256 fixed random placements
// (rotated and upright, overlapping, touching and apart; about half
// collide). Collision/ builds both span buffers and compares them; the
// brute force builds the same span buffers, draws each shape's coverage
// into a byte mask over its bounding box (texels looked up per pixel) and
// looks for a pixel set in both masks. CompareOnly/ starts from span
// buffers built beforehand (a game builds each object's buffer once per
// frame and compares it with many): the comparison alone against the masks
// and their overlap alone. Both ways give the same answers on every pair
// (checked before timing). Run with --benchmark_repetitions=N for medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench_support.h"
#include "quorb_olvane.h"

namespace {

constexpr int32_t kSide = 64, kPairs = 256;
constexpr uint32_t kMask = 0xFF00FF;

struct Sprite {
    int32_t v[32] = {};
    int32_t n = 4;
    int32_t top = 0, bottom = 0;
};

// A 64 × 64 32-bit texture: an opaque disc with ragged edges, mask outside.
struct TextureData {
    std::vector<uint32_t> texels = std::vector<uint32_t>(kSide * kSide);
    TextureData() {
        std::mt19937 rng(5);
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                const double d = std::hypot(x - 31.5, y - 31.5);
                const bool on = d < 26 + 4 * std::sin(x * 0.7 + y * 0.3) || (rng() % 23 == 0);
                texels[size_t(y * kSide + x)] = on ? 0x00336699u + uint32_t(rng() % 255) : kMask;
            }
    }
    void bind() { Olvane_SetSrcBuffer(texels.data(), kSide * 4, 4); }
    bool opaque(int32_t u, int32_t v) const { return texels[size_t(v * kSide + u)] != kMask; }
};

TextureData &texture() {
    static TextureData t;
    return t;
}

Sprite sprite_at(double cx, double cy, double angle) {
    Sprite s;
    const double c = std::cos(angle), sn = std::sin(angle);
    const int32_t corner[4][2] = {{0, 0}, {kSide - 1, 0}, {kSide - 1, kSide - 1}, {0, kSide - 1}};
    s.top = INT32_MAX, s.bottom = INT32_MIN;
    for (int k = 0; k < 4; ++k) {
        const double px = corner[k][0] - 31.5, py = corner[k][1] - 31.5;
        s.v[k] = int32_t(std::lround(cx + px * c - py * sn));
        s.v[8 + k] = int32_t(std::lround(cy + px * sn + py * c));
        s.v[16 + k] = corner[k][0], s.v[24 + k] = corner[k][1];
        s.top = std::min(s.top, s.v[8 + k]), s.bottom = std::max(s.bottom, s.v[8 + k]);
    }
    return s;
}

Sprite octagon_at(double cx, double cy, double angle) {
    Sprite s;
    s.n = 8;
    s.top = INT32_MAX, s.bottom = INT32_MIN;
    for (int k = 0; k < 8; ++k) {
        const double t = angle + k * 0.7853981633974483;
        s.v[k] = int32_t(std::lround(cx + 32 * std::cos(t)));
        s.v[8 + k] = int32_t(std::lround(cy + 32 * std::sin(t)));
        s.top = std::min(s.top, s.v[8 + k]), s.bottom = std::max(s.bottom, s.v[8 + k]);
    }
    return s;
}

struct Pair {
    Sprite a, b;
};

std::vector<Pair> make_pairs(bool a_textured) {
    std::mt19937 rng(a_textured ? 11 : 12);
    std::uniform_real_distribution<double> off(-80, 80), turn(0, 6.283185307179586);
    std::vector<Pair> pairs;
    for (int i = 0; i < kPairs; ++i) {
        const double angle = i % 3 == 0 ? 0 : turn(rng);
        const Sprite b = sprite_at(200 + off(rng), 200 + off(rng), i % 2 ? 0 : turn(rng));
        pairs.push_back({a_textured ? sprite_at(200, 200, angle) : octagon_at(200, 200, angle), b});
    }
    return pairs;
}

// Span buffers of one test, sized by the header's formulas.
struct Buffers {
    std::vector<int32_t> a = std::vector<int32_t>(6 + 7 * 160), b = std::vector<int32_t>(6 + 7 * 160);
};

void build(const Sprite &s, bool textured, int32_t *buf) {
    if (textured) Olvane_SpanBufferCollisionPolygon(s.v, s.n, buf, kMask);
    else CreateSpanCollision_Polygon(s.v, s.n, buf);
}

int32_t collide(const Pair &p, bool a_textured, Buffers &bufs) {
    build(p.a, a_textured, bufs.a.data());
    build(p.b, true, bufs.b.data());
    return a_textured ? Olvane_CompareTexturedSpans(bufs.a.data(), bufs.b.data())
                      : Olvane_CompareFilledToTexturedSpans(bufs.a.data(), bufs.b.data());
}

// ---- The brute force -------------------------------------------------------

// 0 outside the shape, 1 on a mask-coloured texel, 2 on an opaque pixel.
struct MaskImage {
    int32_t left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> bits = std::vector<uint8_t>(256 * 256);
};

// The rows the comparisons look at, drawn into a mask over their box.
void draw_mask(const int32_t *buf, bool textured, MaskImage &m) {
    const int32_t first = textured ? 6 : 3, step = textured ? 7 : 3, right = textured ? 4 : 2;
    const int32_t rows = textured ? buf[1] - buf[0] : buf[0] - 1;
    int32_t l = INT32_MAX, r = INT32_MIN, t = INT32_MAX, b = INT32_MIN;
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t *row = buf + first + step * i;
        if (row[right] <= row[1]) continue;
        l = std::min(l, row[1]), r = std::max(r, row[right]), t = std::min(t, row[0]), b = std::max(b, row[0] + 1);
    }
    if (l >= r) {
        m.width = m.height = 0;
        return;
    }
    m.left = l, m.top = t, m.width = r - l, m.height = b - t;
    std::memset(m.bits.data(), 0, size_t(m.width * m.height));
    const TextureData &tex = texture();
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t *row = buf + first + step * i;
        const int32_t w = row[right] - row[1];
        if (w <= 0) continue;
        uint8_t *out = m.bits.data() + size_t((row[0] - m.top) * m.width + row[1] - m.left);
        if (!textured) {
            std::memset(out, 2, size_t(w));
            continue;
        }
        const int32_t du = (row[5] - row[2]) / w, dv = (row[6] - row[3]) / w;
        for (int32_t k = 0; k < w; ++k) out[k] = tex.opaque((row[2] + k * du) >> 16, (row[3] + k * dv) >> 16) ? 2 : 1;
    }
}

// The masks' common pixels, row by row over the part both boxes cover.
int32_t masks_meet(const MaskImage &ma, const MaskImage &mb, int32_t bottom) {
    bottom = std::min(bottom, std::min(ma.top + ma.height, mb.top + mb.height));
    const int32_t left = std::max(ma.left, mb.left), right = std::min(ma.left + ma.width, mb.left + mb.width);
    for (int32_t y = std::max(ma.top, mb.top); y < bottom; ++y) {
        const uint8_t *pa = ma.bits.data() + size_t((y - ma.top) * ma.width + left - ma.left);
        const uint8_t *pb = mb.bits.data() + size_t((y - mb.top) * mb.width + left - mb.left);
        // A row counts when both cover at least two of its columns.
        int32_t shared = 0;
        bool opaque = false;
        for (int32_t k = 0; k < right - left; ++k) {
            shared += pa[k] && pb[k];
            opaque |= (pa[k] & pb[k]) == 2;
        }
        if (opaque && shared >= 2) return 1;
    }
    return 0;
}

// The last shared row of two textured buffers is not looked at.
int32_t last_row(const int32_t *a, const int32_t *b, bool a_textured) {
    return a_textured ? std::min(a[1], b[1]) - 1 : INT32_MAX;
}

int32_t brute_collide(const Pair &p, bool a_textured, Buffers &bufs, MaskImage &ma, MaskImage &mb) {
    build(p.a, a_textured, bufs.a.data());
    build(p.b, true, bufs.b.data());
    draw_mask(bufs.a.data(), a_textured, ma);
    draw_mask(bufs.b.data(), true, mb);
    return masks_meet(ma, mb, last_row(bufs.a.data(), bufs.b.data(), a_textured));
}

// ---- Benchmarks ----------------------------------------------------------

const std::vector<Pair> &pairs(bool a_textured) {
    static const std::vector<Pair> filled = make_pairs(false), textured = make_pairs(true);
    return a_textured ? textured : filled;
}

void Collision(benchmark::State &state, bool a_textured, bool brute) {
    texture().bind();
    const std::vector<Pair> &ps = pairs(a_textured);
    Buffers bufs;
    MaskImage ma, mb;
    size_t i = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        const Pair &p = ps[i++ % ps.size()];
        hits += brute ? brute_collide(p, a_textured, bufs, ma, mb) : collide(p, a_textured, bufs);
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hit%"] = 100.0 * double(hits) / double(state.iterations());
}

// Only the comparison of prebuilt span buffers, against only the masks and
// their overlap (both already given the span buffers).

void CompareOnly(benchmark::State &state, bool a_textured, bool brute) {
    texture().bind();
    const std::vector<Pair> &ps = pairs(a_textured);
    std::vector<Buffers> bufs(ps.size());
    for (size_t k = 0; k < ps.size(); ++k) {
        build(ps[k].a, a_textured, bufs[k].a.data());
        build(ps[k].b, true, bufs[k].b.data());
    }
    MaskImage ma, mb;
    size_t i = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        const size_t k = i++ % ps.size();
        const int32_t *a = bufs[k].a.data(), *b = bufs[k].b.data();
        if (!brute) {
            hits += a_textured ? Olvane_CompareTexturedSpans(a, b) : Olvane_CompareFilledToTexturedSpans(a, b);
            continue;
        }
        draw_mask(a, a_textured, ma);
        draw_mask(b, true, mb);
        const int32_t found = masks_meet(ma, mb, last_row(a, b, a_textured));
        hits += found;
    }
    benchmark::DoNotOptimize(hits);
}

// ---- Builds of a 64-vertex outline ----------------------------------------

struct Outline {
    float x[64], y[64];
    Outline() {
        for (int k = 0; k < 64; ++k) {
            const double t = k * 6.283185307179586 / 64, r = 28 + 4 * std::sin(5 * t);
            x[k] = float(100 + r * std::cos(t)), y[k] = float(100 + r * std::sin(t));
        }
    }
};

void OutlineBuild(benchmark::State &state) {
    static Outline o;
    std::vector<int32_t> table(1 + 256), filled(3 + 3 * 128);
    std::vector<uint8_t> pool(12 * 256);
    Shape_Set_Buffers(table.data(), pool.data());
    int64_t rows = 0;
    for (auto _ : state) {
        std::fill(table.begin(), table.end(), 0);
        table[0] = 12;
        for (int k = 0; k < 64; ++k) Shape_BufferEdge(o.x[k], o.y[k], o.x[(k + 1) % 64], o.y[(k + 1) % 64], 0, 256);
        rows += CreateSpanCollision_ShapeSpanBuffer(filled.data(), 0, 0, 256, 256, table.data(), 0);
    }
    benchmark::DoNotOptimize(rows);
}

// The plain way: every row crosses all 64 edges, crossings sorted, pairs
// filled into a byte mask.
void OutlineScanline(benchmark::State &state) {
    static Outline o;
    std::vector<uint8_t> mask(256 * 256);
    int64_t covered = 0;
    for (auto _ : state) {
        float lo = o.y[0], hi = o.y[0];
        for (int k = 1; k < 64; ++k) lo = std::min(lo, o.y[k]), hi = std::max(hi, o.y[k]);
        std::memset(mask.data(), 0, mask.size());
        for (int32_t r = int32_t(std::ceil(lo)); r < int32_t(std::ceil(hi)); ++r) {
            float xs[64];
            int n = 0;
            for (int k = 0; k < 64; ++k) {
                const float y1 = o.y[k], y2 = o.y[(k + 1) % 64];
                if ((y1 <= r) == (y2 <= r)) continue;
                xs[n++] = o.x[k] + (r - y1) * (o.x[(k + 1) % 64] - o.x[k]) / (y2 - y1);
            }
            std::sort(xs, xs + n);
            for (int k = 0; k + 1 < n; k += 2)
                std::memset(mask.data() + r * 256 + int32_t(xs[k]), 1, size_t(int32_t(xs[k + 1]) - int32_t(xs[k])));
        }
        covered += mask[100 * 256 + 100];
    }
    benchmark::DoNotOptimize(covered);
}

// The 8-vertex polygon builder, against the same scanline fill of its octagon.
void OctagonBuild(benchmark::State &state) {
    const Sprite s = octagon_at(100, 100, 0.3);
    std::vector<int32_t> filled(3 + 3 * 128);
    for (auto _ : state) {
        CreateSpanCollision_Polygon(s.v, 8, filled.data());
        benchmark::DoNotOptimize(filled.data());
    }
}

void OctagonScanline(benchmark::State &state) {
    const Sprite s = octagon_at(100, 100, 0.3);
    std::vector<uint8_t> mask(256 * 256);
    for (auto _ : state) {
        std::memset(mask.data(), 0, mask.size());
        for (int32_t r = s.top; r < s.bottom; ++r) {
            float xs[64];
            int n = 0;
            for (int k = 0; k < 8; ++k) {
                const float y1 = float(s.v[8 + k]), y2 = float(s.v[8 + (k + 1) % 8]);
                if ((y1 <= r) == (y2 <= r)) continue;
                xs[n++] = float(s.v[k]) + (r - y1) * float(s.v[(k + 1) % 8] - s.v[k]) / (y2 - y1);
            }
            std::sort(xs, xs + n);
            for (int k = 0; k + 1 < n; k += 2)
                std::memset(mask.data() + r * 256 + int32_t(xs[k]), 1, size_t(int32_t(xs[k + 1]) - int32_t(xs[k])));
        }
        benchmark::DoNotOptimize(mask.data());
    }
}

BENCHMARK_CAPTURE(Collision, PolygonSprite, false, false);
BENCHMARK_CAPTURE(Collision, PolygonSpriteBrute, false, true);
BENCHMARK_CAPTURE(Collision, SpriteSprite, true, false);
BENCHMARK_CAPTURE(Collision, SpriteSpriteBrute, true, true);
BENCHMARK_CAPTURE(CompareOnly, PolygonSprite, false, false);
BENCHMARK_CAPTURE(CompareOnly, PolygonSpriteBrute, false, true);
BENCHMARK_CAPTURE(CompareOnly, SpriteSprite, true, false);
BENCHMARK_CAPTURE(CompareOnly, SpriteSpriteBrute, true, true);
BENCHMARK(OutlineBuild);
BENCHMARK(OutlineScanline);
BENCHMARK(OctagonBuild);
BENCHMARK(OctagonScanline);

// The two ways must agree on every pair before their speeds mean anything.
bool answers_agree() {
    texture().bind();
    Buffers bufs;
    MaskImage ma, mb;
    for (bool a_textured : {false, true}) {
        int hits = 0;
        for (const Pair &p : pairs(a_textured)) {
            const int32_t ours = collide(p, a_textured, bufs), brute = brute_collide(p, a_textured, bufs, ma, mb);
            if (ours != brute) return false;
            hits += ours;
        }
        std::printf("%s pairs: %d of %d collide\n", a_textured ? "sprite/sprite" : "polygon/sprite", hits, kPairs);
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    Olvane_Init_Lib();
    if (!answers_agree()) {
        std::printf("collision answers differ from the brute force\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Medians of repeated runs where there are repetitions.
    auto ratios = [&](const char *title, std::initializer_list<bench::RatioPair> pairs) {
        std::printf("\n%s\n", title);
        for (const bench::RatioPair &p : pairs) {
            const double a = reporter.time_of(p.first), b = reporter.time_of(p.second);
            if (a > 0 && b > 0) std::printf("  %-30s / %-24s %7.2f\n", p.first, p.second, a / b);
        }
    };
    ratios("Brute-force mask overlap time / collision test time (same pairs, same run):",
           {{"Collision/PolygonSpriteBrute", "Collision/PolygonSprite"},
            {"Collision/SpriteSpriteBrute", "Collision/SpriteSprite"},
            {"CompareOnly/PolygonSpriteBrute", "CompareOnly/PolygonSprite"},
            {"CompareOnly/SpriteSpriteBrute", "CompareOnly/SpriteSprite"}});
    ratios("Scanline mask fill time / span buffer build time (same outline):",
           {{"OutlineScanline", "OutlineBuild"}, {"OctagonScanline", "OctagonBuild"}});
    return 0;
}
