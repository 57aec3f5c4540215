// Window commands: move, size, centre and retitle the program's window and
// report its placement and close requests, on a window record or a raw
// window handle.
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "strings/string_bank.h"
#include "window/input_state.h"

namespace quorb::window {

// Scratch state shared by the record and the handle functions: the last window handle used, the
// last placement read or sent, and the last full-screen size. Quorb_WindowDebug exposes it as
// 32-bit words, so the order and size of its fields decide what each index returns.
QuorbWindowDebugBlock g_state;

namespace {

namespace qp = quorb::platform;
namespace str = quorb::strings;

// Titles are read with room for this many characters, the zero included.
constexpr int32_t kTitleRoom = 1024;

// The bytes are copied as they lie, so both structures must keep the same field order. The
// assertion catches a change of size at compile time, but not two fields swapped.
QuorbWindowPlacement to_record(const qp::WindowPlacement &p) {
    QuorbWindowPlacement r;
    static_assert(sizeof r == sizeof p);
    std::memcpy(&r, &p, sizeof r);
    return r;
}

// Carries the whole record back, so fields that a caller leaves alone return to the platform as
// refresh read them.
qp::WindowPlacement from_record(const QuorbWindowPlacement &r) {
    qp::WindowPlacement p;
    std::memcpy(&p, &r, sizeof p);
    return p;
}

// Stores the placement's length (44) and reads the window's placement into
// the record. False when the window cannot be read: the record then keeps
// the placement it held, which is how a host without a window (handle 0)
// keeps one for the getters to answer from.
bool refresh(QuorbWindowRecord *r) {
    g_state.last_window = r->window;
    r->placement.length = qp::kPlacementLength;
    qp::WindowPlacement p{};
    if (!qp::window_get_placement(r->window, &p)) return false;
    r->placement = g_state.placement = to_record(p);
    return true;
}

// The debug block takes the placement before the platform is asked, so it shows the rectangle
// requested even if the call fails.
bool apply(QuorbWindowRecord *r) {
    g_state.placement = r->placement;
    return qp::window_set_placement(r->window, from_record(r->placement));
}

void read_full_screen(int32_t *width, int32_t *height) {
    qp::full_screen_size(width, height);
    g_state.full_screen_width = *width;
    g_state.full_screen_height = *height;
}

// Differences and sums of coordinates as 32-bit words, without overflow.
int32_t minus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t plus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// The getters answer from the record once refreshed, read or not.
const QuorbWindowPlacement *refreshed(int32_t w) {
    QuorbWindowRecord *r = record<QuorbWindowRecord>(w);
    if (!r) return nullptr;
    refresh(r);
    return &r->placement;
}

// The counterpart of normal_of for a raw handle: with no record to update, only g_state keeps the
// placement.
int32_t hwnd_normal(int32_t hwnd, int32_t qp::WindowRect::*field) {
    qp::WindowPlacement p{};
    g_state.last_window = hwnd;
    if (!qp::window_get_placement(hwnd, &p)) return 0;
    g_state.placement = to_record(p);
    return p.normal.*field;
}

}  // namespace

}  // namespace quorb::window

namespace qw = quorb::window;
namespace qp = quorb::platform;
namespace str = quorb::strings;

QUORB_API(int32_t) Quorb_PositionWindow(int32_t w, int32_t x, int32_t y) {
    QuorbWindowRecord *r = qw::record<QuorbWindowRecord>(w);
    if (!r) return 0;
    const bool moved = qp::window_move(r->window, x, y);
    // Brings the record up to date after the move, whether or not it succeeded. The return value
    // still reports the move alone.
    qw::refresh(r);
    return moved;
}

QUORB_API(int32_t) Quorb_SizeWindow(int32_t w, int32_t width, int32_t height) {
    QuorbWindowRecord *r = qw::record<QuorbWindowRecord>(w);
    if (!r) return 0;
    const bool sized = qp::window_resize(r->window, width, height);
    qw::refresh(r);
    return sized;
}

QUORB_API(int32_t) Quorb_CenterWindow(int32_t w) {
    QuorbWindowRecord *r = qw::record<QuorbWindowRecord>(w);
    if (!r) return 0;
    int32_t sw = 0, sh = 0;
    qw::read_full_screen(&sw, &sh);
    // apply sends the whole placement, so it must be freshly read before the rectangle is changed.
    if (!qw::refresh(r)) return 0;
    QuorbWindowPlacement &p = r->placement;
    // The size has to be taken before the edges are overwritten below.
    const int32_t width = qw::minus(p.right, p.left), height = qw::minus(p.bottom, p.top);
    // Each half is truncated separately: a screen 1025 wide and a window 801 wide give 512 - 400 =
    // 112. A window wider than the screen gets a negative left edge: 800 and 1000 give -100, and
    // right becomes 900.
    p.left = sw / 2 - width / 2;
    p.top = sh / 2 - height / 2;
    p.right = qw::plus(p.left, width);
    p.bottom = qw::plus(p.top, height);
    return qw::apply(r);
}

QUORB_API(int32_t) Quorb_FullScreenWindow(int32_t w) {
    QuorbWindowRecord *r = qw::record<QuorbWindowRecord>(w);
    if (!r) return 0;
    int32_t sw = 0, sh = 0;
    qw::read_full_screen(&sw, &sh);
    if (!qw::refresh(r)) return 0;
    // Only the rectangle changes; the rest of the placement goes back as just read.
    r->placement.left = 0;
    r->placement.top = 0;
    r->placement.right = sw;
    r->placement.bottom = sh;
    return qw::apply(r);
}

