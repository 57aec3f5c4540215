// Mesh projection into the vertex cache and the clipped triangle list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "quorb_vm.h"

namespace {

// Small mesh records are built in VM banks, run through projection and triangle building, and
// checked by reading the two shared output buffers directly. The fixture opens the memory manager
// first, then makes a 640 by 480 screen current, whose viewport decides which triangles survive.
// Both buffers outlive a call, so a test sees whatever the last call left there, and several tests
// plant marker values to tell new writes from old. The translate call returns a count of list
// vertices, three for each triangle kept. Expected values come from hand-worked coordinates, a
// double-precision reference, or the same float steps repeated in the test.
constexpr int kGuardWords = 8;
constexpr int32_t kCacheEntries = QUORB_MESH_MAX_VERTICES;
constexpr int32_t kListVertices = QUORB_MESH_MAX_TRIANGLE_VERTICES;
constexpr float kEps = 1.0f / 16777216.0f;  // 2^-24, a float's relative rounding

// Field order matters: tri() and quad() fill it by position. The reserved slot of a face corner is
// not listed because face() sets it itself.
struct Corner {
    int32_t vertex;
    float u, v;
    uint32_t colour;
};

class Mesh : public ::testing::Test {
protected:
    // The memory manager must be open before the screen bank is allocated, and the viewport is
    // filled in before the screen becomes current.
    void SetUp() override {
        VM_OpenMemoryManager(64);
        screen_ = VM_TypedAlloc(sizeof(QuorbScreenRecord), 8, 0);
        auto *s = static_cast<QuorbScreenRecord *>(VM_BankPtr(screen_));
        s->width = 640;
        s->height = 480;
        s->viewport = QuorbViewport{0, 0, 640, 480};
        Quorb_SetCurrentSurface(screen_);
        cache_ = VM_MeshGetVertexCachePtr();
        list_ = VM_MeshGetTriangleListPtr();
    }
    void TearDown() override {
        // Banks are released while the manager is still open; closing it comes last.
        VM_FreeALLBanks();
        VM_CloseMemoryManager();
    }

    // Changes the viewport inside the current screen record, so the next translation uses it
    // without the surface being selected again.
    void viewport(int32_t l, int32_t t, int32_t r, int32_t b) {
        static_cast<QuorbScreenRecord *>(VM_BankPtr(screen_))->viewport = QuorbViewport{l, t, r, b};
    }

    // A mesh record with its vertex and face banks.
    int32_t mesh(const std::vector<QuorbMeshVertex> &vertices, const std::vector<QuorbMeshFace> &faces,
                 int32_t cull = 0) {
        const int32_t vb = VM_Alloc(static_cast<int32_t>(vertices.size() * sizeof(QuorbMeshVertex)));
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!vertices.empty()) std::memcpy(VM_BankPtr(vb), vertices.data(), vertices.size() * sizeof vertices[0]);
        const int32_t fb = VM_Alloc(static_cast<int32_t>(faces.size() * sizeof(QuorbMeshFace)));
        if (!faces.empty()) std::memcpy(VM_BankPtr(fb), faces.data(), faces.size() * sizeof faces[0]);
        const int32_t m = VM_Alloc(sizeof(QuorbMeshRecord));
        QuorbMeshRecord &r = record(m);
        // Counts and banks agree here. Tests that need them to disagree change the record
        // afterwards through record().
        r.vertex_count = static_cast<int32_t>(vertices.size());
        r.vertex_bank = vb;
        r.face_count = static_cast<int32_t>(faces.size());
        r.face_bank = fb;
        r.cull = cull;
        return m;
    }
    // The cast is unchecked, so the handle must name a live bank made by mesh().
    static QuorbMeshRecord &record(int32_t m) { return *static_cast<QuorbMeshRecord *>(VM_BankPtr(m)); }

    // The tag fills the three carried words with consecutive numbers, so tag 100 gives 100, 101
    // and 102 and shows which vertex a cache entry came from.
    static QuorbMeshVertex vertex(float x, float y, float z, int32_t tag = 0) {
        return QuorbMeshVertex{x, y, z, {tag, tag + 1, tag + 2}};
    }
    static QuorbMeshFace face(std::initializer_list<Corner> corners, int32_t count = -1) {
        // Zeroed first, so a triangle's unused fourth corner names vertex 0 with no colour.
        QuorbMeshFace f{};
        f.corners = count >= 0 ? count : static_cast<int32_t>(corners.size());
        int k = 0;
        for (const Corner &c : corners) {
            f.corner[k].vertex = c.vertex;
            f.corner[k].u = c.u;
            f.corner[k].v = c.v;
            f.corner[k].colour = c.colour;
            // A nonzero pattern, so no test rests on the reserved slot being 0.
            f.corner[k].reserved = 0x5A5A5A5A;
            ++k;
        }
        return f;
    }
    // Each corner has its own colour, so the colours in the list show which corner landed where.
    static QuorbMeshFace tri(int32_t a, int32_t b, int32_t c) {
        return face({{a, 0, 0, 0xA}, {b, 1, 0, 0xB}, {c, 0, 1, 0xC}});
    }
    // The corners run round the unit square in u and v. Split into (0, 1, 2) and (0, 2, 3), the
    // colours arrive as A, B, C, A, C, D.
    static QuorbMeshFace quad(int32_t a, int32_t b, int32_t c, int32_t d) {
        return face({{a, 0, 0, 0xA}, {b, 1, 0, 0xB}, {c, 1, 1, 0xC}, {d, 0, 1, 0xD}});
    }

