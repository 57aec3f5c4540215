/*
 * Quorb_Olvane: the software rasteriser.
 *
 * This header is the one list of the library's exports (see quorb_export.h
 * for the entry format), kept in sections by subsystem; QUORB_OLVANE_EXPORTS(X)
 * is all of them.  Add an export by adding its entry to its section.
 */
#ifndef QUORB_OLVANE_H
#define QUORB_OLVANE_H

#include "quorb_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Surface descriptor: any pixel buffer with its own viewport and mask colour.
 * Eleven 32-bit words, in this order; made by Olvane_AllocSurfaceDesc and
 * freed by its requester. It never owns the pixels it describes.
 */
typedef struct OlvaneSurfaceDesc {
    int32_t format;      /* pixel format code 1 … 5 */
    uint8_t *pixels;     /* address of pixel (0, 0) */
    int32_t pitch;       /* bytes per row */
    int32_t pitch_shift; /* k when pitch = 2^k (k 0 … 23), else 0 */
    int32_t width;
    int32_t height;
    int32_t mask_colour; /* transparent colour when used as a source */
    int32_t vp_left;     /* viewport; right and bottom exclusive */
    int32_t vp_top;
    int32_t vp_right;
    int32_t vp_bottom;
} OlvaneSurfaceDesc;

/* Pixel formats, buffers, viewports, descriptors, draw modes. */
#define QUORB_OLVANE_EXPORTS_CORE(X) \
    X(int32_t, Olvane_Init_Lib, 0, (void)) \
    X(void *, Olvane_SetBuffer, 12, (void *pixels, int32_t pitch, int32_t format)) \
    X(void *, Olvane_SetSrcBuffer, 12, (void *pixels, int32_t pitch, int32_t format)) \
    X(void *, Olvane_SetSrcBlendBuffer, 12, (void *pixels, int32_t pitch, int32_t format)) \
    X(int32_t, Olvane_SetBufferViewPort, 16, (int32_t x1, int32_t y1, int32_t x2, int32_t y2)) \
    X(int32_t, Olvane_ImageInViewPort, 16, (int32_t x, int32_t y, int32_t width, int32_t height)) \
    X(int32_t, Olvane_BankPTR, 4, (int32_t value)) \
    X(int32_t, Olvane_SetInkAlpha, 4, (int32_t level)) \
    X(int32_t, Olvane_GetInkAlpha, 0, (void)) \
    X(int32_t, CPU_CheckMMX, 0, (void)) \
    X(int32_t, Olvane_SetMMXState, 4, (int32_t flag)) \
    X(int32_t, Olvane_GetMMXState, 0, (void)) \
    X(int32_t, Olvane_SetDebug, 8, (int32_t slot, int32_t value)) \
    X(int32_t, Olvane_GetDebug, 4, (int32_t slot)) \
    X(OlvaneSurfaceDesc *, Olvane_AllocSurfaceDesc, 20, \
      (int32_t format, void *pixels, int32_t pitch, int32_t width, int32_t height)) \
    X(int32_t, Olvane_FreeSurfaceDesc, 4, (OlvaneSurfaceDesc *desc)) \
    X(OlvaneSurfaceDesc *, Olvane_SetSurfaceDescVP, 20, \
      (OlvaneSurfaceDesc *desc, int32_t x1, int32_t y1, int32_t x2, int32_t y2)) \
    X(OlvaneSurfaceDesc *, Olvane_SetSurfaceDescMaskColour, 8, (OlvaneSurfaceDesc *desc, int32_t colour)) \
    X(int32_t, Olvane_GetSurfaceDescType, 4, (OlvaneSurfaceDesc *desc)) \
    X(void, Olvane_DrawPixel, 16, (int32_t x, int32_t y, uint32_t colour, int32_t mode)) \
    /* end of core exports */

