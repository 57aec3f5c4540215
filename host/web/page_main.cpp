// The runner in a web page. The page's loader (quorb_page.js) has put the
// program and the files of its folder into the virtual file system under
// /game and named the program; this assembles it and runs it one frame per
// animation frame of the browser: the canvas shows the display after each
// frame, and the canvas's mouse, the function keys and leaving the page
// reach the program as a window's would.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <unistd.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assembler.h"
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

// Whether the page drives the frames itself (the tests: Module.quorb.manual).
EM_JS(int, page_manual, (), { return Module.quorb && Module.quorb.manual ? 1 : 0; });

// ---- The run ----------------------------------------------------------------

struct Page {
    quorb::host::Assembly program;
    std::unique_ptr<quorb::host::SteppedRun> run;
    std::vector<uint8_t> rgba;
    bool reported = false;

    // What the user did since the last frame.
    Input input;
    uint32_t held = 0, pressed = 0;  // device buttons, bit k for button k
    uint16_t keys = 0;               // F1 ... F12 down
    // The pointer's last position on the canvas. The program's mouse starts
    // at the centre of the screen: the first move brings it to the pointer,
    // and coming back in after leaving the canvas moves it to where the
    // pointer came in.
    long last_x = quorb::host::Display::kWidth / 2, last_y = quorb::host::Display::kHeight / 2;
};

Page page;

// The input gathered since the last frame, and a fresh start for the next.
Input take_input() {
    Input in = page.input;
    for (int k = 0; k < 4; ++k) in.buttons[k] = (page.held | page.pressed) & (1u << k) ? 128 : 0;
    in.function_keys = page.keys;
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
bool one_frame() {
    if (!page.run || !page.run->running()) return false;
    page.run->step(take_input());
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

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent *e, void *) {
    // Moves from the pointer's positions on the canvas: the same in every
    // browser, without pointer lock.
    page.input.move_x += static_cast<int32_t>(e->targetX - page.last_x);
    page.input.move_y += static_cast<int32_t>(e->targetY - page.last_y);
    page.last_x = e->targetX;
    page.last_y = e->targetY;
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

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent *e, void *) {
    const std::string code = e->code;
    if (code.size() < 2 || code.size() > 3 || code[0] != 'F') return 0;
    int k = 0;
    for (size_t i = 1; i < code.size(); ++i) {
        if (code[i] < '0' || code[i] > '9') return 0;
        k = k * 10 + (code[i] - '0');
    }
    if (k < 1 || k > 12) return 0;
    const uint16_t bit = static_cast<uint16_t>(1u << (k - 1));
    page.keys = type == EMSCRIPTEN_EVENT_KEYDOWN ? static_cast<uint16_t>(page.keys | bit)
                                                 : static_cast<uint16_t>(page.keys & ~bit);
    return 1;  // the program's key, not the browser's (F5 would reload)
}

// Leaving the page is the window's close button: the program sees the
// request in one last frame, run before the page goes.
const char *on_before_unload(int, const void *, void *) {
    ++page.input.close_requests;
    one_frame();
    return nullptr;
}

void listen() {
    const char *canvas = "#canvas";
    emscripten_set_mousemove_callback(canvas, nullptr, 1, on_mouse);
    emscripten_set_mousedown_callback(canvas, nullptr, 1, on_mouse);
    emscripten_set_mouseup_callback(canvas, nullptr, 1, on_mouse);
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
    std::ifstream file(program, std::ios::binary);
    if (!file) return fail(program + ": cannot open");
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    if (!quorb::host::assemble(text.str(), page.program, error)) return fail(program + ": " + error);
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
