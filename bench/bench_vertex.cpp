// Mesh projection and vertex-list transforms, each beside a plain C++ loop
// doing the same arithmetic, compiled with the same flags in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <random>
#include <vector>

#include "bench_support.h"
#include "quorb_olvane.h"
#include "quorb_vm.h"

namespace {

// Radians per degree, held as a double so that angles reach sin and cos in double precision and
// only the results are narrowed to float.
constexpr double kDegree = 0.017453292519444445;

// ---- Mesh projection: a 100 x 100 vertex grid, 20000 triangles ----------

constexpr int kGrid = 100;
constexpr int kTriangles = 20000;

// Keeps the same mesh twice: in vectors that plain_mesh walks, and in VM banks reached through the
// handle in mesh. Both benchmarks also share one camera, so they start from identical input.
struct MeshFixture {
    int32_t mesh = 0;
    std::vector<QuorbMeshVertex> vertices;
    std::vector<QuorbMeshFace> faces;
    QuorbCamera camera{};

    MeshFixture() {
        // A fixed seed gives the same depth wobble in every run, so timings stay comparable.
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> wobble(-0.3f, 0.3f);
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x)
                vertices.push_back(QuorbMeshVertex{float(x - kGrid / 2), float(y - kGrid / 2), wobble(rng),
                                                   {x, y, 0}});
        for (int k = 0; k < kTriangles; ++k) {
            // Two consecutive triangles share a cell. The grid has 99 * 99 = 9801 cells, or 19602
            // triangles, so the modulo sends the last 398 back to the first cells instead of past
            // the grid.
            const int cell = (k / 2) % ((kGrid - 1) * (kGrid - 1));
            const int cx = cell % (kGrid - 1), cy = cell / (kGrid - 1);
            // Vertices are stored row by row, so one row down is kGrid further on. For k = 203,
            // cell 101 gives cx 2 and cy 1, hence v0 = 102, v1 = 103, v2 = 202 and v3 = 203.
            const int v0 = cy * kGrid + cx, v1 = v0 + 1, v2 = v0 + kGrid, v3 = v2 + 1;
            QuorbMeshFace f{};
            f.corners = 3;
            // Both halves run along the diagonal v0 to v3; even k takes the first row, odd k the
            // second.
            const int idx[2][3] = {{v0, v1, v3}, {v0, v3, v2}};
            for (int c = 0; c < 3; ++c) {
                f.corner[c].vertex = idx[k % 2][c];
                f.corner[c].u = float(c);
                f.corner[c].v = float(c) * 0.5f;
                f.corner[c].colour = 0xFFFFFFu - uint32_t(k);
            }
            faces.push_back(f);
        }
        const int32_t vb = VM_Alloc(int32_t(vertices.size() * sizeof(QuorbMeshVertex)));
        std::memcpy(VM_BankPtr(vb), vertices.data(), vertices.size() * sizeof(QuorbMeshVertex));
        const int32_t fb = VM_Alloc(int32_t(faces.size() * sizeof(QuorbMeshFace)));
        std::memcpy(VM_BankPtr(fb), faces.data(), faces.size() * sizeof(QuorbMeshFace));
        // The record refers to its arrays by bank number, not by pointer, so the vertex and face
        // banks have to exist before it is filled in.
        mesh = VM_Alloc(sizeof(QuorbMeshRecord));
        auto *r = static_cast<QuorbMeshRecord *>(VM_BankPtr(mesh));
        r->vertex_count = int32_t(vertices.size());
        r->vertex_bank = vb;
        r->face_count = int32_t(faces.size());
        r->face_bank = fb;
        r->cull = 0;
        camera.mode = 1;
        camera.z = -120;
        camera.angle_x = 12;
        camera.angle_y = 7;
        camera.angle_z = 30;
        camera.scale_x = camera.scale_y = 400;
        camera.centre_x = 320;
        camera.centre_y = 240;
    }
};

// Built on first use, not as a global, because the constructor calls VM_Alloc and main opens the
// memory manager first. Later calls return the same object, which keeps the set-up out of repeated
// runs.
MeshFixture &mesh_fixture() {
    static MeshFixture f;
    return f;
}