/* Colour arithmetic, scalar maths, random numbers, memory fill and copy. */
#define QUORB_OLVANE_EXPORTS_COLOUR_MATHS(X) \
    X(int32_t, Quorb_RGB, 12, (int32_t r, int32_t g, int32_t b)) \
    X(int32_t, Quorb_ARGB, 16, (int32_t a, int32_t r, int32_t g, int32_t b)) \
    X(int32_t, Quorb_RGB_With_AlphaIntensity, 12, (int32_t r, int32_t g, int32_t b)) \
    X(int32_t, Quorb_RGBA, 4, (int32_t colour)) \
    X(int32_t, Quorb_RGBR, 4, (int32_t colour)) \
    X(int32_t, Quorb_RGBG, 4, (int32_t colour)) \
    X(int32_t, Quorb_RGBB, 4, (int32_t colour)) \
    X(int32_t, Quorb_RGB_888to565, 4, (int32_t colour)) \
    X(int32_t, RGBto565, 4, (int32_t colour)) \
    X(int32_t, Quorb_RGB_888to555, 4, (int32_t colour)) \
    X(int32_t, RGBto555, 4, (int32_t colour)) \
    X(int32_t, Quorb_RGB_565to888, 4, (int32_t value)) \
    X(int32_t, Quorb_RGB_555to888, 4, (int32_t value)) \
    X(int32_t, RGBForBuffer, 8, (int32_t colour, int32_t unused)) \
    X(int32_t, Quorb_RGB_GREY, 4, (int32_t colour)) \
    X(int32_t, Quorb_RGB_FADE, 8, (int32_t colour, float percent)) \
    X(int32_t, Quorb_RGB_SCALE, 8, (int32_t colour, int32_t scale)) \
    X(int32_t, Quorb_RGB_ALPHA_BLEND, 12, (int32_t c1, int32_t c2, float percent)) \
    X(int32_t, Quorb_RGB_ALPHA_BLEND_Variable, 12, (int32_t c1, int32_t c2, int32_t alpha)) \
    X(int32_t, Quorb_RGB_DEPTH_CUE, 20, (int32_t c1, int32_t c2, float z, float near_z, float far_z)) \
    X(int32_t, Quorb_RGB_ALPHA_ADD, 8, (int32_t c1, int32_t c2)) \
    X(int32_t, Quorb_RGB_ALPHA_SUB, 8, (int32_t c1, int32_t c2)) \
    X(int32_t, Quorb_RGB_ALPHA_MULT, 8, (int32_t c1, int32_t c2)) \
    X(int32_t, Quorb_RGB_ALPHA_50, 8, (int32_t c1, int32_t c2)) \
    X(int32_t, Quorb_RGB_ALPHA_AND, 8, (int32_t c1, int32_t c2)) \
    X(int32_t, Quorb_RGB_ALPHA_OR, 8, (int32_t c1, int32_t c2)) \
    X(int32_t, Quorb_RGB_ALPHA_XOR, 8, (int32_t c1, int32_t c2)) \
    X(int32_t, Quorb_RNDRGB, 0, (void)) \
    /* The maths results are doubles (returned in st(0) like floats, so a */ \
    /* caller that reads them as float gets them rounded). */ \
    X(double, Quorb_Sin, 4, (float degrees)) \
    X(double, Quorb_Cos, 4, (float degrees)) \
    X(double, Quorb_Tan, 4, (float degrees)) \
    X(double, Quorb_Log, 4, (float x)) \
    X(double, Quorb_Log10, 4, (float x)) \
    X(double, Quorb_Power, 8, (float base, float exponent)) \
    X(double, WrapAngle, 4, (float degrees)) \
    X(double, Quorb_Rnd, 4, (float limit)) \
    X(void, Quorb_Randomize, 4, (int32_t seed)) \
    X(int32_t, Olvane_StartCC, 4, (int32_t slot)) \
    X(uint32_t, Olvane_GetCCTP, 4, (int32_t slot)) \
    /* Raw memory by element size; addresses are 32-bit integers. */ \
    X(void, CopyMemory, 12, (int32_t source, int32_t destination, int32_t length)) \
    X(void, FillMemory, 16, (int32_t destination, int32_t count, int32_t value, int32_t size)) \
    X(void, FillMemoryEx, 20, (int32_t destination, int32_t stride, int32_t count, int32_t value, int32_t size)) \
    X(int32_t, Olvane_FindRunLength, 20, (int32_t address, int32_t direction, int32_t maximum, int32_t size, int32_t value)) \
    /* end of colour and maths exports */

