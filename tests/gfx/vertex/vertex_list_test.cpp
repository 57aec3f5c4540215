// Vertex-list transforms against a plain double-precision matrix loop, with
// guard words around and between the vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "quorb_olvane.h"

namespace {

// Runs the list transforms on small or random vertex arrays and compares their output with
// references worked out here in double. Array lays the vertices out at a byte stride among guard
// words, so a test sees both the results and stray writes. The matrix helpers build rotations,
// reference_object joins them with scale and translation, and the camera test carries that result
// on into view space. The random engines have fixed seeds, so inputs repeat from run to run.
constexpr float kGuard = -12345.678f;
constexpr double kDeg = 0.017453292519444445;

// An array of n vertices at a byte stride, guard words before, after and in
// every gap between vertices.
class Array {
public:
    // The stride must be a multiple of 4 and have room for the given floats, because at() hands
    // out float pointers and guards_intact counts in words. Bytes are rounded up to words: one
    // vertex at stride 8 gives 8 + 2 + 8 = 18 words.
    Array(int n, int32_t stride, int floats) : n_(n), stride_(stride), floats_(floats) {
        words_.assign(kLead + (size_t(n) * stride + 3) / 4 + kLead, kGuard);
    }
    float *base() { return reinterpret_cast<float *>(reinterpret_cast<uint8_t *>(words_.data() + kLead)); }
    float *at(int i) { return reinterpret_cast<float *>(reinterpret_cast<uint8_t *>(base()) + size_t(i) * stride_); }
    int32_t stride() const { return stride_; }
    // Every word outside the vertices' own floats still holds the guard.
    ::testing::AssertionResult guards_intact() {
        // Marks the words that belong to vertices, then compares the others bit for bit. The
        // vertices' own floats are passed over, so a test that expects no output must check those
        // itself.
        std::vector<bool> used(words_.size(), false);
        for (int i = 0; i < n_; ++i)
            for (int k = 0; k < floats_; ++k) used[size_t(at(i) + k - words_.data())] = true;
        for (size_t w = 0; w < words_.size(); ++w)
            if (!used[w] && std::memcmp(&words_[w], &kGuard, 4) != 0)
                return ::testing::AssertionFailure() << "word " << w << " changed";
        return ::testing::AssertionSuccess();
    }

private:
    static constexpr size_t kLead = 8;
    int n_;
    int32_t stride_;
    int floats_;
    std::vector<float> words_;
};

struct M3 {
    double m[3][3];
};
// The product applies b first and a second. The sums need r to start at zero.
M3 mul(const M3 &a, const M3 &b) {
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}
M3 rx(double deg) {
    const double c = std::cos(deg * kDeg), s = std::sin(deg * kDeg);
    return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}
// Turns z towards x: ry(90) takes (0, 0, 1) to (1, 0, 0) and (1, 0, 0) to (0, 0, -1).
M3 ry(double deg) {
    const double c = std::cos(deg * kDeg), s = std::sin(deg * kDeg);
    return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
M3 rz(double deg) {
    const double c = std::cos(deg * kDeg), s = std::sin(deg * kDeg);
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}
struct V3 {
    double x, y, z;
};
V3 apply(const M3 &m, V3 v) {
    return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z, m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
            m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}

// Tolerance of a float transform of a vertex of size s: float sines and a
// few roundings per product term.
double tol(double s) { return 1e-6 * (s + 1); }

// Unequal scales, one of them negative, make a wrong order of scaling and turning show up. With
// source coordinates within 10 of zero a scaled vertex is at most about 25.5 long, so z = 40 keeps
// its depth above 14 whatever the angles.
OlvaneTransform object(float ax, float ay, float az, int32_t order, int32_t output) {
    OlvaneTransform t{};
    t.x = 3.5f;
    t.y = -2;
    t.z = 40;
    t.angle_x = ax;
    t.angle_y = ay;
    t.angle_z = az;
    t.scale_x = 2;
    t.scale_y = 0.5f;
    t.scale_z = -1.5f;
    t.order = order;
    t.output = output;
    t.project_x = 256;
    t.project_y = 200;
    return t;
}

// The object transform in double: scale, rotate by the order, translate.
V3 reference_object(const OlvaneTransform &t, V3 v) {
    v = {v.x * t.scale_x, v.y * t.scale_y, v.z * t.scale_z};
    // Order 0 turns about z, then y, then x; the other branch, used for order 1, turns about x
    // first.
    const M3 r = t.order == 0 ? mul(rx(t.angle_x), mul(ry(t.angle_y), rz(t.angle_z)))
                              : mul(rz(t.angle_z), mul(ry(t.angle_y), rx(t.angle_x)));
    const V3 w = apply(r, v);
    return {w.x + t.x, w.y + t.y, w.z + t.z};
}

TEST(Rotate2D, LastIndexCountsTheLastVertex) {
    for (int32_t last : {-1, 0, 2}) {
        Array a(4, 8, 2);
        for (int i = 0; i < 4; ++i) a.at(i)[0] = a.at(i)[1] = float(i + 1);
        Array d(4, 12, 2);
        // The last argument is an index, not a count: 2 writes three vertices, 0 writes one and -1
        // none. Offset 0, angle 0 and scale 1 leave the values unchanged.
        Rotate2DVertexList(a.base(), 8, d.base(), 12, 0, 0, 0, 1, 1, last);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(d.at(i)[0], i <= last ? float(i + 1) : kGuard) << last << " " << i;
            EXPECT_EQ(d.at(i)[1], i <= last ? float(i + 1) : kGuard) << last << " " << i;
        }
        EXPECT_TRUE(d.guards_intact());
    }
}

TEST(Rotate2D, OffsetThenScaleThenTurn) {
    Array a(1, 8, 2), d(1, 8, 2);
    a.at(0)[0] = 1;
    a.at(0)[1] = 0;
    // (1, 0) moves to (2, 0), scales to (4, 0) and turns to (0, 4). Scaling before the offset
    // would give 3 in place of 4.
    Rotate2DVertexList(a.base(), 8, d.base(), 8, 1, 0, 90, 2, 2, 0);
    EXPECT_NEAR(d.at(0)[0], 0, 1e-6);
    EXPECT_NEAR(d.at(0)[1], 4, 1e-6);

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> val(-50, 50), ang(-400, 400);
    Array s(64, 16, 2), o(64, 20, 2);
    for (int i = 0; i < 64; ++i) s.at(i)[0] = val(rng), s.at(i)[1] = val(rng);
    const float ox = val(rng), oy = val(rng), angle = ang(rng), kx = val(rng) / 10, ky = val(rng) / 10;
    Rotate2DVertexList(s.base(), 16, o.base(), 20, ox, oy, angle, kx, ky, 63);
    const double c = std::cos(angle * kDeg), sn = std::sin(angle * kDeg);
    for (int i = 0; i < 64; ++i) {
        const double x = (double(s.at(i)[0]) + ox) * kx, y = (double(s.at(i)[1]) + oy) * ky;
        EXPECT_NEAR(o.at(i)[0], x * c - y * sn, tol(std::fabs(x) + std::fabs(y))) << i;
        EXPECT_NEAR(o.at(i)[1], x * sn + y * c, tol(std::fabs(x) + std::fabs(y))) << i;
    }
    EXPECT_TRUE(o.guards_intact());
}

TEST(RotateXYZ, SingleAndDoubleTurns) {
    struct Case {
        float ax, ay, az;
        V3 in, xyz, zyx;
    };
    // In the second row the XYZ form turns about y first, taking (1, 0, 0) to (0, 0, -1), then
    // about x to (0, 1, 0). The ZYX form turns about x first, which leaves this vertex alone, then
    // about y to (0, 0, -1).
    const Case cases[] = {
        {90, 0, 0, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}},
        {90, 90, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {0, 0, 90, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}},
        {0, -90, 0, {0, 0, 1}, {-1, 0, 0}, {-1, 0, 0}},
    };
    for (const Case &c : cases) {
        for (int order = 0; order < 2; ++order) {
            Array s(1, 12, 3), d(1, 12, 3);
            s.at(0)[0] = float(c.in.x), s.at(0)[1] = float(c.in.y), s.at(0)[2] = float(c.in.z);
            auto f = order == 0 ? RotateVertexListXYZ : RotateVertexListZYX;
            f(s.base(), 12, d.base(), 12, 10, 20, 30, c.ax, c.ay, c.az, 1);
            const V3 e = order == 0 ? c.xyz : c.zyx;
            EXPECT_NEAR(d.at(0)[0], e.x + 10, 1e-5) << c.ax << " " << c.ay << " " << order;
            EXPECT_NEAR(d.at(0)[1], e.y + 20, 1e-5) << c.ax << " " << c.ay << " " << order;
            EXPECT_NEAR(d.at(0)[2], e.z + 30, 1e-5) << c.ax << " " << c.ay << " " << order;
        }
    }
}

