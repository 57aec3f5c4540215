// The stand-in window table: what a window system keeps of each window
// (placement, title, instance), for the VM's window commands where there is
// no real window system, and for hosts that mirror a real window into it.
#include <cstdlib>
#include <cstring>

#include "quorb_vm.h"
#include "standin/standin.h"

namespace quorb::standin {
namespace {

// Keeps a fixed table of windows and serves it from two sides. The ws_ functions are what the VM
// reaches through quorb_standin_window_system; those that change a window go through changed,
// which counts the change and calls the listener. The host's setters edit the same slots without
// either, so a host mirroring its real window is not called back for its own updates. A slot is
// free while its handle is 0; otherwise it owns its title, which retitle replaces and
// destroy_window and reset_windows free.
struct Window {
    int32_t handle;  // 0: slot free
    WindowPlacement placement;
    char *title;     // zero-terminated, never null while in use
    int32_t title_length;
    int32_t instance;
    int32_t changes;
};

struct WindowTable {
    Window windows[max_windows];
    // 0 until the first window is made; create_window then starts at kFirstHandle.
    int32_t next_handle;
    int32_t full_width, full_height;
    WindowListener listener;
    void *listener_context;
};

WindowTable g_windows = {{}, 0, default_full_screen_width, default_full_screen_height, nullptr, nullptr};

// Handles look like a window system's: even, far from 0, never reused.
constexpr int32_t kFirstHandle = 0x10010;
constexpr int32_t kHandleStep = 0x10;

Window *find_window(int32_t handle) {
    // Free slots carry handle 0, so without this test 0 would find one of them.
    if (handle == 0) return nullptr;
    for (Window &w : g_windows.windows)
        if (w.handle == handle) return &w;
    return nullptr;
}

// Returns a malloc'ed copy that the caller must free, or null with length unwritten. A null text
// gives an empty string, so a title is never null.
char *copy_text(const char *text, int32_t *length) {
    const size_t n = text ? std::strlen(text) : 0;
    // Keeps the length plus its zero byte within int32_t.
    if (n > 0x7FFFFFFE) return nullptr;
    char *copy = static_cast<char *>(std::malloc(n + 1));
    if (!copy) return nullptr;
    // memcpy must not be given a null source, even for zero bytes.
    if (n) std::memcpy(copy, text, n);
    copy[n] = 0;
    *length = static_cast<int32_t>(n);
    return copy;
}

bool retitle(Window *w, const char *title) {
    int32_t n = 0;
    // The copy is made before the old title is freed, so running out of memory keeps the old
    // title, and title may point into the window's own text.
    char *copy = copy_text(title, &n);
    if (!copy) return false;
    std::free(w->title);
    w->title = copy;
    w->title_length = n;
    return true;
}

// A change made by a window command: counted and told to the host.
void changed(Window *w, WindowChange what) {
    // Counted first, so a listener that asks window_changes sees the new number. The callers do
    // not touch the window after this returns, so the listener may destroy it.
    ++w->changes;
    if (g_windows.listener) g_windows.listener(g_windows.listener_context, w->handle, what);
}

// Copies everything but length, which keeps the value create_window gave it whatever the caller
// passes.
void set_from(Window *w, const WindowPlacement &p) {
    w->placement.flags = p.flags;
    w->placement.show_command = p.show_command;
    w->placement.min_position = p.min_position;
    w->placement.max_position = p.max_position;
    w->placement.normal = p.normal;
}

// ---- The window system the VM's commands call ---------------------------------

bool ws_get_placement(int32_t window, WindowPlacement *out) {
    Window *w = find_window(window);
    if (!w || !out) return false;
    *out = w->placement;
    return true;
}

bool ws_set_placement(int32_t window, const WindowPlacement *p) {
    Window *w = find_window(window);
    if (!w || !p) return false;
    set_from(w, *p);
    changed(w, WindowChange::Placement);
    return true;
}

// Sums of coordinates wrap as the system's 32-bit arithmetic does.
int32_t plus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t minus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

bool ws_move(int32_t window, int32_t x, int32_t y) {
    Window *w = find_window(window);
    if (!w) return false;
    platform::WindowRect &r = w->placement.normal;
    // Moves the normal rectangle and keeps its size: with left 10 and right 110, moving to x 50
    // gives right 50 + 100 = 150. The new values are all worked out before the old edges are
    // overwritten.
    r = {x, y, plus(x, minus(r.right, r.left)), plus(y, minus(r.bottom, r.top))};
    changed(w, WindowChange::Placement);
    return true;
}

bool ws_resize(int32_t window, int32_t width, int32_t height) {
    Window *w = find_window(window);
    if (!w) return false;
    // A window is never smaller than nothing.
    platform::WindowRect &r = w->placement.normal;
    // The top left corner stays in place: with left 20, a width of -5 counts as 0 and right
    // becomes 20.
    r.right = plus(r.left, width < 0 ? 0 : width);
    r.bottom = plus(r.top, height < 0 ? 0 : height);
    changed(w, WindowChange::Placement);
    return true;
}

// Returns the number of characters copied, where window_title returns the whole length: a title of
// 10 characters with size 5 gives 4 here and 10 there.
int32_t ws_get_title(int32_t window, char *out, int32_t size) {
    Window *w = find_window(window);
    if (!out || size < 1) return -1;
    // Emptied before the handle is judged, so an unknown window still leaves a terminated string.
    out[0] = 0;
    if (!w) return -1;
    const int32_t n = w->title_length < size - 1 ? w->title_length : size - 1;
    std::memcpy(out, w->title, static_cast<size_t>(n));
    out[n] = 0;
    return n;
}

bool ws_set_title(int32_t window, const char *title) {
    Window *w = find_window(window);
    // A null title or a failed copy changes nothing and is not counted; setting the same title
    // again is.
    if (!w || !title || !retitle(w, title)) return false;
    changed(w, WindowChange::Title);
    return true;
}

void ws_full_screen_size(int32_t *width, int32_t *height) {
    if (width) *width = g_windows.full_width;
    if (height) *height = g_windows.full_height;
}

int32_t ws_instance(int32_t window) {
    const Window *w = find_window(window);
    return w ? w->instance : 0;
}

// Filled by position, so the order must follow the declaration of WindowSystem. The first value is
// the structure's own size.
constexpr platform::WindowSystem kWindowSystem = {
    sizeof(platform::WindowSystem), ws_get_placement, ws_set_placement, ws_move,    ws_resize,
    ws_get_title,                   ws_set_title,     ws_full_screen_size, ws_instance,
};

}  // namespace

// ---- The host's and test's side ------------------------------------------------------

int32_t create_window(int32_t x, int32_t y, int32_t width, int32_t height, const char *title, int32_t instance) {
    if (width < 0 || height < 0) return 0;
    Window *w = nullptr;
    for (Window &slot : g_windows.windows)
        if (slot.handle == 0) {
            w = &slot;
            break;
        }
    if (!w) return 0;
    int32_t n = 0;
    // The title is copied before the slot is written, so a failure leaves the slot free and uses
    // up no handle.
    char *copy = copy_text(title, &n);
    if (!copy) return 0;
    // INT32_MAX - kHandleStep is the largest value that can still be stepped without overflow.
    if (g_windows.next_handle == 0 || g_windows.next_handle > INT32_MAX - kHandleStep)
        g_windows.next_handle = kFirstHandle;  // first use (wrapping takes 2^27 windows)
    *w = Window{};
    w->handle = g_windows.next_handle;
    g_windows.next_handle += kHandleStep;
    w->placement.length = platform::kPlacementLength;
    w->placement.show_command = platform::kShowNormal;
    w->placement.min_position = {-1, -1};
    w->placement.max_position = {-1, -1};
    // Stored as edges, not as a size: x 100 and width 640 give right 740.
    w->placement.normal = {x, y, plus(x, width), plus(y, height)};
    w->title = copy;
    w->title_length = n;
    w->instance = instance;
    return w->handle;
}

bool destroy_window(int32_t window) {
    Window *w = find_window(window);
    if (!w) return false;
    // Clearing the slot sets its handle to 0 and so frees it. next_handle is untouched, so the
    // next window in this slot gets a different handle.
    std::free(w->title);
    *w = Window{};
    return true;
}

bool window_exists(int32_t window) { return find_window(window) != nullptr; }

int32_t window_count() {
    int32_t n = 0;
    for (const Window &w : g_windows.windows) n += w.handle != 0;
    return n;
}

bool window_placement(int32_t window, WindowPlacement *out) { return ws_get_placement(window, out); }

int32_t window_title(int32_t window, char *out, int32_t size) {
    const Window *w = find_window(window);
    if (out && size > 0) out[0] = 0;
    if (!w) return -1;
    if (out && size > 0) {
        const int32_t n = w->title_length < size - 1 ? w->title_length : size - 1;
        std::memcpy(out, w->title, static_cast<size_t>(n));
        out[n] = 0;
    }
    return w->title_length;
}

bool set_window_rect(int32_t window, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Window *w = find_window(window);
    if (!w) return false;
    // The edges are stored as given, without checking that right and bottom lie beyond left and
    // top.
    w->placement.normal = {left, top, right, bottom};
    return true;
}

bool set_window_placement(int32_t window, const WindowPlacement &placement) {
    Window *w = find_window(window);
    if (!w) return false;
    set_from(w, placement);
    return true;
}

bool set_window_title(int32_t window, const char *title) {
    Window *w = find_window(window);
    // Null is refused here, while create_window takes it as an empty title.
    return w && title && retitle(w, title);
}

void set_full_screen_size(int32_t width, int32_t height) {
    g_windows.full_width = width < 0 ? 0 : width;
    g_windows.full_height = height < 0 ? 0 : height;
}

void full_screen_size(int32_t *width, int32_t *height) { ws_full_screen_size(width, height); }

void set_window_listener(WindowListener listener, void *context) {
    g_windows.listener = listener;
    // Removing the listener also forgets its context, so no pointer to the host's data is kept.
    g_windows.listener_context = listener ? context : nullptr;
}

int32_t window_changes(int32_t window) {
    const Window *w = find_window(window);
    // 0 means either an unknown window or one no command has changed; window_exists tells them
    // apart.
    return w ? w->changes : 0;
}

bool fill_window_record(void *record, int32_t window) {
    const Window *w = find_window(window);
    if (!w || !record) return false;
    auto *r = static_cast<QuorbWindowRecord *>(record);
    r->window = w->handle;
    static_assert(sizeof r->placement == sizeof w->placement);
    // A raw copy of the whole placement, length included, which needs both structures to have the
    // same layout; the assertion checks only the size.
    std::memcpy(&r->placement, &w->placement, sizeof r->placement);
    return true;
}

void raise_close_request(void *record) {
    if (!record) return;
    auto *r = static_cast<QuorbWindowRecord *>(record);
    // Goes through plus so that a full counter wraps instead of overflowing a signed integer.
    r->close_requests = plus(r->close_requests, 1);
}

void reset_windows() {
    for (Window &w : g_windows.windows) {
        // Free slots hold a null title, which free ignores. next_handle is not reset, so handles
        // from before stay unknown to windows made afterwards.
        std::free(w.title);
        w = Window{};
    }
    g_windows.full_width = default_full_screen_width;
    g_windows.full_height = default_full_screen_height;
    g_windows.listener = nullptr;
    g_windows.listener_context = nullptr;
}

}  // namespace quorb::standin

extern "C" STANDIN_API const quorb::platform::WindowSystem *quorb_standin_window_system() {
    // The table is a constant that lasts as long as the library is loaded; the caller must not
    // free it.
    return &quorb::standin::kWindowSystem;
}
