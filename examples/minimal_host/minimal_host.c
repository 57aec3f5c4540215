/*
 * A minimal host of the Quorb libraries.
 *
 * It opens the VM's memory manager, runs a short bytecode program in budgeted
 * slices and carries out the one instruction of its own that the program
 * uses: BOX, which draws a filled box through the graphics library on a
 * 32-bit pixel buffer kept in a VM bank.  The program places three boxes in a
 * row; the host then checks every pixel, prints the picture and exits with 0
 * only when it is exactly right.
 */
#include <stdint.h>
#include <stdio.h>

#include "quorb_olvane.h"
#include "quorb_vm.h"

/* Words of the VM's instruction set used below. */
enum {
    KIND_INT = 1069, /* operand kind: integer variable */
    OP_ADD = 1117,   /* dest ref, ref a, ref b */
    OP_NEXT = 1053   /* counter ref, limit ref, target */
};

/* This host's own instructions (any opcode the VM does not carry out). */
enum {
    HOST_BOX = 2001, /* left ref, top ref, right ref, bottom ref */
    HOST_END = 2002
};

/* Integer variables of the program. */
enum { V_COUNTER, V_LAST, V_X, V_STEP, V_Y, V_SIZE, V_RIGHT, V_BOTTOM, V_COUNT };

#define WIDTH 40
#define HEIGHT 16
#define BOXES 3
#define FIRST_X 4
#define STEP 12
#define TOP 4
#define SIZE 8
#define COLOUR 0x3366CC
#define PIXFMT_XRGB 4
#define BOX_FILLED 2

static const int32_t program_words[] = {
    /*  0 */ OP_ADD, KIND_INT, V_RIGHT, KIND_INT, V_X, KIND_INT, V_SIZE,
    /*  7 */ OP_ADD, KIND_INT, V_BOTTOM, KIND_INT, V_Y, KIND_INT, V_SIZE,
    /* 14 */ HOST_BOX, KIND_INT, V_X, KIND_INT, V_Y, KIND_INT, V_RIGHT, KIND_INT, V_BOTTOM,
    /* 23 */ OP_ADD, KIND_INT, V_X, KIND_INT, V_X, KIND_INT, V_STEP,
    /* 30 */ OP_NEXT, KIND_INT, V_COUNTER, KIND_INT, V_LAST, 0,
    /* 36 */ HOST_END,
};
#define PROGRAM_LENGTH ((int32_t)(sizeof program_words / sizeof program_words[0]))

/* The integer variable an operand pair at offset names. */
static int32_t operand(QuorbProgram *program, int32_t offset) {
    return VM_PeekIntVariable(program, VM_PeekProgramMemory(program, offset + 1));
}

/* Runs the program; the number of boxes drawn, or -1 on an unknown
 * instruction or a program that does not end. */
static int run(QuorbProgram *program) {
    int boxes = 0;
    int32_t pc = 0;
    for (int slice = 0; slice < 100; ++slice) {
        pc = VM_Execute(program, pc, 1000);
        if (VM_GetLastExecutionState(program) == 1) continue; /* budget used up */
        switch (VM_PeekProgramMemory(program, pc)) {
        case HOST_BOX:
            Olvane_Box(operand(program, pc + 1), operand(program, pc + 3), operand(program, pc + 5),
                       operand(program, pc + 7), COLOUR, BOX_FILLED);
            ++boxes;
            pc += 9;
            break;
        case HOST_END:
            return boxes;
        default:
            fprintf(stderr, "minimal_host: unknown instruction %d at %d\n",
                    (int)VM_PeekProgramMemory(program, pc), (int)pc);
            return -1;
        }
    }
    fprintf(stderr, "minimal_host: the program did not end\n");
    return -1;
}

/* Pixels that differ from the boxes the program should have drawn. */
static int wrong_pixels(const uint8_t *pixels) {
    int wrong = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        const uint32_t *row = (const uint32_t *)(pixels + y * WIDTH * 4);
        for (int x = 0; x < WIDTH; ++x) {
            int inside = 0;
            for (int k = 0; k < BOXES; ++k) {
                int left = FIRST_X + k * STEP;
                if (x >= left && x < left + SIZE && y >= TOP && y < TOP + SIZE) inside = 1;
            }
            if (row[x] != (inside ? (uint32_t)COLOUR : 0u)) ++wrong;
        }
    }
    return wrong;
}

static void print_picture(const uint8_t *pixels) {
    for (int y = 0; y < HEIGHT; ++y) {
        const uint32_t *row = (const uint32_t *)(pixels + y * WIDTH * 4);
        char line[WIDTH + 1];
        for (int x = 0; x < WIDTH; ++x) line[x] = row[x] ? '#' : '.';
        line[WIDTH] = '\0';
        printf("%s\n", line);
    }
}

int main(void) {
    Olvane_Init_Lib();
    /* 1: the VM found and bound the graphics library beside itself. */
    if (VM_OpenMemoryManager(100) != 1) {
        fprintf(stderr, "minimal_host: the VM could not bind Quorb_Olvane\n");
        return 1;
    }

    int status = 1;
    QuorbProgram *program = VM_AllocProgram(PROGRAM_LENGTH, 16, V_COUNT, 1);
    int32_t bank = VM_Alloc(WIDTH * HEIGHT * 4); /* zero-filled */
    uint8_t *pixels = bank > 0 ? (uint8_t *)VM_BankPtr(bank) : NULL;
    if (!program || !pixels) {
        fprintf(stderr, "minimal_host: out of memory\n");
    } else {
        for (int32_t i = 0; i < PROGRAM_LENGTH; ++i) VM_PokeProgramMemory(program, i, program_words[i]);
        VM_PokeIntVariable(program, V_COUNTER, 1);
        VM_PokeIntVariable(program, V_LAST, BOXES);
        VM_PokeIntVariable(program, V_X, FIRST_X);
        VM_PokeIntVariable(program, V_STEP, STEP);
        VM_PokeIntVariable(program, V_Y, TOP);
        VM_PokeIntVariable(program, V_SIZE, SIZE);

        Olvane_SetBuffer(pixels, WIDTH * 4, PIXFMT_XRGB);
        Olvane_SetBufferViewPort(0, 0, WIDTH, HEIGHT);
        int boxes = run(program);
        int wrong = wrong_pixels(pixels);
        print_picture(pixels);
        if (boxes == BOXES && wrong == 0) {
            printf("minimal_host: ok, %d boxes\n", boxes);
            status = 0;
        } else {
            fprintf(stderr, "minimal_host: %d boxes drawn, %d pixels wrong\n", boxes, wrong);
        }
    }

    if (program) VM_DeleteProgram(program);
    VM_FreeALLBanks();
    VM_CloseMemoryManager();
    return status;
}