// Random angles and vertices against the matrix product, in place and
// across strides, with nothing written beside the vertices.
TEST(RotateXYZ, MatchesMatrixProduct) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> val(-100, 100), ang(-720, 720);
    for (int trial = 0; trial < 20; ++trial) {
        const float ax = ang(rng), ay = ang(rng), az = ang(rng), tx = val(rng), ty = val(rng), tz = val(rng);
        const M3 xyz = mul(rx(ax), mul(ry(ay), rz(az))), zyx = mul(rz(az), mul(ry(ay), rx(ax)));
        const int n = 50;
        Array s(n, 12, 3), d(n, 24, 3), in_place(n, 16, 3);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) s.at(i)[k] = in_place.at(i)[k] = val(rng);
        for (int order = 0; order < 2; ++order) {
            auto f = order == 0 ? RotateVertexListXYZ : RotateVertexListZYX;
            f(s.base(), 12, d.base(), 24, tx, ty, tz, ax, ay, az, n);
            // Only one order runs in place, because the call overwrites its source and a second
            // pass would start from turned vertices.
            if (order == 1) f(in_place.base(), 16, in_place.base(), 16, tx, ty, tz, ax, ay, az, n);
            for (int i = 0; i < n; ++i) {
                const V3 v{s.at(i)[0], s.at(i)[1], s.at(i)[2]};
                const V3 r = apply(order == 0 ? xyz : zyx, v);
                const double t = tol(std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z)) * 4;
                ASSERT_NEAR(d.at(i)[0], r.x + tx, t) << trial << " " << order << " " << i;
                ASSERT_NEAR(d.at(i)[1], r.y + ty, t) << trial << " " << order << " " << i;
                ASSERT_NEAR(d.at(i)[2], r.z + tz, t) << trial << " " << order << " " << i;
                if (order == 1) {
                    // Working in place must not change a result, so a vertex has to be read whole
                    // before its x is overwritten.
                    for (int k = 0; k < 3; ++k) ASSERT_EQ(in_place.at(i)[k], d.at(i)[k]) << i;
                }
            }
            EXPECT_TRUE(d.guards_intact());
            EXPECT_TRUE(in_place.guards_intact());
        }
    }
}