/* Span fillers, strips, lines, boxes, circles, dots. */
#define QUORB_OLVANE_EXPORTS_PRIMITIVES(X) \
    X(void, Olvane_DrawStrip, 20, (int32_t y, int32_t x1, int32_t x2, uint32_t colour, int32_t mode)) \
    X(void, Olvane_WriteLine, 24, (int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t mode)) \
    X(void, Olvane_WriteDrawModeLine, 24, \
      (int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t mode)) \
    X(void, Olvane_WriteLine_32Bit, 24, \
      (int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t spare)) \
    X(void, Olvane_Box, 24, (int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t mode)) \
    X(void, Olvane_ShadeBox, 36, (int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t c1, uint32_t c2, \
                                  uint32_t c3, uint32_t c4, int32_t mode)) \
    X(void, Olvane_Dot, 16, (int32_t x, int32_t y, uint32_t colour, int32_t mode)) \
    X(void, Olvane_FastDot, 16, (int32_t x, int32_t y, uint32_t colour, int32_t mode)) \
    X(uint32_t, Olvane_Point, 8, (int32_t x, int32_t y)) \
    X(uint32_t, Olvane_FastPoint, 8, (int32_t x, int32_t y)) \
    X(uint32_t, Olvane_FastPoint_JT, 8, (int32_t x, int32_t y)) \
    X(uint32_t, Olvane_PeekSurface, 12, (OlvaneSurfaceDesc *desc, int32_t x, int32_t y)) \
    X(void, Olvane_PokeSurface, 16, (OlvaneSurfaceDesc *desc, int32_t x, int32_t y, uint32_t colour)) \
    X(void, Olvane_PokeSurfaceNC, 16, (OlvaneSurfaceDesc *desc, int32_t x, int32_t y, uint32_t colour)) \
    X(int32_t, Olvane_PixelRunLength, 20, (int32_t x, int32_t y, int32_t dx, int32_t dy, uint32_t colour)) \
    X(void, Olvane_PeekPixelStrip, 20, \
      (OlvaneSurfaceDesc *desc, int32_t x1, int32_t x2, int32_t y, uint32_t *out)) \
    X(void, Olvane_Circle, 20, (int32_t cx, int32_t cy, int32_t r, uint32_t colour, int32_t mode)) \
    X(void, Olvane_Ellipse, 24, (int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t colour, int32_t mode)) \
    X(void, Olvane_FilledEllipse, 24, \
      (int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t colour, int32_t mode)) \
    X(void, Olvane_FilledEllipseNC, 24, \
      (int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t colour, int32_t mode)) \
    X(void, Olvane_OpenCircle, 20, (int32_t cx, int32_t cy, int32_t r, uint32_t colour, int32_t mode)) \
    X(void, Olvane_OpenEllipse, 24, \
      (int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t colour, int32_t mode)) \
    X(void, Olvane_OpenEllipseFX, 28, \
      (int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t colour, int32_t mode, int32_t inside)) \
    /* end of primitive exports */

/*
 * Sprite draw mode record: how textured drawing treats its texels. Made by
 * TPD_Alloc or TPD_BuildSpriteDrawMode, freed by TPD_Free; the host keeps the
 * pointer and passes it to the textured drawing exports.
 */
typedef struct OlvaneTexelEffect {
    int32_t type;    /* 0 ends the list */
    uint32_t *src;   /* words read (null: the library's texel line, or its */
    uint32_t *dst;   /* gouraud line as the source of types 5 to 7)        */
    int32_t param[4];
} OlvaneTexelEffect;

