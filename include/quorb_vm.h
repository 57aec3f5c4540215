/*
 * Quorb_VM: the bytecode virtual machine and the language's run-time library.
 *
 * This header is the one list of the library's exports (see quorb_export.h
 * for the entry format) and the records the VM shares with its host.  The
 * list is kept in sections, one per subsystem; QUORB_VM_EXPORTS(X) is all of
 * them.  Add an export by adding its entry to its subsystem's section.
 */
#ifndef QUORB_VM_H
#define QUORB_VM_H

#include "quorb_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Records shared with the host ------------------------------------- */

/* One VM stack entry: three 32-bit words.  An address entry pushed by the
 * VM (GOSUB, CALL) holds the absolute address of the code word where
 * execution resumes; both targets are 32-bit, so it fits the value word. */
typedef struct QuorbStackEntry {
    int32_t reserved;
    int32_t kind;  /* 1 address, 2 integer, 3 float, 4 string */
    int32_t value;
} QuorbStackEntry;

/* A program, as VM_AllocProgram hands it out. */
typedef struct QuorbProgram {
    int32_t *code;
    int32_t *ints;
    float *floats;
    int32_t reserved0;
    int32_t stack_capacity;
    int32_t stack_count;
    QuorbStackEntry *stack;
    int32_t pc;
    int32_t executed_cycles;
    int32_t last_state;
    int32_t reserved1;
} QuorbProgram;

/* One entry of a string cache (Create_VM_StringCache): 16 bytes. in_use is 1
 * while the entry lends its 128-byte buffer, which it keeps in buffer. */
typedef struct QuorbStringCacheEntry {
    int32_t in_use;
    char *buffer;
    int32_t reserved[2];
} QuorbStringCacheEntry;

/* ---- Screen and image records -------------------------------------------
 *
 * Screens (bank type 8, made and filled by the host) and images (bank type 9,
 * made by the VM) are the surfaces the drawing commands work on.  Both are
 * read and written at these byte offsets by host and VM alike.  Every field
 * is a 32-bit little-endian word; pointers are 32-bit.  The DirectX pointers
 * are IDirectDraw7, IDirectDrawSurface7 and IDirect3DDevice7 objects.
 *
 * Representation codes, used both as image-type bits and as render-to
 * values: 1 video surface, 2 FX buffer (pixels in a bank), 4 texture
 * surface; 0x100 is an image-type bit only (video surface in system memory).
 */

/* Where a surface's pixels can be touched right now.  Locking fills the
 * first three words; unlocking clears only "locked".  "format" is a pixel
 * format code (1 565, 2 555, 3 packed 24-bit, 4 32-bit). */
typedef struct QuorbLockRecord {
    int32_t locked;
    uint8_t *pixels; /* pixel (0, 0) */
    int32_t pitch;   /* bytes from one row to the next */
    int32_t format;
} QuorbLockRecord;

/* Clip rectangle: left and top inclusive, right and bottom exclusive. */
typedef struct QuorbViewport {
    int32_t left, top, right, bottom;
} QuorbViewport;

/* Screen record.  The VM reads only the named fields and writes only the lock
 * record and the viewport; the host_* words are the host's own.  A host may
 * allocate a larger bank and keep more after the last field. */
typedef struct QuorbScreenRecord {
    int32_t host_0;            /*  0 */
    int32_t width;             /*  4 pixels */
    int32_t height;            /*  8 pixels */
    int32_t depth;             /* 12 bits per pixel of the display: 16, 24 or 32 */
    QuorbViewport viewport;    /* 16 */
    QuorbLockRecord lock;      /* 32 format: the display's format code at all times */
    int32_t host_48[4];        /* 48 */
    int32_t image_type;        /* 64 */
    int32_t render_to;         /* 68 1 (4 is handled the same way) */
    void *ddraw;               /* 72 IDirectDraw7 that makes the screen's images */
    int32_t host_76;           /* 76 */
    void *display_surface;     /* 80 IDirectDrawSurface7 drawn on and blitted to */
    int32_t host_84[2];        /* 84 */
    void *device;              /* 92 IDirect3DDevice7 offering texture formats */
} QuorbScreenRecord;

/* Image record: 140 bytes, allocated zero-filled by the VM.  The six words
 * from has_fx on are the FX record; image_type and render_to are the type
 * pair.  Reserved words stay 0. */
typedef struct QuorbImageRecord {
    int32_t marker;            /*   0 1 for every image */
    int32_t width;             /*   4 */
    int32_t height;            /*   8 */
    int32_t depth;             /*  12 as given at creation */
    int32_t mask_colour;       /*  16 */
    int32_t screen;            /*  20 bank handle of the screen it was made for */
    QuorbLockRecord lock;      /*  24 */
    int32_t reserved_40[4];    /*  40 */
    int32_t image_type;        /*  56 creation flags */
    int32_t render_to;         /*  60 1, 2 or 4 */
    void *ddraw;               /*  64 the screen's IDirectDraw7 */
    int32_t has_video;         /*  68 */
    void *video_surface;       /*  72 IDirectDrawSurface7 */
    int32_t has_fx;            /*  76 */
    int32_t fx_bank;           /*  80 bank handle of the FX pixels */
    int32_t reserved_84;       /*  84 */
    uint8_t *fx_pixels;        /*  88 data address of the FX bank */
    int32_t fx_pitch;          /*  92 */
    int32_t fx_format;         /*  96 */
    int32_t reserved_100[4];   /* 100 */
    int32_t has_texture;       /* 116 */
    void *texture_surface;     /* 120 IDirectDrawSurface7 */
    QuorbViewport viewport;    /* 124 */
} QuorbImageRecord;

/* (__builtin_offsetof: <stddef.h> cannot be included inside extern "C".) */
#ifdef __cplusplus
#  define QUORB_RECORD_ASSERT(e) static_assert(e, #e)
#else
#  define QUORB_RECORD_ASSERT(e) _Static_assert(e, #e)
#endif
QUORB_RECORD_ASSERT(sizeof(QuorbLockRecord) == 16);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbScreenRecord, width) == 4);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbScreenRecord, depth) == 12);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbScreenRecord, viewport) == 16);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbScreenRecord, lock) == 32);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbScreenRecord, image_type) == 64);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbScreenRecord, render_to) == 68);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbScreenRecord, ddraw) == 72);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbScreenRecord, display_surface) == 80);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbScreenRecord, device) == 92);
QUORB_RECORD_ASSERT(sizeof(QuorbScreenRecord) == 96);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbImageRecord, mask_colour) == 16);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbImageRecord, screen) == 20);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbImageRecord, lock) == 24);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbImageRecord, image_type) == 56);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbImageRecord, render_to) == 60);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbImageRecord, ddraw) == 64);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbImageRecord, video_surface) == 72);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbImageRecord, has_fx) == 76);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbImageRecord, fx_pixels) == 88);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbImageRecord, fx_format) == 96);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbImageRecord, has_texture) == 116);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbImageRecord, texture_surface) == 120);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbImageRecord, viewport) == 124);
QUORB_RECORD_ASSERT(sizeof(QuorbImageRecord) == 140);
/* ---- end of screen and image records ------------------------------------ */