QUORB_API(int32_t) Quorb_GetWindowX(int32_t w) {
    const QuorbWindowPlacement *p = qw::refreshed(w);
    return p ? p->left : 0;
}

QUORB_API(int32_t) Quorb_GetWindowY(int32_t w) {
    const QuorbWindowPlacement *p = qw::refreshed(w);
    return p ? p->top : 0;
}

QUORB_API(int32_t) Quorb_GetWindowWidth(int32_t w) {
    const QuorbWindowPlacement *p = qw::refreshed(w);
    return p ? qw::minus(p->right, p->left) : 0;
}

QUORB_API(int32_t) Quorb_GetWindowHeight(int32_t w) {
    const QuorbWindowPlacement *p = qw::refreshed(w);
    return p ? qw::minus(p->bottom, p->top) : 0;
}

QUORB_API(int32_t) Quorb_GetWindowHandle(int32_t w) {
    const QuorbWindowRecord *r = qw::record<QuorbWindowRecord>(w);
    return r ? r->window : 0;
}

QUORB_API(int32_t) Quorb_GetWindowClose(int32_t w) {
    QuorbWindowRecord *r = qw::record<QuorbWindowRecord>(w);
    // Each call that returns 1 uses up one request, so two pending requests answer 1, 1, then 0.
    if (!r || r->close_requests <= 0) return 0;
    --r->close_requests;
    return 1;
}

QUORB_API(int32_t) Quorb_GetWindowTitle(int32_t w, int32_t s) {
    QuorbWindowRecord *r = qw::record<QuorbWindowRecord>(w);
    if (!r || !str::is_string(s)) return 0;
    qw::g_state.last_window = r->window;
    // Read first: growing the string may move banks, never the title.
    char title[qw::kTitleRoom];
    int32_t n = qp::window_get_title(r->window, title, qw::kTitleRoom);
    if (n < 0) return 0;  // no such window: the string stays as it was
    // The string only ever grows here. The outcome of resize is not relied on, because the room is
    // measured again afterwards.
    if (str::capacity(s) < qw::kTitleRoom) str::resize(s, qw::kTitleRoom);
    // A string that could not grow takes what fits.
    const int32_t room = str::room(s);
    if (n > room) n = room;
    // chars is called after the resize, since the text may have moved. An empty title skips the
    // copy, and the string's length is then set to 0.
    if (n > 0) std::memcpy(str::chars(s), title, static_cast<size_t>(n));
    return str::set_length(s, n);
}

QUORB_API(int32_t) Quorb_SetWindowTitle(int32_t w, int32_t s) {
    QuorbWindowRecord *r = qw::record<QuorbWindowRecord>(w);
    if (!r || !str::is_string(s)) return 0;
    qw::g_state.last_window = r->window;
    // A zero-terminated copy: a host's string may fill its bank.
    const int32_t n = str::length(s);
    // One byte more than the length, for the zero: 5 characters take 6 bytes, with the zero at
    // index 5.
    char *title = static_cast<char *>(std::malloc(static_cast<size_t>(n) + 1));
    if (!title) return 0;
    if (n > 0) std::memcpy(title, str::chars(s), static_cast<size_t>(n));
    title[n] = 0;
    const bool done = qp::window_set_title(r->window, title);
    std::free(title);
    return done;
}

QUORB_API(int32_t) Quorb_PositionHWND(int32_t hwnd, int32_t x, int32_t y) {
    qw::g_state.last_window = hwnd;
    qp::window_move(hwnd, x, y);
    qp::WindowPlacement p{};
    // The result tells whether the placement could be read back, unlike Quorb_PositionWindow,
    // which returns the result of the move.
    if (!qp::window_get_placement(hwnd, &p)) return 0;
    qw::g_state.placement = qw::to_record(p);
    return 1;
}

QUORB_API(int32_t) Quorb_GetHWNDX(int32_t hwnd) { return qw::hwnd_normal(hwnd, &qp::WindowRect::left); }
QUORB_API(int32_t) Quorb_GetHWNDY(int32_t hwnd) { return qw::hwnd_normal(hwnd, &qp::WindowRect::top); }

QUORB_API(int32_t) Quorb_ShapeHWND(int32_t hwnd, int32_t x, int32_t y, int32_t width, int32_t height) {
    qw::g_state.last_window = hwnd;
    qp::WindowPlacement p{};
    if (!qp::window_get_placement(hwnd, &p)) return 0;
    // Turns a corner and a size into edges: x 10 and width 300 give left 10 and right 310. The
    // other fields keep the values just read.
    p.normal = {x, y, qw::plus(x, width), qw::plus(y, height)};
    qw::g_state.placement = qw::to_record(p);
    return qp::window_set_placement(hwnd, p) ? 1 : 0;
}

// k counts 32-bit words, not bytes: k = 2 reads bytes 8 to 11 of the block. An index out of range
// gives 0, which a caller cannot tell from a word that holds 0.
QUORB_API(int32_t) Quorb_WindowDebug(int32_t k) {
    constexpr int32_t words = sizeof(QuorbWindowDebugBlock) / 4;
    if (k < 0 || k >= words) return 0;
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t *>(&qw::g_state) + k * 4, sizeof v);
    return v;
}

QUORB_API(int32_t) Quorb_WindowDebug2(int32_t k) { return Quorb_WindowDebug(k); }
