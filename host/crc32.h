// CRC-32 of the IEEE polynomial (reflected, initial and final XOR
// 0xFFFFFFFF), as zlib and PNG compute it: the PNG writer's chunks and the
// compiled program file's body.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorb::host {

inline uint32_t crc32(const uint8_t *p, size_t n) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

}  // namespace quorb::host
