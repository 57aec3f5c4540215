// Builds with neither SDL2, the Windows system nor a page: no sound device.
#if !defined(QUORB_HOST_SDL) && !defined(_WIN32) && !defined(__EMSCRIPTEN__)

#include "sound_output.h"

namespace quorb::host {

std::unique_ptr<SoundOutput> open_sound_output(Mixer &, std::string &why) {
    why = "a build without sound";
    return nullptr;
}

std::string runner_folder() { return ""; }

}  // namespace quorb::host

#endif