    // The guard words on either side of both buffers.
    std::vector<uint32_t> guards() const {
        // Takes 24 words: 8 before the cache, 8 behind it and 8 behind the list. An entry is 8
        // words long, so index entries * 8 is the first word past a buffer. Two snapshots that
        // compare equal show that the calls between them changed none of these words.
        std::vector<uint32_t> g;
        const auto *c = reinterpret_cast<const uint32_t *>(cache_);
        const auto *l = reinterpret_cast<const uint32_t *>(list_);
        for (int i = 0; i < kGuardWords; ++i) {
            g.push_back(c[-1 - i]);
            g.push_back(c[kCacheEntries * 8 + i]);
            g.push_back(l[kListVertices * 8 + i]);
        }
        return g;
    }

    // Handle of the screen record, kept so that viewport() can find it again.
    int32_t screen_ = 0;
    // Both pointers are fetched once in SetUp and are not freed by the fixture.
    QuorbVertexCacheEntry *cache_ = nullptr;
    QuorbTLVertex *list_ = nullptr;
};

TEST_F(Mesh, BuffersAreFixedAndDistinct) {
    ASSERT_NE(cache_, nullptr);
    ASSERT_NE(list_, nullptr);
    // One vertex used for all three corners is enough to make a translation run.
    const int32_t m = mesh({vertex(1, 2, 3)}, {tri(0, 0, 0)});
    VM_MeshTranslateToVertexCache(m, nullptr);
    EXPECT_EQ(VM_MeshGetVertexCachePtr(), cache_);
    EXPECT_EQ(VM_MeshGetTriangleListPtr(), list_);
    const auto *c = reinterpret_cast<const char *>(cache_), *l = reinterpret_cast<const char *>(list_);
    // An entry takes 32 bytes in either buffer. Either may come first in memory, but one must
    // begin at or after the end of the other.
    EXPECT_TRUE(l >= c + kCacheEntries * 32 || c >= l + kListVertices * 32);
}

// Without a camera the cache holds the vertex as it is, and a triangle
// inside the viewport goes to the list unchanged.
TEST_F(Mesh, WithoutCameraVerticesAreCopied) {
    const int32_t m = mesh({vertex(10, 20, 5, 100), vertex(30, 20, 5, 200), vertex(10, 40, 6, 300)},
                           {face({{0, 0.25f, 0.5f, 0x112233}, {1, 0.75f, 0.5f, 0x445566}, {2, 0.5f, 1, 0x778899}})});
    for (int i = 0; i < 3; ++i) {
        // Markers in the two fields the translation leaves alone; they are checked again after the
        // call.
        list_[i].rhw = 123.0f;
        list_[i].specular = 0xDEADBEEF;
    }
    ASSERT_EQ(VM_MeshTranslateToVertexCache(m, nullptr), 3);
    const QuorbVertexCacheEntry &e = cache_[0];
    EXPECT_EQ(e.screen_x, 10);
    EXPECT_EQ(e.screen_y, 20);
    EXPECT_EQ(e.plain_x, 10);
    EXPECT_EQ(e.plain_y, 20);
    EXPECT_EQ(e.depth, 5);
    EXPECT_EQ(e.carried[0], 100);
    EXPECT_EQ(e.carried[2], 102);
    EXPECT_EQ(cache_[2].carried[1], 301);
    // Corners reach the list in face order, so slot i is expected to match corner i.
    const float x[3] = {10, 30, 10}, y[3] = {20, 20, 40}, z[3] = {5, 5, 6};
    const float u[3] = {0.25f, 0.75f, 0.5f}, v[3] = {0.5f, 0.5f, 1};
    const uint32_t colour[3] = {0x112233, 0x445566, 0x778899};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list_[i].screen_x, x[i]);
        EXPECT_EQ(list_[i].screen_y, y[i]);
        EXPECT_EQ(list_[i].depth, z[i]);
        EXPECT_EQ(list_[i].colour, colour[i]);
        EXPECT_EQ(list_[i].u, u[i]);
        EXPECT_EQ(list_[i].v, v[i]);
        EXPECT_EQ(list_[i].rhw, 123.0f);  // slots the translation never writes
        EXPECT_EQ(list_[i].specular, 0xDEADBEEFu);
    }
}

