// Vertex-list transforms: scale, rotate in a chosen order, translate, view
// from a camera, project.
//
// Sines and cosines are taken once per call on the processor's own
// instructions and kept as floats; everything per vertex is single
// precision. Scale, rotation and translation fold into one 3 x 4 matrix, so
// each vertex costs one matrix product.
#include <emmintrin.h>

#include <cstdint>

#include "core/maths.h"
#include "quorb_olvane.h"

namespace olvane::vertex {

namespace {

struct SinCos {
    float s, c;
};

SinCos sin_cos(double degrees) {
    const double r = degrees * kDegree;
    return {static_cast<float>(native_sin(r)), static_cast<float>(native_cos(r))};
}

// Rows of a linear map followed by a translation.
struct Affine {
    float m[3][3];
    float t[3];
};

// Rx(ax) * Ry(ay) * Rz(az): z first, then y, then x.
Affine rotation_xyz(float ax, float ay, float az) {
    const SinCos x = sin_cos(ax), y = sin_cos(ay), z = sin_cos(az);
    const float sxsy = x.s * y.s, cxsy = x.c * y.s;
    return Affine{{{y.c * z.c, -y.c * z.s, y.s},
                   {sxsy * z.c + x.c * z.s, x.c * z.c - sxsy * z.s, -x.s * y.c},
                   {x.s * z.s - cxsy * z.c, cxsy * z.s + x.s * z.c, x.c * y.c}},
                  {0, 0, 0}};
}

// Rz(az) * Ry(ay) * Rx(ax): the transpose of the first order's matrix for
// the angles 360 - a (wrapped), which undoes each turn.
Affine rotation_zyx(float ax, float ay, float az) {
    const Affine r = rotation_xyz(static_cast<float>(wrap_angle(360.0f - ax)),
                                  static_cast<float>(wrap_angle(360.0f - ay)),
                                  static_cast<float>(wrap_angle(360.0f - az)));
    Affine out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out.m[i][j] = r.m[j][i];
    return out;
}

// The object's scale, rotation by its order and position; false for an
// order the language does not define.
bool object_affine(const OlvaneTransform &o, Affine &out) {
    if (o.order == 0)
        out = rotation_xyz(o.angle_x, o.angle_y, o.angle_z);
    else if (o.order == 1)
        out = rotation_zyx(o.angle_x, o.angle_y, o.angle_z);
    else
        return false;
    const float scale[3] = {o.scale_x, o.scale_y, o.scale_z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out.m[i][j] *= scale[j];
    out.t[0] = o.x;
    out.t[1] = o.y;
    out.t[2] = o.z;
    return true;
}

struct Vec {
    float x, y, z;
};

inline Vec apply(const Affine &a, float x, float y, float z) {
    return Vec{a.m[0][0] * x + a.m[0][1] * y + a.m[0][2] * z + a.t[0],
               a.m[1][0] * x + a.m[1][1] * y + a.m[1][2] * z + a.t[1],
               a.m[2][0] * x + a.m[2][1] * y + a.m[2][2] * z + a.t[2]};
}

inline const float *at(const void *base, int32_t stride, int32_t i) {
    return reinterpret_cast<const float *>(static_cast<const uint8_t *>(base) + int64_t(stride) * i);
}
inline float *at(void *base, int32_t stride, int32_t i) {
    return reinterpret_cast<float *>(static_cast<uint8_t *>(base) + int64_t(stride) * i);
}

// x, y, z and the screen point, (0, 0) for depths below 1 (NaN is divided,
// as floor(NaN) <= 0 is false). The quotients are formed either way and
// the choice made after, which keeps the loop free of branches.
inline void write_projected(float *d, float x, float y, float z, float px, float py) {
    const float qx = x * px / z, qy = y * py / z;
    const bool behind = z < 1.0f;
    d[0] = x;
    d[1] = y;
    d[2] = z;
    d[3] = behind ? 0.0f : qx;
    d[4] = behind ? 0.0f : qy;
}

// The matrix columns in SSE registers: each vertex is x * column 0 +
// y * column 1 + z * column 2 + translation, summed in the same order as
// apply() so the results are the same floats, three lanes at a time.
template <bool Projected>
void transform(const Affine &a, float px, float py, const void *src, int32_t ss, void *dst, int32_t ds,
               int32_t count) {
    const __m128 c0 = _mm_setr_ps(a.m[0][0], a.m[1][0], a.m[2][0], 0);
    const __m128 c1 = _mm_setr_ps(a.m[0][1], a.m[1][1], a.m[2][1], 0);
    const __m128 c2 = _mm_setr_ps(a.m[0][2], a.m[1][2], a.m[2][2], 0);
    const __m128 t = _mm_setr_ps(a.t[0], a.t[1], a.t[2], 0);
    const __m128 scale = _mm_setr_ps(px, py, 0, 0);
    const __m128 one = _mm_set1_ps(1.0f);
    const uint8_t *s = static_cast<const uint8_t *>(src);
    uint8_t *d = static_cast<uint8_t *>(dst);
    for (int32_t i = 0; i < count; ++i, s += ss, d += ds) {
        // Three single loads: a vertex may end where its array ends.
        const float *v = reinterpret_cast<const float *>(s);
        const __m128 x = _mm_set1_ps(v[0]), y = _mm_set1_ps(v[1]), z = _mm_set1_ps(v[2]);
        __m128 r = _mm_mul_ps(c0, x);
        r = _mm_add_ps(r, _mm_mul_ps(c1, y));
        r = _mm_add_ps(r, _mm_mul_ps(c2, z));
        r = _mm_add_ps(r, t);
        float *out = reinterpret_cast<float *>(d);
        _mm_storel_pi(reinterpret_cast<__m64 *>(out), r);
        const __m128 depth = _mm_shuffle_ps(r, r, _MM_SHUFFLE(2, 2, 2, 2));
        _mm_store_ss(out + 2, depth);
        if constexpr (Projected) {
            // x * px / z and y * py / z, or 0 for depths below 1 (NaN divides).
            const __m128 q = _mm_div_ps(_mm_mul_ps(r, scale), depth);
            const __m128 behind = _mm_cmplt_ps(depth, one);
            _mm_storel_pi(reinterpret_cast<__m64 *>(out + 3), _mm_andnot_ps(behind, q));
        }
    }
}

}  // namespace

}  // namespace olvane::vertex

namespace vx = olvane::vertex;

QUORB_API(void) Rotate2DVertexList(const void *source, int32_t source_stride, void *destination,
                                   int32_t destination_stride, float offset_x, float offset_y, float angle,
                                   float scale_x, float scale_y, int32_t last_index) {
    if (!source || !destination || last_index < 0) return;
    const vx::SinCos r = vx::sin_cos(angle);
    // last_index + 1 vertices; the count of INT32_MAX + 1 needs the 64-bit form.
    for (int64_t i = 0; i <= last_index; ++i) {
        const float *s = vx::at(source, source_stride, static_cast<int32_t>(i));
        const float x = (s[0] + offset_x) * scale_x, y = (s[1] + offset_y) * scale_y;
        float *d = vx::at(destination, destination_stride, static_cast<int32_t>(i));
        d[0] = x * r.c - y * r.s;
        d[1] = x * r.s + y * r.c;
    }
}

namespace {

void rotate_list(const vx::Affine &rotation, const void *source, int32_t source_stride, void *destination,
                 int32_t destination_stride, float x, float y, float z, int32_t count) {
    if (!source || !destination || count <= 0) return;
    vx::Affine a = rotation;
    a.t[0] = x;
    a.t[1] = y;
    a.t[2] = z;
    vx::transform<false>(a, 0, 0, source, source_stride, destination, destination_stride, count);
}

}  // namespace

QUORB_API(void) RotateVertexListXYZ(const void *source, int32_t source_stride, void *destination,
                                    int32_t destination_stride, float x, float y, float z, float angle_x,
                                    float angle_y, float angle_z, int32_t count) {
    if (count <= 0) return;
    rotate_list(vx::rotation_xyz(angle_x, angle_y, angle_z), source, source_stride, destination,
                destination_stride, x, y, z, count);
}

QUORB_API(void) RotateVertexListZYX(const void *source, int32_t source_stride, void *destination,
                                    int32_t destination_stride, float x, float y, float z, float angle_x,
                                    float angle_y, float angle_z, int32_t count) {
    if (count <= 0) return;
    rotate_list(vx::rotation_zyx(angle_x, angle_y, angle_z), source, source_stride, destination,
                destination_stride, x, y, z, count);
}

QUORB_API(void) RotateVertexList(const OlvaneTransform *object, const void *source, int32_t source_stride,
                                 void *destination, int32_t destination_stride, int32_t count) {
    if (!object || !source || !destination || count <= 0) return;
    vx::Affine a;
    if (!vx::object_affine(*object, a)) return;
    if (object->output == 0)
        vx::transform<false>(a, 0, 0, source, source_stride, destination, destination_stride, count);
    else if (object->output == 1)
        vx::transform<true>(a, object->project_x, object->project_y, source, source_stride, destination,
                            destination_stride, count);
}

QUORB_API(void) RotateVertexListToCamera(const OlvaneTransform *camera, const OlvaneTransform *object,
                                         const void *source, int32_t source_stride, void *destination,
                                         int32_t destination_stride, int32_t count) {
    if (!camera || !object || !source || !destination || count <= 0) return;
    vx::Affine a;
    if (!vx::object_affine(*object, a)) return;
    const vx::SinCos al = vx::sin_cos(olvane::wrap_angle(camera->angle_x));
    const vx::SinCos be = vx::sin_cos(olvane::wrap_angle(180.0f - camera->angle_y));
    const vx::SinCos ga = vx::sin_cos(olvane::wrap_angle(camera->angle_z));
    const float cx = camera->x, cy = camera->y, cz = camera->z;
    const float px = camera->project_x, py = camera->project_y;
    for (int32_t i = 0; i < count; ++i) {
        const float *s = vx::at(source, source_stride, i);
        const vx::Vec w = vx::apply(a, s[0], s[1], s[2]);
        // The camera looks along -z: only x keeps its sign.
        const float dx = w.x - cx, dy = cy - w.y, dz = cz - w.z;
        const float e1 = dx * ga.c - dy * ga.s, e2 = dx * ga.s + dy * ga.c;
        const float f1 = dz * be.c + e1 * be.s, f2 = dz * be.s - e1 * be.c;
        const float g1 = e2 * al.s + f1 * al.c, g2 = e2 * al.c - f1 * al.s;
        vx::write_projected(vx::at(destination, destination_stride, i), f2, g2, g1, px, py);
    }
}

QUORB_API(void) SceneVert_iXYZ(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t, int32_t, int32_t, int32_t) {}

QUORB_API(void) SceneVert_iTransXYZ(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                    int32_t, int32_t, int32_t, int32_t, int32_t) {}

QUORB_API(void) SceneVert_iXYZUV(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                 int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

QUORB_API(int32_t *) SceneVert_iXYcombined(int32_t *record, int32_t a, int32_t b) {
    if (record) {
        record[0] = record[3] = a;
        record[1] = record[4] = b;
    }
    return record;
}