void BM_Mesh_VM(benchmark::State &state) {
    MeshFixture &f = mesh_fixture();
    int32_t written = 0;
    for (auto _ : state) {
        written = VM_MeshTranslateToVertexCache(f.mesh, &f.camera);
        benchmark::DoNotOptimize(written);
    }
    // The call returns a count of list vertices, three per surviving triangle. The two rates below
    // count input vertices and faces instead, whether or not a face is dropped.
    state.counters["triangles_out"] = written / 3;
    state.counters["vertices/s"] = benchmark::Counter(double(f.vertices.size()) * state.iterations(),
                                                      benchmark::Counter::kIsRate);
    state.counters["triangles/s"] = benchmark::Counter(double(f.faces.size()) * state.iterations(),
                                                       benchmark::Counter::kIsRate);
}

// The same pipeline written plainly: full rotation, projection, then the
// depth, viewport and copy steps per triangle.
struct PlainCache {
    float sx, sy, a, b, z;
    int32_t carried[3];
};
// Both buffers are allocated once, outside the timed loops. plain_mesh indexes them unchecked, so
// a larger mesh must still fit: this one needs 10000 cache entries and at most 60000 list
// vertices.
std::vector<PlainCache> g_plain_cache(QUORB_MESH_MAX_VERTICES);
std::vector<QuorbTLVertex> g_plain_list(QUORB_MESH_MAX_TRIANGLE_VERTICES);

// Kept out of line so that the work stays a real call and cannot be merged into the benchmark
// loop.
__attribute__((noinline)) int plain_mesh(const MeshFixture &f) {
    const QuorbCamera &c = f.camera;
    auto red = [](float a) {
        // fmod keeps the sign of its first argument, so a negative remainder gets one more turn:
        // -50 becomes 310 before the conversion to radians.
        double r = std::fmod(double(a), 360.0);
        return (r < 0 ? r + 360.0 : r) * kDegree;
    };
    const float sax = float(std::sin(red(c.angle_x))), cax = float(std::cos(red(c.angle_x)));
    const float say = float(std::sin(red(180.0f - c.angle_y))), cay = float(std::cos(red(180.0f - c.angle_y)));
    const float saz = float(std::sin(red(c.angle_z))), caz = float(std::cos(red(c.angle_z)));
    const QuorbMeshVertex *v = f.vertices.data();
    for (size_t i = 0; i < f.vertices.size(); ++i) {
        // The y and z differences are camera minus vertex, the reverse of x. Together with the 180
        // degree offset on angle_y this gives points ahead of the camera a positive z3: the point
        // 0, 0, 0 has tz = -120 and ends at a depth of about 116.5.
        const float dx = v[i].x - c.x, ty = c.y - v[i].y, tz = c.z - v[i].z;
        const float x1 = caz * dx - saz * ty, y1 = caz * ty + saz * dx;
        const float z2 = cay * tz + say * x1, x2 = say * tz - cay * x1;
        const float z3 = cax * z2 + sax * y1, y3 = cax * y1 - sax * z2;
        PlainCache &e = g_plain_cache[i];
        // The division comes before any depth check; results from a depth below 1 are discarded
        // with their triangles in the second pass. The point 0, 0, 0 lands near 270, 155.
        e.sx = c.scale_x * x2 / z3 + c.centre_x;
        e.sy = c.scale_y * y3 / z3 + c.centre_y;
        e.z = z3;
        std::memcpy(e.carried, v[i].carried, sizeof e.carried);
    }
    int n = 0;
    for (const QuorbMeshFace &face : f.faces) {
        const PlainCache *p[3];
        bool drop = false;
        for (int k = 0; k < 3; ++k) {
            p[k] = &g_plain_cache[size_t(face.corner[k].vertex)];
            // One corner outside the depth range from 1 up to, but not including, 70000 drops the
            // whole triangle; nothing is clipped.
            drop = drop || p[k]->z < 1 || p[k]->z >= 70000;
        }
        if (drop) continue;
        // A triangle goes only when its three corners lie beyond the same edge. Corners at x =
        // 630, 650 and 700 keep it, and so does a corner exactly on 640.
        if ((p[0]->sx > 640 && p[1]->sx > 640 && p[2]->sx > 640) || (p[0]->sx < 0 && p[1]->sx < 0 && p[2]->sx < 0) ||
            (p[0]->sy > 480 && p[1]->sy > 480 && p[2]->sy > 480) || (p[0]->sy < 0 && p[1]->sy < 0 && p[2]->sy < 0))
            continue;
        for (int k = 0; k < 3; ++k) {
            // n counts vertices, not triangles, and advances only for kept faces, so the list has
            // no gaps.
            QuorbTLVertex &t = g_plain_list[size_t(n++)];
            t.screen_x = p[k]->sx;
            t.screen_y = p[k]->sy;
            t.depth = p[k]->z;
            t.colour = face.corner[k].colour;
            t.u = face.corner[k].u;
            t.v = face.corner[k].v;
        }
    }
    return n;
}

