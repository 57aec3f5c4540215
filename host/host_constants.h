// Named constants a program can use by name: the language's built-in
// constants come from this one list, and the runner documents them.
//
// X(Name, value)   Name as the language spells it (case does not matter there)
#pragma once

#include <cstdint>

// Holds each constant once as an X(Name, value) pair, so that one list can be expanded into
// whatever form its user defines X to give. Below it becomes kHostConstants, a table of names and
// values. The pixel formats are the codes Display::open takes, and the keys stay below 256, the
// size of the key arrays in Devices. Programs see these values directly, so changing one changes
// what existing programs do. Since case does not matter in the language, two names must differ by
// more than case.
#define QUORB_HOST_CONSTANTS(X)                                                        \
    /* pixel formats */                                                                \
    X(PixFmt565, 1) X(PixFmt555, 2) X(PixFmtRGB24, 3) X(PixFmtXRGB, 4) X(PixFmtARGB, 5) \
    /* draw modes */                                                                   \
    X(DrawSolid, 2) X(DrawBlend, 16) X(DrawHalf, 32) X(DrawAdd, 64) X(DrawSub, 128)     \
    X(DrawAnd, 256) X(DrawOr, 512) X(DrawXor, 1024) X(DrawMult, 2048) X(DrawRSub, 4096)  \
    /* keys, by their key codes (the DirectInput numbering Quorb_SetKeyboardState takes) */ \
    X(KeyEscape, 1) X(Key1, 2) X(Key2, 3) X(Key3, 4) X(Key4, 5) X(Key5, 6)          \
    X(Key6, 7) X(Key7, 8) X(Key8, 9) X(Key9, 10) X(Key0, 11) X(KeyMinus, 12)        \
    X(KeyEquals, 13) X(KeyBackspace, 14) X(KeyTab, 15) X(KeyQ, 16) X(KeyW, 17)      \
    X(KeyE, 18) X(KeyR, 19) X(KeyT, 20) X(KeyY, 21) X(KeyU, 22) X(KeyI, 23)         \
    X(KeyO, 24) X(KeyP, 25) X(KeyLeftBracket, 26) X(KeyRightBracket, 27)            \
    X(KeyEnter, 28) X(KeyLeftCtrl, 29) X(KeyA, 30) X(KeyS, 31) X(KeyD, 32)          \
    X(KeyF, 33) X(KeyG, 34) X(KeyH, 35) X(KeyJ, 36) X(KeyK, 37) X(KeyL, 38)         \
    X(KeySemicolon, 39) X(KeyApostrophe, 40) X(KeyGrave, 41) X(KeyLeftShift, 42)    \
    X(KeyBackslash, 43) X(KeyZ, 44) X(KeyX, 45) X(KeyC, 46) X(KeyV, 47) X(KeyB, 48) \
    X(KeyN, 49) X(KeyM, 50) X(KeyComma, 51) X(KeyPeriod, 52) X(KeySlash, 53)        \
    X(KeyRightShift, 54) X(KeyPadMultiply, 55) X(KeyLeftAlt, 56) X(KeySpace, 57)    \
    X(KeyCapsLock, 58) X(KeyF1, 59) X(KeyF2, 60) X(KeyF3, 61) X(KeyF4, 62)          \
    X(KeyF5, 63) X(KeyF6, 64) X(KeyF7, 65) X(KeyF8, 66) X(KeyF9, 67) X(KeyF10, 68)  \
    X(KeyNumLock, 69) X(KeyScrollLock, 70) X(KeyPad7, 71) X(KeyPad8, 72)            \
    X(KeyPad9, 73) X(KeyPadMinus, 74) X(KeyPad4, 75) X(KeyPad5, 76) X(KeyPad6, 77)  \
    X(KeyPadPlus, 78) X(KeyPad1, 79) X(KeyPad2, 80) X(KeyPad3, 81) X(KeyPad0, 82)   \
    X(KeyPadDecimal, 83) X(KeyExtra, 86) X(KeyF11, 87) X(KeyF12, 88)                \
    X(KeyPadEnter, 156) X(KeyRightCtrl, 157) X(KeyPadDivide, 181)                   \
    X(KeyPrintScreen, 183) X(KeyRightAlt, 184) X(KeyPause, 197) X(KeyHome, 199)     \
    X(KeyArrowUp, 200) X(KeyPageUp, 201) X(KeyArrowLeft, 203) X(KeyArrowRight, 205) \
    X(KeyEnd, 207) X(KeyArrowDown, 208) X(KeyPageDown, 209) X(KeyInsert, 210)       \
    X(KeyDelete, 211) X(KeyLeftWin, 219) X(KeyRightWin, 220) X(KeyMenu, 221)

namespace quorb::host {

// name points at a string literal, which lasts as long as the program; nothing has to be freed.
struct HostConstant {
    const char *name;
    int32_t value;
};

// #name turns the name into text: X(KeyTab, 15) becomes {"KeyTab", 15}, with the comma that
// separates it from the next row.
#define QUORB_HOST_CONSTANT_ROW(name, value) {#name, value},
// The array's size follows from the list, so a new constant needs only its X entry. Rows keep the
// list's order, which is not alphabetical.
inline constexpr HostConstant kHostConstants[] = {QUORB_HOST_CONSTANTS(QUORB_HOST_CONSTANT_ROW)};
#undef QUORB_HOST_CONSTANT_ROW

}  // namespace quorb::host
