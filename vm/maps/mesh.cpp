// Mesh projection into the vertex cache and the screen-space triangle list.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "banks/bank_table.h"
#include "quorb_vm.h"
#include "surfaces/surface.h"

namespace quorb::maps {

namespace {

namespace bk = quorb::banks;

constexpr int32_t kMaxVertices = QUORB_MESH_MAX_VERTICES;
constexpr int32_t kMaxListVertices = QUORB_MESH_MAX_TRIANGLE_VERTICES;
constexpr int kGuardWords = 8;

// 3.1415926535 / 180: the language's degree factor.
constexpr double kDegree = 0.017453292519444445;

// Triangles at this depth or farther are dropped; quadrilaterals have no far limit.
constexpr float kFar = 70000.0f;

// The process-wide buffers, with guard words around each so that a write
// past either end would show (the tests read them through the buffers'
// addresses). Zero-initialised storage: nothing is written until used.
struct MeshState {
    uint32_t guard_before_cache[kGuardWords];
    QuorbVertexCacheEntry cache[kMaxVertices];
    uint32_t guard_after_cache[kGuardWords];
    QuorbTLVertex list[kMaxListVertices];
    uint32_t guard_after_list[kGuardWords];
    int32_t projected;  // cache entries that belong to the mesh last projected
};

MeshState g_mesh;

struct Mesh {
    const QuorbMeshRecord *record;
    const QuorbMeshVertex *vertices;
    int32_t vertex_count;  // cut to the vertex bank and the cache
};

// The mesh record, when the bank holds one with at least one face.
bool find_mesh(int32_t handle, Mesh &out) {
    const bk::Bank *b = bk::find(handle);
    if (!b || b->size < static_cast<int32_t>(sizeof(QuorbMeshRecord))) return false;
    const auto *r = reinterpret_cast<const QuorbMeshRecord *>(b->memory);
    if (r->face_count < 1) return false;
    out = Mesh{r, nullptr, 0};
    if (const bk::Bank *v = bk::find(r->vertex_bank)) {
        int32_t n = r->vertex_count;
        if (n > v->size / static_cast<int32_t>(sizeof(QuorbMeshVertex)))
            n = v->size / static_cast<int32_t>(sizeof(QuorbMeshVertex));
        if (n > kMaxVertices) n = kMaxVertices;
        if (n > 0) {
            out.vertices = reinterpret_cast<const QuorbMeshVertex *>(v->memory);
            out.vertex_count = n;
        }
    }
    return true;
}

// An angle reduced to 0 <= a < 360 and turned to radians.
double reduced_radians(float degrees) {
    double a = std::fmod(static_cast<double>(degrees), 360.0);
    if (a < 0) a += 360.0;
    return a * kDegree;
}

struct SinCos {
    float s, c;
};
SinCos sin_cos(double radians) {
    return {static_cast<float>(std::sin(radians)), static_cast<float>(std::cos(radians))};
}

// Camera-space point of a vertex relative to the camera position.
struct Point {
    float x, y, z;
};

void carry(QuorbVertexCacheEntry &e, const QuorbMeshVertex &v) { std::memcpy(e.carried, v.carried, sizeof e.carried); }

void translate_only(const Mesh &mesh, float px, float py, float pz) {
    for (int32_t i = 0; i < mesh.vertex_count; ++i) {
        const QuorbMeshVertex &v = mesh.vertices[i];
        QuorbVertexCacheEntry &e = g_mesh.cache[i];
        e.screen_x = e.plain_x = v.x - px;
        e.screen_y = e.plain_y = v.y - py;
        e.depth = v.z - pz;
        carry(e, v);
    }
}

// Turns each vertex into camera space with Rotate and projects it.
template <class Rotate>
void project_all(const Mesh &mesh, const QuorbCamera &cam, Rotate rotate) {
    const float sx = cam.scale_x, sy = cam.scale_y, cx = cam.centre_x, cy = cam.centre_y;
    for (int32_t i = 0; i < mesh.vertex_count; ++i) {
        const QuorbMeshVertex &v = mesh.vertices[i];
        const Point p = rotate(v.x - cam.x, v.y - cam.y, v.z - cam.z);
        QuorbVertexCacheEntry &e = g_mesh.cache[i];
        if (p.z != 0) {
            e.screen_x = sx * p.x / p.z + cx;
            e.screen_y = sy * p.y / p.z + cy;
        } else {
            e.screen_x = sx * p.x + cx;
            e.screen_y = sy * p.y + cy;
        }
        e.depth = p.z;
        carry(e, v);
    }
}

void project(const Mesh &mesh, const QuorbCamera *camera, int32_t projecting) {
    g_mesh.projected = mesh.vertex_count;
    if (!projecting || !camera) {
        translate_only(mesh, camera ? camera->x : 0.0f, camera ? camera->y : 0.0f, camera ? camera->z : 0.0f);
        return;
    }
    const QuorbCamera &cam = *camera;
    if (cam.mode == 1) {
        const SinCos ax = sin_cos(reduced_radians(cam.angle_x));
        const SinCos ay = sin_cos(reduced_radians(180.0f - cam.angle_y));
        const SinCos az = sin_cos(reduced_radians(cam.angle_z));
        // The camera looks along -z: y and z are taken from the camera to the point.
        project_all(mesh, cam, [=](float dx, float dy, float dz) {
            const float ty = -dy, tz = -dz;
            const float x1 = az.c * dx - az.s * ty, y1 = az.c * ty + az.s * dx;
            const float z2 = ay.c * tz + ay.s * x1, x2 = ay.s * tz - ay.c * x1;
            const float z3 = ax.c * z2 + ax.s * y1, y3 = ax.c * y1 - ax.s * z2;
            return Point{x2, y3, z3};
        });
        return;
    }
    // Mode 0 turns about z only, by the angle as given. With the rotation
    // off, and for modes the language does not define, the points keep
    // their orientation.
    const SinCos r = cam.mode == 0 && !cam.plane_rotation_off ? sin_cos(cam.angle_z * kDegree) : SinCos{0.0f, 1.0f};
    project_all(mesh, cam, [=](float dx, float dy, float dz) {
        return Point{r.c * dx - r.s * dy, r.c * dy + r.s * dx, dz};
    });
}

// The current surface's viewport edges as floats. Without a current
// surface no edge can reject anything.
struct Edges {
    float left, top, right, bottom;
};

Edges current_edges() {
    surfaces::Surface s;
    if (!surfaces::current_surface(s)) {
        const float inf = INFINITY;
        return {-inf, -inf, inf, inf};
    }
    const QuorbViewport &v = *s.viewport;
    return {float(v.left), float(v.top), float(v.right), float(v.bottom)};
}

using Entry = QuorbVertexCacheEntry;

// All three points on the far side of one edge; a point on an edge is inside.
inline bool wholly_outside(const Edges &vp, const Entry &a, const Entry &b, const Entry &c) {
    return (a.screen_x > vp.right && b.screen_x > vp.right && c.screen_x > vp.right) ||
           (a.screen_x < vp.left && b.screen_x < vp.left && c.screen_x < vp.left) ||
           (a.screen_y > vp.bottom && b.screen_y > vp.bottom && c.screen_y > vp.bottom) ||
           (a.screen_y < vp.top && b.screen_y < vp.top && c.screen_y < vp.top);
}

inline bool faces_away(const Entry &a, const Entry &b, const Entry &c) {
    return (b.screen_x - a.screen_x) * (c.screen_y - a.screen_y) -
               (c.screen_x - a.screen_x) * (b.screen_y - a.screen_y) >
           0;
}

// In front: depth 1 or more (NaN is not).
inline bool in_front(const Entry &e) { return e.depth >= 1.0f; }
// What a triangle also needs: nearer than the far limit.
inline bool in_range(const Entry &e) { return (e.depth >= 1.0f) & (e.depth < kFar); }

inline void put(QuorbTLVertex &t, const Entry &e, const QuorbMeshFace &f, int k) {
    t.screen_x = e.screen_x;
    t.screen_y = e.screen_y;
    t.depth = e.depth;
    t.colour = f.corner[k].colour;
    t.u = f.corner[k].u;
    t.v = f.corner[k].v;
}

// Walks the faces into the triangle list; returns the vertices written.
int32_t translate_faces(const QuorbMeshFace *face, int32_t faces, bool cull, const Edges &vp) {
    const uint32_t projected = static_cast<uint32_t>(g_mesh.projected);
    const Entry *cache = g_mesh.cache;
    QuorbTLVertex *list = g_mesh.list;
    int32_t n = 0;
    for (int32_t i = 0; i < faces && n <= kMaxListVertices - 3; ++i) {
        const QuorbMeshFace &f = face[i];
        const int32_t corners = f.corners;
        if (corners != 3 && corners != 4) continue;
        // Indices naming no projected vertex (negative ones included) drop the face.
        const uint32_t i0 = f.corner[0].vertex, i1 = f.corner[1].vertex, i2 = f.corner[2].vertex;
        const uint32_t i3 = corners == 4 ? static_cast<uint32_t>(f.corner[3].vertex) : i0;
        if (!((i0 < projected) & (i1 < projected) & (i2 < projected) & (i3 < projected))) continue;
        const Entry &a = cache[i0], &b = cache[i1], &c = cache[i2];
        if (corners == 3) {
            if (!(in_range(a) && in_range(b) && in_range(c)) || wholly_outside(vp, a, b, c)) continue;
            if (cull && faces_away(a, b, c)) continue;
            put(list[n], a, f, 0);
            put(list[n + 1], b, f, 1);
            put(list[n + 2], c, f, 2);
            n += 3;
            continue;
        }
        const Entry &d = cache[i3];
        if (!(in_front(a) && in_front(b) && in_front(c) && in_front(d))) continue;
        if (cull && faces_away(a, b, c)) continue;
        if (wholly_outside(vp, a, b, c)) continue;
        put(list[n], a, f, 0);
        put(list[n + 1], b, f, 1);
        put(list[n + 2], c, f, 2);
        n += 3;
        // The second half is tested on its own; the first stays either way.
        if (wholly_outside(vp, a, c, d) || n > kMaxListVertices - 3) continue;
        put(list[n], a, f, 0);
        put(list[n + 1], c, f, 2);
        put(list[n + 2], d, f, 3);
        n += 3;
    }
    return n;
}

}  // namespace

}  // namespace quorb::maps