#define OLVANE_TEXEL_EFFECTS 32

typedef struct OlvaneSpriteDrawMode {
    int32_t masked;           /* mask-coloured texels keep the destination */
    int32_t filtered;         /* kept texels are bilinear samples */
    int32_t mask_compression; /* masking happens while fetching */
    int32_t effect_count;
    OlvaneTexelEffect effects[OLVANE_TEXEL_EFFECTS];
    int32_t output_mode;      /* 0 none, 1 copy, 2 level, 3 50 %, 4 add, 5 subtract */
    int32_t output_param;
    int32_t blend_level;      /* 1 … 253, output mode 2 */
    int32_t gouraud;          /* the gouraud line is filled before the effects */
} OlvaneSpriteDrawMode;

/* Flat, Gouraud and textured polygons; sprite draw modes. */
#define QUORB_OLVANE_EXPORTS_POLYGONS(X) \
    /* Textured drawing and sprite draw modes. */ \
    X(OlvaneSpriteDrawMode *, TPD_Alloc, 0, (void)) \
    X(int32_t, TPD_Free, 4, (OlvaneSpriteDrawMode *rec)) \
    X(int32_t, TPD_AddTexelEffect, 32, (OlvaneSpriteDrawMode *rec, int32_t type, void *src, void *dst, \
                                        int32_t p1, int32_t p2, int32_t p3, int32_t p4)) \
    X(int32_t, TPD_SetOutputEffect, 16, (OlvaneSpriteDrawMode *rec, int32_t effect, int32_t param, int32_t level)) \
    X(OlvaneSpriteDrawMode *, TPD_SetMaskCompression, 8, (OlvaneSpriteDrawMode *rec, int32_t flag)) \
    X(int32_t, TPD_GetMaskCompression, 4, (OlvaneSpriteDrawMode *rec)) \
    X(int32_t, TPD_GetGouruaudState, 4, (OlvaneSpriteDrawMode *rec)) \
    X(int32_t, TPD_UpdateSpriteDrawMode, 20, (OlvaneSpriteDrawMode *rec, int32_t mode, uint32_t tint, \
                                              uint32_t effect_colour, int32_t effect_value)) \
    X(OlvaneSpriteDrawMode *, TPD_BuildSpriteDrawMode, 16, \
      (int32_t mode, uint32_t tint, uint32_t effect_colour, int32_t effect_value)) \
    X(void, Olvane_TriT, 56, (OlvaneSurfaceDesc *src, int32_t x1, int32_t y1, int32_t u1, int32_t v1, int32_t x2, \
                              int32_t y2, int32_t u2, int32_t v2, int32_t x3, int32_t y3, int32_t u3, int32_t v3, \
                              OlvaneSpriteDrawMode *rec)) \
    X(void, Olvane_QuadT, 72, (OlvaneSurfaceDesc *src, int32_t x1, int32_t y1, int32_t u1, int32_t v1, int32_t x2, \
                               int32_t y2, int32_t u2, int32_t v2, int32_t x3, int32_t y3, int32_t u3, int32_t v3, \
                               int32_t x4, int32_t y4, int32_t u4, int32_t v4, OlvaneSpriteDrawMode *rec)) \
    X(void, Olvane_DrawTexturedPoly, 12, (OlvaneSurfaceDesc *src, int32_t count, OlvaneSpriteDrawMode *rec)) \
    X(void, Olvane_DrawTexture, 16, (OlvaneSurfaceDesc *src, int32_t x, int32_t y, OlvaneSpriteDrawMode *rec)) \
    X(void, Olvane_HoriTextureStrip, 28, \
      (int32_t x1, int32_t u1, int32_t v1, int32_t x2, int32_t u2, int32_t v2, int32_t y)) \
    X(void, Olvane_VertTextureStrip, 28, \
      (int32_t y1, int32_t u1, int32_t v1, int32_t y2, int32_t u2, int32_t v2, int32_t x)) \
    /* end of textured exports */ \
    /* Flat polygons; colours 0xAARRGGBB, mode bits 4 to 15 (solid when clear). */ \
    X(void, Olvane_Tri, 32, \
      (int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, uint32_t colour, int32_t mode)) \
    X(void, Olvane_Quad, 40, (int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, \
                              int32_t y4, uint32_t colour, int32_t mode)) \
    /* Gouraud polygons: vertex colours interpolated per channel. */ \
    X(void, Olvane_TriG, 40, (int32_t x1, int32_t y1, uint32_t c1, int32_t x2, int32_t y2, uint32_t c2, int32_t x3, \
                              int32_t y3, uint32_t c3, int32_t mode)) \
    X(void, Olvane_QuadG, 52, (int32_t x1, int32_t y1, uint32_t c1, int32_t x2, int32_t y2, uint32_t c2, int32_t x3, \
                               int32_t y3, uint32_t c3, int32_t x4, int32_t y4, uint32_t c4, int32_t mode)) \
    X(void, Olvane_QuadSetGouraud, 16, (uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4)) \
    X(void, Olvane_DrawGouraudPoly, 8, (int32_t count, int32_t mode)) \
    /* Gouraud strips: plain stores along one row or one column. */ \
    X(void, Olvane_HoriGouraudStrip, 20, (int32_t x1, uint32_t c1, int32_t x2, uint32_t c2, int32_t y)) \
    X(void, Olvane_VertGouraudStrip, 20, (int32_t y1, uint32_t c1, int32_t y2, uint32_t c2, int32_t x)) \
    /* end of polygon exports */