// Without projection the camera position is still taken off, exactly.
TEST_F(Mesh, UnprojectedPointsAreExactDifferences) {
    // The second vertex is large on purpose: floats near 1e7 are 1 apart, so subtracting 0.3
    // rounds back to 1e7, and the expected value has to be computed in float too.
    const int32_t m = mesh({vertex(10.1f, -20.7f, 5.3f), vertex(1e7f, 3, 0.1f)}, {tri(0, 1, 0)});
    QuorbCamera cam{};
    cam.x = 0.3f;
    cam.y = -1.1f;
    cam.z = 2.9f;
    // An angle and the full rotation mode are set although projection is off, so any turning would
    // spoil the exact differences below.
    cam.angle_z = 45;
    cam.mode = 1;
    // This marker has to be overwritten: without projection the plain position is written as well,
    // unlike in the projected case.
    cache_[0].plain_x = 99;
    EXPECT_EQ(VM_MeshProjectVertex(m, &cam, 0), 1);
    EXPECT_EQ(cache_[0].screen_x, 10.1f - 0.3f);
    EXPECT_EQ(cache_[0].screen_y, -20.7f - -1.1f);
    EXPECT_EQ(cache_[0].plain_x, 10.1f - 0.3f);
    EXPECT_EQ(cache_[0].plain_y, -20.7f - -1.1f);
    EXPECT_EQ(cache_[0].depth, 5.3f - 2.9f);
    EXPECT_EQ(cache_[1].screen_x, 1e7f - 0.3f);
    // A projection asked for without a camera is the same as none.
    EXPECT_EQ(VM_MeshProjectVertex(m, nullptr, 1), 1);
    // The raw coordinate has replaced the earlier difference, so the second call did refill the
    // cache.
    EXPECT_EQ(cache_[0].screen_x, 10.1f);
    EXPECT_EQ(cache_[0].depth, 5.3f);
}

// Full rotation with all angles 0 (the y angle becomes 180 degrees).
TEST_F(Mesh, FullRotationWorkedExample) {
    QuorbCamera cam{};
    cam.mode = 1;
    cam.scale_x = cam.scale_y = 100;
    cam.centre_x = 320;
    cam.centre_y = 240;
    // Vertex 0 by hand: dx = 1, ty = -2, tz = -10. The y angle of 180 degrees has sine 0 and
    // cosine -1, giving X = 1, Y = -2, Z = 10. The screen point is 100 * 1 / 10 + 320 = 330 and
    // 100 * -2 / 10 + 240 = 220.
    const int32_t m = mesh({vertex(1, 2, 10), vertex(1, 2, -10), vertex(3, 2, 10), vertex(1, 5, 10)},
                           {tri(0, 2, 3), tri(0, 1, 2)});
    cache_[0].plain_x = 77;
    cache_[0].plain_y = 78;
    EXPECT_EQ(VM_MeshTranslateToVertexCache(m, &cam), 3);  // the face through depth -10 is dropped
    // A tolerance is needed because the float sine of 180 degrees is not exactly 0.
    EXPECT_NEAR(cache_[0].screen_x, 330, 1e-4);
    EXPECT_NEAR(cache_[0].screen_y, 220, 1e-4);
    EXPECT_NEAR(cache_[0].depth, 10, 1e-5);
    EXPECT_NEAR(cache_[1].depth, -10, 1e-5);
    EXPECT_EQ(cache_[0].plain_x, 77);  // left as they were when projecting
    EXPECT_EQ(cache_[0].plain_y, 78);
    EXPECT_NEAR(list_[0].screen_x, 330, 1e-4);
}

