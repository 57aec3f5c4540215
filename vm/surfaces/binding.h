// Binding of the graphics library: the memory manager binds it when it opens
// and releases it when it closes. Every drawing command reaches the library
// through the entry table below, never by linking against it.
#pragma once

#include <cstdint>

#include "quorb_olvane.h"

namespace quorb::surfaces {

// Argument types of the library's routines as it exports them.
using Desc = OlvaneSurfaceDesc;
using Mode = OlvaneSpriteDrawMode;

// One row per entry, in binding order: member, decorated name, function type.
// Rows 20, 21, 25 and 26 are the library's own ways to the gouraud-lit and
// whole-texture forms (it has no separate TG and TI entry points).
#define QUORB_GRAPHICS_ENTRIES(X)                                                                               \
    X(set_buffer, "_Olvane_SetBuffer@12", void *, (void *, int32_t, int32_t))                                  \
    X(set_src_buffer, "_Olvane_SetSrcBuffer@12", void *, (void *, int32_t, int32_t))                           \
    X(set_src_blend_buffer, "_Olvane_SetSrcBlendBuffer@12", void *, (void *, int32_t, int32_t))                \
    X(set_viewport, "_Olvane_SetBufferViewPort@16", int32_t, (int32_t, int32_t, int32_t, int32_t))             \
    X(dot, "_Olvane_Dot@16", void, (int32_t, int32_t, uint32_t, int32_t))                                      \
    X(fast_dot, "_Olvane_FastDot@16", void, (int32_t, int32_t, uint32_t, int32_t))                             \
    X(point, "_Olvane_Point@8", uint32_t, (int32_t, int32_t))                                                  \
    X(fast_point, "_Olvane_FastPoint@8", uint32_t, (int32_t, int32_t))                                         \
    X(pixel_run_length, "_Olvane_PixelRunLength@20", int32_t, (int32_t, int32_t, int32_t, int32_t, uint32_t))  \
    X(peek_pixel_strip, "_Olvane_PeekPixelStrip@20", void, (Desc *, int32_t, int32_t, int32_t, uint32_t *))    \
    X(box, "_Olvane_Box@24", void, (int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t))                    \
    X(shade_box, "_Olvane_ShadeBox@36", void,                                                                  \
      (int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t, uint32_t, int32_t))                  \
    X(circle, "_Olvane_Circle@20", void, (int32_t, int32_t, int32_t, uint32_t, int32_t))                       \
    X(ellipse, "_Olvane_Ellipse@24", void, (int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t))            \
    X(write_line, "_Olvane_WriteLine@24", void, (int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t))       \
    X(write_draw_mode_line, "_Olvane_WriteDrawModeLine@24", void,                                              \
      (int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t))                                                 \
    X(tri, "_Olvane_Tri@32", void, (int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t))  \
    X(tri_g, "_Olvane_TriG@40", void,                                                                          \
      (int32_t, int32_t, uint32_t, int32_t, int32_t, uint32_t, int32_t, int32_t, uint32_t, int32_t))           \
    X(tri_t, "_Olvane_TriT@56", void,                                                                          \
      (Desc *, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,       \
       int32_t, int32_t, Mode *))                                                                              \
    X(quad_set_gouraud, "_Olvane_QuadSetGouraud@16", void, (uint32_t, uint32_t, uint32_t, uint32_t))           \
    X(draw_textured_poly, "_Olvane_DrawTexturedPoly@12", void, (Desc *, int32_t, Mode *))                      \
    X(quad, "_Olvane_Quad@40", void,                                                                           \
      (int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t))             \
    X(quad_g, "_Olvane_QuadG@52", void,                                                                        \
      (int32_t, int32_t, uint32_t, int32_t, int32_t, uint32_t, int32_t, int32_t, uint32_t, int32_t, int32_t,   \
       uint32_t, int32_t))                                                                                     \
    X(quad_t, "_Olvane_QuadT@72", void,                                                                        \
      (Desc *, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,       \
       int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, Mode *))                                          \
    X(draw_texture, "_Olvane_DrawTexture@16", void, (Desc *, int32_t, int32_t, Mode *))                        \
    X(draw_gouraud_poly, "_Olvane_DrawGouraudPoly@8", void, (int32_t, int32_t))                                \
    X(hori_gouraud_strip, "_Olvane_HoriGouraudStrip@20", void, (int32_t, uint32_t, int32_t, uint32_t, int32_t)) \
    X(vert_gouraud_strip, "_Olvane_VertGouraudStrip@20", void, (int32_t, uint32_t, int32_t, uint32_t, int32_t)) \
    X(hori_texture_strip, "_Olvane_HoriTextureStrip@28", void,                                                 \
      (int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t))                                         \
    X(vert_texture_strip, "_Olvane_VertTextureStrip@28", void,                                                 \
      (int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t))                                         \
    X(draw_shape_span_buffer, "_Olvane_Draw_Shape_Span_Buffer@16", void, (int32_t *, int32_t, uint32_t, int32_t)) \
    X(blit, "_Olvane_Blit@32", void, (int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t)) \
    X(blit_fx, "_Olvane_BlitFX@48", void,                                                                   \
      (int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t, uint32_t, int32_t,    \
       int32_t))                                                                                               \
    X(fill_rect_fade, "_Olvane_FillRect_Fade@8", void, (Desc *, int32_t))                                      \
    X(fill_rect_grey_scale, "_Olvane_FillRect_GreyScale@4", void, (Desc *))                                    \
    X(fill_rect_phong_map, "_Olvane_FillRect_PhongMap@28", void,                                               \
      (Desc *, int32_t, int32_t, uint32_t, float, float, int32_t))                                             \
    X(fill_rect_light, "_Olvane_FillRect_Light@24", void, (Desc *, int32_t, int32_t, float, float, int32_t))   \
    X(mirror_rect, "_Olvane_MirrorRect@12", void, (const int32_t *, int32_t, int32_t))                         \
    X(rnd, "_Quorb_Rnd@4", double, (float))

// The graphics entry table: every slot null until bound; a null slot makes
// the commands that need it draw nothing.
struct GraphicsEntries {
#define QUORB_GRAPHICS_SLOT(member, name, ret, params) ret(QUORB_CALL *member) params;
    QUORB_GRAPHICS_ENTRIES(QUORB_GRAPHICS_SLOT)
#undef QUORB_GRAPHICS_SLOT
};

// The binding: the module the VM loaded, the probe for undecorated exports
// and the entries.
struct GraphicsBinding {
    void *module;
    void *probe;
    GraphicsEntries entries;
};

extern GraphicsBinding g_binding;

inline const GraphicsEntries &gfx() { return g_binding.entries; }

// Number of rows in the entry table.
int32_t graphics_entry_count();

// True when the graphics library was loaded and its entries looked up.
bool bind_graphics_library();
// Unloads the library and forgets the VM's surface choices (the banks they
// name go with the table that is closing).
void release_graphics_library();

}  // namespace quorb::surfaces
