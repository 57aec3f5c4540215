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
    /* end of bank exports */

/* String banks and string commands. */
#define QUORB_VM_EXPORTS_STRINGS(X) \
    /* end of string exports */

/* File channels and host services. */
#define QUORB_VM_EXPORTS_FILES(X) \
    /* end of file exports */

/* Window commands, mouse and keyboard. */
#define QUORB_VM_EXPORTS_WINDOW(X) \
    /* end of window exports */

/* Surfaces, images and drawing commands. */
#define QUORB_VM_EXPORTS_SURFACES(X) \
    /* end of surface exports */

/* Tile maps, line intersection, mesh projection. */
#define QUORB_VM_EXPORTS_MAPS(X) \
    /* end of map exports */

/* Picture files. */
#define QUORB_VM_EXPORTS_IMAGELOAD(X) \
    /* end of image-load exports */

#define QUORB_VM_EXPORTS(X) \
    QUORB_VM_EXPORTS_CORE(X) QUORB_VM_EXPORTS_BANKS(X) QUORB_VM_EXPORTS_STRINGS(X) \
    QUORB_VM_EXPORTS_FILES(X) QUORB_VM_EXPORTS_WINDOW(X) QUORB_VM_EXPORTS_SURFACES(X) \
    QUORB_VM_EXPORTS_MAPS(X) QUORB_VM_EXPORTS_IMAGELOAD(X)

QUORB_VM_EXPORTS(QUORB_DECLARE_EXPORT)

#ifdef __cplusplus
}
#endif

#endif
