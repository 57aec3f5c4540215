// The runner in a web page. The page's loader (quorb_page.js) has put the
// program and the files of its folder into the virtual file system under
// /game and named the program; this assembles it and runs it one frame per
// animation frame of the browser: the canvas shows the display after each
// frame, and the canvas's mouse, the keyboard (keys and typed text) and
// leaving the page reach the program as a window's would.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <unistd.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "program_source.h"
#include "runner.h"

namespace {

using quorb::host::Input;

// ---- The page side -------------------------------------------------------

// The name of the program the loader wrote into /game ("" when none).
EM_JS(char *, page_program_name, (), {
    const name = (Module.quorb && Module.quorb.program) || "";
    const size = lengthBytesUTF8(name) + 1;
    const out = _malloc(size);
    stringToUTF8(name, out, size);
    return out;
});

// Shows the display: width x height RGBA pixels.
EM_JS(void, page_show, (const uint8_t *rgba, int width, int height), {
    const canvas = Module.canvas;
    if (!canvas) return;
    if (canvas.width != width || canvas.height != height) {
        canvas.width = width;
        canvas.height = height;
    }
    const context = canvas.getContext("2d");
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    context.putImageData(new ImageData(pixels, width, height), 0, 0);
});

// The run stopped: "error" with its text, or "ended".
EM_JS(void, page_stopped, (const char *how, const char *text), {
    Module.quorb.stopped(UTF8ToString(how), UTF8ToString(text));
});

// The canvas's size in pixels.
EM_JS(int, page_canvas_width, (), { return Module.canvas ? Module.canvas.width : 0; });
EM_JS(int, page_canvas_height, (), { return Module.canvas ? Module.canvas.height : 0; });

// Whether the page drives the frames itself (the tests: Module.quorb.manual).
EM_JS(int, page_manual, (), { return Module.quorb && Module.quorb.manual ? 1 : 0; });

// ---- The run ----------------------------------------------------------------

struct Page {
    quorb::ProgramImage program;
    std::unique_ptr<quorb::host::SteppedRun> run;
    std::vector<uint8_t> rgba;
    bool reported = false;

    // What the user did since the last frame.
    Input input;
    uint32_t held = 0, pressed = 0;  // device buttons, bit k for button k
    // The pointer over the canvas, in screen pixels.
    bool pointer_in = false;
    int32_t pointer_x = 0, pointer_y = 0;
    std::string last;  // the last frame's input, as the tests' script writes it
};

Page page;

// The input gathered since the last frame, and a fresh start for the next.
Input take_input() {
    Input in = page.input;
    for (int k = 0; k < 4; ++k) in.buttons[k] = (page.held | page.pressed) & (1u << k) ? 128 : 0;
    in.pointer_in = page.pointer_in;
    in.pointer_x = page.pointer_x;
    in.pointer_y = page.pointer_y;
    page.input = Input{};
    page.pressed = 0;
    return in;
}

void show_display() {
    quorb::host::Picture picture;
    if (!page.run || !page.run->display().snapshot(picture)) return;
    const size_t n = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    page.rgba.resize(n * 4);
    for (size_t i = 0; i < n; ++i) {
        page.rgba[4 * i] = picture.rgb[3 * i];
        page.rgba[4 * i + 1] = picture.rgb[3 * i + 1];
        page.rgba[4 * i + 2] = picture.rgb[3 * i + 2];
        page.rgba[4 * i + 3] = 255;
    }
    page_show(page.rgba.data(), picture.width, picture.height);
}

void report_stop() {
    if (page.reported || !page.run || page.run->running()) return;
    page.reported = true;
    const quorb::host::RunReport &rep = page.run->report();
    if (!rep.error.empty()) page_stopped("error", ("stopped: " + rep.error).c_str());
    else page_stopped("ended", "");
}

// One frame of the program, then the display to the canvas. False once the
// run has stopped.
// One frame's input as a line of the native reference's script:
// pointer_in x y buttons wheel close_requests typed keys, typed as hex
// bytes and keys as code+ / code- separated by commas ("-" for none).
std::string script_line(const Input &in) {
    static const char hex[] = "0123456789abcdef";
    int buttons = 0;
    for (int k = 0; k < 4; ++k) buttons |= in.buttons[k] ? 1 << k : 0;
    std::string typed, keys;
    for (unsigned char c : in.typed) {
        typed += hex[c >> 4];
        typed += hex[c & 15];
    }
    for (const quorb::host::KeyEvent &k : in.keys)
        keys += (keys.empty() ? "" : ",") + std::to_string(k.code) + (k.down ? "+" : "-");
    return std::to_string(in.pointer_in ? 1 : 0) + ' ' + std::to_string(in.pointer_x) + ' ' +
           std::to_string(in.pointer_y) + ' ' + std::to_string(buttons) + ' ' + std::to_string(in.move_wheel) + ' ' +
           std::to_string(in.close_requests) + ' ' + (typed.empty() ? "-" : typed) + ' ' + (keys.empty() ? "-" : keys);
}

bool one_frame() {
    if (!page.run || !page.run->running()) return false;
    const Input in = take_input();
    page.last = script_line(in);
    page.run->step(in);
    std::cout.flush();
    show_display();
    report_stop();
    return page.run->running();
}

void animation_frame() {
    if (!one_frame()) emscripten_cancel_main_loop();
}

// ---- Events -----------------------------------------------------------------

// Device buttons 0 to 3: left, right, middle, the fourth; DOM buttons are
// 0 left, 1 middle, 2 right, 3 back.
int device_button(unsigned short dom) {
    switch (dom) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 1;
    case 3: return 3;
    default: return -1;
    }
}

