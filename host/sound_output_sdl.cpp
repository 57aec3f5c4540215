// The sound device and the runner's folder on systems with SDL2.
#if defined(QUORB_HOST_SDL)

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>

#include "sound_output.h"

namespace quorb::host {
namespace {

class SdlSound final : public SoundOutput {
public:
    explicit SdlSound(Mixer &mixer) : mixer_(mixer) {}
    ~SdlSound() override {
        if (device_) SDL_CloseAudioDevice(device_);
        if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool open(std::string &why) {
        // The system's audio libraries write their own complaints about a
        // missing device to the standard error; the runner says nothing of
        // it (no device: the sounds play silently).
        struct Quiet {
            int saved = dup(2);
            Quiet() {
                int null = ::open("/dev/null", O_WRONLY);
                if (null >= 0) {
                    dup2(null, 2);
                    close(null);
                }
            }
            ~Quiet() {
                if (saved >= 0) {
                    dup2(saved, 2);
                    close(saved);
                }
            }
        } quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = SDL_GetError();
            return false;
        }
        started_ = true;
        SDL_AudioSpec want{}, have{};
        want.freq = kMixRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlSound::pull;
        want.userdata = this;
        // No changes allowed: SDL converts to whatever the device plays.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!device_) {
            why = SDL_GetError();
            return false;
        }
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void lock() override { SDL_LockAudioDevice(device_); }
    void unlock() override { SDL_UnlockAudioDevice(device_); }

private:
    static void SDLCALL pull(void *self, Uint8 *stream, int bytes) {
        auto *s = static_cast<SdlSound *>(self);
        s->mixer_.mix(reinterpret_cast<int16_t *>(stream), bytes / 4);
    }

    Mixer &mixer_;
    SDL_AudioDeviceID device_ = 0;
    bool started_ = false;
};

}  // namespace

std::unique_ptr<SoundOutput> open_sound_output(Mixer &mixer, std::string &why) {
    auto s = std::make_unique<SdlSound>(mixer);
    if (!s->open(why)) return nullptr;
    return s;
}

std::string runner_folder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    std::string p(path, static_cast<size_t>(n));
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? "" : p.substr(0, slash + 1);
}

}  // namespace quorb::host

#endif
