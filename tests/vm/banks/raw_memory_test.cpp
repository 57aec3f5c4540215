// Raw heap blocks, peeks and pokes at integer addresses, and the string cache.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "quorb_vm.h"

namespace {

// Keeps the low 32 bits of the pointer, so these tests rely on addresses that fit in an int32_t.
int32_t addr(const void *p) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(p)); }
// Undoes addr; where uintptr_t is 32 bits wide the round trip is exact even for an address that is
// negative as int32_t.
uint8_t *ptr(int32_t a) { return reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(a)); }

TEST(RawMemory, BlocksAreZeroedSizedAndResizable) {
    const int32_t p = Quorb_AllocMem(24);
    ASSERT_NE(p, 0);
    EXPECT_EQ(Quorb_MemSize(p), 24);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(ptr(p)[i], 0);
    // The 23 characters and their terminator fill the 24-byte block exactly.
    std::memcpy(ptr(p), "0123456789abcdefghijklm", 24);
    // Use q from here on, since resizing may move the block and leave p stale.
    const int32_t q = Quorb_ResizeMem(p, 4000);
    ASSERT_NE(q, 0);
    EXPECT_EQ(Quorb_MemSize(q), 4000);
    EXPECT_EQ(std::memcmp(ptr(q), "0123456789abcdefghijklm", 24), 0);
    const int32_t r = Quorb_ResizeMem(q, 5);
    EXPECT_EQ(Quorb_MemSize(r), 5);
    EXPECT_EQ(std::memcmp(ptr(r), "01234", 5), 0);
    // A size that cannot be had gives null and leaves the block.
    EXPECT_EQ(Quorb_ResizeMem(r, -1), 0);
    EXPECT_EQ(Quorb_MemSize(r), 5);
    EXPECT_EQ(Quorb_FreeMem(r), 0);
    EXPECT_EQ(Quorb_AllocMem(-1), 0);
    EXPECT_EQ(Quorb_FreeMem(0), 0);
    EXPECT_EQ(Quorb_MemSize(0), 0);
    // Resizing the null address acts as a fresh allocation.
    const int32_t fresh = Quorb_ResizeMem(0, 8);
    EXPECT_EQ(Quorb_MemSize(fresh), 8);
    Quorb_FreeMem(fresh);
    const int32_t empty = Quorb_AllocMem(0);
    // Even an empty block has a non-zero address, so 0 is left to mean failure, and the block
    // still has to be freed.
    EXPECT_NE(empty, 0);
    EXPECT_EQ(Quorb_MemSize(empty), 0);
    Quorb_FreeMem(empty);
}

TEST(RawMemory, PeeksAndPokesByWidth) {
    uint8_t m[12];
    // The fill pattern makes a write wider than asked visible in the neighbouring byte.
    std::memset(m, 0xAA, sizeof m);
    Quorb_PokeWord(addr(m), -1);
    // The two bytes FF FF are read back without a sign, giving 65535 and not -1.
    EXPECT_EQ(Quorb_PeekWord(addr(m)), 65535);
    EXPECT_EQ(m[2], 0xAA);
    // 257 is 0x101, and just its low byte, 1, is stored.
    Quorb_PokeByte(addr(m + 3), 257);
    EXPECT_EQ(Quorb_PeekByte(addr(m + 3)), 1);
    EXPECT_EQ(m[4], 0xAA);
    Quorb_PokeINT(addr(m + 5), -123456);  // unaligned
    EXPECT_EQ(Quorb_PeekINT(addr(m + 5)), -123456);
    Quorbp_PokeINT(addr(m + 8), 0x01020304);
    // The lowest byte, 0x04, comes first: little-endian order.
    EXPECT_EQ(m[8], 4);
    EXPECT_EQ(m[11], 1);
    // Null addresses are ignored.
    Quorb_PokeINT(0, 1);
    Quorb_PokeByte(0, 1);
    EXPECT_EQ(Quorb_PeekINT(0), 0);
    EXPECT_EQ(Quorb_PeekByte(0), 0);
}

