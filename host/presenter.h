// Where the host shows the screen: nowhere (headless runs, which write a PNG
// file), or a real window. A window also brings the user's input back: mouse
// movement, buttons and wheel, the function keys, window moves and close
// requests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "display.h"

namespace quorb::host {

// What the user did since the last poll.
struct Input {
    int32_t move_x = 0, move_y = 0, move_wheel = 0;
    uint8_t buttons[4] = {0, 0, 0, 0};  // 128 while down, as a mouse device reports them
    uint16_t function_keys = 0;         // bit k-1 while Fk is down
    int32_t close_requests = 0;         // presses of the window's close button
    bool moved = false;                 // the window was moved or sized by the user
    int32_t x = 0, y = 0, width = 0, height = 0;  // its outer rectangle, when moved
};

class Presenter {
public:
    virtual ~Presenter() = default;
    // Shows the screen in the window.
    virtual void present(const Display &display) = 0;
    // Collects what the user did since the last poll.
    virtual Input poll() = 0;
    // Waits until the next frame is due (about 60 a second).
    virtual void wait_frame() = 0;
    // Moves, sizes and retitles the real window (the window commands).
    virtual void place(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void retitle(const std::string &title) = 0;
    // Where the system has windows and a mouse device of its own: the
    // window's handle and the DirectInput mouse for the records (0 and null
    // where the stand-ins stand for them).
    virtual int32_t system_window() const { return 0; }
    virtual void *system_mouse() const { return nullptr; }
};

// A window the size of the display's screen, or null with the reason in why
// (no display, or a build without windows).
std::unique_ptr<Presenter> open_window(const Display &display, const std::string &title, std::string &why);

}  // namespace quorb::host