/* Blits and rectangle effects. */
#define QUORB_OLVANE_EXPORTS_BLIT(X) \
    X(void, Olvane_Blit, 32, (int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, int32_t dx, int32_t dy, \
                              uint32_t mask, int32_t mode)) \
    X(void, Olvane_BlitFX, 48, (int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, int32_t dx, int32_t dy, \
                                int32_t flag, uint32_t mask, int32_t mode, uint32_t colour, int32_t use_blend, \
                                int32_t spare)) \
    /* end of blit exports */

/* Rectangle effects, scaling and mirroring. Every effect but the mirror
 * works on a descriptor and covers its viewport (cut to its picture); the
 * mirror works on the destination buffer within the rectangle and the
 * viewport. Scale modes: 0 nearest, 1 two linear steps, 1111 four weights. */
#define QUORB_OLVANE_EXPORTS_EFFECTS(X) \
    X(void, Olvane_FillRect_Fade, 8, (OlvaneSurfaceDesc *desc, int32_t level)) \
    X(void, Olvane_FillRect_GreyScale, 4, (OlvaneSurfaceDesc *desc)) \
    X(void, Olvane_FillRect_Blur, 8, (OlvaneSurfaceDesc *desc, float divisor)) \
    X(void, Olvane_FillRect_Light, 24, (OlvaneSurfaceDesc *desc, int32_t cx, int32_t cy, float intensity, \
                                        float falloff, int32_t spare)) \
    X(void, Olvane_FillRect_PhongMap, 28, (OlvaneSurfaceDesc *desc, int32_t cx, int32_t cy, uint32_t colour, \
                                           float intensity, float falloff, int32_t spare)) \
    X(void, Olvane_MirrorRect, 12, (const int32_t *rect, int32_t horizontal, int32_t vertical)) \
    X(void, Olvane_ScaleSurface, 12, (OlvaneSurfaceDesc *src, OlvaneSurfaceDesc *dst, int32_t mode)) \
    X(void, Olvane_PrepareFXSurface, 12, (OlvaneSurfaceDesc *src, OlvaneSurfaceDesc *dst, int32_t flag)) \
    /* row must hold x2 - x1 words; the result is 1 when the colour was met */ \
    X(int32_t, Olvane_CopyRect_MoveMapBlk, 40, (OlvaneSurfaceDesc *src, int32_t x1, int32_t y1, int32_t x2, \
                                                int32_t y2, OlvaneSurfaceDesc *dst, int32_t dx, int32_t dy, \
                                                uint32_t *row, uint32_t colour)) \
    /* end of effect exports */