/* ---- Window and mouse records --------------------------------------------
 *
 * Both live in banks that the host allocates and fills; the VM reads and
 * writes only the named fields, the host_* words are the host's own.  A bank
 * smaller than the record is no record: the commands answer 0 and touch
 * nothing. */

/* A window's placement, the system's 44-byte placement record. */
typedef struct QuorbWindowPlacement {
    uint32_t length;           /*  0 44 */
    uint32_t flags;            /*  4 */
    uint32_t show_command;     /*  8 */
    int32_t min_x, min_y;      /* 12 minimised position */
    int32_t max_x, max_y;      /* 20 maximised position */
    int32_t left, top;         /* 28 normal (restored) rectangle */
    int32_t right, bottom;     /* 36 */
} QuorbWindowPlacement;

/* Window record: at least 164 bytes. */
typedef struct QuorbWindowRecord {
    int32_t host_0[2];             /*   0 */
    int32_t window;                /*   8 the window handle */
    int32_t host_12;               /*  12 */
    QuorbWindowPlacement placement;/*  16 refreshed from the window before each use */
    int32_t host_60[25];           /*  60 */
    int32_t close_requests;        /* 160 raised by the host when the user asks to close */
} QuorbWindowRecord;

/* Mouse record: at least 180 bytes.  The position stays within
 * 0 .. width - 1 and 0 .. height - 1. */
typedef struct QuorbMouseRecord {
    int32_t host_0;            /*   0 */
    int32_t width;             /*   4 host: width limit */
    int32_t height;            /*   8 host: height limit */
    int32_t host_12[21];       /*  12 */
    int32_t device_present;    /*  96 host: non-zero when device is a mouse device */
    void *device;              /* 100 host: the DirectInput mouse device interface */
    int32_t host_104[8];       /* 104 */
    int32_t hold;              /* 136 host: non-zero keeps position and movement */
    int32_t host_140[2];       /* 140 */
    int32_t x;                 /* 148 VM (host may set it) */
    int32_t y;                 /* 152 */
    int32_t wheel;             /* 156 wheel total, grown by Quorb_MouseZ */
    int32_t buttons;           /* 160 bit k set while button k is down, k = 0 .. 3 */
    int32_t move_x;            /* 164 movement of the last update */
    int32_t move_y;            /* 168 */
    int32_t move_z;            /* 172 */
    int32_t acquired;          /* 176 */
} QuorbMouseRecord;

/* The state block Quorb_WindowDebug(k) reads, word by word (words outside
 * 0 .. 111 read as 0).  Every field is the subsystem's live state. */
typedef struct QuorbWindowDebugBlock {
    int32_t last_window;           /*   0 handle of the last window worked on */
    QuorbWindowPlacement placement;/*   1 last placement read or set (11 words) */
    int32_t full_screen_width;     /*  12 last full-screen client size read */
    int32_t full_screen_height;    /*  13 */
    int32_t last_mouse;            /*  14 bank of the last mouse record polled */
    int32_t last_poll_result;      /*  15 result of the last GetDeviceState */
    int32_t device_state[4];       /*  16 its 16-byte mouse state: x, y, wheel, 4 button bytes */
    int32_t updates;               /*  20 successful updates */
    int32_t acquisitions;          /*  21 Acquire calls made */
    int32_t function_key;          /*  22 last answer of Quorb_KeyStateFKEYS */
    int32_t reserved_23[9];        /*  23 */
    uint8_t keys[256];             /*  32 keyboard state (64 words), see Quorb_SetKeyboardState */
    int32_t reserved_96[15];       /*  96 */
    int32_t failed_updates;        /* 111 updates that failed */
} QuorbWindowDebugBlock;

QUORB_RECORD_ASSERT(sizeof(QuorbWindowPlacement) == 44);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbWindowRecord, window) == 8);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbWindowRecord, placement) == 16);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbWindowRecord, placement.left) == 44);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbWindowRecord, placement.bottom) == 56);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbWindowRecord, close_requests) == 160);
QUORB_RECORD_ASSERT(sizeof(QuorbWindowRecord) == 164);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbMouseRecord, width) == 4);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbMouseRecord, device_present) == 96);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbMouseRecord, device) == 100);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbMouseRecord, hold) == 136);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbMouseRecord, x) == 148);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbMouseRecord, buttons) == 160);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbMouseRecord, move_z) == 172);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbMouseRecord, acquired) == 176);
QUORB_RECORD_ASSERT(sizeof(QuorbMouseRecord) == 180);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbWindowDebugBlock, device_state) == 16 * 4);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbWindowDebugBlock, keys) == 32 * 4);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbWindowDebugBlock, failed_updates) == 111 * 4);
QUORB_RECORD_ASSERT(sizeof(QuorbWindowDebugBlock) == 112 * 4);
/* ---- end of window and mouse records ------------------------------------ */
/* ---- Tile map and mesh records -------------------------------------------
 *
 * Tile maps.  A map (bank type 13) is a set of levels numbered 0 to its
 * highest level number; each level (bank type 14) is a grid of 32-bit cells
 * in a plain bank of its own.  The VM makes and releases the records and the
 * cell memory; the host reads and writes the cells and draws the map.
 *
 *     int32_t map = Quorb_MapCreate(0, 2);            levels 0 .. 2, all absent
 *     Quorb_MapCreateLevel(map, 0, 40, 30, 0);         a 40 x 30 level 0
 *     QuorbMapLevel *lv = Quorb_MapGetLevelPtr(map, 0);
 *     int32_t *cells = (int32_t *)VM_BankPtr(lv->cells);
 *     cells[y * (lv->width + 1) + x] = tile;           one layout a host may use
 *     ...
 *     Quorb_MapDelete(map);                            levels, cells, table, record
 *
 * The cell bank holds (width + 1) x (height + 1) cells, zero at creation: one
 * spare column and one spare row beyond the grid.  How cells are laid out in
 * it is the host's choice; the row-major layout above with rows of width + 1
 * cells uses the whole bank.  A level pointer stays valid until that level is
 * replaced or removed, or the map deleted.
 *
 * Every level command does nothing (0 or null) for a handle that is not a
 * map, a level number below 0 or above the highest, or an absent level. */