namespace mp = quorb::maps;

QUORB_API(int32_t) VM_MeshProjectVertex(int32_t mesh, const QuorbCamera *camera, int32_t project) {
    mp::Mesh m;
    if (mp::find_mesh(mesh, m)) mp::project(m, camera, project);
    return 1;
}

QUORB_API(int32_t) VM_MeshTranslateToVertexCache(int32_t mesh, const QuorbCamera *camera) {
    mp::Mesh m;
    if (!mp::find_mesh(mesh, m)) return 0;
    mp::project(m, camera, camera != nullptr);
    const mp::bk::Bank *fb = mp::bk::find(m.record->face_bank);
    if (!fb) return 0;
    int32_t faces = m.record->face_count;
    if (faces > fb->size / static_cast<int32_t>(sizeof(QuorbMeshFace)))
        faces = fb->size / static_cast<int32_t>(sizeof(QuorbMeshFace));
    return mp::translate_faces(reinterpret_cast<const QuorbMeshFace *>(fb->memory), faces, m.record->cull != 0,
                               mp::current_edges());
}

QUORB_API(QuorbVertexCacheEntry *) VM_MeshGetVertexCachePtr() { return mp::g_mesh.cache; }
QUORB_API(QuorbTLVertex *) VM_MeshGetTriangleListPtr() { return mp::g_mesh.list; }