/*
 * Span buffers: caller memory describing a shape row by row, for pixel-exact
 * collision. Every word is a signed 32-bit value; the library never
 * allocates, frees or clips them. A builder writes nothing past the sizes
 * below, so a buffer made that large is always enough; a shape taller than
 * 2^26 rows (no 32-bit process could hold it) gets its header alone, with
 * count 0. Rebuild a shape's buffer when it moves; compare it as often as
 * needed.
 *
 * Collision vertex buffer (read only): 32 words, x at 0 … 7, y at 8 … 15,
 * u at 16 … 23, v at 24 … 31 (Olvane_GetVertexBufferModulo gives the 32 bytes
 * between the arrays). Vertices in either winding; x within -32768 … 32767.
 * At most 8 vertices: a count outside 0 … 8 (or a null vertex buffer) gives
 * an empty buffer (header 0, 0, 0).
 *
 * Filled span buffer: a header (count, top, bottom), then rows (y, x-left,
 * x-right), x-right exclusive. A shape covers rows top … bottom - 1.
 * Comparisons look at the first count - 1 rows only, and match rows by
 * their own y (rows may come in any order, several to a y for shapes).
 *   builder                              rows written         words to provide
 *   CreateSpanCollision_Polygon          max y - min y        3 + 3 * (max y - min y)
 *   CreateSpanCollision_Rect             |y2 - y1|            3 + 3 * |y2 - y1|
 *   CreateSpanCollision_Ellipse          2 * ry - 1 (ry >= 1) 3 + 3 * max(0, 2 * ry - 1)
 *   CreateSpanCollision_Line             at most |y2 - y1| + 1 3 + 3 * (|y2 - y1| + 1)
 *   CreateSpanCollision_ShapeSpanBuffer  one per kept pair    3 + 3 * (crossings / 2)
 *     (crossings: those stored in rows top … bottom - 1; at most
 *      (free offset - 12) / 12 for a pool started at 12)
 * Polygon rows are (y, left, right) for y = min y … max y - 1; a polygon
 * whose walk ends early (not monotone in y) gets empty rows (y, 0, 0) for
 * the rest. The ellipse's last row is its apex, empty. A line is two pixels
 * thick where steep; its last row is never looked at.
 *
 * Textured span buffer: a header of 6 words (top, bottom, texture pixel
 * address, texture format, texture pitch, mask colour in the texture's
 * format), then one row of 7 words (y, x-left, u-left, v-left, x-right,
 * u-right, v-right; u and v 16.16) for each y from top to bottom - 1, then
 * 7 zero words. Size: 6 + 7 * (max y - min y + 1) words. Built over the
 * source buffer (Olvane_SetSrcBuffer), which must stay in place, and
 * locked, while the buffer is compared. Vertex u and v below 0 are taken as
 * 0, u past the last column the pitch holds as that column; keep every
 * vertex v below the texture's height (and u below its width where the
 * pitch is wider than a row) and every texel a comparison reads lies in the
 * texture, since texel coordinates never leave the range the vertices span.
 *
 * Comparisons answer 1 on a shared pixel, else 0:
 *   Olvane_CompareTexturedSpans(a, b)          rows both buffers have, but
 *                                              the last of them
 *   Olvane_CompareFilledToTexturedSpans(f, t)  the first count - 1 rows of f
 *   Olvane_CompareFilledSpans(a, b)            the first count - 1 rows of each
 * Two rows sharing fewer than 2 columns are passed over. A textured pixel
 * counts where its texel (nearest, from the row's u and v stepped per pixel)
 * is not the mask colour: 16-bit and 24-bit textures by their stored value,
 * format 4 by its colour bits (the top byte is ignored), format 5 by all 32
 * bits. Each texture is read in its own format, whatever the other's. A
 * texture of no valid format, or a null one, is never hit.
 *
 * Shapes: a shape row table of 1 + rows words (word 0 the pool's next free
 * byte offset, word r + 1 the first crossing of row r, 0 for none) and a node
 * pool of 12 bytes per crossing above the starting free offset (start it at
 * 12: offset 0 means no node). Node: next offset, a spare word, x (float).
 * Shape_Set_Buffers names both; reset word 0 and the heads before each
 * shape. An edge adds one crossing per row it crosses, at most
 * bottom - top; rows below 0 are never stored, and a free offset below 0
 * stores nothing. Olvane_Draw_Shape_Span_Buffer takes the heads themselves
 * (row table + 1) and reads rows max(viewport top, 0) … viewport bottom - 1,
 * so the table needs 1 + viewport bottom words; it fills from each odd
 * crossing to the next (x truncated toward zero), cut to the viewport.
 * Drawing and conversion empty the rows they visit; the free offset stays.
 * Both follow only nodes below the free offset, and no more of them than
 * were handed out.
 */
