#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

#include "platform/platform.h"

#if defined(__EMSCRIPTEN__)
// One module holds everything on the web: the stand-ins' window system is
// linked in when the program has them, and is null otherwise.
extern "C" __attribute__((weak)) const quorb::platform::WindowSystem *quorb_standin_window_system();
#endif

namespace quorb::platform {
namespace {

#if defined(__EMSCRIPTEN__)
const WindowSystem *window_system() {
    const WindowSystem *system = quorb_standin_window_system ? quorb_standin_window_system() : nullptr;
    return system && system->size >= static_cast<int32_t>(sizeof(WindowSystem)) ? system : nullptr;
}
#else
// Looked up on every call: the library that offers the window system may be
// loaded after the VM, globally or privately.
const WindowSystem *window_system() {
    void *symbol = dlsym(RTLD_DEFAULT, kWindowSystemSymbol);
    if (!symbol) {
        if (void *lib = dlopen("libQuorb_Standin.so", RTLD_LAZY | RTLD_NOLOAD)) {
            symbol = dlsym(lib, kWindowSystemSymbol);
            dlclose(lib);  // still loaded by whoever loaded it
        }
    }
    if (!symbol) return nullptr;
    const WindowSystem *system = reinterpret_cast<WindowSystemFn>(symbol)();
    return system && system->size >= static_cast<int32_t>(sizeof(WindowSystem)) ? system : nullptr;
}
#endif

}  // namespace

bool window_get_placement(int32_t window, WindowPlacement *out) {
    const WindowSystem *ws = window_system();
    if (!out || window == 0 || !ws) return false;
    out->length = kPlacementLength;
    return ws->get_placement(window, out);
}

bool window_set_placement(int32_t window, const WindowPlacement &placement) {
    const WindowSystem *ws = window_system();
    return window != 0 && ws && ws->set_placement(window, &placement);
}

bool window_move(int32_t window, int32_t x, int32_t y) {
    const WindowSystem *ws = window_system();
    return window != 0 && ws && ws->move(window, x, y);
}

bool window_resize(int32_t window, int32_t width, int32_t height) {
    const WindowSystem *ws = window_system();
    return window != 0 && ws && ws->resize(window, width, height);
}

int32_t window_get_title(int32_t window, char *out, int32_t size) {
    if (!out || size < 1) return -1;
    // Emptied before the lookup, so a missing table or window 0 also leaves a valid string.
    out[0] = 0;
    const WindowSystem *ws = window_system();
    return window != 0 && ws ? ws->get_title(window, out, size) : -1;
}

bool window_set_title(int32_t window, const char *title) {
    const WindowSystem *ws = window_system();
    return window != 0 && title && ws && ws->set_title(window, title);
}

void full_screen_size(int32_t *width, int32_t *height) {
    int32_t w = 0, h = 0;
    if (const WindowSystem *ws = window_system()) ws->full_screen_size(&w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

int32_t window_instance(int32_t window) {
    if (window == 0) return 0;
    const WindowSystem *ws = window_system();
    if (const int32_t own = ws ? ws->instance(window) : 0) return own;
    // The host program's own module, the owner of every other window (the
    // web build's one module: the address of its entry table).
#if defined(__EMSCRIPTEN__)
    static void *const self = load_module("Quorb_Olvane.dll");
#else
    static void *const self = dlopen(nullptr, RTLD_LAZY);
#endif
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(self));
}

}  // namespace quorb::platform
