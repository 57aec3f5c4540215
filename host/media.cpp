/*
 * Carries out a running program's text and sound instructions, turning their operands into calls
 * on the font, the surface functions and the mixer. Control enters at run, which deals first with
 * drawing, measuring and loading, since these leave the mixer alone. For the rest it takes the
 * device's lock and brings silent playback up to date before it changes or asks about a channel.
 * The program knows sounds by handles into sounds_, while the channels playing them share their
 * ownership. The font and the device are each tried once, on first use.
 */
#include "media.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "host_ops.h"
#include "quorb_vm.h"

namespace quorb::host {
namespace {

// The operand count of a host instruction, from its layout.
int32_t operand_count(int32_t code) {
    for (const HostOpInfo &h : kHostOps)
        if (h.code == code) return static_cast<int32_t>(std::strlen(h.layout));
    // With -1, run turns the code away before it reads an operand.
    return -1;
}

// The device's lock around a change to the mixer (none without a device).
class Locked {
public:
    explicit Locked(SoundOutput *out) : out_(out) {
        if (out_) out_->lock();
    }
    ~Locked() {
        if (out_) out_->unlock();
    }
    // A copy would unlock the device a second time when it went.
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;

private:
    SoundOutput *out_;
};

}  // namespace

Media::Media() = default;

// Members go in reverse order of declaration, so without the explicit reset sounds_ would go while
// output_ still existed.
Media::~Media() {
    // The device stops pulling before the mixer and the sounds go.
    output_.reset();
}

std::string Media::text_of(int32_t bank) const {
    const char *c = VM_StrFirstChrPtr(bank);
    int32_t n = VM_StrLen(bank);
    // The length is passed along, so zero bytes inside the string are kept.
    return c && n > 0 ? std::string(c, static_cast<size_t>(n)) : std::string();
}

bool Media::font_ready(std::string &error) {
    if (!font_tried_) {
        // Set before the load, so that a font that failed is not tried again; its message is kept
        // for later calls.
        font_tried_ = true;
        font_.load(Font::default_path(), font_error_);
    }
    if (!font_.loaded()) error = font_error_;
    return font_.loaded();
}

void Media::open_sound(std::ostream &out) {
    if (sound_tried_) return;
    sound_tried_ = true;
    std::string why;
    output_ = open_sound_output(mixer_, why);
    if (!output_) out << "-- no sound device (" << why << "): sounds play silently" << std::endl;
    // Silent playback is timed from here, which is why pump does nothing until a device has been
    // tried.
    last_pump_ = std::chrono::steady_clock::now();
}

void Media::pump() {
    if (output_ || !sound_tried_) return;
    // No device: the sounds play on in silence, at the rate they would be
    // heard, so that a program waiting for one to end sees it end.
    auto now = std::chrono::steady_clock::now();
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(now - last_pump_).count();
    int64_t frames = us * kMixRate / 1000000;
    if (frames <= 0) return;
    // Moves on only by the time of the whole frames, so the remainder counts at the next call. At
    // 50000 frames a second, 30 us would make 1 frame and move the clock by 20 us, leaving 10.
    last_pump_ += std::chrono::microseconds(frames * 1000000 / kMixRate);
    mixer_.skip(frames);
}

int32_t Media::run(int32_t code, const MediaOperands &ops, std::ostream &out, std::string &error, bool &drew) {
    const int32_t n = operand_count(code);
    if (n < 0 || code < kFirst || code > kLast) return -1;
    auto i = [&](int32_t k) { return ops.integer(k); };
    switch (code) {
    case HOST_TEXT: {
        if (!font_ready(error)) return n;
        drew = true;
        const int32_t bank = ops.string(2);
        const char *text = VM_StrFirstChrPtr(bank);
        const int32_t length = VM_StrLen(bank);
        const int32_t surface = Quorb_GetCurrentSurface();
        if (!text || length <= 0 || !surface) return n;
        const int32_t colour = i(3), mode = i(4);
        // One lock for the whole string (each dot would take its own).
        const QuorbLockRecord *lock = Quorb_GetLockBufferPtr(surface);
        // A surface the program has already locked is left alone, so its lock is still in place
        // after the text.
        const bool lock_here = lock && !lock->locked && Quorb_LockSurface(surface);
        font_.each_pixel(text, length, i(0), i(1), [&](int32_t x, int32_t y) { Quorb_Dot(x, y, colour, mode); });
        if (lock_here) Quorb_UnLockSurface(surface);
        return n;
    }
    case HOST_TEXT_WIDTH:
    case HOST_TEXT_HEIGHT: {
        if (!font_ready(error)) return n;
        const int32_t bank = ops.string(1);
        const char *text = VM_StrFirstChrPtr(bank);
        const int32_t length = text ? VM_StrLen(bank) : 0;
        ops.set_integer(0, code == HOST_TEXT_WIDTH ? font_.width(text, length) : font_.height(text, length));
        return n;
    }
    case HOST_LOAD_SOUND: {
        // Read without the device's lock: the mixer does not see it yet.
        auto s = std::make_shared<SoundData>();
        std::string why;
        if (!load_wav_file(text_of(ops.string(1)), *s, why)) {
            out << "-- " << why << std::endl;
            // No sound has handle 0, so the program can go on and playing it does nothing.
            ops.set_integer(0, 0);
            return n;
        }
        sounds_.push_back(std::move(s));
        // The size after the push is the handle, 1 for the first sound. Freed entries stay in
        // place as null, so other handles never shift.
        ops.set_integer(0, static_cast<int32_t>(sounds_.size()));
        return n;
    }
    default: break;
    }

    // The device opens with the first sound played.
    if (code == HOST_PLAY_SOUND || code == HOST_PLAY_MUSIC) open_sound(out);
    // Taken after open_sound, which may have just created output_, and held until run returns.
    Locked locked(output_.get());
    pump();
    auto sound = [&](int32_t handle) -> std::shared_ptr<SoundData> {
        if (handle < 1 || static_cast<size_t>(handle) > sounds_.size()) return nullptr;
        return sounds_[static_cast<size_t>(handle) - 1];
    };
    switch (code) {
    case HOST_FREE_SOUND:
        if (auto s = sound(i(0))) {
            // The channels hold their own references, so clearing the entry alone would let the
            // sound play on.
            mixer_.stop_sound(s.get());
            sounds_[static_cast<size_t>(i(0)) - 1] = nullptr;
        }
        return n;
    case HOST_SOUND_LENGTH: {
        auto s = sound(i(1));
        // Multiplied in 64 bits before dividing: 22050 frames at a rate of 44100 give 500 ms. A
        // missing sound gives 0.
        const int64_t ms = s ? static_cast<int64_t>(s->frames()) * 1000 / s->rate : 0;
        ops.set_integer(0, static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX)));
        return n;
    }
    case HOST_PLAY_SOUND: ops.set_integer(0, mixer_.play(sound(i(1)), i(2), i(3), i(4) != 0)); return n;
    case HOST_STOP_CHANNEL: mixer_.stop(i(0)); return n;
    case HOST_CHANNEL_VOLUME: mixer_.set_volume(i(0), i(1)); return n;
    case HOST_CHANNEL_PAN: mixer_.set_pan(i(0), i(1)); return n;
    case HOST_CHANNEL_PLAYING: ops.set_integer(0, mixer_.playing(i(1)) ? 1 : 0); return n;
    case HOST_STOP_SOUNDS:
        // Starts at 1, so the music on channel 0 keeps playing.
        for (int32_t k = 1; k <= Mixer::kSoundChannels; ++k) mixer_.stop(k);
        return n;
    case HOST_PLAY_MUSIC:
        // Music loops, centred. With a missing or empty sound play_on leaves the channel as it
        // was, so the old music is stopped here.
        if (!mixer_.play_on(Mixer::kMusicChannel, sound(i(0)), i(1), 0, true)) mixer_.stop(Mixer::kMusicChannel);
        return n;
    case HOST_STOP_MUSIC: mixer_.stop(Mixer::kMusicChannel); return n;
    default: return -1;
    }
}

}  // namespace quorb::host
