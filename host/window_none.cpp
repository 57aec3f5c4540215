// Builds with no window system: every run is headless.
#if !defined(QUORB_HOST_SDL) && !defined(_WIN32)

#include "presenter.h"

namespace quorb::host {

std::unique_ptr<Presenter> open_window(int32_t, int32_t, const std::string &, std::string &why) {
    why = "this build of the host has no windows";
    return nullptr;
}

}  // namespace quorb::host

#endif