// Reference projection in double precision from the exact sines.
struct Projected {
    // The turned point relative to the camera, then its screen position after the division by z.
    double x, y, z, sx, sy;
};
Projected reference(const QuorbCamera &c, double x, double y, double z) {
    const double k = 3.1415926535 / 180;
    // Brings an angle into one turn and converts it to radians. fmod keeps the sign, so -30 stays
    // -30 and needs the added 360 to become 330.
    auto red = [&](double a) {
        a = std::fmod(a, 360.0);
        return (a < 0 ? a + 360.0 : a) * k;
    };
    double X, Y, Z;
    const double dx = x - c.x;
    if (c.mode == 1) {
        const double ax = red(c.angle_x), ay = red(180.0 - c.angle_y), az = red(c.angle_z);
        // In full rotation y and z are camera minus point while x is point minus camera; swapping
        // either sign would mirror the result.
        const double ty = c.y - y, tz = c.z - z;
        // The turns are applied in the order z, y, x, each working on the output of the one
        // before.
        const double x1 = std::cos(az) * dx - std::sin(az) * ty, y1 = std::cos(az) * ty + std::sin(az) * dx;
        const double z2 = std::cos(ay) * tz + std::sin(ay) * x1, x2 = std::sin(ay) * tz - std::cos(ay) * x1;
        X = x2;
        Y = std::cos(ax) * y1 - std::sin(ax) * z2;
        Z = std::cos(ax) * z2 + std::sin(ax) * y1;
    } else {
        // Plane rotation uses point minus camera for y as well, and turns only about z, with the
        // angle not reduced.
        const double a = c.angle_z * k, dy = y - c.y;
        X = std::cos(a) * dx - std::sin(a) * dy;
        Y = std::cos(a) * dy + std::sin(a) * dx;
        Z = z - c.z;
    }
    // A Z of 0 makes the screen values infinite or NaN here; the caller skips the screen
    // comparison for depths that small.
    return {X, Y, Z, c.scale_x * X / Z + c.centre_x, c.scale_y * Y / Z + c.centre_y};
}

TEST_F(Mesh, ProjectionMatchesDoubleReference) {
    // The fixed seed repeats the same vertices and cameras on each run with the same standard
    // library.
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> pos(-100, 100), angle(-720, 720);
    std::vector<QuorbMeshVertex> vertices;
    for (int i = 0; i < 500; ++i) vertices.push_back(vertex(pos(rng), pos(rng), pos(rng)));
    const int32_t m = mesh(vertices, {tri(0, 1, 2)});
    for (int trial = 0; trial < 40; ++trial) {
        QuorbCamera cam{};
        // Even trials use plane rotation and odd ones full rotation, 20 of each.
        cam.mode = trial % 2;
        cam.x = pos(rng);
        cam.y = pos(rng);
        cam.z = pos(rng);
        cam.angle_x = angle(rng);
        cam.angle_y = angle(rng);
        cam.angle_z = angle(rng);
        cam.scale_x = 256;
        // A negative scale also covers an upside-down y axis.
        cam.scale_y = -200;
        cam.centre_x = 320;
        cam.centre_y = 240;
        VM_MeshProjectVertex(m, &cam, 1);
        for (size_t i = 0; i < vertices.size(); ++i) {
            const QuorbMeshVertex &v = vertices[i];
            const Projected r = reference(cam, v.x, v.y, v.z);
            // Rounding of the differences, the float sines and each step of
            // the rotation: a few units of 2^-24 of the distance to the camera.
            const double size = std::fabs(v.x - cam.x) + std::fabs(v.y - cam.y) + std::fabs(v.z - cam.z);
            // The sum of the absolute differences is at least the distance to the camera. For a
            // size of 300 the allowance is 16 * 300 / 2^24, about 0.00029.
            const double err = 16 * kEps * size;
            ASSERT_NEAR(cache_[i].depth, r.z, err) << trial << " " << i;
            if (std::fabs(r.z) < 1) continue;  // the screen point magnifies the rounding without bound
            // The first term is the error in X or Y divided by depth, the second the error in
            // depth scaled by size / Z^2, and the last the rounding near the centre. With size 300
            // and depth 10 this comes to about 0.23 pixels. The factor 256 is the larger scale, so
            // it covers y too.
            const double screen_err = 256 * (err / std::fabs(r.z) + size * err / (r.z * r.z)) + 2 * 320 * kEps;
            ASSERT_NEAR(cache_[i].screen_x, r.sx, 4 * screen_err) << trial << " " << i;
            ASSERT_NEAR(cache_[i].screen_y, r.sy, 4 * screen_err) << trial << " " << i;
        }
    }
}

