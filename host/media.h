// The runner's text and sound instructions (codes 3700-3799 of
// host_ops.h): text drawn with the runner's font on the current surface,
// and sounds loaded from WAV files and played through the mixer.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "font.h"
#include "mixer.h"
#include "sound_output.h"

namespace quorb::host {

// What an instruction reads and writes: operand k as an integer, a string
// operand's bank handle, a number variable written.
class MediaOperands {
public:
    virtual int32_t integer(int32_t k) const = 0;
    virtual int32_t string(int32_t k) const = 0;
    virtual void set_integer(int32_t k, int32_t v) const = 0;

protected:
    ~MediaOperands() = default;
};

class Media {
public:
    static constexpr int32_t kFirst = 3700, kLast = 3799;

    Media();
    ~Media();
    Media(const Media &) = delete;
    Media &operator=(const Media &) = delete;

    // Carries out instruction code: its operand count, or -1 for a code that
    // is not one of these. A run-stopping failure (the font cannot be loaded)
    // sets error; messages the program goes on after (a sound file that
    // cannot be loaded) go to out. drew is set when it drew.
    int32_t run(int32_t code, const MediaOperands &ops, std::ostream &out, std::string &error, bool &drew);

private:
    bool font_ready(std::string &error);
    // The device on first use (saying so on out when there is none); without
    // one the mixer is advanced by the clock.
    void open_sound(std::ostream &out);
    void pump();
    std::string text_of(int32_t bank) const;

    Font font_;
    bool font_tried_ = false;
    std::string font_error_;
    Mixer mixer_{kMixRate};
    std::unique_ptr<SoundOutput> output_;
    bool sound_tried_ = false;
    std::chrono::steady_clock::time_point last_pump_{};
    std::vector<std::shared_ptr<SoundData>> sounds_;  // handle k at k - 1; null once freed
};

}  // namespace quorb::host
