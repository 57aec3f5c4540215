// Where the mix is heard: the system's audio device, pulling frames from the
// mixer on its own thread. The mixer is touched only under the device's
// lock.
#pragma once

#include <memory>
#include <string>

#include "mixer.h"

namespace quorb::host {

// The rate the runner mixes at; the device converts where it plays another.
inline constexpr int32_t kMixRate = 44100;

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

// Starts the device pulling from mixer (which must outlive it); null with
// the reason in why when there is no audio device (SDL2 on Linux, the
// system's wave output on Windows).
std::unique_ptr<SoundOutput> open_sound_output(Mixer &mixer, std::string &why);

// The folder that holds the runner's own executable, with a trailing
// separator ("" when the system cannot say).
std::string runner_folder();

}  // namespace quorb::host