// The arithmetic the language fixes: sines of the reduced angle kept as
// floats, every step a float operation, the screen point scale * X / Z + centre.
TEST_F(Mesh, ProjectionRoundsAsFloats) {
    const QuorbMeshVertex v = vertex(12.5f, -3.25f, 40.75f);
    const int32_t m = mesh({v}, {tri(0, 0, 0)});
    QuorbCamera cam{};
    cam.mode = 1;
    cam.x = 1.5f;
    cam.y = 2.25f;
    cam.z = -7.0f;
    cam.angle_x = -30;
    cam.angle_y = 400;
    cam.angle_z = 75.5f;
    cam.scale_x = 300;
    cam.scale_y = 310;
    cam.centre_x = 320;
    cam.centre_y = 240;
    // Reduction and sine are done in double and rounded to float once at the end. Using float
    // sines throughout could change the last bit.
    auto sc = [](double deg, float &s, float &c) {
        deg = std::fmod(deg, 360.0);
        if (deg < 0) deg += 360.0;
        s = static_cast<float>(std::sin(deg * 0.017453292519444445));
        c = static_cast<float>(std::cos(deg * 0.017453292519444445));
    };
    float sx, cx, sy, cy, sz, cz;
    sc(cam.angle_x, sx, cx);
    // 180 - 400 is -220, which reduces to 140 degrees, so this angle takes the negative branch.
    sc(180.0f - cam.angle_y, sy, cy);
    sc(cam.angle_z, sz, cz);
    const float dx = v.x - cam.x, ty = cam.y - v.y, tz = cam.z - v.z;
    // Same rotation as in reference(), but with each intermediate kept in a float. Regrouping the
    // terms changes the rounding.
    const float x1 = cz * dx - sz * ty, y1 = cz * ty + sz * dx;
    const float z2 = cy * tz + sy * x1, x2 = sy * tz - cy * x1;
    const float z3 = cx * z2 + sx * y1, y3 = cx * y1 - sx * z2;
    VM_MeshProjectVertex(m, &cam, 1);
    // Compared without tolerance, so fusing a multiply and an add on only one side would break the
    // equality.
    EXPECT_EQ(cache_[0].depth, z3);
    // Evaluated left to right: the scale multiplies before the depth divides. scale * (x2 / z3)
    // may round differently.
    EXPECT_EQ(cache_[0].screen_x, cam.scale_x * x2 / z3 + cam.centre_x);
    EXPECT_EQ(cache_[0].screen_y, cam.scale_y * y3 / z3 + cam.centre_y);
}

// Plane rotation: the z angle as given, a depth of 0 left undivided, and
// the flag and undefined modes leaving the points unturned.
TEST_F(Mesh, PlaneRotationAndItsOptions) {
    // With the camera at x = 1 the vertices become (10, 2) at depth 5 and (3, -3) at depth 0.
    const int32_t m = mesh({vertex(11, 2, 5), vertex(4, -3, 0)}, {tri(0, 1, 0)});
    QuorbCamera cam{};
    cam.x = 1;
    cam.scale_x = 10;
    cam.scale_y = 20;
    cam.centre_x = 100;
    cam.centre_y = 50;
    cam.angle_z = 90;
    VM_MeshProjectVertex(m, &cam, 1);
    // Turned by 90 degrees: (10, 2) goes to (-2, 10).
    EXPECT_NEAR(cache_[0].screen_x, 10 * -2.0f / 5 + 100, 1e-4);
    EXPECT_NEAR(cache_[0].screen_y, 20 * 10.0f / 5 + 50, 1e-4);
    EXPECT_EQ(cache_[0].depth, 5);
    // (3, -3) turns to (3, 3), giving 10 * 3 + 100 = 130 and 20 * 3 + 50 = 110.
    EXPECT_NEAR(cache_[1].screen_x, 10 * 3.0f + 100, 1e-4);  // depth 0: no division
    EXPECT_NEAR(cache_[1].screen_y, 20 * 3.0f + 50, 1e-4);
    EXPECT_EQ(cache_[1].depth, 0);
    cam.angle_z = 450;  // not reduced, but the same turn
    VM_MeshProjectVertex(m, &cam, 1);
    EXPECT_NEAR(cache_[0].screen_x, 96, 1e-4);
    for (int mode_case = 0; mode_case < 3; ++mode_case) {
        // Case 0 is plane mode with its flag set. Cases 1 and 2 use modes 2 and -1 with the flag
        // clear, so there the mode alone prevents the turn.
        cam.mode = mode_case == 0 ? 0 : mode_case == 1 ? 2 : -1;
        cam.plane_rotation_off = mode_case == 0;
        VM_MeshProjectVertex(m, &cam, 1);
        // No sines are involved, so exact equality holds: 10 * 10 / 5 + 100 = 120, although the
        // angle is still 450.
        EXPECT_EQ(cache_[0].screen_x, 10 * 10.0f / 5 + 100) << mode_case;
        EXPECT_EQ(cache_[0].screen_y, 20 * 2.0f / 5 + 50) << mode_case;
        EXPECT_EQ(cache_[1].screen_x, 10 * 3.0f + 100) << mode_case;
    }
}