typedef struct QuorbMapRecord {
    int32_t reserved0;         /*  0 */
    int32_t reserved4;         /*  4 */
    int32_t highest_level;     /*  8 the map has levels 0 .. highest_level */
    int32_t level_table;       /* 12 plain bank: highest_level + 1 level handles, 0 = absent */
} QuorbMapRecord;

typedef struct QuorbMapLevel {
    int32_t marker;            /*  0 1 */
    int32_t reserved4;         /*  4 */
    int32_t width;             /*  8 cells */
    int32_t height;            /* 12 cells */
    int32_t reserved16;        /* 16 */
    int32_t cells;             /* 20 plain bank of (width + 1) x (height + 1) int32 cells */
    int32_t reserved24;        /* 24 */
} QuorbMapLevel;

/* Meshes.  The host fills a mesh record (in a bank of its own, at least 40
 * bytes), a vertex bank and a face bank, and a camera in any memory.
 * VM_MeshTranslateToVertexCache projects every vertex once into the vertex
 * cache and turns the faces into screen-space triangles in the triangle
 * list (three 32-byte vertices per triangle, ready to draw as a list of
 * transformed-and-lit vertices).  Both buffers are process-wide, at the
 * addresses VM_MeshGetVertexCachePtr and VM_MeshGetTriangleListPtr give
 * (the same for the life of the process), and are overwritten by each call.
 * At most QUORB_MESH_MAX_VERTICES vertices are projected and at most
 * QUORB_MESH_MAX_TRIANGLE_VERTICES triangle-list vertices written: vertices
 * beyond are not projected, faces naming them are dropped, and faces that
 * would not fit are left out. */
#define QUORB_MESH_MAX_VERTICES 100000
#define QUORB_MESH_MAX_TRIANGLE_VERTICES 300000

typedef struct QuorbMeshRecord {
    int32_t host_0[2];         /*  0 */
    int32_t vertex_count;      /*  8 */
    int32_t host_12;           /* 12 */
    int32_t vertex_bank;       /* 16 QuorbMeshVertex[vertex_count] */
    int32_t face_count;        /* 20 the mesh is ignored below 1 */
    int32_t host_24;           /* 24 */
    int32_t face_bank;         /* 28 QuorbMeshFace[face_count] */
    int32_t host_32;           /* 32 */
    int32_t cull;              /* 36 non-zero drops faces facing away */
} QuorbMeshRecord;

typedef struct QuorbMeshVertex {
    float x, y, z;
    int32_t carried[3];        /* copied into the vertex cache unchanged */
} QuorbMeshVertex;

/* corners: 3 (a triangle of corners 0 to 2) or 4 (a quadrilateral); any
 * other value drops the face. */
typedef struct QuorbMeshFace {
    int32_t corners;
    struct {
        int32_t vertex;        /* index into the mesh's vertices */
        float u, v;
        uint32_t colour;
        int32_t reserved;
    } corner[4];
} QuorbMeshFace;

/* Angles in degrees.  Mode 0 turns the points about z by angle_z only
 * (plane rotation; with plane_rotation_off non-zero they are not turned);
 * mode 1 turns them about z, y and x. */
typedef struct QuorbCamera {
    int32_t host_0;            /*  0 */
    float x, y, z;             /*  4 position */
    float angle_x, angle_y, angle_z; /* 16 */
    int32_t host_28[3];        /* 28 */
    int32_t mode;              /* 40 0 plane rotation, 1 full rotation */
    int32_t plane_rotation_off;/* 44 */
    float scale_x, scale_y;    /* 48 projection factors */
    float centre_x, centre_y;  /* 56 added after projection */
} QuorbCamera;

/* One vertex cache entry: vertex i of the mesh last projected. */
typedef struct QuorbVertexCacheEntry {
    float screen_x, screen_y;
    float plain_x, plain_y;    /* without projection: the screen point again */
    float depth;
    int32_t carried[3];
} QuorbVertexCacheEntry;

/* One triangle-list vertex (the transformed-and-lit vertex layout). */
typedef struct QuorbTLVertex {
    float screen_x, screen_y, depth;
    float rhw;                 /* not written */
    uint32_t colour;
    uint32_t specular;         /* not written */
    float u, v;
} QuorbTLVertex;

QUORB_RECORD_ASSERT(sizeof(QuorbMapRecord) == 16);
QUORB_RECORD_ASSERT(sizeof(QuorbMapLevel) == 28);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbMapLevel, cells) == 20);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbMeshRecord, vertex_bank) == 16);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbMeshRecord, face_bank) == 28);
QUORB_RECORD_ASSERT(sizeof(QuorbMeshRecord) == 40);
QUORB_RECORD_ASSERT(sizeof(QuorbMeshVertex) == 24);
QUORB_RECORD_ASSERT(sizeof(QuorbMeshFace) == 84);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbCamera, angle_x) == 16);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbCamera, mode) == 40);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbCamera, scale_x) == 48);
QUORB_RECORD_ASSERT(__builtin_offsetof(QuorbCamera, centre_y) == 60);
QUORB_RECORD_ASSERT(sizeof(QuorbCamera) == 64);
QUORB_RECORD_ASSERT(sizeof(QuorbVertexCacheEntry) == 32);
QUORB_RECORD_ASSERT(sizeof(QuorbTLVertex) == 32);

/* ---- end of tile map and mesh records ---------------------------------- */

#undef QUORB_RECORD_ASSERT

/* ---- Exports, by subsystem --------------------------------------------- */

