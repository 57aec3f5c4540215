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

/* Pixel formats, buffers, viewports, descriptors, draw modes. */
#define QUORB_OLVANE_EXPORTS_CORE(X) \
    X(int32_t, Olvane_Init_Lib, 0, (void)) \
    /* end of core exports */

/* Colour arithmetic, scalar maths, random numbers, memory fill and copy. */
#define QUORB_OLVANE_EXPORTS_COLOUR_MATHS(X) \
    /* end of colour and maths exports */

/* Span fillers, strips, lines, boxes, circles, dots. */
#define QUORB_OLVANE_EXPORTS_PRIMITIVES(X) \
    /* end of primitive exports */

/* Flat, Gouraud and textured polygons; sprite draw modes. */
#define QUORB_OLVANE_EXPORTS_POLYGONS(X) \
    /* end of polygon exports */

/* Blits and rectangle effects. */
#define QUORB_OLVANE_EXPORTS_BLIT(X) \
    /* end of blit exports */

/* Span buffers, collision and shapes. */
#define QUORB_OLVANE_EXPORTS_COLLISION(X) \
    /* end of collision exports */

/* Vertex lists and the fast calculator. */
#define QUORB_OLVANE_EXPORTS_VERTEX(X) \
    /* end of vertex exports */

#define QUORB_OLVANE_EXPORTS(X) \
    QUORB_OLVANE_EXPORTS_CORE(X) QUORB_OLVANE_EXPORTS_COLOUR_MATHS(X) QUORB_OLVANE_EXPORTS_PRIMITIVES(X) \
    QUORB_OLVANE_EXPORTS_POLYGONS(X) QUORB_OLVANE_EXPORTS_BLIT(X) \
    QUORB_OLVANE_EXPORTS_COLLISION(X) QUORB_OLVANE_EXPORTS_VERTEX(X)

QUORB_OLVANE_EXPORTS(QUORB_DECLARE_EXPORT)

#ifdef __cplusplus
}
#endif

#endif