void BM_Mesh_plain(benchmark::State &state) {
    MeshFixture &f = mesh_fixture();
    int written = 0;
    for (auto _ : state) {
        written = plain_mesh(f);
        benchmark::DoNotOptimize(written);
        // Makes the compiler treat the stored list as read, so the writes cannot be dropped as
        // dead.
        benchmark::ClobberMemory();
    }
    state.counters["triangles_out"] = written / 3;
    state.counters["vertices/s"] = benchmark::Counter(double(f.vertices.size()) * state.iterations(),
                                                      benchmark::Counter::kIsRate);
    state.counters["triangles/s"] = benchmark::Counter(double(f.faces.size()) * state.iterations(),
                                                       benchmark::Counter::kIsRate);
}

// ---- RotateVertexList over 10^5 vertices ---------------------------------

constexpr int kVertices = 100000;

struct Vertex3 {
    float x, y, z;
};

// Filled once from a fixed seed and shared by both rotate benchmarks. The added 300 puts source z
// between 200 and 400.
std::vector<Vertex3> &source_vertices() {
    static std::vector<Vertex3> v = [] {
        std::vector<Vertex3> out(kVertices);
        std::mt19937 rng(4);
        std::uniform_real_distribution<float> d(-100, 100);
        for (Vertex3 &p : out) p = {d(rng), d(rng), d(rng) + 300};
        return out;
    }();
    return v;
}

// The same transform serves both sides; output comes from the benchmark argument, where 1 makes
// the plain loop project as well.
OlvaneTransform object_transform(int32_t output) {
    OlvaneTransform t{};
    t.x = 1;
    t.y = -2;
    t.z = 50;
    t.angle_x = 20;
    t.angle_y = 35;
    t.angle_z = -50;
    t.scale_x = 1.5f;
    t.scale_y = 0.75f;
    t.scale_z = 2;
    t.order = 0;
    t.output = output;
    t.project_x = t.project_y = 256;
    return t;
}

// Projected vertices are five floats; plain ones are written with the same
// stride, so both loops write the same bytes.
struct Vertex5 {
    float x, y, z, sx, sy;
};
std::vector<Vertex5> g_out(kVertices);

void BM_Rotate_VM(benchmark::State &state) {
    const OlvaneTransform t = object_transform(int32_t(state.range(0)));
    const std::vector<Vertex3> &src = source_vertices();
    for (auto _ : state) {
        // The strides are passed in bytes: 12 for a packed source vertex and 20 for an output
        // record.
        RotateVertexList(&t, src.data(), sizeof(Vertex3), g_out.data(), sizeof(Vertex5), kVertices);
        benchmark::ClobberMemory();
    }
    state.counters["vertices/s"] = benchmark::Counter(double(kVertices) * state.iterations(),
                                                      benchmark::Counter::kIsRate);
}

