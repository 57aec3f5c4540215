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
// Ranges: 3000-3399 the first instructions; 3400-3599 the language's run
// time; 3600-3699 screens, keyboard and timing; 3700-3799 text and sound.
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
    X(LOAD_IMAGE, 3304, "LOAD_IMAGE", "ws", "", "is")                                      \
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
    X(STOP_MUSIC, 3741, "STOP_MUSIC", "", "StopMusic", "-")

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
