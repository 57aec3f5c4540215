// The runner's own instructions: opcode numbers outside the VM's range, the
// one list from which the assembler's table, the runner's constants and the
// compiler's built-ins come.
//
// X(ID, code, "TEXT", "layout", "Basic", "types")
//   ID       the constant's name, HOST_<ID>
//   TEXT     the instruction's name in the text form
//   layout   its operands, one letter each, as the assembler reads them:
//            r number read, w number variable written, s string read,
//            d string variable written, a number or string read; the upper
//            case letters are whole-line forms (P: a count then items; I and
//            J: INVOKE); the destination comes first
//   Basic    the language's name for it ("" when the language reaches it
//            another way)
//   types    for the language: the result ('-' none, 'i' integer, 'f' float,
//            's' string, 'n' either number, taken from the first operand),
//            then one letter per operand read: 'i' integer, 'f' float,
//            'n' either number, 's' string
//
// Every operand is a (kind, index) pair, as in the VM's own instructions.
// Ranges: 3000-3399 the first instructions; 3400-3499 the language's run
// time; 3500-3599 classic line-numbered programs; 3600-3699 screens, keyboard and timing; 3700-3799 text and sound.
#pragma once

#include <cstdint>

#define QUORB_HOST_OPS(X)                                                                  \
    X(PRINT, 3000, "PRINT", "P", "", "")                                                   \
    X(END, 3001, "END", "", "", "")                                                        \
    /* strings */                                                                          \
    X(CONCAT, 3100, "CONCAT", "dss", "", "sss")                                            \
    X(STR, 3101, "STR", "dr", "", "sn")                                                    \
    X(VAL, 3102, "VAL", "ws", "", "ns")                                                    \
    X(LEFT, 3103, "LEFT", "dsr", "", "ssi")                                                \
    X(RIGHT, 3104, "RIGHT", "dsr", "", "ssi")                                              \
    X(MID, 3105, "MID", "dsrr", "", "ssii")                                                \
    X(UPPER, 3106, "UPPER", "ds", "", "ss")                                                \
    X(LOWER, 3107, "LOWER", "ds", "", "ss")                                                \
    X(LEN, 3108, "LEN", "ws", "", "is")                                                    \
    X(INSTR, 3109, "INSTR", "wssr", "", "issi")                                            \
    X(HEX, 3110, "HEX", "dr", "", "si")                                                    \
    X(DIGITS, 3111, "DIGITS", "drr", "", "sii")                                            \
    X(STR_EQ, 3112, "STR_EQ", "wss", "", "iss")                                            \
    /* drawing: bank handles, coordinates, colours 0x00RRGGBB, draw modes */               \
    X(SCREEN, 3200, "SCREEN", "w", "", "i")                                                \
    X(SURFACE, 3201, "SURFACE", "r", "", "-i")                                             \
    X(IMAGE, 3202, "IMAGE", "wrrr", "", "iiii")                                            \
    X(DELETE_IMAGE, 3203, "DELETE_IMAGE", "r", "", "-i")                                   \
    X(MASK, 3204, "MASK", "rr", "", "-ii")                                                 \
    X(VIEWPORT, 3205, "VIEWPORT", "rrrrr", "", "-iiiii")                                   \
    X(INK, 3206, "INK", "r", "", "-i")                                                     \
    X(CLS, 3207, "CLS", "r", "", "-i")                                                     \
    X(DOT, 3208, "DOT", "rrrr", "", "-iiii")                                               \
    X(BOX, 3209, "BOX", "rrrrrr", "", "-iiiiii")                                           \
    X(SHADE_BOX, 3210, "SHADE_BOX", "rrrrrrrr", "", "-iiiiiiii")                           \
    X(LINE, 3211, "LINE", "rrrrrr", "", "-ffffii")                                         \
    X(CIRCLE, 3212, "CIRCLE", "rrrrr", "", "-iiiii")                                       \
    X(ELLIPSE, 3213, "ELLIPSE", "rrrrrr", "", "-iiiiii")                                   \
    X(BLIT, 3214, "BLIT", "rrrr", "", "-iiii")                                             \
    /* image effects on a whole surface, within its viewport */                            \
    X(FADE, 3230, "FADE", "rr", "", "-ii")                                                 \
    X(GREY, 3231, "GREY", "r", "", "-i")                                                   \
    X(MIRROR, 3232, "MIRROR", "rrr", "", "-iii")                                           \
    X(BLUR, 3233, "BLUR", "rr", "", "-if")                                                 \
    X(LIGHT, 3234, "LIGHT", "rrrrr", "", "-iiiff")                                         \
    X(SCALE, 3235, "SCALE", "wrrrr", "", "iiffi")                                          \
    X(SCROLL, 3236, "SCROLL", "rrrr", "", "-iiii")                                         \
    /* frames, calls, the window and mouse records, picture files */                       \
    X(FRAME, 3300, "FRAME", "", "", "-")                                                   \
    X(INVOKE, 3301, "INVOKE", "I", "", "")                                                 \
    X(INVOKE_TO, 3301, "INVOKE_TO", "J", "", "")                                           \
    X(WINDOW, 3302, "WINDOW", "w", "", "i")                                                \
    X(MOUSE, 3303, "MOUSE", "w", "", "i")                                                  \
    X(LOAD_IMAGE, 3304, "LOAD_IMAGE", "ws", "", "is")                                     \
    QUORB_CLASSIC_OPS(X)