/* Programs, VM stack and execution. */
#define QUORB_VM_EXPORTS_CORE(X) \
    X(QuorbProgram *, VM_AllocProgram, 16, (int32_t code_words, int32_t stack_capacity, int32_t int_count, int32_t float_count)) \
    X(void, VM_DeleteProgram, 4, (QuorbProgram *program)) \
    X(int32_t, VM_SetPC, 8, (QuorbProgram *program, int32_t offset)) \
    X(int32_t, VM_GetPC, 4, (QuorbProgram *program)) \
    X(int32_t, VM_GetExecutedCycles, 4, (QuorbProgram *program)) \
    X(int32_t, VM_GetLastExecutionState, 4, (QuorbProgram *program)) \
    X(void, VM_PokeProgramMemory, 12, (QuorbProgram *program, int32_t offset, int32_t value)) \
    X(int32_t, VM_PeekProgramMemory, 8, (QuorbProgram *program, int32_t offset)) \
    X(void, VM_PokeIntVariable, 12, (QuorbProgram *program, int32_t index, int32_t value)) \
    X(int32_t, VM_PeekIntVariable, 8, (QuorbProgram *program, int32_t index)) \
    X(void, VM_PokeFloatVariable, 12, (QuorbProgram *program, int32_t index, float value)) \
    X(float, VM_PeekFloatVariable, 8, (QuorbProgram *program, int32_t index)) \
    X(int32_t, VM_Stack_Push_Address, 8, (QuorbProgram *program, int32_t value)) \
    X(void, VM_Stack_Push_Variable, 12, (QuorbProgram *program, int32_t kind, int32_t index)) \
    X(int32_t, VM_Stack_Pop_Addr, 4, (QuorbProgram *program)) \
    X(int32_t, VM_Stack_Pop_INT, 4, (QuorbProgram *program)) \
    X(int32_t, VM_Stack_Peek, 8, (QuorbProgram *program, int32_t word_index)) \
    X(int32_t, VM_GetStackMaxSize, 4, (QuorbProgram *program)) \
    X(int32_t, VM_GetStackCurrentSize, 4, (QuorbProgram *program)) \
    X(int32_t, VM_Execute, 12, (QuorbProgram *program, int32_t start, int32_t budget)) \
    /* end of core exports */

/* Bank table, bank operations, free lists, string cache and raw memory. */
#define QUORB_VM_EXPORTS_BANKS(X) \
    X(int32_t, VM_OpenMemoryManager, 4, (int32_t size)) \
    X(void, VM_CloseMemoryManager, 0, (void)) \
    X(int32_t, VM_MMCacheSize, 0, (void)) \
    X(int32_t, VM_TypedAlloc, 12, (int32_t size, int32_t type, int32_t structure)) \
    X(int32_t, VM_Alloc, 4, (int32_t size)) \
    X(void, VM_Resize, 8, (int32_t handle, int32_t size)) \
    X(void, VM_Free, 4, (int32_t handle)) \
    X(void, VM_IncBankRef, 4, (int32_t handle)) \
    X(void, VM_DecBankRef, 4, (int32_t handle)) \
    X(int32_t, VM_FreeALLBanks, 0, (void)) \
    X(int32_t, VM_FreeFromPtr, 4, (void *pointer)) \
    X(int32_t, VM_UsedBankQuantity, 0, (void)) \
    X(void *, VM_BankPtr, 4, (int32_t handle)) \
    X(int32_t, VM_BankSize, 4, (int32_t handle)) \
    X(int32_t, VM_BankType, 4, (int32_t handle)) \
    X(int32_t, VM_BankStructure, 4, (int32_t handle)) \
    X(int32_t, VM_BankRef, 4, (int32_t handle)) \
    X(int32_t, VM_BankExist, 4, (int32_t handle)) \
    X(int32_t *, LinkList_Create, 4, (int32_t count)) \
    X(int32_t *, LinkList_Delete, 4, (int32_t *list)) \
    X(int32_t, LinkList_GetListSize, 4, (int32_t *list)) \
    X(int32_t, LinkList_GetFreeItem, 4, (int32_t *list)) \
    X(int32_t, LinkList_GetLastFreeItem, 4, (int32_t *list)) \
    X(int32_t, LinkList_GetFirstItem, 4, (int32_t *list)) \
    X(int32_t, LinkList_GetPreviousItem, 8, (int32_t *list, int32_t k)) \
    X(int32_t, LinkList_GetNextItem, 8, (int32_t *list, int32_t k)) \
    X(int32_t, LinkList_Convert_Index_To_Element, 8, (int32_t *list, int32_t k)) \
    X(void, LinkList_SetPreviousLink, 12, (int32_t *list, int32_t k, int32_t m)) \
    X(void, LinkList_SetNextLink, 12, (int32_t *list, int32_t k, int32_t m)) \
    X(void, LinkList_SetFreeListPointer, 8, (int32_t *list, int32_t m)) \
    X(void, LinkList_AddItem, 8, (int32_t *list, int32_t k)) \
    X(void, LinkList_FreeItem, 8, (int32_t *list, int32_t k)) \
    X(int32_t, LinkList_ItemStatus, 8, (int32_t *list, int32_t k)) \
    X(int32_t *, LinkList_Expand, 8, (int32_t *list, int32_t extra)) \
    X(void, VM_PokeByte, 12, (int32_t h, int32_t offset, int32_t value)) \
    X(int32_t, VM_PeekByte, 8, (int32_t h, int32_t offset)) \
    X(void, VM_PokeWord, 12, (int32_t h, int32_t offset, int32_t value)) \
    X(int32_t, VM_PeekWord, 8, (int32_t h, int32_t offset)) \
    X(void, VM_PokeInt, 12, (int32_t h, int32_t offset, int32_t value)) \
    X(int32_t, VM_PeekInt, 8, (int32_t h, int32_t offset)) \
    X(void, VM_PokeFloat, 12, (int32_t h, int32_t offset, float value)) \
    X(float, VM_PeekFloat, 8, (int32_t h, int32_t offset)) \
    X(void, VM_PokeBankRef, 12, (int32_t h, int32_t offset, int32_t ref)) \
    X(void, VM_ClearBank, 8, (int32_t h, int32_t value)) \
    X(void, VM_FillBank, 16, (int32_t h, int32_t start, int32_t end, int32_t value)) \
    X(int32_t, VM_CopyBankBytes, 20, (int32_t src, int32_t start, int32_t end, int32_t dest, int32_t dest_offset)) \
    X(int32_t, VM_CloneBank, 4, (int32_t h)) \
    X(void, VM_SwapBankPtrs, 8, (int32_t a, int32_t b)) \
    X(void, VM_SortArrayI, 12, (int32_t *array, int32_t first, int32_t last)) \
    X(void, VM_SortArrayF, 12, (float *array, int32_t first, int32_t last)) \
    X(void, VM_SortIntList, 12, (int32_t **list, int32_t first, int32_t last)) \
    X(QuorbStringCacheEntry *, Create_VM_StringCache, 4, (int32_t count)) \
    X(QuorbStringCacheEntry *, StringCache_AllocString, 8, (QuorbStringCacheEntry *entry, int32_t reserved)) \
    X(void, StringCache_FreeString, 8, (QuorbStringCacheEntry *cache, int32_t k)) \
    X(void, Destory_VM_StringCache, 4, (QuorbStringCacheEntry *cache)) \
    X(int32_t, Quorb_AllocMem, 4, (int32_t size)) \
    X(int32_t, Quorb_FreeMem, 4, (int32_t pointer)) \
    X(int32_t, Quorb_MemSize, 4, (int32_t pointer)) \
    X(int32_t, Quorb_ResizeMem, 8, (int32_t pointer, int32_t size)) \
    X(int32_t, Quorb_CopyMemory, 12, (int32_t src, int32_t dest, int32_t count)) \
    X(void, Quorb_PokeINT, 8, (int32_t pointer, int32_t value)) \
    X(void, Quorbp_PokeINT, 8, (int32_t pointer, int32_t value)) \
    X(void, Quorb_PokeWord, 8, (int32_t pointer, int32_t value)) \
    X(void, Quorb_PokeByte, 8, (int32_t pointer, int32_t value)) \
    X(int32_t, Quorb_PeekINT, 4, (int32_t pointer)) \
    X(int32_t, Quorb_PeekWord, 4, (int32_t pointer)) \
    X(int32_t, Quorb_PeekByte, 4, (int32_t pointer)) \
    X(int32_t, Quorb_PokeIntRect, 20, (int32_t pointer, int32_t a, int32_t b, int32_t c, int32_t d)) \
    /* end of bank exports */