// The pointer's place on the canvas in screen pixels (the canvas may be
// shown larger or smaller than the screen).
void place_pointer(const EmscriptenMouseEvent *e) {
    double css_w = 0, css_h = 0;
    const int width = page.rgba.empty() ? quorb::host::Display::kWidth : page_canvas_width();
    const int height = page.rgba.empty() ? quorb::host::Display::kHeight : page_canvas_height();
    if (emscripten_get_element_css_size("#canvas", &css_w, &css_h) != EMSCRIPTEN_RESULT_SUCCESS || css_w <= 0 ||
        css_h <= 0) {
        css_w = width;
        css_h = height;
    }
    page.pointer_x = static_cast<int32_t>(static_cast<double>(e->targetX) * width / css_w);
    page.pointer_y = static_cast<int32_t>(static_cast<double>(e->targetY) * height / css_h);
    page.pointer_in = page.pointer_x >= 0 && page.pointer_y >= 0 && page.pointer_x < width && page.pointer_y < height;
}

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent *e, void *) {
    if (type == EMSCRIPTEN_EVENT_MOUSELEAVE) {
        page.pointer_in = false;
        return 0;
    }
    place_pointer(e);
    const int k = device_button(e->button);
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && k >= 0) {
        page.held |= 1u << k;
        page.pressed |= 1u << k;  // a click inside one frame still shows for that frame
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && k >= 0) {
        page.held &= ~(1u << k);
    }
    return type != EMSCRIPTEN_EVENT_MOUSEMOVE;  // no text selection, no focus change
}

EM_BOOL on_wheel(int, const EmscriptenWheelEvent *e, void *) {
    // One notch is 120, away from the user positive (DOM deltaY is the other way).
    if (e->deltaY < 0) page.input.move_wheel += 120;
    else if (e->deltaY > 0) page.input.move_wheel -= 120;
    return 1;
}

// The keys by their DOM codes (the key's place on the keyboard, whatever
// its layout) as DirectInput key codes; 0 for keys the programs do not have.
uint8_t key_code(const std::string &code) {
    struct Key {
        const char *dom;
        uint8_t code;
    };
    static const Key keys[] = {
        {"Escape", 1}, {"Minus", 12}, {"Equal", 13}, {"Backspace", 14}, {"Tab", 15}, {"BracketLeft", 26},
        {"BracketRight", 27}, {"Enter", 28}, {"ControlLeft", 29}, {"Semicolon", 39}, {"Quote", 40},
        {"Backquote", 41}, {"ShiftLeft", 42}, {"Backslash", 43}, {"Comma", 51}, {"Period", 52}, {"Slash", 53},
        {"ShiftRight", 54}, {"NumpadMultiply", 55}, {"AltLeft", 56}, {"Space", 57}, {"CapsLock", 58},
        {"NumLock", 69}, {"ScrollLock", 70}, {"Numpad7", 71}, {"Numpad8", 72}, {"Numpad9", 73},
        {"NumpadSubtract", 74}, {"Numpad4", 75}, {"Numpad5", 76}, {"Numpad6", 77}, {"NumpadAdd", 78},
        {"Numpad1", 79}, {"Numpad2", 80}, {"Numpad3", 81}, {"Numpad0", 82}, {"NumpadDecimal", 83},
        {"IntlBackslash", 86}, {"F11", 87}, {"F12", 88}, {"NumpadEnter", 156}, {"ControlRight", 157},
        {"NumpadDivide", 181}, {"PrintScreen", 183}, {"AltRight", 184}, {"Pause", 197}, {"Home", 199},
        {"ArrowUp", 200}, {"PageUp", 201}, {"ArrowLeft", 203}, {"ArrowRight", 205}, {"End", 207},
        {"ArrowDown", 208}, {"PageDown", 209}, {"Insert", 210}, {"Delete", 211}, {"MetaLeft", 219},
        {"MetaRight", 220}, {"ContextMenu", 221},
    };
    // The rows of letters and digits and the first ten function keys run in
    // order.
    static const char letters[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
    static const uint8_t letter_codes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                                           33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
    if (code.size() == 4 && code.compare(0, 3, "Key") == 0)
        for (int i = 0; letters[i]; ++i)
            if (letters[i] == code[3]) return letter_codes[i];
    if (code.size() == 6 && code.compare(0, 5, "Digit") == 0 && code[5] >= '0' && code[5] <= '9')
        return code[5] == '0' ? 11 : static_cast<uint8_t>(2 + (code[5] - '1'));
    if ((code.size() == 2 || code.size() == 3) && code[0] == 'F') {
        const int n = std::atoi(code.c_str() + 1);
        if (n >= 1 && n <= 10 && code[1] >= '1' && code[1] <= '9') return static_cast<uint8_t>(59 + n - 1);
    }
    for (const Key &k : keys)
        if (code == k.dom) return k.code;
    return 0;
}

// The character a key press types (Latin-1), 0 for none: a printable key,
// or Enter, Backspace, Tab and Escape.
int typed_char(const EmscriptenKeyboardEvent *e) {
    const std::string key = e->key;
    if (e->ctrlKey || e->metaKey) return 0;  // the browser's shortcuts type nothing
    if (key == "Enter") return 13;
    if (key == "Backspace") return 8;
    if (key == "Tab") return 9;
    if (key == "Escape") return 27;
    // One character, UTF-8: ASCII, or a two-byte form up to U+00FF.
    const auto *u = reinterpret_cast<const unsigned char *>(key.c_str());
    if (key.size() == 1 && u[0] >= 0x20 && u[0] < 0x7f) return u[0];
    if (key.size() == 2 && (u[0] == 0xc2 || u[0] == 0xc3) && (u[1] & 0xc0) == 0x80) {
        const int c = ((u[0] & 0x1f) << 6) | (u[1] & 0x3f);
        return c >= 0xa0 ? c : 0;
    }
    return 0;
}

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent *e, void *) {
    const uint8_t code = key_code(e->code);
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (code && !e->repeat) page.input.keys.push_back({code, down});
    int c = down ? typed_char(e) : 0;
    if (c) page.input.typed += static_cast<char>(c);
    // The program's key, not the browser's (F5 would reload, Space scroll),
    // but the browser's own shortcuts stay its.
    return (code || c) && !e->ctrlKey && !e->metaKey;
}

