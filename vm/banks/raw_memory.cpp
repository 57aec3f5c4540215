// Raw heap blocks and peeks and pokes at addresses that programs keep in
// integer variables (the libraries are 32-bit: an address fits).
#include <cstdlib>
#include <cstring>

#include "quorb_vm.h"

namespace {

static_assert(sizeof(void *) == sizeof(int32_t), "addresses travel as 32-bit integers");

// Every block carries its size in front, so that its size can be reported
// exactly on every heap; 16 bytes keep the block itself 16-byte aligned.
constexpr size_t kHeader = 16;

inline uint8_t *at(int32_t address) { return reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(address)); }
inline int32_t address_of(const void *p) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(p)); }

inline uint8_t *block_of(int32_t address) { return at(address) - kHeader; }

int32_t stamp(uint8_t *block, int32_t size) {
    std::memcpy(block, &size, sizeof size);
    return address_of(block + kHeader);
}

template <typename T>
void poke(int32_t address, T value) {
    if (address) std::memcpy(at(address), &value, sizeof value);
}

template <typename T>
T peek(int32_t address) {
    T value{};
    if (address) std::memcpy(&value, at(address), sizeof value);
    return value;
}

}  // namespace

QUORB_API(int32_t) Quorb_AllocMem(int32_t size) {
    if (size < 0) return 0;
    auto *block = static_cast<uint8_t *>(std::calloc(kHeader + static_cast<size_t>(size), 1));
    return block ? stamp(block, size) : 0;
}

QUORB_API(int32_t) Quorb_FreeMem(int32_t pointer) {
    if (pointer) std::free(block_of(pointer));
    return 0;
}

QUORB_API(int32_t) Quorb_MemSize(int32_t pointer) {
    int32_t size = 0;
    if (pointer) std::memcpy(&size, block_of(pointer), sizeof size);
    return size;
}

QUORB_API(int32_t) Quorb_ResizeMem(int32_t pointer, int32_t size) {
    if (size < 0) return 0;
    // As the heap's own resize: the old block stays valid when this fails.
    void *old = pointer ? block_of(pointer) : nullptr;
    auto *block = static_cast<uint8_t *>(std::realloc(old, kHeader + static_cast<size_t>(size)));
    return block ? stamp(block, size) : 0;
}

QUORB_API(int32_t) Quorb_CopyMemory(int32_t src, int32_t dest, int32_t count) {
    if (!src || !dest || count <= 0) return 0;
    std::memmove(at(dest), at(src), static_cast<size_t>(count));
    return count;
}

QUORB_API(void) Quorb_PokeINT(int32_t pointer, int32_t value) { poke<int32_t>(pointer, value); }
QUORB_API(void) Quorbp_PokeINT(int32_t pointer, int32_t value) { poke<int32_t>(pointer, value); }
QUORB_API(void) Quorb_PokeWord(int32_t pointer, int32_t value) { poke<uint16_t>(pointer, static_cast<uint16_t>(value)); }
QUORB_API(void) Quorb_PokeByte(int32_t pointer, int32_t value) { poke<uint8_t>(pointer, static_cast<uint8_t>(value)); }
QUORB_API(int32_t) Quorb_PeekINT(int32_t pointer) { return peek<int32_t>(pointer); }
QUORB_API(int32_t) Quorb_PeekWord(int32_t pointer) { return peek<uint16_t>(pointer); }
QUORB_API(int32_t) Quorb_PeekByte(int32_t pointer) { return peek<uint8_t>(pointer); }

QUORB_API(int32_t) Quorb_PokeIntRect(int32_t pointer, int32_t a, int32_t b, int32_t c, int32_t d) {
    if (pointer) {
        const int32_t rect[4] = {a, b, c, d};
        std::memcpy(at(pointer), rect, sizeof rect);
    }
    return pointer;
}