/* String banks and string commands. */
#define QUORB_VM_EXPORTS_STRINGS(X) \
    X(int32_t, VM_NewQuorbStr, 4, (int32_t capacity)) \
    X(int32_t, VM_NewStrFromPtr, 4, (const char *text)) \
    X(int32_t, VM_StrLen, 4, (int32_t h)) \
    X(int32_t, VM_StrLenNullTerm, 4, (const char *text)) \
    X(int32_t, VM_StrBufferSize, 4, (int32_t h)) \
    X(void, VM_ResizeStr, 8, (int32_t h, int32_t capacity)) \
    X(int32_t, VM_StrRefreshLen, 8, (int32_t h, int32_t length)) \
    X(int32_t, VM_NullStr, 4, (int32_t h)) \
    X(char *, VM_StrPtr, 4, (int32_t h)) \
    X(char *, VM_StrFirstChrPtr, 4, (int32_t h)) \
    X(void, VM_StrCopyChrsToPtr, 16, (int32_t h, int32_t start, int32_t count, void *dest)) \
    X(void, VM_StrMoveChrsToPtr, 16, (int32_t h, int32_t start, int32_t count, void *dest)) \
    X(int32_t, VM_CopyStrToStr, 8, (int32_t dest, int32_t src)) \
    X(int32_t, VM_CloneStr, 4, (int32_t h)) \
    X(int32_t, VM_CloneFileNameStr, 4, (int32_t h)) \
    X(int32_t, VM_CombineStrs, 8, (int32_t a, int32_t b)) \
    X(void, VM_AddStrings, 12, (int32_t dest, int32_t a, int32_t b)) \
    X(int32_t, VM_PeekMemToStr, 12, (int32_t h, const void *src, int32_t length)) \
    X(void, VM_PokeStrToMem, 12, (int32_t h, void *dest, int32_t length)) \
    X(void, VM_StrLeft, 12, (int32_t src, int32_t dest, int32_t n)) \
    X(void, VM_StrRight, 12, (int32_t src, int32_t dest, int32_t n)) \
    X(void, VM_StrMid, 16, (int32_t src, int32_t dest, int32_t start, int32_t count)) \
    X(void, VM_StrCutLeft, 12, (int32_t src, int32_t dest, int32_t n)) \
    X(void, VM_StrCutRight, 12, (int32_t src, int32_t dest, int32_t n)) \
    X(void, VM_StrTrimLeft, 12, (int32_t src, int32_t set, int32_t dest)) \
    X(void, VM_StrTrimRight, 12, (int32_t src, int32_t set, int32_t dest)) \
    X(void, VM_StrTrim, 12, (int32_t src, int32_t set, int32_t dest)) \
    X(void, VM_StrMake, 12, (int32_t src, int32_t count, int32_t dest)) \
    X(void, VM_StrPad, 20, (int32_t src, int32_t ins, int32_t counter, int32_t every, int32_t dest)) \
    X(void, VM_StrInsert, 16, (int32_t src, int32_t ins, int32_t pos, int32_t dest)) \
    X(void, VM_StrFlip, 8, (int32_t src, int32_t dest)) \
    X(void, VM_StrUpper, 8, (int32_t src, int32_t dest)) \
    X(void, VM_StrLower, 8, (int32_t src, int32_t dest)) \
    X(void, VM_StrAutoCaps, 8, (int32_t src, int32_t dest)) \
    X(void, VM_StrUpperPtr, 8, (char *text, int32_t count)) \
    X(void, VM_StrLowerPtr, 8, (char *text, int32_t count)) \
    X(void, VM_StrAutoCapsPtr, 8, (char *text, int32_t count)) \
    X(void, VM_StrFlipPtr, 8, (char *text, int32_t count)) \
    X(int32_t, VM_StrInstring, 16, (int32_t src, int32_t find, int32_t start, int32_t nocase)) \
    X(int32_t, VM_StrInstringOLD, 16, (int32_t src, int32_t find, int32_t start, int32_t reserved)) \
    X(void, VM_StrReplace, 28, (int32_t src, int32_t find, int32_t repl, int32_t start, int32_t nocase, int32_t first_only, int32_t dest)) \
    X(int32_t, VM_StrFindNextDelimiter, 12, (int32_t src, int32_t delims, int32_t pos)) \
    X(int32_t, VM_StrSplit, 8, (int32_t src, int32_t delims)) \
    X(void, VM_StrSplit_FragStr, 8, (int32_t k, int32_t dest)) \
    X(int32_t, VM_StrSplit_FragValL, 4, (int32_t k)) \
    X(float, VM_StrSplit_FragValF, 4, (int32_t k)) \
    X(int32_t, VM_StrValL, 4, (int32_t h)) \
    X(float, VM_StrValF, 4, (int32_t h)) \
    X(void, VM_StrStringL, 8, (int32_t h, int32_t value)) \
    X(void, VM_StrStringF, 8, (int32_t h, float value)) \
    X(void, VM_StrDigitsL, 12, (int32_t h, int32_t value, int32_t width)) \
    X(void, VM_StrBinL, 8, (int32_t h, int32_t value)) \
    X(void, VM_StrHexL, 8, (int32_t h, int32_t value)) \
    X(void, VM_StrBinPtrL, 8, (char *text, int32_t value)) \
    X(void, VM_StrHexPtrL, 8, (char *text, int32_t value)) \
    X(void, VM_StrCHR, 8, (int32_t code, int32_t h)) \
    X(int32_t, VM_StrAsc, 8, (int32_t h, int32_t position)) \
    X(int32_t, VM_StrCmpEqual, 8, (int32_t a, int32_t b)) \
    X(int32_t, VM_StrCmpNotEqual, 8, (int32_t a, int32_t b)) \
    X(int32_t, VM_StrCmpGrt, 8, (int32_t a, int32_t b)) \
    X(int32_t, VM_StrCmpGrtE, 8, (int32_t a, int32_t b)) \
    X(int32_t, VM_StrCmpLow, 8, (int32_t a, int32_t b)) \
    X(int32_t, VM_StrCmpLowE, 8, (int32_t a, int32_t b)) \
    /* end of string exports */