TEST(RotateXYZ, CountsBelowOneWriteNothing) {
    Array s(2, 12, 3), d(2, 12, 3);
    // Unlike Rotate2DVertexList, these two take a count, so 0 already means no vertices.
    for (int32_t count : {0, -1, INT32_MIN}) {
        RotateVertexListXYZ(s.base(), 12, d.base(), 12, 1, 2, 3, 4, 5, 6, count);
        RotateVertexListZYX(s.base(), 12, d.base(), 12, 1, 2, 3, 4, 5, 6, count);
        EXPECT_EQ(d.at(0)[0], kGuard);
    }
}

TEST(RotateVertexList, PlainAndProjectedOutput) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> val(-10, 10), ang(-360, 360);
    const int n = 40;
    for (int order = 0; order < 2; ++order) {
        const OlvaneTransform t = object(ang(rng), ang(rng), ang(rng), order, 0);
        // p differs from t in its output kind alone, so the first three floats must agree exactly
        // and the screen point is the only addition.
        OlvaneTransform p = t;
        p.output = 1;
        Array s(n, 12, 3), plain(n, 16, 3), proj(n, 20, 5);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) s.at(i)[k] = val(rng);
        RotateVertexList(&t, s.base(), 12, plain.base(), 16, n);
        RotateVertexList(&p, s.base(), 12, proj.base(), 20, n);
        for (int i = 0; i < n; ++i) {
            const V3 r = reference_object(t, {s.at(i)[0], s.at(i)[1], s.at(i)[2]});
            const double e = tol(60) * 4;
            SCOPED_TRACE(testing::Message() << order << " " << i);
            ASSERT_NEAR(plain.at(i)[0], r.x, e);
            ASSERT_NEAR(plain.at(i)[1], r.y, e);
            ASSERT_NEAR(plain.at(i)[2], r.z, e);
            for (int k = 0; k < 3; ++k) ASSERT_EQ(proj.at(i)[k], plain.at(i)[k]);
            // The screen point is recomputed from the floats just written, in float arithmetic, so
            // it is compared exactly.
            const float z = proj.at(i)[2];
            if (z < 1) {
                EXPECT_EQ(proj.at(i)[3], 0.0f);
                EXPECT_EQ(proj.at(i)[4], 0.0f);
            } else {
                EXPECT_EQ(proj.at(i)[3], proj.at(i)[0] * 256.0f / z);
                EXPECT_EQ(proj.at(i)[4], proj.at(i)[1] * 200.0f / z);
            }
        }
        EXPECT_TRUE(plain.guards_intact());
        EXPECT_TRUE(proj.guards_intact());
    }
}

