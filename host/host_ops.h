// The demo host's own instructions: opcode numbers outside the VM's range,
// and their operand layouts for the assembler.
#pragma once

#include <cstdint>

namespace quorb::host {

// PRINT n, then n items (variable references; strings are kind 1071 with
// the index of the host's string bank): the items on one line, separated by
// spaces.
inline constexpr int32_t HOST_PRINT = 3000;
// END: the program is finished.
inline constexpr int32_t HOST_END = 3001;

// String instructions. Every operand is a (kind, index) pair; a string
// operand is kind 1071 and names one of the host's string banks. The
// destination comes first, as in the VM's own instructions.
inline constexpr int32_t HOST_CONCAT = 3100;  // $dest, $a, $b
inline constexpr int32_t HOST_STR = 3101;     // $dest, number
inline constexpr int32_t HOST_VAL = 3102;     // number dest, $src
inline constexpr int32_t HOST_LEFT = 3103;    // $dest, $src, count
inline constexpr int32_t HOST_RIGHT = 3104;   // $dest, $src, count
inline constexpr int32_t HOST_MID = 3105;     // $dest, $src, start, count
inline constexpr int32_t HOST_UPPER = 3106;   // $dest, $src
inline constexpr int32_t HOST_LOWER = 3107;   // $dest, $src
inline constexpr int32_t HOST_LEN = 3108;     // number dest, $src
inline constexpr int32_t HOST_INSTR = 3109;   // number dest, $src, $find, start
inline constexpr int32_t HOST_HEX = 3110;     // $dest, number
inline constexpr int32_t HOST_DIGITS = 3111;  // $dest, number, width
inline constexpr int32_t HOST_STR_EQ = 3112;  // number dest, $a, $b

// Drawing instructions, all operands numbers: bank handles, coordinates,
// colours 0x00RRGGBB, draw modes. They draw on the current surface.
inline constexpr int32_t HOST_SCREEN = 3200;        // dest: the screen's bank handle
inline constexpr int32_t HOST_SURFACE = 3201;       // surface
inline constexpr int32_t HOST_IMAGE = 3202;         // dest, width, height, type
inline constexpr int32_t HOST_DELETE_IMAGE = 3203;  // image
inline constexpr int32_t HOST_MASK = 3204;          // image, colour
inline constexpr int32_t HOST_VIEWPORT = 3205;      // surface, x1, y1, x2, y2
inline constexpr int32_t HOST_INK = 3206;           // level
inline constexpr int32_t HOST_CLS = 3207;           // colour
inline constexpr int32_t HOST_DOT = 3208;           // x, y, colour, mode
inline constexpr int32_t HOST_BOX = 3209;           // x1, y1, x2, y2, colour, mode
inline constexpr int32_t HOST_SHADE_BOX = 3210;     // x1, y1, x2, y2, four corner colours
inline constexpr int32_t HOST_LINE = 3211;          // x1, y1, x2, y2, colour, mode
inline constexpr int32_t HOST_CIRCLE = 3212;        // x, y, radius, colour, mode
inline constexpr int32_t HOST_ELLIPSE = 3213;       // x, y, x radius, y radius, colour, mode
inline constexpr int32_t HOST_BLIT = 3214;          // image, x, y, transparent

// Image effects on a whole surface (within its viewport).
inline constexpr int32_t HOST_FADE = 3230;    // surface, level
inline constexpr int32_t HOST_GREY = 3231;    // surface
inline constexpr int32_t HOST_MIRROR = 3232;  // surface, horizontal, vertical
inline constexpr int32_t HOST_BLUR = 3233;    // surface, divisor
inline constexpr int32_t HOST_LIGHT = 3234;   // surface, x, y, intensity, fall-off
inline constexpr int32_t HOST_SCALE = 3235;   // number dest, image, x factor, y factor, absolute
inline constexpr int32_t HOST_SCROLL = 3236;  // image, dx, dy, transparent
// Frames and calls. FRAME shows the screen (in a window, when there is one)
// and waits for the next frame. INVOKE calls any export of the two libraries
// by name: the export's index, a destination pair (kind 0 when the result is
// dropped), the operand count, then the operand pairs.
inline constexpr int32_t HOST_FRAME = 3300;
inline constexpr int32_t HOST_INVOKE = 3301;
// The host's window record and mouse record (bank handles), for the window
// and mouse commands. In a windowed run they open the window.
inline constexpr int32_t HOST_WINDOW = 3302;  // dest
inline constexpr int32_t HOST_MOUSE = 3303;   // dest
// LOAD_IMAGE dest, $file: a picture file (BMP, TGA, PNG) as a new image of
// the screen (an FX image), or 0. Pixels the file makes transparent (alpha
// below 128) take the image's mask colour, magenta 0xFF00FF.
inline constexpr int32_t HOST_LOAD_IMAGE = 3304;

}  // namespace quorb::host
