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

// The current surface's viewport edges as floats; no current surface
// means no viewport test.
struct Edges {
    bool present;
    float left, top, right, bottom;
};

Edges current_edges() {
    surfaces::Surface s;
    if (!surfaces::current_surface(s)) return {false, 0, 0, 0, 0};
    const QuorbViewport &v = *s.viewport;
    return {true, float(v.left), float(v.top), float(v.right), float(v.bottom)};
}

// All three points on the far side of one edge; a point on an edge is inside.
bool wholly_outside(const Edges &vp, const QuorbVertexCacheEntry *a, const QuorbVertexCacheEntry *b,
                    const QuorbVertexCacheEntry *c) {
    if (!vp.present) return false;
    return (a->screen_x > vp.right && b->screen_x > vp.right && c->screen_x > vp.right) ||
           (a->screen_x < vp.left && b->screen_x < vp.left && c->screen_x < vp.left) ||
           (a->screen_y > vp.bottom && b->screen_y > vp.bottom && c->screen_y > vp.bottom) ||
           (a->screen_y < vp.top && b->screen_y < vp.top && c->screen_y < vp.top);
}

bool faces_away(const QuorbVertexCacheEntry *a, const QuorbVertexCacheEntry *b, const QuorbVertexCacheEntry *c) {
    return (b->screen_x - a->screen_x) * (c->screen_y - a->screen_y) -
               (c->screen_x - a->screen_x) * (b->screen_y - a->screen_y) >
           0;
}

// Not in front (below depth 1), or no depth at all.
bool too_near(const QuorbVertexCacheEntry *e) { return !(e->depth >= 1.0f); }

class TriangleWriter {
public:
    int32_t count() const { return n_; }
    bool full() const { return n_ > kMaxListVertices - 3; }
    void append(const QuorbMeshFace &f, int k0, int k1, int k2, const QuorbVertexCacheEntry *const *e) {
        const int corners[3] = {k0, k1, k2};
        for (int k : corners) {
            QuorbTLVertex &t = g_mesh.list[n_++];
            t.screen_x = e[k]->screen_x;
            t.screen_y = e[k]->screen_y;
            t.depth = e[k]->depth;
            t.colour = f.corner[k].colour;
            t.u = f.corner[k].u;
            t.v = f.corner[k].v;
        }
    }

private:
    int32_t n_ = 0;
};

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
    const auto *face = reinterpret_cast<const QuorbMeshFace *>(fb->memory);
    const bool cull = m.record->cull != 0;
    const mp::Edges vp = mp::current_edges();
    const int32_t projected = mp::g_mesh.projected;
    mp::TriangleWriter out;

    for (int32_t i = 0; i < faces && !out.full(); ++i) {
        const QuorbMeshFace &f = face[i];
        const int corners = f.corners;
        if (corners != 3 && corners != 4) continue;
        const QuorbVertexCacheEntry *e[4];
        bool named = true;
        for (int k = 0; k < corners; ++k) {
            const int32_t index = f.corner[k].vertex;
            named = named && index >= 0 && index < projected;
            e[k] = named ? &mp::g_mesh.cache[index] : nullptr;
        }
        if (!named) continue;
        if (corners == 3) {
            bool drop = false;
            for (int k = 0; k < 3; ++k) drop = drop || mp::too_near(e[k]) || !(e[k]->depth < mp::kFar);
            if (drop || mp::wholly_outside(vp, e[0], e[1], e[2])) continue;
            if (cull && mp::faces_away(e[0], e[1], e[2])) continue;
            out.append(f, 0, 1, 2, e);
            continue;
        }
        if (mp::too_near(e[0]) || mp::too_near(e[1]) || mp::too_near(e[2]) || mp::too_near(e[3])) continue;
        if (cull && mp::faces_away(e[0], e[1], e[2])) continue;
        if (mp::wholly_outside(vp, e[0], e[1], e[2])) continue;
        out.append(f, 0, 1, 2, e);
        if (mp::wholly_outside(vp, e[0], e[2], e[3]) || out.full()) continue;
        out.append(f, 0, 2, 3, e);
    }
    return out.count();
}

QUORB_API(QuorbVertexCacheEntry *) VM_MeshGetVertexCachePtr() { return mp::g_mesh.cache; }
QUORB_API(QuorbTLVertex *) VM_MeshGetTriangleListPtr() { return mp::g_mesh.list; }