TEST(RotateVertexList, ProjectionAtAndBelowDepthOne) {
    OlvaneTransform t = object(0, 0, 0, 0, 1);
    t.x = t.y = t.z = 0;
    t.scale_x = t.scale_y = t.scale_z = 1;
    t.project_x = t.project_y = 256;
    struct Case {
        float z, sx;
    };
    // A depth below 1, negative included, gives the screen point (0, 0). Depth 1 itself is
    // projected, 1 * 256 / 1 = 256, and depth 2 gives 128.
    for (const Case c : {Case{0.5f, 0}, Case{0.999f, 0}, Case{-3, 0}, Case{1, 256}, Case{2, 128}}) {
        Array s(1, 12, 3), d(1, 20, 5);
        s.at(0)[0] = 1;
        s.at(0)[1] = 1;
        s.at(0)[2] = c.z;
        RotateVertexList(&t, s.base(), 12, d.base(), 20, 1);
        EXPECT_EQ(d.at(0)[2], c.z);
        EXPECT_EQ(d.at(0)[3], c.sx) << c.z;
        EXPECT_EQ(d.at(0)[4], c.sx) << c.z;
    }
    // Read with stride 12, written projected with stride 20: the two extra
    // floats of each destination vertex are its screen point.
    Array s(3, 12, 3), d(3, 20, 5);
    for (int i = 0; i < 3; ++i) s.at(i)[0] = float(i), s.at(i)[1] = 1, s.at(i)[2] = 2;
    RotateVertexList(&t, s.base(), 12, d.base(), 20, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.at(i)[3], 128.0f * i);
        EXPECT_EQ(d.at(i)[4], 128.0f);
    }
    EXPECT_TRUE(d.guards_intact());
}

TEST(RotateVertexList, UndefinedOrderOrOutputWritesNothing) {
    struct Case {
        int32_t order, output;
    };
    // Each row has a single value other than 0 and 1, in either the order or the output, so
    // RotateVertexList must refuse on one bad field alone.
    for (const Case c : {Case{2, 0}, Case{-1, 1}, Case{0, 2}, Case{1, -1}}) {
        const OlvaneTransform t = object(10, 20, 30, c.order, c.output);
        const OlvaneTransform cam = object(0, 0, 0, 0, 0);
        Array s(4, 12, 3), d(4, 20, 5);
        for (int i = 0; i < 4; ++i) s.at(i)[0] = 1, s.at(i)[1] = 2, s.at(i)[2] = 3;
        RotateVertexList(&t, s.base(), 12, d.base(), 20, 4);
        EXPECT_TRUE(d.guards_intact());
        for (int i = 0; i < 4; ++i) EXPECT_EQ(d.at(i)[0], kGuard) << c.order << " " << c.output;
        // The camera form ignores the output kind, but not the order.
        RotateVertexListToCamera(&cam, &t, s.base(), 12, d.base(), 20, 4);
        EXPECT_TRUE(d.guards_intact());
        const bool order_known = c.order == 0 || c.order == 1;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(d.at(i)[0] != kGuard, order_known) << c.order << " " << c.output;
    }
}

TEST(RotateToCamera, IdentityCameraLooksDownZ) {
    // The object's scale has to be set, since 0 would collapse the vertex to the origin. The
    // camera's scale stays 0 and the expected depth is still 5, so it takes no part in the result.
    OlvaneTransform cam{}, obj{};
    obj.scale_x = obj.scale_y = obj.scale_z = 1;
    cam.project_x = cam.project_y = 100;
    Array s(1, 12, 3), d(1, 20, 5);
    s.at(0)[0] = s.at(0)[1] = 0;
    s.at(0)[2] = 5;
    RotateVertexListToCamera(&cam, &obj, s.base(), 12, d.base(), 20, 1);
    EXPECT_NEAR(d.at(0)[0], 0, 1e-5);
    EXPECT_NEAR(d.at(0)[1], 0, 1e-5);
    EXPECT_NEAR(d.at(0)[2], 5, 1e-5);
    EXPECT_NEAR(d.at(0)[3], 0, 1e-4);
    EXPECT_NEAR(d.at(0)[4], 0, 1e-4);
    EXPECT_TRUE(d.guards_intact());
}