/* File channels and host services. */
#define QUORB_VM_EXPORTS_FILES(X) \
    X(int32_t, VM_FileOpen, 4, (int32_t name)) \
    X(int32_t, VM_FileRead, 4, (int32_t name)) \
    X(int32_t, VM_FileWrite, 4, (int32_t name)) \
    X(int32_t, VM_FileClose, 4, (int32_t file)) \
    X(int32_t, VM_FileEOF, 4, (int32_t file)) \
    X(int32_t, VM_FilePos, 4, (int32_t file)) \
    X(void, VM_FileSetPos, 8, (int32_t file, int32_t offset)) \
    X(int32_t, VM_FileSize, 4, (int32_t name)) \
    X(int32_t, VM_FileExist, 4, (int32_t name)) \
    X(int32_t, VM_FileReadB, 8, (int32_t file, int32_t pos)) \
    X(int32_t, VM_FileReadW, 8, (int32_t file, int32_t pos)) \
    X(int32_t, VM_FileReadL, 8, (int32_t file, int32_t pos)) \
    X(float, VM_FileReadF, 8, (int32_t file, int32_t pos)) \
    X(void, VM_FileReadStr, 12, (int32_t file, int32_t pos, int32_t h)) \
    X(void, VM_FileReadStr_OLD, 12, (int32_t file, int32_t pos, int32_t h)) \
    X(void, VM_FileReadCHR, 16, (int32_t file, int32_t pos, int32_t h, int32_t count)) \
    X(int32_t, VM_FileReadMem, 16, (int32_t file, int32_t pos, void *dest, int32_t count)) \
    X(int32_t, VM_FileReadValueL, 8, (int32_t file, int32_t pos)) \
    X(float, VM_FileReadValueF, 8, (int32_t file, int32_t pos)) \
    X(void, VM_FileWriteB, 12, (int32_t file, int32_t pos, int32_t value)) \
    X(void, VM_FileWriteW, 12, (int32_t file, int32_t pos, int32_t value)) \
    X(void, VM_FileWriteL, 12, (int32_t file, int32_t pos, int32_t value)) \
    X(void, VM_FileWriteF, 12, (int32_t file, int32_t pos, float value)) \
    X(void, VM_FileWriteStr, 12, (int32_t file, int32_t pos, int32_t h)) \
    X(void, VM_FileWriteCHR, 16, (int32_t file, int32_t pos, int32_t h, int32_t count)) \
    X(int32_t, VM_FileWriteMem, 16, (int32_t file, int32_t pos, const void *start, const void *end)) \
    X(int32_t, VM_CHDIR, 4, (const char *path)) \
    X(void, VM_FileTempFolder, 4, (int32_t h)) \
    X(void, VM_FileApplicationDataFolder, 4, (int32_t h)) \
    X(int32_t, Timer, 0, (void)) \
    X(int32_t, VM_GethInstance, 4, (int32_t window)) \
    X(int32_t, Quorb_GetHinstance, 4, (int32_t window)) \
    X(int32_t, Quorb_AvailSysMem, 0, (void)) \
    /* end of file exports */

/* Window commands, mouse and keyboard.
 *
 * w is the bank of a window record, hwnd a raw window handle (on POSIX a
 * window of the stand-in window table, see standin/standin.h), m the bank of
 * a mouse record.  Every command answers 0 and touches nothing for a bank
 * that is 0, outside the table, freed or smaller than its record, and for a
 * window that does not exist.
 *
 * Keyboard: the host hands over the keyboard state with
 * Quorb_SetKeyboardState(state, size): up to 256 bytes indexed by the
 * keyboard's key code (the DirectInput numbering: F1 to F10 are 59 to 68,
 * F11 87, F12 88), a byte's top bit (128) set while the key is down -- the
 * layout a DirectInput keyboard's GetDeviceState(256, ...) fills.  The VM
 * copies it (bytes past size read as up; a null state or size <= 0 releases
 * every key) and returns the number of bytes taken.  Quorb_KeyStateFKEYS()
 * gives the number (1 to 12) of the first function key held down, 0 when
 * none is.  A host calls it whenever its keyboard state changes, or once a
 * frame.
 *
 * Results: the commands that change a window (position, size, centre, full
 * screen, set title) return 1 when the window took the change;
 * Quorb_GetWindowTitle returns the number of characters read. */
#define QUORB_VM_EXPORTS_WINDOW(X) \
    X(int32_t, Quorb_PositionWindow, 12, (int32_t w, int32_t x, int32_t y)) \
    X(int32_t, Quorb_SizeWindow, 12, (int32_t w, int32_t width, int32_t height)) \
    X(int32_t, Quorb_CenterWindow, 4, (int32_t w)) \
    X(int32_t, Quorb_FullScreenWindow, 4, (int32_t w)) \
    X(int32_t, Quorb_GetWindowX, 4, (int32_t w)) \
    X(int32_t, Quorb_GetWindowY, 4, (int32_t w)) \
    X(int32_t, Quorb_GetWindowWidth, 4, (int32_t w)) \
    X(int32_t, Quorb_GetWindowHeight, 4, (int32_t w)) \
    X(int32_t, Quorb_GetWindowHandle, 4, (int32_t w)) \
    X(int32_t, Quorb_GetWindowClose, 4, (int32_t w)) \
    X(int32_t, Quorb_GetWindowTitle, 8, (int32_t w, int32_t s)) \
    X(int32_t, Quorb_SetWindowTitle, 8, (int32_t w, int32_t s)) \
    X(int32_t, Quorb_PositionHWND, 12, (int32_t hwnd, int32_t x, int32_t y)) \
    X(int32_t, Quorb_GetHWNDX, 4, (int32_t hwnd)) \
    X(int32_t, Quorb_GetHWNDY, 4, (int32_t hwnd)) \
    X(int32_t, Quorb_ShapeHWND, 20, (int32_t hwnd, int32_t x, int32_t y, int32_t width, int32_t height)) \
    X(int32_t, Quorb_WindowDebug, 4, (int32_t k)) \
    X(int32_t, Quorb_WindowDebug2, 4, (int32_t k)) \
    X(int32_t, Quorb_MouseAquire, 4, (int32_t m)) \
    X(int32_t, Quorb_MouseUpdateInputState, 4, (int32_t m)) \
    X(int32_t, Quorb_MouseButton, 4, (int32_t m)) \
    X(int32_t, Quorb_MouseX, 4, (int32_t m)) \
    X(int32_t, Quorb_MouseY, 4, (int32_t m)) \
    X(int32_t, Quorb_MouseZ, 4, (int32_t m)) \
    X(int32_t, Quorb_MouseMoveX, 4, (int32_t m)) \
    X(int32_t, Quorb_MouseMoveY, 4, (int32_t m)) \
    X(int32_t, Quorb_MouseMoveZ, 4, (int32_t m)) \
    X(int32_t, Quorb_KeyStateFKEYS, 0, (void)) \
    X(int32_t, Quorb_SetKeyboardState, 8, (const void *state, int32_t size)) \
    /* end of window exports */

