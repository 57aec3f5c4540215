// Window placement as the window commands see it, and the window services a
// POSIX process provides to them. Needs no system header; compiles on both
// targets.
#pragma once

#include <cstdint>

namespace quorb::platform {

struct WindowPoint {
    int32_t x, y;
};

// Left and top inclusive, right and bottom exclusive.
struct WindowRect {
    int32_t left, top, right, bottom;
};

// The 44-byte placement record of a window, laid out as the window record
// holds it: length (44), flags, show command, the minimised and maximised
// positions and the normal (restored) rectangle.
struct WindowPlacement {
    uint32_t length;
    uint32_t flags;
    uint32_t show_command;
    WindowPoint min_position;
    WindowPoint max_position;
    WindowRect normal;
};
static_assert(sizeof(WindowPlacement) == 44);

constexpr uint32_t kPlacementLength = sizeof(WindowPlacement);
constexpr uint32_t kShowNormal = 1;

// POSIX has no window system of its own. The window commands go to the one
// that a library of the process (the stand-in window table of Quorb_Standin)
// offers through the C function named by kWindowSystemSymbol; without one,
// no window exists. Every member is set; window handles are never 0.
struct WindowSystem {
    int32_t size;  // sizeof(WindowSystem) as the provider was built
    // The placement of a window; false for an unknown window.
    bool (*get_placement)(int32_t window, WindowPlacement *out);
    // Sets the show command, the two positions and the normal rectangle.
    bool (*set_placement)(int32_t window, const WindowPlacement *placement);
    // Moves the top-left corner, keeping the size.
    bool (*move)(int32_t window, int32_t x, int32_t y);
    // Sets the size, keeping the top-left corner.
    bool (*resize)(int32_t window, int32_t width, int32_t height);
    // Copies at most size - 1 characters of the title and a zero byte;
    // returns the count copied, -1 for an unknown window.
    int32_t (*get_title)(int32_t window, char *out, int32_t size);
    bool (*set_title)(int32_t window, const char *title);
    // The client size of a full-screen window.
    void (*full_screen_size)(int32_t *width, int32_t *height);
    // The instance that made the window, 0 for an unknown window.
    int32_t (*instance)(int32_t window);
};

using WindowSystemFn = const WindowSystem *(*)();
constexpr const char *kWindowSystemSymbol = "quorb_standin_window_system";

}  // namespace quorb::platform
