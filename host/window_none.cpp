// Builds with no window system: every run is headless. Systems without
// DirectDraw of their own draw on the stand-in.
#include "presenter.h"

namespace quorb::host {

#if !defined(QUORB_HOST_SDL) && !defined(_WIN32)
std::unique_ptr<Presenter> open_window(const Display &, const std::string &, const ScreenMode &, std::string &why,
                                       bool &unfit) {
    unfit = false;
    why = "this build of the host has no windows";
    return nullptr;
}
#endif

#if !defined(_WIN32)
bool open_system_screen(int32_t, int32_t, int32_t, standin::Screen &) { return false; }
void close_system_screen(standin::Screen &) {}
#endif

}  // namespace quorb::host
