// Where the host shows the screen: nowhere (headless runs, which write a PNG
// file), or a real window. A window also brings the user's input back: the
// pointer, buttons and wheel, every key and the characters typed, window
// moves and close requests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display.h"

namespace quorb::host {

// A key went down or up: its key code in the DirectInput numbering.
struct KeyEvent {
    uint8_t code = 0;
    bool down = false;
};

// What the user did since the last poll. Everything a program can see of
// the user goes through here, so that a run can be recorded and replayed.
struct Input {
    bool pointer_in = false;            // the pointer is over the picture
    int32_t pointer_x = 0, pointer_y = 0;  // where, in screen pixels
    int32_t move_wheel = 0;
    uint8_t buttons[4] = {0, 0, 0, 0};  // 128 while down, as a mouse device reports them
    std::vector<KeyEvent> keys;         // presses and releases in order, without auto-repeat
    // Characters typed, one byte each (Latin-1), auto-repeat included; Enter
    // is 13, Backspace 8, Tab 9, Escape 27.
    std::string typed;
    int32_t close_requests = 0;         // presses of the window's close button
    bool moved = false;                 // the window was moved or sized by the user
    int32_t x = 0, y = 0, width = 0, height = 0;  // its outer rectangle, when moved
    bool lost = false;                  // the window was destroyed from outside
};

// How the screen is shown.
struct ScreenMode {
    bool full_screen = false;
};

class Presenter {
public:
    virtual ~Presenter() = default;
    // Shows the screen in the window, scaled by the largest whole step that
    // fits (nearest pixel), centred.
    virtual void present(const Display &display) = 0;
    // Collects what the user did since the last poll.
    virtual Input poll() = 0;
    // Moves, sizes and retitles the real window (the window commands).
    virtual void place(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void retitle(const std::string &title) = 0;
    // A note shown after the title (the frame rate), or none.
    virtual void status(const std::string &note) = 0;
    // Where the system has windows of its own: the window's handle for the
    // window record (0 where the stand-in window stands for it).
    virtual int32_t system_window() const { return 0; }
};

// A window for the display's screen, or null with the reason in why: no
// display or a build without windows (the run goes on headless), or, with
// unfit set, a size or mode the display cannot give (the run stops).
std::unique_ptr<Presenter> open_window(const Display &display, const std::string &title, const ScreenMode &mode,
                                       std::string &why, bool &unfit);

}  // namespace quorb::host
