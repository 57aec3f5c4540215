// WAV files built byte by byte for the reader's and the runner's tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace quorb::test::wav_bytes {

inline void put16(std::string &s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
}
inline void put32(std::string &s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
inline std::string chunk(const char *id, const std::string &body) {
    std::string s(id, 4);
    put32(s, static_cast<uint32_t>(body.size()));
    return s + body;
}
// A "fmt " chunk; align < 0 takes the one the channels and bits make.
inline std::string fmt(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits, int32_t align = -1) {
    std::string b;
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    uint32_t a = align >= 0 ? static_cast<uint32_t>(align) : channels * bits / 8;
    put32(b, rate * a);
    put16(b, a);
    put16(b, bits);
    return chunk("fmt ", b);
}
inline std::string riff(const std::string &chunks) {
    std::string s = "RIFF";
    put32(s, static_cast<uint32_t>(chunks.size() + 4));
    return s + "WAVE" + chunks;
}
inline std::string samples16(const std::vector<int16_t> &v) {
    std::string s;
    for (int16_t x : v) put16(s, static_cast<uint16_t>(x));
    return s;
}
// A 16-bit mono PCM file of these samples.
inline std::string mono16(uint32_t rate, const std::vector<int16_t> &samples) {
    return riff(fmt(1, 1, rate, 16) + chunk("data", samples16(samples)));
}

}  // namespace quorb::test::wav_bytes
