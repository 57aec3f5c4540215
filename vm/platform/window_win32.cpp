/*
 * Reads and changes the placement, position, size and title of native windows through Win32, and
 * reports the full-screen client size. Callers name a window by a 32-bit integer, which is widened
 * to an HWND at each call; zero is refused before Windows is asked. No state is kept between
 * calls, so they may come in any order.
 */
#include <windows.h>

#include "platform/platform.h"

namespace quorb::platform {
namespace {

static_assert(sizeof(WINDOWPLACEMENT) == sizeof(WindowPlacement));

// The cast through intptr_t sign-extends the value to pointer width; window handles carry 32
// significant bits, so none are lost in a 64-bit build.
HWND hwnd_of(int32_t window) { return reinterpret_cast<HWND>(static_cast<intptr_t>(window)); }

// Moving or sizing neither reorders nor activates the window.
constexpr UINT kKeepOrder = SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE;

}  // namespace

bool window_get_placement(int32_t window, WindowPlacement *out) {
    if (!out || window == 0) return false;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    if (!GetWindowPlacement(hwnd_of(window), &wp)) return false;
    out->length = wp.length;
    out->flags = wp.flags;
    out->show_command = wp.showCmd;
    out->min_position = {wp.ptMinPosition.x, wp.ptMinPosition.y};
    out->max_position = {wp.ptMaxPosition.x, wp.ptMaxPosition.y};
    out->normal = {wp.rcNormalPosition.left, wp.rcNormalPosition.top, wp.rcNormalPosition.right,
                   wp.rcNormalPosition.bottom};
    return true;
}

bool window_set_placement(int32_t window, const WindowPlacement &p) {
    if (window == 0) return false;
    WINDOWPLACEMENT wp{};
    // The structure's own size goes in here; p.length is not read.
    wp.length = sizeof wp;
    wp.flags = p.flags;
    wp.showCmd = p.show_command;
    wp.ptMinPosition = {p.min_position.x, p.min_position.y};
    wp.ptMaxPosition = {p.max_position.x, p.max_position.y};
    wp.rcNormalPosition = {p.normal.left, p.normal.top, p.normal.right, p.normal.bottom};
    return SetWindowPlacement(hwnd_of(window), &wp) != 0;
}

bool window_move(int32_t window, int32_t x, int32_t y) {
    return window != 0 && SetWindowPos(hwnd_of(window), nullptr, x, y, 0, 0, SWP_NOSIZE | kKeepOrder) != 0;
}

bool window_resize(int32_t window, int32_t width, int32_t height) {
    return window != 0 && SetWindowPos(hwnd_of(window), nullptr, 0, 0, width, height, SWP_NOMOVE | kKeepOrder) != 0;
}

// size counts the terminator, so a size of 5 yields at most 4 characters. A null buffer or a dead
// window gives -1, an empty title 0.
int32_t window_get_title(int32_t window, char *out, int32_t size) {
    if (!out || size < 1) return -1;
    out[0] = 0;
    if (window == 0 || !IsWindow(hwnd_of(window))) return -1;
    const int n = GetWindowTextA(hwnd_of(window), out, size);
    return n < 0 ? 0 : n >= size ? size - 1 : n;
}

bool window_set_title(int32_t window, const char *title) {
    return window != 0 && title && SetWindowTextA(hwnd_of(window), title) != 0;
}

// Either pointer may be null to skip that measure. The metrics give the client area of a
// full-screen window on the primary monitor, not the whole screen.
void full_screen_size(int32_t *width, int32_t *height) {
    if (width) *width = GetSystemMetrics(SM_CXFULLSCREEN);
    if (height) *height = GetSystemMetrics(SM_CYFULLSCREEN);
}

}  // namespace quorb::platform