#define OLVANE_SPAN_MAX_VERTICES 8

/* Span buffers, collision and shapes. */
#define QUORB_OLVANE_EXPORTS_COLLISION(X) \
    X(void, CreateSpanCollision_Polygon, 12, (const int32_t *vertices, int32_t count, int32_t *filled)) \
    X(void, CreateSpanCollision_Line, 20, (int32_t *filled, int32_t x1, int32_t y1, int32_t x2, int32_t y2)) \
    X(void, CreateSpanCollision_Ellipse, 20, (int32_t *filled, int32_t cx, int32_t cy, int32_t rx, int32_t ry)) \
    X(void, CreateSpanCollision_Rect, 20, (int32_t *filled, int32_t x1, int32_t y1, int32_t x2, int32_t y2)) \
    X(int32_t, CreateSpanCollision_ShapeSpanBuffer, 28, (int32_t *filled, int32_t left, int32_t top, \
                                                         int32_t right, int32_t bottom, int32_t *row_table, \
                                                         int32_t unused)) \
    X(void, Olvane_SpanBufferCollisionPolygon, 16, \
      (const int32_t *vertices, int32_t count, int32_t *textured, uint32_t mask_colour)) \
    X(int32_t, Olvane_CompareTexturedSpans, 8, (const int32_t *a, const int32_t *b)) \
    X(int32_t, Olvane_CompareFilledToTexturedSpans, 8, (const int32_t *filled, const int32_t *textured)) \
    X(int32_t, Olvane_CompareFilledSpans, 8, (const int32_t *a, const int32_t *b)) \
    X(void, Olvane_DrawSpansEdges, 4, (const int32_t *textured)) \
    X(void, Olvane_Draw_Shape_Span_Buffer, 16, (int32_t *row_heads, int32_t unused, uint32_t colour, int32_t mode)) \
    X(int32_t, Olvane_GetVertexBufferModulo, 0, (void)) \
    X(int32_t *, Shape_Set_Buffers, 8, (int32_t *row_table, void *node_pool)) \
    X(void, Shape_AddVert, 8, (float x, int32_t row)) \
    X(void, Shape_BufferEdge, 24, (float x1, float y1, float x2, float y2, int32_t top, int32_t bottom)) \
    /* end of collision exports */

/* Vertex lists and the fast calculator.
 *
 * Vertex arrays are 32-bit floats x, y (2D) or x, y, z (3D), each vertex a
 * stride of bytes after the one before; a projected vertex is five floats
 * x, y, z, screen x, screen y.  Angles are degrees.  The transforms that do
 * not project may work in place (same array, same stride).  Counts below 1
 * do nothing; Rotate2DVertexList takes the index of its last vertex.
 *
 * Transform record of RotateVertexList and RotateVertexListToCamera: the
 * object is scaled, turned about z, y and x (order 0, as by
 * RotateVertexListXYZ) or about x, y and z (order 1, as by
 * RotateVertexListZYX) and moved to its position; output 0 writes x, y, z,
 * output 1 the projected vertex, screen x = x * project_x / z (0 when
 * z < 1).  A camera record uses only the position, the angles and the two
 * projection factors; the camera's output is always projected.  Other order
 * or output values write nothing. */