// Classic line-numbered programs (3500-3599): the console, Data, the loops
// and subroutines kept by the host, arrays that are checked and made on
// first use, the functions with their error rules. A line operand is an
// integer holding the program's own line number, which errors name.
#define QUORB_CLASSIC_OPS(X)                                                               \
    X(C_PRINT_NUMBER, 3500, "C_PRINT_NUMBER", "r", "", "-n")                               \
    X(C_PRINT_TEXT, 3501, "C_PRINT_TEXT", "s", "", "-s")                                   \
    X(C_ZONE, 3502, "C_ZONE", "", "", "-")                                                 \
    X(C_NEWLINE, 3503, "C_NEWLINE", "", "", "-")                                           \
    X(C_TAB, 3504, "C_TAB", "rr", "", "-fi")                                               \
    X(C_SPC, 3505, "C_SPC", "rr", "", "-fi")                                               \
    /* prompt, "? " wanted, then the count and the variables read into */                  \
    X(C_INPUT, 3506, "C_INPUT", "srR", "", "")                                             \
    /* line, the text of one Data statement after its keyword */                           \
    X(C_DATA, 3507, "C_DATA", "rs", "", "-is")                                             \
    X(C_READ, 3508, "C_READ", "rR", "", "")                                                \
    /* the line to restore from, -1 for the first */                                      \
    X(C_RESTORE, 3509, "C_RESTORE", "r", "", "-i")                                         \
    X(C_STOP, 3510, "C_STOP", "r", "", "-i")                                               \
    /* an error stops the program: its number (the run time's list), line */               \
    X(C_ERROR, 3511, "C_ERROR", "rr", "", "-ii")                                           \
    X(C_GOSUB, 3512, "C_GOSUB", "t", "", "")                                               \
    X(C_RETURN, 3513, "C_RETURN", "r", "", "-i")                                           \
    /* selector, 1 for Gosub, line, count, the targets */                                 \
    X(C_ON, 3514, "C_ON", "rrrT", "", "")                                                  \
    /* counter, limit, step; the body follows */                                          \
    X(C_FOR, 3515, "C_FOR", "wrr", "", "")                                                 \
    /* line, count, the counters (none: the innermost loop) */                            \
    X(C_NEXT, 3516, "C_NEXT", "rW", "", "")                                                \
    /* array, line, count, the upper bounds */                                            \
    X(C_DIM, 3517, "C_DIM", "rrR", "", "")                                                 \
    /* destination, array, line, count, the subscripts */                                 \
    X(C_GET, 3518, "C_GET", "xrrR", "", "")                                                \
    /* array, line, value, count, the subscripts */                                       \
    X(C_SET, 3519, "C_SET", "rraR", "", "")                                                \
    /* function (ClassicFunction), line, destination, count, the arguments */             \
    X(C_FUNCTION, 3520, "C_FUNCTION", "rrxR", "", "")

namespace quorb::host {

#define QUORB_HOST_OP_CONSTANT(id, code, text, layout, basic, types) inline constexpr int32_t HOST_##id = code;
QUORB_HOST_OPS(QUORB_HOST_OP_CONSTANT)
#undef QUORB_HOST_OP_CONSTANT

// One row of the list, for tables built from it.
struct HostOpInfo {
    int32_t code;
    const char *text;
    const char *layout;
    const char *basic;
    const char *types;
};

#define QUORB_HOST_OP_INFO(id, code, text, layout, basic, types) {code, text, layout, basic, types},
inline constexpr HostOpInfo kHostOps[] = {QUORB_HOST_OPS(QUORB_HOST_OP_INFO)};
#undef QUORB_HOST_OP_INFO

}  // namespace quorb::host