TEST(RotateToCamera, MatchesStepByStepReference) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> val(-10, 10), ang(-360, 360);
    const int n = 60;
    for (int trial = 0; trial < 10; ++trial) {
        OlvaneTransform cam{};
        // The camera stands 50 to 70 units on the negative side of z and tips by at most 18
        // degrees about x and y. The objects lie at positive z, so their vertices stay in front of
        // it and the projection never meets the depth cut.
        cam.x = val(rng), cam.y = val(rng), cam.z = val(rng) - 60;
        cam.angle_x = ang(rng) / 20, cam.angle_y = ang(rng) / 20, cam.angle_z = ang(rng);
        cam.project_x = 300, cam.project_y = -250;
        const OlvaneTransform obj = object(ang(rng), ang(rng), ang(rng), trial % 2, 7);
        Array s(n, 12, 3), d(n, 28, 5);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) s.at(i)[k] = val(rng);
        RotateVertexListToCamera(&cam, &obj, s.base(), 12, d.base(), 28, n);
        // fmod keeps the sign of its input, so -400 becomes -40 and then 320.
        auto wrap = [](double a) {
            a = std::fmod(a, 360.0);
            return a < 0 ? a + 360 : a;
        };
        // The y angle is taken from 180, so an unturned camera uses 180 here. With the camera at
        // the origin and w.z = 5, dz is -5, f1 is -5 * -1 = 5 and the depth g1 is 5.
        const double al = wrap(cam.angle_x) * kDeg, be = wrap(180.0 - cam.angle_y) * kDeg,
                     ga = wrap(cam.angle_z) * kDeg;
        for (int i = 0; i < n; ++i) {
            const V3 w = reference_object(obj, {s.at(i)[0], s.at(i)[1], s.at(i)[2]});
            // x is vertex minus camera, but y and z are camera minus vertex. At zero angles the
            // view y is cam.y - w.y, so a larger world y gives a smaller view y.
            const double dx = w.x - cam.x, dy = cam.y - w.y, dz = cam.z - w.z;
            // The turns chain: about z into e1 and e2, about y into f1 and f2, about x into g1 and
            // g2. The view point is (f2, g2, g1), with g1 as the depth.
            const double e1 = dx * std::cos(ga) - dy * std::sin(ga), e2 = dx * std::sin(ga) + dy * std::cos(ga);
            const double f1 = dz * std::cos(be) + e1 * std::sin(be), f2 = dz * std::sin(be) - e1 * std::cos(be);
            const double g1 = e2 * std::sin(al) + f1 * std::cos(al), g2 = e2 * std::cos(al) - f1 * std::sin(al);
            const double e = tol(150) * 8;
            SCOPED_TRACE(testing::Message() << trial << " " << i);
            ASSERT_NEAR(d.at(i)[0], f2, e);
            ASSERT_NEAR(d.at(i)[1], g2, e);
            ASSERT_NEAR(d.at(i)[2], g1, e);
            ASSERT_GT(g1, 1);
            // An error e in the numerator shifts the quotient by e / g1, and one in the depth by
            // |f2| * e / (g1 * g1). Both grow with the projection factor.
            EXPECT_NEAR(d.at(i)[3], f2 * 300 / g1, 300 * (e / g1 + std::fabs(f2) * e / (g1 * g1)) + 1e-4);
            EXPECT_NEAR(d.at(i)[4], g2 * -250 / g1, 250 * (e / g1 + std::fabs(g2) * e / (g1 * g1)) + 1e-4);
        }
        EXPECT_TRUE(d.guards_intact());
    }
}

TEST(SceneVert, CombinedWritesTwoPairs) {
    int32_t record[6] = {-1, -1, -1, -1, -1, -1};
    // The pair lands in words 0, 1 and 3, 4; words 2 and 5 must keep their -1, and the call
    // returns the record pointer.
    EXPECT_EQ(SceneVert_iXYcombined(record, 7, -9), record);
    const int32_t expected[6] = {7, -9, -1, 7, -9, -1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(record[i], expected[i]) << i;
}

}  // namespace
