// Raw memory by element size: block copy, block and strided fills, run lengths.
// Addresses arrive as 32-bit integers; the library is 32-bit only.
#include <cstring>

#include "quorb_olvane.h"

static_assert(sizeof(void *) == 4, "addresses are 32-bit integers");

namespace {

uint8_t *at(int32_t address) { return reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(static_cast<uint32_t>(address))); }

// Element size in bytes of a fill's size code (code AND 7); 0 for the codes
// that fill nothing. Code 0 fills bytes.
int fill_bytes(int32_t size) {
    switch (size & 7) {
        case 0:
        case 1: return 1;
        case 2: return 2;
        case 3: return 3;
        case 4: return 4;
        default: return 0;
    }
}

// One element of `bytes` bytes, little-endian.
void store(uint8_t *p, uint32_t value, int bytes) {
    const uint8_t le[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                           static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    std::memcpy(p, le, static_cast<size_t>(bytes));
}

}  // namespace

// Forward, word by word then byte by byte. Disjoint ranges take the library
// copy; overlapping ones keep the forward order, so a destination just above
// its source repeats the source's leading words, as it always has.
QUORB_API(void) CopyMemory(int32_t source, int32_t destination, int32_t length) {
    if (length <= 0) return;
    const uint8_t *src = at(source);
    uint8_t *dst = at(destination);
    const auto n = static_cast<size_t>(length);
    const uint64_t s0 = static_cast<uint32_t>(source), d0 = static_cast<uint32_t>(destination);
    if (d0 >= s0 + n || s0 >= d0 + n) {
        std::memcpy(dst, src, n);
        return;
    }
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t word;
        std::memcpy(&word, src + i, 4);
        std::memcpy(dst + i, &word, 4);
    }
    for (; i < n; ++i) dst[i] = src[i];
}

QUORB_API(void) FillMemory(int32_t destination, int32_t count, int32_t value, int32_t size) {
    const int bytes = fill_bytes(size);
    if (count <= 0 || bytes == 0) return;
    uint8_t *p = at(destination);
    const auto n = static_cast<size_t>(count);
    if (bytes == 1) {
        std::memset(p, value & 0xFF, n);
        return;
    }
    for (size_t i = 0; i < n; ++i) store(p + i * static_cast<size_t>(bytes), static_cast<uint32_t>(value), bytes);
}

// Element i lies at destination + i * stride * bytes; the address arithmetic
// wraps at 32 bits like the addresses themselves.
QUORB_API(void) FillMemoryEx(int32_t destination, int32_t stride, int32_t count, int32_t value, int32_t size) {
    const int bytes = fill_bytes(size);
    if (count <= 0 || stride == 0 || bytes == 0) return;
    const uint32_t step = static_cast<uint32_t>(stride) * static_cast<uint32_t>(bytes);
    uint32_t address = static_cast<uint32_t>(destination);
    for (int32_t i = 0; i < count; ++i, address += step)
        store(at(static_cast<int32_t>(address)), static_cast<uint32_t>(value), bytes);
}

namespace {

// Elements of 1 and 2 bytes are signed, so that a value of -1 matches 0xFF.
template <typename T>
int32_t run_length(uint32_t address, int32_t direction, int32_t maximum, int32_t value) {
    const uint32_t step = direction < 0 ? 0u - sizeof(T) : sizeof(T);
    int32_t n = 0;
    for (; n < maximum; ++n, address += step) {
        T element;
        std::memcpy(&element, at(static_cast<int32_t>(address)), sizeof element);
        if (static_cast<int32_t>(element) != value) break;
    }
    return n;
}

}  // namespace

QUORB_API(int32_t) Olvane_FindRunLength(int32_t address, int32_t direction, int32_t maximum, int32_t size,
                                        int32_t value) {
    if (maximum <= 0) return 0;
    const auto a = static_cast<uint32_t>(address);
    switch (size) {
        case 1: return run_length<int8_t>(a, direction, maximum, value);
        case 2: return run_length<int16_t>(a, direction, maximum, value);
        case 4: return run_length<int32_t>(a, direction, maximum, value);
        default: return 0;
    }
}