typedef struct OlvaneTransform {
    int32_t reserved;          /* word  0 */
    float x, y, z;             /* words 1 .. 3 position */
    float angle_x, angle_y, angle_z; /* words 4 .. 6 */
    float scale_x, scale_y, scale_z; /* words 7 .. 9 (object only) */
    int32_t order;             /* word 10 (object only) */
    int32_t output;            /* word 11 (RotateVertexList only) */
    float project_x, project_y;/* words 12, 13 */
} OlvaneTransform;

#define QUORB_OLVANE_EXPORTS_VERTEX(X) \
    X(void, Rotate2DVertexList, 40, (const void *source, int32_t source_stride, void *destination, \
                                     int32_t destination_stride, float offset_x, float offset_y, float angle, \
                                     float scale_x, float scale_y, int32_t last_index)) \
    X(void, RotateVertexListXYZ, 44, (const void *source, int32_t source_stride, void *destination, \
                                      int32_t destination_stride, float x, float y, float z, float angle_x, \
                                      float angle_y, float angle_z, int32_t count)) \
    X(void, RotateVertexListZYX, 44, (const void *source, int32_t source_stride, void *destination, \
                                      int32_t destination_stride, float x, float y, float z, float angle_x, \
                                      float angle_y, float angle_z, int32_t count)) \
    X(void, RotateVertexList, 24, (const OlvaneTransform *object, const void *source, int32_t source_stride, \
                                   void *destination, int32_t destination_stride, int32_t count)) \
    X(void, RotateVertexListToCamera, 28, (const OlvaneTransform *camera, const OlvaneTransform *object, \
                                           const void *source, int32_t source_stride, void *destination, \
                                           int32_t destination_stride, int32_t count)) \
    /* Interface places kept for hosts: they do nothing (iXYcombined writes */ \
    /* a to words 0 and 3 of the record and b to words 1 and 4). */ \
    X(void, SceneVert_iXYZ, 52, (int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, \
                                 int32_t, int32_t, int32_t, int32_t, int32_t)) \
    X(void, SceneVert_iTransXYZ, 52, (int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, \
                                      int32_t, int32_t, int32_t, int32_t, int32_t)) \
    X(void, SceneVert_iXYZUV, 60, (int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, \
                                   int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)) \
    X(int32_t *, SceneVert_iXYcombined, 12, (int32_t *record, int32_t a, int32_t b)) \
    /* Runs steps operations of program over variables with one float */ \
    /* accumulator; word 0 names the starting variable. */ \
    X(float, Quorb_FastCalc, 12, (float *variables, const int32_t *program, int32_t steps)) \
    /* end of vertex exports */

#define QUORB_OLVANE_EXPORTS(X) \
    QUORB_OLVANE_EXPORTS_CORE(X) QUORB_OLVANE_EXPORTS_COLOUR_MATHS(X) QUORB_OLVANE_EXPORTS_PRIMITIVES(X) \
    QUORB_OLVANE_EXPORTS_POLYGONS(X) QUORB_OLVANE_EXPORTS_BLIT(X) QUORB_OLVANE_EXPORTS_EFFECTS(X) \
    QUORB_OLVANE_EXPORTS_COLLISION(X) QUORB_OLVANE_EXPORTS_VERTEX(X)

/* windows.h defines CopyMemory and FillMemory as macros. Including this
 * header after it gives the names back to the library's exports (include it
 * last, or use RtlCopyMemory and RtlFillMemory for the system's meaning). */
#undef CopyMemory
#undef FillMemory
QUORB_OLVANE_EXPORTS(QUORB_DECLARE_EXPORT)

#ifdef __cplusplus
}
#endif

#endif
