// The runner's sound mixer: channels playing sounds at their own rates,
// each with a volume, a pan and a loop flag, summed into 16-bit stereo at
// the output rate. Integer arithmetic throughout, so that a mix is exact
// and the same on every build:
//
// - Resampling: output frame n of a channel reads the sound at position
//   p = n * rate / out_rate (exactly, in 64-bit integers). With i the whole
//   part and f = the fraction in 1/65536 steps (rounded down), the sample
//   is a + (((b - a) * f) >> 16), where a is frame i and b frame i + 1 (for
//   a looping sound frame 0 after the last; otherwise the last frame again).
//   A looping sound reads i modulo its length; a sound that is not looping
//   ends at the first n whose i reaches its length.
// - Volume 0 to 100 and pan -100 (left) to 100 (right), both clamped: the
//   left gain is volume * (100 - max(pan, 0)), the right volume * (100 +
//   min(pan, 0)), so the centre plays both sides at full level. A side's
//   share is sample * gain / 10000, rounded toward zero. A mono sound feeds
//   its sample to both sides; a stereo one its left and right.
// - The shares of all channels are added and the sum clipped to -32768 ..
//   32767.
//
// Not thread safe: the caller holds its output's lock around every call.
#pragma once

#include <cstdint>
#include <memory>

#include "wav.h"

namespace quorb::host {

class Mixer {
public:
    // Channel 0 is the music's; 1 .. kSoundChannels are for sounds.
    static constexpr int32_t kSoundChannels = 32;
    static constexpr int32_t kMusicChannel = 0;

    explicit Mixer(int32_t out_rate) : out_rate_(out_rate > 0 ? out_rate : 1) {}

    int32_t out_rate() const { return out_rate_; }

    // Plays the sound on the lowest free sound channel from the next mixed
    // frame on; the channel, or 0 when every channel is busy or there is no
    // sound.
    int32_t play(std::shared_ptr<const SoundData> sound, int32_t volume, int32_t pan, bool loop);
    // Plays the sound on that channel, replacing what it played. False for a
    // channel outside 0 .. kSoundChannels or no sound.
    bool play_on(int32_t channel, std::shared_ptr<const SoundData> sound, int32_t volume, int32_t pan, bool loop);
    // Channels outside the range are ignored.
    void stop(int32_t channel);
    void stop_all();
    // Stops every channel playing this sound (it is about to go).
    void stop_sound(const SoundData *sound);
    void set_volume(int32_t channel, int32_t volume);
    void set_pan(int32_t channel, int32_t pan);
    bool playing(int32_t channel) const;

    // The next frames of the mix: 2 * frames samples, left first.
    void mix(int16_t *out, int32_t frames);
    // The same, with the output thrown away (no device to play it).
    void skip(int64_t frames);

private:
    struct Channel {
        std::shared_ptr<const SoundData> sound;  // null: free
        int32_t volume = 100, pan = 0;
        bool loop = false;
        // Where output frame n reads: n * rate / out_rate as a whole frame
        // and a remainder over out_rate, stepped one output frame at a time.
        uint64_t whole = 0;
        uint32_t rest = 0;
    };
    static bool valid(int32_t channel) { return channel >= 0 && channel <= kSoundChannels; }
    // Adds the channel's next frame to the sums; false when it has ended.
    bool add(Channel &c, int32_t &left, int32_t &right) const;

    int32_t out_rate_;
    Channel channels_[kSoundChannels + 1];
};

}  // namespace quorb::host