/* Surfaces, images and drawing commands. */
#define QUORB_VM_EXPORTS_SURFACES(X) \
    X(int32_t, Quorb_ValidSurface, 4, (int32_t bank)) \
    X(void *, Quorb_GetGfxSurface, 4, (int32_t bank)) \
    X(QuorbLockRecord *, Quorb_GetLockBufferPtr, 4, (int32_t bank)) \
    X(int32_t *, Quorb_GetSurfaceSizePtr, 4, (int32_t bank)) \
    X(QuorbViewport *, Quorb_GetViewportPtr, 4, (int32_t bank)) \
    X(int32_t *, Quorb_GetImageTypePtr, 4, (int32_t bank)) \
    X(int32_t *, Quorb_GetFXImagePtr, 4, (int32_t bank)) \
    X(int32_t, Quorb_SurfaceWidth, 4, (int32_t bank)) \
    X(int32_t, Quorb_SurfaceHeight, 4, (int32_t bank)) \
    X(int32_t, Quorb_SurfaceDepth, 4, (int32_t bank)) \
    X(int32_t, Quorb_SurfacePTR, 4, (int32_t bank)) \
    X(int32_t, Quorb_SurfacePitch, 4, (int32_t bank)) \
    X(int32_t, Quorb_SurfaceFormat, 4, (int32_t bank)) \
    X(QuorbViewport *, Quorb_SurfaceSetViewport, 20, (int32_t bank, int32_t x1, int32_t y1, int32_t x2, int32_t y2)) \
    X(QuorbViewport *, Quorb_SurfaceGetViewportPtr, 4, (int32_t bank)) \
    X(int32_t, Quorb_SetCurrentSurface, 4, (int32_t bank)) \
    X(int32_t, Quorb_GetCurrentSurface, 0, (void)) \
    X(int32_t, Quorb_SetCurrentBlitFXSurface, 4, (int32_t bank)) \
    X(int32_t, Quorb_LockSurface, 4, (int32_t bank)) \
    X(int32_t, Quorb_UnLockSurface, 4, (int32_t bank)) \
    X(void, Quorb_FastDot_SetCurrentBuffer, 0, (void)) \
    X(int32_t, Quorb_ImageCreate, 20, (int32_t screen, int32_t width, int32_t height, int32_t depth, int32_t type)) \
    X(int32_t, Quorb_ImageDelete, 4, (int32_t image)) \
    X(int32_t, Quorb_ImageClone, 4, (int32_t image)) \
    X(int32_t, Quorb_ImageClone_ORIGINAL, 4, (int32_t image)) \
    X(int32_t, Quorb_ImageSync, 12, (int32_t image, int32_t from, int32_t to)) \
    X(int32_t, Quorb_ImagePrepareFX, 4, (int32_t image)) \
    X(int32_t, Quorb_ImageMaskColour, 8, (int32_t image, int32_t colour)) \
    X(int32_t, Quorb_ImageGetMaskColour, 4, (int32_t image)) \
    X(int32_t, Quorb_ImageRenderTo, 8, (int32_t image, int32_t kind)) \
    X(int32_t, Quorb_ImageGetType, 4, (int32_t image)) \
    X(int32_t, Quorb_ImageGetRenderTo, 4, (int32_t image)) \
    X(void, Quorb_SurfaceCopyRect, 36, (int32_t source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, \
                                        int32_t destination, int32_t x, int32_t y, int32_t keyed)) \
    X(int32_t, Quorb_CacheTexturesChanges, 4, (int32_t flag)) \
    X(int32_t, Quorb_ImageBlt, 16, (int32_t image, int32_t x, int32_t y, int32_t transparent)) \
    X(int32_t, Quorb_ImageBltRect, 20, (int32_t image, const int32_t *rect, int32_t x, int32_t y, int32_t transparent)) \
    X(int32_t, Quorb_ImageBltFX, 36, (int32_t image, int32_t x, int32_t y, int32_t p4, int32_t p5, int32_t p6, \
                                      int32_t p7, int32_t p8, int32_t p9)) \
    X(void, Quorb_ImageBltGrid, 24, (int32_t image, int32_t x, int32_t y, int32_t columns, int32_t rows, \
                                     int32_t transparent)) \
    X(void, Quorb_ImageBltTile, 16, (int32_t image, int32_t x, int32_t y, int32_t transparent)) \
    X(void, Quorb_Cls, 4, (int32_t colour)) \
    X(void, Quorb_Dot, 16, (int32_t x, int32_t y, int32_t colour, int32_t mode)) \
    X(void, Quorb_Dot2, 16, (int32_t x, int32_t y, int32_t colour, int32_t mode)) \
    X(void, Quorb_FastDot, 16, (int32_t x, int32_t y, int32_t colour, int32_t mode)) \
    X(int32_t, Quorb_Point, 8, (int32_t x, int32_t y)) \
    X(int32_t, Quorb_FastPoint, 8, (int32_t x, int32_t y)) \
    X(int32_t, Quorb_PixelRunLength, 20, (int32_t x, int32_t y, int32_t a, int32_t b, int32_t c)) \
    X(void, Quorb_Box, 24, (int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour, int32_t mode)) \
    X(void, Quorb_ShadeBox, 40, (int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c1, int32_t c2, \
                                 int32_t c3, int32_t c4, int32_t mode, int32_t alpha)) \
    X(void, Quorb_Circle, 20, (int32_t x, int32_t y, int32_t radius, int32_t colour, int32_t a5)) \
    X(void, Quorb_Ellipse, 24, (int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t colour, int32_t a6)) \
    X(void, Quorb_Line, 24, (float x1, float y1, float x2, float y2, int32_t colour, int32_t mode)) \
    X(void, Quorb_DrawShape, 16, (int32_t a, int32_t b, int32_t c, int32_t d)) \
    /* end of surface exports */

