// The device instructions (3600-3699): screens, the keyboard, the frame rate
// and the timer.
#include <algorithm>

#include "host_ops.h"
#include "pixel_format.h"
#include "stage.h"

namespace quorb::host {

// Checks all the arguments before it touches the window, so a refused call leaves the present
// screen as it was. Failures are reported through error_ and not by a return value.
void Stage::open_screen(int32_t width, int32_t height, int32_t format, int32_t mode) {
    if (!olvane::valid_format(format)) {
        error_ = "OPEN_SCREEN: " + std::to_string(format) +
                 " is no pixel format (1 565, 2 555, 3 24-bit, 4 XRGB, 5 ARGB)";
        return;
    }
    if (width < 1 || height < 1 || width > Display::kMaxSide || height > Display::kMaxSide) {
        error_ = "OPEN_SCREEN: a screen of " + std::to_string(width) + " x " + std::to_string(height) +
                 " (each side 1 to " + std::to_string(Display::kMaxSide) + ")";
        return;
    }
    if (mode < 0 || mode > 1) {
        error_ = "OPEN_SCREEN: mode " + std::to_string(mode) + " (0 a window, 1 full screen)";
        return;
    }
    // The window is made again for the new screen.
    drop_window();
    if (!display_.open(options_.windowed, width, height, format)) {
        error_ = "OPEN_SCREEN: cannot make a screen of " + std::to_string(width) + " x " + std::to_string(height) +
                 " in format " + std::to_string(format);
        return;
    }
    devices_.resize(width, height);
    mode_.full_screen = mode == 1;
    // show() can fail without setting error_; the instruction's name is put in front only when
    // there is a message.
    if (!show() && !error_.empty()) error_ = "OPEN_SCREEN: " + error_;
}

// Returns how many operands the instruction takes, or -1 when the code is not one of these. Where
// there is a result it goes to operand 0, with the arguments after it: HOST_KEY_DOWN reads the key
// from operand 1 and returns 2.
int32_t Stage::instruction(int32_t code, const Operands &ops) {
    switch (code) {
    case HOST_OPEN_SCREEN: open_screen(ops.integer(0), ops.integer(1), ops.integer(2), ops.integer(3)); return 4;
    case HOST_SCREEN_WIDTH: ops.put_integer(0, display_.width()); return 1;
    case HOST_SCREEN_HEIGHT: ops.put_integer(0, display_.height()); return 1;
    case HOST_KEY_DOWN: ops.put_integer(0, devices_.key_down(ops.integer(1))); return 2;
    case HOST_KEY_HIT: ops.put_integer(0, devices_.key_hits(ops.integer(1))); return 2;
    case HOST_GET_KEY: ops.put_integer(0, devices_.next_key()); return 1;
    case HOST_GET_CHAR: {
        // 0 means that no character is waiting, and the program gets an empty string.
        int32_t c = devices_.next_char();
        ops.put_text(0, c ? std::string(1, static_cast<char>(c)) : std::string());
        return 1;
    }
    case HOST_FLUSH_KEYS: devices_.flush_keys(); return 0;
    case HOST_FRAME_RATE: pacer_.set_rate(ops.integer(0)); return 1;
    case HOST_FPS: ops.put_integer(0, clock(kClockFrameRate, pacer_.measured())); return 1;
    case HOST_MILLISECS:
        // Keeps the low 32 bits, so the count wraps: after 2147483647 comes -2147483648.
        ops.put_integer(0, clock(kClockMillis, static_cast<int32_t>(static_cast<uint32_t>(pacer_.millis()))));
        return 1;
    case HOST_DELAY: {
        // A replay without a window does not wait. Ctrl-C and the window
        // are looked at now and then.
        int32_t ms = ops.integer(0);
        if (replay_.is_open() && !window_usable()) return 1;
        // Sleeps in steps of at most 50 ms: a delay of 120 becomes 50, 50 and 20, with
        // between_slices() after each. A stop request therefore ends a long delay early, and zero
        // or a negative delay does not wait.
        for (int32_t left = ms; left > 0 && !stopping(); left -= 50) {
            Pacer::sleep(std::min(left, 50));
            between_slices();
        }
        return 1;
    }
    default: return -1;
    }
}

}  // namespace quorb::host