TEST_F(Mesh, DepthLimits) {
    struct Case {
        float depth;
        // Expected list vertices: 3 for a kept triangle, 6 for both halves of a quadrilateral.
        int32_t triangle, quadrilateral;
    };
    // Depth 1 is accepted and anything below it refused. The upper limit of 70000, itself
    // excluded, applies to triangles only, as quadrilaterals still pass at 1e30. NaN fails every
    // ordered comparison, so the test for a good depth must be one that NaN does not pass.
    for (const Case c : {Case{0.5f, 0, 0}, Case{0.999f, 0, 0}, Case{1, 3, 6}, Case{69999.99f, 3, 6},
                         Case{70000, 0, 6}, Case{1e30f, 0, 6}, Case{-10, 0, 0}, Case{NAN, 0, 0}}) {
        SCOPED_TRACE(c.depth);
        const int32_t t = mesh({vertex(10, 10, 5), vertex(20, 10, c.depth), vertex(10, 20, 5)}, {tri(0, 1, 2)});
        EXPECT_EQ(VM_MeshTranslateToVertexCache(t, nullptr), c.triangle);
        // The varying depth sits in the fourth corner, which only the second half uses. A result
        // of 0 rather than 3 shows that one bad corner depth drops the whole face.
        const int32_t q = mesh({vertex(10, 10, 5), vertex(20, 10, 5), vertex(20, 20, 5), vertex(10, 20, c.depth)},
                               {quad(0, 1, 2, 3)});
        EXPECT_EQ(VM_MeshTranslateToVertexCache(q, nullptr), c.quadrilateral);
    }
}

TEST_F(Mesh, TrianglesWhollyOutsideTheViewportAreDropped) {
    viewport(10, 20, 110, 220);
    struct Case {
        const char *what;
        float x[3], y[3];
        // Expected return value, in list vertices rather than triangles.
        int32_t kept;
    };
    // A triangle is dropped only if all three corners lie strictly beyond the same edge. Corners
    // at x = 110 are still inside, while 111, 120 and 500 are all beyond. In the last case two
    // corners are right of 110 and two are below 220, but no edge has all three beyond it.
    const Case cases[] = {
        {"inside", {20, 30, 40}, {30, 40, 50}, 3},
        {"beyond the right edge", {111, 120, 500}, {30, 40, 50}, 0},
        {"on the right edge", {110, 110, 110}, {30, 40, 50}, 3},
        {"before the left edge", {9.5f, -50, 0}, {30, 40, 50}, 0},
        {"on the left edge", {10, 5, 0}, {30, 40, 50}, 3},
        {"below the bottom edge", {20, 30, 40}, {221, 300, 220.5f}, 0},
        {"on the bottom edge", {20, 30, 40}, {221, 220, 300}, 3},
        {"above the top edge", {20, 30, 40}, {19.9f, -5, 0}, 0},
        {"straddling every edge", {-1000, 1000, 50}, {-1000, -1000, 1000}, 3},
        {"right and below, not beyond one edge", {200, 50, 200}, {50, 300, 300}, 3},
    };
    for (const Case &c : cases) {
        const int32_t m = mesh({vertex(c.x[0], c.y[0], 5), vertex(c.x[1], c.y[1], 5), vertex(c.x[2], c.y[2], 5)},
                               {tri(0, 1, 2)});
        EXPECT_EQ(VM_MeshTranslateToVertexCache(m, nullptr), c.kept) << c.what;
    }
    // No current surface: nothing is dropped for its position.
    Quorb_SetCurrentSurface(0);
    const int32_t far = mesh({vertex(5000, 5000, 5), vertex(5001, 5000, 5), vertex(5000, 5001, 5)}, {tri(0, 1, 2)});
    EXPECT_EQ(VM_MeshTranslateToVertexCache(far, nullptr), 3);
}

// The two halves of a quadrilateral (0, 1, 2) and (0, 2, 3) are tested apart.
TEST_F(Mesh, QuadrilateralHalves) {
    viewport(0, 0, 100, 100);
    const std::vector<QuorbMeshVertex> v = {vertex(50, 10, 5), vertex(90, 10, 5), vertex(150, 90, 5),
                                            vertex(140, 10, 5)};
    // Second half (0, 2, 3) is not wholly right of 100: both halves stay.
    EXPECT_EQ(VM_MeshTranslateToVertexCache(mesh(v, {quad(0, 1, 2, 3)}), nullptr), 6);
    // The fan order of the two halves; corners 0 and 2 appear twice.
    const uint32_t expected[6] = {0xA, 0xB, 0xC, 0xA, 0xC, 0xD};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(list_[i].colour, expected[i]) << i;
    // Slot 4 is corner 2 of the face and slot 5 is corner 3. The x of 140 is kept as it is, not
    // cut to the viewport edge at 100.
    EXPECT_EQ(list_[4].u, 1.0f);
    EXPECT_EQ(list_[5].screen_x, 140.0f);

    // Corner 1 at x = 90 keeps the first half; the second half has 110, 120 and 140, all beyond
    // 100.
    const std::vector<QuorbMeshVertex> w = {vertex(110, 10, 5), vertex(90, 10, 5), vertex(120, 90, 5),
                                            vertex(140, 10, 5)};
    EXPECT_EQ(VM_MeshTranslateToVertexCache(mesh(w, {quad(0, 1, 2, 3)}), nullptr), 3);  // second half beyond
    EXPECT_EQ(list_[2].colour, 0xCu);
    // First half wholly outside: the face is dropped even though its second half shows.
    EXPECT_EQ(VM_MeshTranslateToVertexCache(mesh(w, {quad(0, 3, 2, 1)}), nullptr), 0);
}