/* Image effects: a whole surface (screen or image) changed in place. Scale
 * and scroll take images only. */
#define QUORB_VM_EXPORTS_EFFECTS(X) \
    X(void, Quorb_ImageFade, 8, (int32_t surface, int32_t level)) \
    X(void, Quorb_ImageGreyScale, 4, (int32_t surface)) \
    X(void, Quorb_ImageMirror, 12, (int32_t surface, int32_t horizontal, int32_t vertical)) \
    X(void, Quorb_ImageBlur, 8, (int32_t surface, float divisor)) \
    X(void, Quorb_ImageRGBMask, 12, (int32_t surface, int32_t colour, int32_t mode)) \
    X(void, Quorb_ImagePhongMap, 24, (int32_t surface, int32_t cx, int32_t cy, int32_t colour, float intensity, \
                                      float falloff)) \
    X(void, Quorb_ImageLight, 20, (int32_t surface, int32_t cx, int32_t cy, float intensity, float falloff)) \
    X(int32_t, Quorb_ImageScale, 16, (int32_t image, float fx, float fy, int32_t absolute)) \
    X(void, Quorb_ImageScroll, 16, (int32_t image, int32_t dx, int32_t dy, int32_t transparent)) \
    /* end of image-effect exports */

/* Tile maps, line intersection, mesh projection (records above).
 *
 * Quorb_MapCreate(reserved, highest_level): a map with levels 0 ..
 *     highest_level, all absent; the map handle, 0 when highest_level is
 *     negative or no memory is left.  The first argument is not used.
 * Quorb_MapDelete(map): releases every level (record and cells), the level
 *     table and the map record; 1 when map was a map, else 0 and nothing
 *     released.
 * Quorb_MapCreateLevel(map, n, width, height, remove_only): releases level n
 *     if it exists, then (unless remove_only) creates it with zeroed cells;
 *     a negative size or cells beyond 2^31 bytes create nothing.  Returns 0.
 * Quorb_MapDeleteLevel(map, n): releases level n.  Returns 0.
 * Quorb_MapGetLevelPtr(map, n): level n's record, or null.
 * Quorb_MapGetLevels(map): the highest level number, 0 for no map.
 * Quorb_MapGetLevelWidth / Height(map, n): level n's size, 0 when absent.
 *
 * Math_LinesHit(a, b), Math_LinesIntersect(a, b, point): a and b are
 *     segments of four floats x1, y1, x2, y2; 1 when they cross (touching
 *     at an end counts; parallel, collinear and zero-length segments never
 *     cross), and the crossing written to point as two floats x, y.
 *     point is untouched when they do not cross.
 * VM_MeshProjectVertex(mesh, camera, project): fills the vertex cache from
 *     the mesh's vertices, moved by the camera position (project 0) or
 *     projected through the camera (project non-zero); returns 1.
 * VM_MeshTranslateToVertexCache(mesh, camera): projects the mesh (camera
 *     null: no projection) and writes its visible triangles to the triangle
 *     list; returns the vertices written (3 per triangle).  Triangles with a
 *     corner below depth 1 or at 70000 and beyond, wholly outside the
 *     current surface's viewport, or (with cull) facing away are dropped;
 *     quadrilaterals give up to two triangles, (0, 1, 2) and (0, 2, 3).
 * VM_MeshGetVertexCachePtr, VM_MeshGetTriangleListPtr: the two buffers. */
#define QUORB_VM_EXPORTS_MAPS(X) \
    X(int32_t, Quorb_MapCreate, 8, (int32_t reserved, int32_t highest_level)) \
    X(int32_t, Quorb_MapDelete, 4, (int32_t map)) \
    X(int32_t, Quorb_MapCreateLevel, 20, (int32_t map, int32_t level, int32_t width, int32_t height, \
                                          int32_t remove_only)) \
    X(int32_t, Quorb_MapDeleteLevel, 8, (int32_t map, int32_t level)) \
    X(QuorbMapLevel *, Quorb_MapGetLevelPtr, 8, (int32_t map, int32_t level)) \
    X(int32_t, Quorb_MapGetLevels, 4, (int32_t map)) \
    X(int32_t, Quorb_MapGetLevelWidth, 8, (int32_t map, int32_t level)) \
    X(int32_t, Quorb_MapGetLevelHeight, 8, (int32_t map, int32_t level)) \
    X(int32_t, Math_LinesHit, 8, (const float *a, const float *b)) \
    X(int32_t, Math_LinesIntersect, 12, (const float *a, const float *b, float *point)) \
    X(int32_t, VM_MeshProjectVertex, 12, (int32_t mesh, const QuorbCamera *camera, int32_t project)) \
    X(int32_t, VM_MeshTranslateToVertexCache, 8, (int32_t mesh, const QuorbCamera *camera)) \
    X(QuorbVertexCacheEntry *, VM_MeshGetVertexCachePtr, 0, (void)) \
    X(QuorbTLVertex *, VM_MeshGetTriangleListPtr, 0, (void)) \
    /* end of map exports */

/* Picture files. */
#define QUORB_VM_EXPORTS_IMAGELOAD(X) \
    X(int32_t, VM_Image_Load, 4, (int32_t name)) \
    X(int32_t, VM_Image_QueryLastLoad, 4, (int32_t which)) \
    /* end of image-load exports */

#define QUORB_VM_EXPORTS(X) \
    QUORB_VM_EXPORTS_CORE(X) QUORB_VM_EXPORTS_BANKS(X) QUORB_VM_EXPORTS_STRINGS(X) \
    QUORB_VM_EXPORTS_FILES(X) QUORB_VM_EXPORTS_WINDOW(X) QUORB_VM_EXPORTS_SURFACES(X) QUORB_VM_EXPORTS_EFFECTS(X) \
    QUORB_VM_EXPORTS_MAPS(X) QUORB_VM_EXPORTS_IMAGELOAD(X)

QUORB_VM_EXPORTS(QUORB_DECLARE_EXPORT)

#ifdef __cplusplus
}
#endif

#endif
