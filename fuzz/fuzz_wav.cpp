// The runner's WAV reader on any bytes: a sound it accepts is whole and
// playable, a refusal leaves nothing behind and says why.
#include <cstddef>
#include <cstdint>
#include <string>

#include "wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    quorb::host::SoundData s;
    std::string why;
    if (quorb::host::parse_wav(data, size, s, why)) {
        if (s.channels != 1 && s.channels != 2) __builtin_trap();
        if (s.rate < 1 || s.rate > 1000000) __builtin_trap();
        if (s.frames() == 0 || s.samples.size() != s.frames() * static_cast<size_t>(s.channels)) __builtin_trap();
        // The samples came from inside the input.
        if (s.samples.size() > size) __builtin_trap();
    } else {
        if (why.empty() || !s.samples.empty() || s.rate != 0 || s.channels != 0) __builtin_trap();
    }
    return 0;
}