TEST_F(Mesh, BackFacesAreCulledOnlyWhenAsked) {
    const std::vector<QuorbMeshVertex> v = {vertex(10, 10, 5), vertex(50, 10, 5), vertex(10, 50, 5),
                                            vertex(50, 50, 5)};
    // (0, 1, 2): (40)(40) - (0)(0) > 0, facing away; (0, 2, 1) faces the viewer.
    const std::vector<QuorbMeshFace> faces = {tri(0, 1, 2), tri(0, 2, 1)};
    EXPECT_EQ(VM_MeshTranslateToVertexCache(mesh(v, faces, 0), nullptr), 6);
    // Same faces, now with culling on in the record.
    EXPECT_EQ(VM_MeshTranslateToVertexCache(mesh(v, faces, 1), nullptr), 3);
    EXPECT_EQ(list_[1].screen_y, 50.0f);  // the kept one is (0, 2, 1)
    // Quadrilaterals decide by corners 0, 1, 2.
    EXPECT_EQ(VM_MeshTranslateToVertexCache(mesh(v, {quad(0, 1, 3, 2)}, 1), nullptr), 0);
    // Its first three corners are vertices 0, 2 and 3: (0)(40) - (40)(40) = -1600, so it faces the
    // viewer. The quadrilateral before it uses 0, 1 and 3 and gives +1600.
    EXPECT_EQ(VM_MeshTranslateToVertexCache(mesh(v, {quad(0, 2, 3, 1)}, 1), nullptr), 6);
    // A degenerate (zero-area) triangle is not facing away.
    EXPECT_EQ(VM_MeshTranslateToVertexCache(mesh(v, {tri(0, 1, 1)}, 1), nullptr), 3);
}

TEST_F(Mesh, FacesOfOtherShapesOrBadIndicesContributeNothing) {
    const std::vector<QuorbMeshVertex> v = {vertex(10, 10, 5), vertex(50, 10, 5), vertex(10, 50, 5)};
    // The corner indices stay valid in these copies, so the corner count alone rules them out.
    QuorbMeshFace five = tri(0, 1, 2), zero = tri(0, 1, 2), two = tri(0, 1, 2);
    five.corners = 5;
    zero.corners = 0;
    two.corners = 2;
    // Index -1 and index 3, one past the last vertex, are both refused. The quadrilateral is
    // dropped whole although its first three indices are valid.
    const std::vector<QuorbMeshFace> faces = {five,         tri(0, 1, -1), zero,        tri(0, 3, 1), two,
                                              tri(2, 0, 1), quad(0, 1, 2, 3)};
    EXPECT_EQ(VM_MeshTranslateToVertexCache(mesh(v, faces), nullptr), 3);
    // The only face kept starts at slot 0, so dropped faces leave no gaps in the list.
    EXPECT_EQ(list_[0].screen_x, 10.0f);  // tri(2, 0, 1)
    EXPECT_EQ(list_[0].screen_y, 50.0f);
}

TEST_F(Mesh, MissingPartsDoNothing) {
    const int32_t good = mesh({vertex(1, 1, 5)}, {tri(0, 0, 0)});
    const int32_t no_faces = mesh({vertex(1, 1, 5)}, {tri(0, 0, 0)});
    // The face bank stays in place; only the count says there is nothing to draw.
    record(no_faces).face_count = 0;
    const int32_t no_face_bank = mesh({vertex(2, 2, 5)}, {tri(0, 0, 0)});
    // The record still holds the handle of the bank that was freed.
    VM_Free(record(no_face_bank).face_bank);
    const int32_t small = VM_Alloc(36);  // too small for a mesh record
    const int32_t freed = VM_Alloc(64);
    VM_Free(freed);
    // This marker must survive every handle in the loop, so even the live mesh without faces is
    // left before any vertex is projected. The projection call still returns 1 in each case.
    cache_[0].screen_x = -1;
    for (int32_t h : {0, -5, freed, small, no_faces, 1 << 30}) {
        EXPECT_EQ(VM_MeshProjectVertex(h, nullptr, 0), 1) << h;
        EXPECT_EQ(VM_MeshTranslateToVertexCache(h, nullptr), 0) << h;
        EXPECT_EQ(cache_[0].screen_x, -1) << h;
    }
    EXPECT_EQ(VM_MeshTranslateToVertexCache(no_face_bank, nullptr), 0);
    EXPECT_EQ(VM_MeshTranslateToVertexCache(good, nullptr), 3);
    // Without a vertex bank no vertex is projected and every face is dropped.
    VM_Free(record(good).vertex_bank);
    // The cache still holds this mesh's vertex from the call before, at a valid depth. Faces must
    // therefore be checked against the vertices projected now, not against old cache contents.
    EXPECT_EQ(VM_MeshTranslateToVertexCache(good, nullptr), 0);
}