TEST(RawMemory, IntRect) {
    // The fifth element is a guard, as the rectangle covers four integers.
    int32_t r[5] = {0, 0, 0, 0, 99};
    EXPECT_EQ(Quorb_PokeIntRect(addr(r), 1, -2, 3, -4), addr(r));
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], -2);
    EXPECT_EQ(r[2], 3);
    EXPECT_EQ(r[3], -4);
    EXPECT_EQ(r[4], 99);
    EXPECT_EQ(Quorb_PokeIntRect(0, 1, 2, 3, 4), 0);
}

TEST(RawMemory, CopyForward) {
    // Eleven bytes are two 4-byte words and three odd ones, so a copy by words must also handle
    // the tail. The two spare bytes in dest reveal an overrun.
    std::vector<uint8_t> src(11), dest(13, 0xEE);
    for (int i = 0; i < 11; ++i) src[i] = static_cast<uint8_t>(i + 1);
    EXPECT_EQ(Quorb_CopyMemory(addr(src.data()), addr(dest.data()), 11), 11);
    EXPECT_EQ(std::memcmp(dest.data(), src.data(), 11), 0);
    EXPECT_EQ(dest[11], 0xEE);
    // Overlapping, destination before the source: a forward copy is exact.
    uint8_t o[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Bytes 2 to 8 land on 0 to 6 and the last three stay. A copy from the end would overwrite
    // source bytes before reading them.
    EXPECT_EQ(Quorb_CopyMemory(addr(o + 2), addr(o), 7), 7);
    const uint8_t want[10] = {2, 3, 4, 5, 6, 7, 8, 7, 8, 9};
    EXPECT_EQ(std::memcmp(o, want, 10), 0);
    EXPECT_EQ(Quorb_CopyMemory(addr(o), addr(dest.data()), 0), 0);
    EXPECT_EQ(Quorb_CopyMemory(addr(o), addr(dest.data()), -3), 0);
    EXPECT_EQ(Quorb_CopyMemory(0, addr(dest.data()), 4), 0);
}

TEST(StringCache, EntriesLendTheirOwnBuffers) {
    // As with the lists, 3 is the highest index, so there are four entries.
    QuorbStringCacheEntry *cache = Create_VM_StringCache(3);
    ASSERT_NE(cache, nullptr);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(cache[k].in_use, 0);
        EXPECT_EQ(cache[k].buffer, nullptr);
    }
    EXPECT_EQ(StringCache_AllocString(&cache[2], 0), &cache[2]);
    EXPECT_EQ(cache[2].in_use, 1);
    ASSERT_NE(cache[2].buffer, nullptr);
    for (int i = 0; i < 128; ++i) EXPECT_EQ(cache[2].buffer[i], 0);
    std::memset(cache[2].buffer, 'q', 128);
    char *lent = cache[2].buffer;
    // Asking again keeps the buffer it has.
    EXPECT_EQ(StringCache_AllocString(&cache[2], 0), &cache[2]);
    EXPECT_EQ(cache[2].buffer, lent);
    EXPECT_EQ(StringCache_AllocString(&cache[3], 0), &cache[3]);
    EXPECT_EQ(StringCache_AllocString(nullptr, 0), nullptr);

    StringCache_FreeString(cache, 2);
    EXPECT_EQ(cache[2].in_use, 0);
    EXPECT_EQ(cache[2].buffer, nullptr);
    // Releasing an entry twice or using an index outside 0 to 3 must leave the others alone; entry
    // 3 is checked afterwards.
    StringCache_FreeString(cache, 2);
    StringCache_FreeString(cache, 4);
    StringCache_FreeString(cache, -1);
    StringCache_FreeString(nullptr, 0);
    EXPECT_EQ(cache[3].in_use, 1);
    // Destroying releases every entry in use (3 here) and the array.
    Destory_VM_StringCache(cache);
    Destory_VM_StringCache(nullptr);
    EXPECT_EQ(Create_VM_StringCache(-1), nullptr);
}

}  // namespace
