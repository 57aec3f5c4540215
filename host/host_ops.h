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
    X(STR, 3101, "STR", "dr", "Str$", "sn")                                                \
    X(VAL, 3102, "VAL", "ws", "Val", "ns")                                                 \
    X(LEFT, 3103, "LEFT", "dsr", "Left$", "ssi")                                           \
    X(RIGHT, 3104, "RIGHT", "dsr", "Right$", "ssi")                                        \
    X(MID, 3105, "MID", "dsrr", "", "ssii")                                                \
    X(UPPER, 3106, "UPPER", "ds", "UCase$", "ss")                                          \
    X(LOWER, 3107, "LOWER", "ds", "LCase$", "ss")                                          \
    X(LEN, 3108, "LEN", "ws", "Len", "is")                                                 \
    X(INSTR, 3109, "INSTR", "wssr", "", "issi")                                            \
    X(HEX, 3110, "HEX", "dr", "Hex$", "si")                                                \
    X(DIGITS, 3111, "DIGITS", "drr", "Digits$", "sii")                                     \
    X(STR_EQ, 3112, "STR_EQ", "wss", "", "iss")                                            \
    /* drawing: bank handles, coordinates, colours 0x00RRGGBB, draw modes */               \
    X(SCREEN, 3200, "SCREEN", "w", "Screen", "i")                                          \
    X(SURFACE, 3201, "SURFACE", "r", "UseSurface", "-i")                                   \
    X(IMAGE, 3202, "IMAGE", "wrrr", "MakeImage", "iiii")                                   \
    X(DELETE_IMAGE, 3203, "DELETE_IMAGE", "r", "FreeImage", "-i")                          \
    X(MASK, 3204, "MASK", "rr", "MaskColour", "-ii")                                       \
    X(VIEWPORT, 3205, "VIEWPORT", "rrrrr", "Viewport", "-iiiii")                           \
    X(INK, 3206, "INK", "r", "Ink", "-i")                                                  \
    X(CLS, 3207, "CLS", "r", "Cls", "-i")                                                  \
    X(DOT, 3208, "DOT", "rrrr", "Dot", "-iiii")                                            \
    X(BOX, 3209, "BOX", "rrrrrr", "Box", "-iiiiii")                                        \
    X(SHADE_BOX, 3210, "SHADE_BOX", "rrrrrrrr", "ShadeBox", "-iiiiiiii")                   \
    X(LINE, 3211, "LINE", "rrrrrr", "Line", "-ffffii")                                     \
    X(CIRCLE, 3212, "CIRCLE", "rrrrr", "Circle", "-iiiii")                                 \
    X(ELLIPSE, 3213, "ELLIPSE", "rrrrrr", "Ellipse", "-iiiiii")                            \
    X(BLIT, 3214, "BLIT", "rrrr", "Blit", "-iiii")                                         \
    /* image effects on a whole surface, within its viewport */                            \
    X(FADE, 3230, "FADE", "rr", "Fade", "-ii")                                             \
    X(GREY, 3231, "GREY", "r", "Grey", "-i")                                               \
    X(MIRROR, 3232, "MIRROR", "rrr", "Mirror", "-iii")                                     \
    X(BLUR, 3233, "BLUR", "rr", "Blur", "-if")                                             \
    X(LIGHT, 3234, "LIGHT", "rrrrr", "Light", "-iiiff")                                    \
    X(SCALE, 3235, "SCALE", "wrrrr", "Scale", "iiffi")                                     \
    X(SCROLL, 3236, "SCROLL", "rrrr", "Scroll", "-iiii")                                   \
    /* frames, calls, the window and mouse records, picture files */                       \
    X(FRAME, 3300, "FRAME", "", "Frame", "-")                                              \
    X(INVOKE, 3301, "INVOKE", "I", "", "")                                                 \
    X(INVOKE_TO, 3301, "INVOKE_TO", "J", "", "")                                           \
    X(WINDOW, 3302, "WINDOW", "w", "Window", "i")                                          \
    X(MOUSE, 3303, "MOUSE", "w", "Mouse", "i")                                             \
    X(LOAD_IMAGE, 3304, "LOAD_IMAGE", "ws", "LoadImage", "is")                             \
    /* the language's run time: console, data, calls, arrays, records */                   \
    X(PRINT_VAL, 3400, "PRINT_VAL", "a", "", "")                                           \
    X(PRINT_NL, 3401, "PRINT_NL", "", "", "")                                              \
    X(PRINT_TAB, 3402, "PRINT_TAB", "r", "", "")                                           \
    X(PRINT_SPC, 3403, "PRINT_SPC", "r", "", "")                                           \
    X(PRINT_ZONE, 3404, "PRINT_ZONE", "", "", "")                                          \
    X(INPUT_LINE, 3405, "INPUT_LINE", "", "", "")                                          \
    X(INPUT_ITEM, 3406, "INPUT_ITEM", "x", "", "")                                         \
    X(READ_DATA, 3407, "READ_DATA", "xrw", "", "")                                         \
    X(FAIL, 3408, "FAIL", "r", "", "")                                                     \
    X(POW, 3409, "POW", "wrr", "", "")                                                     \
    X(STR_CMP, 3410, "STR_CMP", "wssr", "", "")                                            \
    X(SPILL, 3411, "SPILL", "L", "", "")                                                   \
    X(UNSPILL, 3412, "UNSPILL", "L", "", "")                                               \
    X(CLEAR_STRINGS, 3413, "CLEAR_STRINGS", "L", "", "")                                   \
    X(DIM, 3420, "DIM", "wrrrrr", "", "")                                                  \
    X(REDIM, 3421, "REDIM", "wrrrrr", "", "")                                              \
    X(AGET, 3422, "AGET", "xrr", "", "")                                                   \
    X(ASET, 3423, "ASET", "rra", "", "")                                                   \
    X(AGET2, 3424, "AGET2", "xrrr", "", "")                                                \
    X(ASET2, 3425, "ASET2", "rrra", "", "")                                                \
    X(AGET3, 3426, "AGET3", "xrrrr", "", "")                                               \
    X(ASET3, 3427, "ASET3", "rrrra", "", "")                                               \
    X(AOFF, 3428, "AOFF", "wrrrr", "", "")                                                 \
    X(MGET, 3429, "MGET", "xrr", "", "")                                                   \
    X(MSET, 3430, "MSET", "rra", "", "")                                                   \
    X(BOUND, 3431, "BOUND", "rr", "", "")                                                  \
    X(NEW_RECORD, 3432, "NEW_RECORD", "wr", "", "")                                        \
    X(UBOUND, 3433, "UBOUND", "wrr", "", "")                                               \
    X(FILL, 3434, "FILL", "rwrrrrr", "", "")                                               \
    X(FREE_BANKS, 3435, "FREE_BANKS", "L", "", "")                                         \
    /* the language's run time: strings, numbers, files */                                 \
    X(CHR, 3440, "CHR", "dr", "Chr$", "si")                                                \
    X(ASC, 3441, "ASC", "ws", "Asc", "is")                                                 \
    X(TRIM, 3442, "TRIM", "ds", "Trim$", "ss")                                             \
    X(LTRIM, 3443, "LTRIM", "ds", "LTrim$", "ss")                                          \
    X(RTRIM, 3444, "RTRIM", "ds", "RTrim$", "ss")                                          \
    X(REPEAT, 3445, "REPEAT", "drs", "String$", "sis")                                     \
    X(SPACE, 3446, "SPACE", "dr", "Space$", "si")                                          \
    X(REPLACE, 3447, "REPLACE", "dsss", "Replace$", "ssss")                                \
    X(SPLIT, 3448, "SPLIT", "wss", "Split", "iss")                                         \
    X(PART, 3449, "PART", "dr", "Part$", "si")                                             \
    X(ABS, 3450, "ABS", "wr", "Abs", "nn")                                                 \
    X(SQR, 3451, "SQR", "wr", "Sqr", "ff")                                                 \
    X(FLOOR, 3452, "FLOOR", "wr", "Floor", "if")                                           \
    X(SGN, 3453, "SGN", "wr", "Sgn", "in")                                                 \
    X(OPEN_READ, 3460, "OPEN_READ", "ws", "OpenRead", "is")                                \
    X(OPEN_WRITE, 3461, "OPEN_WRITE", "ws", "OpenWrite", "is")                             \
    X(OPEN_FILE, 3462, "OPEN_FILE", "ws", "OpenFile", "is")                                \
    X(CLOSE, 3463, "CLOSE", "r", "Close", "-i")                                            \
    X(EOF, 3464, "EOF", "wr", "Eof", "ii")                                                 \
    X(WRITE_LINE, 3465, "WRITE_LINE", "rs", "WriteLine", "-is")                            \
    X(READ_LINE, 3466, "READ_LINE", "dr", "ReadLine$", "si")                               \
    X(WRITE_INT, 3467, "WRITE_INT", "rr", "WriteInt", "-ii")                               \
    X(READ_INT, 3468, "READ_INT", "wr", "ReadInt", "ii")                                   \
    X(WRITE_FLOAT, 3469, "WRITE_FLOAT", "rr", "WriteFloat", "-if")                         \
    X(READ_FLOAT, 3470, "READ_FLOAT", "wr", "ReadFloat", "fi")                             \
    X(WRITE_BYTE, 3471, "WRITE_BYTE", "rr", "WriteByte", "-ii")                            \
    X(READ_BYTE, 3472, "READ_BYTE", "wr", "ReadByte", "ii")                                \
    X(FILE_EXISTS, 3473, "FILE_EXISTS", "ws", "FileExists", "is")                          \
    /* screens, keyboard and timing */                                                    \
    X(OPEN_SCREEN, 3600, "OPEN_SCREEN", "rrrr", "OpenScreen", "-iiii")                     \
    X(SCREEN_WIDTH, 3601, "SCREEN_WIDTH", "w", "ScreenWidth", "i")                         \
    X(SCREEN_HEIGHT, 3602, "SCREEN_HEIGHT", "w", "ScreenHeight", "i")                      \
    X(KEY_DOWN, 3610, "KEY_DOWN", "wr", "KeyDown", "ii")                                   \
    X(KEY_HIT, 3611, "KEY_HIT", "wr", "KeyHit", "ii")                                      \
    X(GET_KEY, 3612, "GET_KEY", "w", "GetKey", "i")                                        \
    X(GET_CHAR, 3613, "GET_CHAR", "d", "GetChar$", "s")                                    \
    X(FLUSH_KEYS, 3614, "FLUSH_KEYS", "", "FlushKeys", "-")                                \
    X(FRAME_RATE, 3620, "FRAME_RATE", "r", "FrameRate", "-i")                              \
    X(FPS, 3621, "FPS", "w", "FPS", "i")                                                   \
    X(MILLISECS, 3630, "MILLISECS", "w", "Millisecs", "i")                                 \
    X(DELAY, 3631, "DELAY", "r", "Delay", "-i")                                            \
    /* text in the runner's font; sounds from WAV files, channels, music */                \
    X(TEXT, 3700, "TEXT", "rrsrr", "Text", "-iisii")                                       \
    X(TEXT_WIDTH, 3701, "TEXT_WIDTH", "ws", "TextWidth", "is")                             \
    X(TEXT_HEIGHT, 3702, "TEXT_HEIGHT", "ws", "TextHeight", "is")                          \
    X(LOAD_SOUND, 3720, "LOAD_SOUND", "ws", "LoadSound", "is")                             \
    X(FREE_SOUND, 3721, "FREE_SOUND", "r", "FreeSound", "-i")                              \
    X(SOUND_LENGTH, 3722, "SOUND_LENGTH", "wr", "SoundLength", "ii")                       \
    X(PLAY_SOUND, 3730, "PLAY_SOUND", "wrrrr", "PlaySound", "iiiii")                       \
    X(STOP_CHANNEL, 3731, "STOP_CHANNEL", "r", "StopChannel", "-i")                        \
    X(CHANNEL_VOLUME, 3732, "CHANNEL_VOLUME", "rr", "ChannelVolume", "-ii")                \
    X(CHANNEL_PAN, 3733, "CHANNEL_PAN", "rr", "ChannelPan", "-ii")                         \
    X(CHANNEL_PLAYING, 3734, "CHANNEL_PLAYING", "wr", "ChannelPlaying", "ii")              \
    X(STOP_SOUNDS, 3735, "STOP_SOUNDS", "", "StopSounds", "-")                             \
    X(PLAY_MUSIC, 3740, "PLAY_MUSIC", "rr", "PlayMusic", "-ii")                            \
    X(STOP_MUSIC, 3741, "STOP_MUSIC", "", "StopMusic", "-")                                \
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