// The plain loop: the scaled matrix built once, then one product per vertex.
__attribute__((noinline)) void plain_rotate(const OlvaneTransform &t, const Vertex3 *src, Vertex5 *dst, int n,
                                            bool projected) {
    const float sxa = float(std::sin(t.angle_x * kDegree)), cxa = float(std::cos(t.angle_x * kDegree));
    const float sya = float(std::sin(t.angle_y * kDegree)), cya = float(std::cos(t.angle_y * kDegree));
    const float sza = float(std::sin(t.angle_z * kDegree)), cza = float(std::cos(t.angle_z * kDegree));
    // The product of the x, y and z rotations for column vectors, so a vertex turns about z first,
    // then y, then x.
    const float m[3][3] = {{cya * cza, -cya * sza, sya},
                           {sxa * sya * cza + cxa * sza, cxa * cza - sxa * sya * sza, -sxa * cya},
                           {sxa * sza - cxa * sya * cza, cxa * sya * sza + sxa * cza, cxa * cya}};
    const float s[3] = {t.scale_x, t.scale_y, t.scale_z};
    float a[3][3];
    // Scaling column j by s[j] applies the scale before the rotation, along the object's own axes.
    // Scaling rows instead would stretch the rotated result.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = m[i][j] * s[j];
    for (int i = 0; i < n; ++i) {
        const Vertex3 v = src[i];
        const float x = a[0][0] * v.x + a[0][1] * v.y + a[0][2] * v.z + t.x;
        const float y = a[1][0] * v.x + a[1][1] * v.y + a[1][2] * v.z + t.y;
        const float z = a[2][0] * v.x + a[2][1] * v.y + a[2][2] * v.z + t.z;
        dst[i].x = x;
        dst[i].y = y;
        dst[i].z = z;
        if (projected) {
            // A depth below 1 writes 0, 0 rather than dividing by a tiny or negative z. With x =
            // 10, z = 100 and a factor of 256, sx is 25.6; no screen centre is added.
            const bool front = z >= 1;
            dst[i].sx = front ? x * t.project_x / z : 0;
            dst[i].sy = front ? y * t.project_y / z : 0;
        }
    }
}

void BM_Rotate_plain(benchmark::State &state) {
    const OlvaneTransform t = object_transform(int32_t(state.range(0)));
    const std::vector<Vertex3> &src = source_vertices();
    for (auto _ : state) {
        plain_rotate(t, src.data(), g_out.data(), kVertices, state.range(0) == 1);
        benchmark::ClobberMemory();
    }
    state.counters["vertices/s"] = benchmark::Counter(double(kVertices) * state.iterations(),
                                                      benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Mesh_VM)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mesh_plain)->Unit(benchmark::kMicrosecond);
// Each Arg is appended to the benchmark's name, giving the /0 and /1 that the pairs in main look
// up. Renaming a function or changing an argument means changing those strings too.
BENCHMARK(BM_Rotate_VM)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rotate_plain)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    VM_OpenMemoryManager(1000);
    // The whole picture as the viewport the faces are tested against.
    const int32_t screen = VM_TypedAlloc(sizeof(QuorbScreenRecord), 8, 0);
    // The same 640 by 480 limits are written as literals in plain_mesh, and the camera centre of
    // 320, 240 is their middle. Change them together, or the two sides will keep different
    // triangles.
    static_cast<QuorbScreenRecord *>(VM_BankPtr(screen))->viewport = QuorbViewport{0, 0, 640, 480};
    Quorb_SetCurrentSurface(screen);
    // Repeated and interleaved by default: on a shared machine the medians
    // of interleaved runs give steady ratios. Later arguments override.
    bench::initialize_interleaved(argc, argv, 7);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Medians when the run was repeated (--benchmark_repetitions), the
    // single run otherwise.
    std::printf("\nRatios (time of the first over the second, same run):\n");
    const std::pair<const char *, const char *> pairs[] = {
        {"BM_Mesh_VM", "BM_Mesh_plain"},
        {"BM_Rotate_VM/0", "BM_Rotate_plain/0"},
        {"BM_Rotate_VM/1", "BM_Rotate_plain/1"},
    };
    for (const auto &[a, b] : pairs) {
        const double ta = reporter.time_of(a), tb = reporter.time_of(b);
        // A pair is printed only if both times are positive, which also rules out a division by
        // zero. A ratio below 1 means the VM side was faster: 50 over 100 prints 0.50.
        if (ta > 0 && tb > 0) std::printf("  %-18s / %-18s %6.2f\n", a, b, ta / tb);
    }
    // The fixture never frees its own banks, so its mesh handle is dead from here on and no mesh
    // benchmark may run after this call.
    VM_FreeALLBanks();
    VM_CloseMemoryManager();
    benchmark::Shutdown();
    return 0;
}