// More vertices than the cache holds: the first 100000 are projected, faces
// naming the rest are dropped; counts beyond the vertex bank are cut to it.
TEST_F(Mesh, VertexCountsBeyondTheCacheOrTheBank) {
    const std::vector<uint32_t> before = guards();
    std::vector<QuorbMeshVertex> v(kCacheEntries + 5);
    // The remainders keep x below 600 and y below 400, inside the 640 by 480 viewport, so only the
    // index limit can drop a face.
    for (size_t i = 0; i < v.size(); ++i) v[i] = vertex(float(i % 600), float(i % 400), 5, int32_t(i));
    const int32_t last = kCacheEntries - 1;
    // The middle face names index kCacheEntries, which exists in the vertex bank but has no cache
    // slot. The other two faces give 6 vertices.
    const int32_t m = mesh(v, {tri(last, last - 1, last - 2), tri(0, 1, kCacheEntries), tri(last, 0, 1)});
    EXPECT_EQ(VM_MeshTranslateToVertexCache(m, nullptr), 6);
    EXPECT_EQ(cache_[last].carried[0], last);
    EXPECT_EQ(guards(), before);

    const int32_t short_bank = mesh({vertex(1, 1, 5), vertex(2, 2, 5)}, {tri(0, 1, 0), tri(0, 1, 2)});
    // The record claims three vertices but the bank holds two, so the face naming vertex 2 is
    // dropped. Cache slot 2 still holds a usable entry from the larger mesh and must not be taken
    // for it.
    record(short_bank).vertex_count = 3;
    EXPECT_EQ(VM_MeshTranslateToVertexCache(short_bank, nullptr), 3);
    // A negative count is treated as no vertices at all.
    record(short_bank).vertex_count = -4;
    EXPECT_EQ(VM_MeshTranslateToVertexCache(short_bank, nullptr), 0);
    // A face count beyond the face bank is cut to the faces it holds.
    record(short_bank).vertex_count = 2;
    record(short_bank).face_count = 1000;
    EXPECT_EQ(VM_MeshTranslateToVertexCache(short_bank, nullptr), 3);
}

// The list holds 300000 vertices: faces that do not fit are left out, a
// quadrilateral may keep its first half, and nothing is written past it.
TEST_F(Mesh, TriangleListStopsWhenFull) {
    const std::vector<uint32_t> before = guards();
    const std::vector<QuorbMeshVertex> v = {vertex(10, 10, 5), vertex(50, 10, 5), vertex(50, 50, 5),
                                            vertex(10, 50, 5)};
    // Seven triangles more than the list can hold; the return value stops at the capacity.
    EXPECT_EQ(VM_MeshTranslateToVertexCache(mesh(v, std::vector<QuorbMeshFace>(kListVertices / 3 + 7, tri(0, 1, 2))),
                                            nullptr),
              kListVertices);
    EXPECT_EQ(guards(), before);

    std::vector<QuorbMeshFace> faces(kListVertices / 6 - 1, quad(0, 1, 2, 3));  // 299994 vertices
    faces.push_back(tri(0, 1, 2));                                                // 299997
    faces.push_back(quad(0, 1, 2, 3));                                            // only its first half fits
    faces.push_back(tri(0, 1, 2));
    // The previous call left 0xC in this slot, so it is cleared to make sure the check below sees
    // a new write.
    list_[kListVertices - 1].colour = 0;
    EXPECT_EQ(VM_MeshTranslateToVertexCache(mesh(v, faces), nullptr), kListVertices);
    EXPECT_EQ(list_[kListVertices - 1].colour, 0xCu);
    // The last three slots hold the first half of the final quadrilateral, beginning with its
    // corner 0.
    EXPECT_EQ(list_[kListVertices - 3].colour, 0xAu);
    EXPECT_EQ(guards(), before);
}

}  // namespace
