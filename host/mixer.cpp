/*
 * Mixes the playing sounds into stereo frames with integers alone. play and play_on fill a
 * channel, mix asks add for each busy channel's share of every output frame, and add moves that
 * channel's read position on. A channel is busy exactly while it holds a sound, so clearing it
 * both frees the slot and drops its share of the ownership.
 */
#include "mixer.h"

#include <algorithm>

namespace quorb::host {
namespace {

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

int16_t clip(int32_t v) { return static_cast<int16_t>(clamp(v, -32768, 32767)); }

}  // namespace

int32_t Mixer::play(std::shared_ptr<const SoundData> sound, int32_t volume, int32_t pan, bool loop) {
    // Empty sounds are refused here and in play_on, so add never takes a position modulo zero.
    if (!sound || sound->frames() == 0) return 0;
    for (int32_t k = 1; k <= kSoundChannels; ++k)
        if (!channels_[k].sound) return play_on(k, std::move(sound), volume, pan, loop) ? k : 0;
    return 0;
}

bool Mixer::play_on(int32_t channel, std::shared_ptr<const SoundData> sound, int32_t volume, int32_t pan,
                    bool loop) {
    if (!valid(channel) || !sound || sound->frames() == 0) return false;
    Channel &c = channels_[channel];
    c.sound = std::move(sound);
    c.volume = clamp(volume, 0, 100);
    c.pan = clamp(pan, -100, 100);
    c.loop = loop;
    c.whole = 0;
    c.rest = 0;
    return true;
}

void Mixer::stop(int32_t channel) {
    if (valid(channel)) channels_[channel] = Channel{};
}

void Mixer::stop_all() {
    for (Channel &c : channels_) c = Channel{};
}

void Mixer::stop_sound(const SoundData *sound) {
    for (Channel &c : channels_)
        if (c.sound.get() == sound) c = Channel{};
}

void Mixer::set_volume(int32_t channel, int32_t volume) {
    if (valid(channel)) channels_[channel].volume = clamp(volume, 0, 100);
}

void Mixer::set_pan(int32_t channel, int32_t pan) {
    if (valid(channel)) channels_[channel].pan = clamp(pan, -100, 100);
}

bool Mixer::playing(int32_t channel) const { return valid(channel) && channels_[channel].sound != nullptr; }

bool Mixer::add(Channel &c, int32_t &left, int32_t &right) const {
    const SoundData &s = *c.sound;
    const uint64_t frames = s.frames();
    uint64_t i = c.whole;
    // rest stays below out_rate_, so f is at most 65535. For a rate of 22050 into 44100, rest goes
    // 0, 22050, 0 and f goes 0, 32768, 0; between samples 100 and 200 the middle frame is 150.
    const int64_t f = static_cast<int64_t>((static_cast<uint64_t>(c.rest) << 16) / static_cast<uint32_t>(out_rate_));
    if (c.loop) {
        // The whole part stays within the sound: the same frame modulo its length.
        if (i >= frames) c.whole = i %= frames;
    } else if (i >= frames) {
        return false;
    }
    const uint64_t j = i + 1 < frames ? i + 1 : (c.loop ? 0 : i);
    // Gains run from 0 to 10000. Volume 100 with pan 50 gives 5000 left and 10000 right, so a
    // sample of 1000 adds 500 and 1000.
    const int32_t gain_left = c.volume * (100 - std::max(c.pan, 0));
    const int32_t gain_right = c.volume * (100 + std::min(c.pan, 0));
    const size_t ch = static_cast<size_t>(s.channels);
    auto at = [&](uint64_t frame, size_t side) -> int64_t { return s.samples[frame * ch + (ch == 2 ? side : 0)]; };
    for (size_t side = 0; side < 2; ++side) {
        const int64_t a = at(i, side), b = at(j, side);
        // The product can pass 32 bits, since two samples may differ by 65535, so a and b are
        // 64-bit.
        const int32_t sample = static_cast<int32_t>(a + (((b - a) * f) >> 16));
        if (side == 0) left += sample * gain_left / 10000;
        else right += sample * gain_right / 10000;
    }
    // The next output frame: rate / out_rate further on.
    c.rest += static_cast<uint32_t>(s.rate % out_rate_);
    c.whole += static_cast<uint64_t>(s.rate / out_rate_);
    // Both parts of the sum were below out_rate_, so one carry is enough. A rate of 48000 into
    // 44100 moves 1 frame and 3900 over each time, and keeping the remainder prevents drift.
    if (c.rest >= static_cast<uint32_t>(out_rate_)) {
        c.rest -= static_cast<uint32_t>(out_rate_);
        ++c.whole;
    }
    return true;
}

void Mixer::mix(int16_t *out, int32_t frames) {
    for (int32_t k = 0; k < frames; ++k) {
        int32_t left = 0, right = 0;
        for (Channel &c : channels_) {
            if (!c.sound) continue;
            // An ended sound adds nothing to this frame, and its channel is free at once for play.
            if (!add(c, left, right)) c = Channel{};
        }
        // Clipped only after the last channel, so loud sounds of opposite sign can still cancel
        // out.
        out[2 * k] = clip(left);
        out[2 * k + 1] = clip(right);
    }
}

// Runs the real mix, so positions and endings fall where a device would have put them. 600 frames
// go as 256, 256 and 88, and the loop ends early once no channel holds a sound.
void Mixer::skip(int64_t frames) {
    int16_t scratch[2 * 256];
    while (frames > 0) {
        bool any = false;
        for (const Channel &c : channels_) any = any || c.sound != nullptr;
        if (!any) return;
        int32_t n = static_cast<int32_t>(std::min<int64_t>(frames, 256));
        mix(scratch, n);
        frames -= n;
    }
}

}  // namespace quorb::host