// Leaving the page is the window's close button: the program sees the
// request in one last frame, run before the page goes.
const char *on_before_unload(int, const void *, void *) {
    ++page.input.close_requests;
    // The request reaches the program at the end of this frame, as a
    // window's does; the next one is the program's to act on it.
    if (one_frame()) one_frame();
    return nullptr;
}

void listen() {
    const char *canvas = "#canvas";
    emscripten_set_mousemove_callback(canvas, nullptr, 1, on_mouse);
    emscripten_set_mousedown_callback(canvas, nullptr, 1, on_mouse);
    emscripten_set_mouseup_callback(canvas, nullptr, 1, on_mouse);
    emscripten_set_mouseleave_callback(canvas, nullptr, 1, on_mouse);
    emscripten_set_wheel_callback(canvas, nullptr, 1, on_wheel);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 1, on_key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 1, on_key);
    emscripten_set_beforeunload_callback(nullptr, on_before_unload);
}

bool fail(const std::string &text) {
    page_stopped("error", text.c_str());
    return false;
}

bool start() {
    std::unique_ptr<char, void (*)(void *)> name(page_program_name(), free);
    const std::string program = name.get();
    if (program.empty()) return fail("no program named for this page");
    // The program finds the files it reads beside itself, as on the desktop.
    if (chdir("/game") != 0) return fail("the page's files are missing");
    // A BASIC source, a text program or a compiled one, as quorb run takes
    // them; the compiler's or assembler's messages go to the page.
    std::ostringstream messages;
    if (quorb::host::load_program(program, page.program, messages) != quorb::host::LoadResult::OK) {
        std::string text = messages.str();
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return fail(text.empty() ? program + ": not a program" : text);
    }
    if (!messages.str().empty()) std::cerr << messages.str();
    quorb::host::RunOptions options;
    options.title = program;
    page.run = std::make_unique<quorb::host::SteppedRun>(page.program, std::cout, options);
    if (!page.run->running()) {
        report_stop();
        return false;
    }
    listen();
    return true;
}

}  // namespace

// The last frame's input as a script line (for the tests).
extern "C" EMSCRIPTEN_KEEPALIVE const char *quorb_page_last_input() { return page.last.c_str(); }

// The tests' frame clock: runs up to count frames now; the frames run so far.
extern "C" EMSCRIPTEN_KEEPALIVE int quorb_page_step(int count) {
    for (int i = 0; i < count && one_frame(); ++i) {
    }
    return page.run ? static_cast<int>(page.run->report().frames) : 0;
}

int main() {
    if (!start()) return 0;
    // Driven by the browser's animation frames (about 60 a second, paused
    // while the page is hidden), unless the page steps the frames itself.
    if (!page_manual()) emscripten_set_main_loop(animation_frame, 0, 0);
    return 0;
}
