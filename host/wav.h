// WAV files: RIFF/WAVE with PCM samples of 8 or 16 bits, one or two
// channels, any rate. Every read is checked against the end of the input;
// a file that is not one of these is refused with the reason, and nothing
// of it is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorb::host {

// A sound ready for the mixer: signed 16-bit samples, interleaved when there
// are two channels (left first). 8-bit samples are widened: (s - 128) * 256.
struct SoundData {
    int32_t rate = 0;      // frames a second
    int32_t channels = 0;  // 1 or 2
    std::vector<int16_t> samples;
    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// Frames a second the parser takes, inclusive.
inline constexpr uint32_t kMinWavRate = 1, kMaxWavRate = 1000000;

// Reads a whole WAV file from memory. False with the reason in why (out is
// left empty then).
bool parse_wav(const uint8_t *data, size_t size, SoundData &out, std::string &why);

// Reads the file and parses it. False with a message naming the file.
bool load_wav_file(const std::string &path, SoundData &out, std::string &why);

}  // namespace quorb::host
