// Bank contents: peeks and pokes, fills, copies, clones and exchanges.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "quorb_vm.h"

namespace {

// The table opens with a size of 100, which is why the tests use 100 as the first handle outside
// it. Tests that count used banks rely on each test starting with a newly opened manager.
class BankOps : public ::testing::Test {
protected:
    void SetUp() override { VM_OpenMemoryManager(100); }
    void TearDown() override {
        // The limit of eight rounds keeps teardown from hanging if some bank is never freed; the
        // manager is closed either way.
        for (int i = 0; i < 8 && VM_UsedBankQuantity() > 0; ++i) VM_FreeALLBanks();
        VM_CloseMemoryManager();
    }
    static uint8_t *bytes(int32_t h) { return static_cast<uint8_t *>(VM_BankPtr(h)); }
    // This is a copy, so it can still be compared after the bank has been changed, moved or freed.
    static std::vector<uint8_t> contents(int32_t h) {
        return std::vector<uint8_t>(bytes(h), bytes(h) + VM_BankSize(h));
    }
    // A bank of n bytes holding 1, 2, 3, ...
    static int32_t counting(int32_t n) {
        const int32_t h = VM_Alloc(n);
        for (int32_t i = 0; i < n; ++i) bytes(h)[i] = static_cast<uint8_t>(i + 1);
        return h;
    }
};

TEST_F(BankOps, ValuesAreLittleEndianAndTruncated) {
    const int32_t h = VM_Alloc(16);
    VM_PokeInt(h, 0, 0x11223344);
    EXPECT_EQ(contents(h)[0], 0x44);
    EXPECT_EQ(contents(h)[3], 0x11);
    EXPECT_EQ(VM_PeekInt(h, 0), 0x11223344);
    // Only the low 16 bits are stored, and they read back unsigned, as 65535. Byte 6 is still 0,
    // so the poke wrote just bytes 4 and 5.
    VM_PokeWord(h, 4, -1);
    EXPECT_EQ(VM_PeekWord(h, 4), 65535);
    EXPECT_EQ(VM_PeekByte(h, 6), 0);
    // The low eight bits are kept: 300 - 256 = 44.
    VM_PokeByte(h, 7, 300);
    EXPECT_EQ(VM_PeekByte(h, 7), 44);
    VM_PokeFloat(h, 9, -2.5f);  // unaligned
    EXPECT_EQ(VM_PeekFloat(h, 9), -2.5f);
    // Offset 12 is the last one where an int fits in 16 bytes. It overwrites the final byte of the
    // float at 9, which has been checked by now.
    VM_PokeInt(h, 12, -7);
    EXPECT_EQ(VM_PeekInt(h, 12), -7);
}

// Accesses that would reach past either end of the bank do nothing.
TEST_F(BankOps, OffsetsOutsideTheBankAreIgnored) {
    const int32_t h = VM_Alloc(8);
    const std::vector<uint8_t> zero(8, 0);
    // Offset 5 is the first where four bytes no longer fit in 8, and INT_MAX would overflow a
    // 32-bit offset + 4.
    for (int32_t offset : {-1, 5, 8, INT_MAX, INT_MIN}) {
        VM_PokeInt(h, offset, -1);
        VM_PokeFloat(h, offset, 1.0f);
        VM_PokeBankRef(h, offset, h);
        EXPECT_EQ(VM_PeekInt(h, offset), 0) << offset;
        EXPECT_EQ(VM_PeekFloat(h, offset), 0.0f) << offset;
    }
    // A word at 7 would need bytes 7 and 8, so it is dropped whole; byte 7 has to stay 0 as well.
    VM_PokeWord(h, 7, -1);
    VM_PokeByte(h, 8, -1);
    VM_PokeByte(h, -1, -1);
    EXPECT_EQ(contents(h), zero);
    // A reference that was not stored must not be counted either.
    EXPECT_EQ(VM_BankRef(h), 0);
    VM_PokeInt(h, 4, -1);
    EXPECT_EQ(VM_PeekInt(h, 4), -1);
    VM_PokeByte(h, 7, 9);
    EXPECT_EQ(VM_PeekByte(h, 7), 9);
}

TEST_F(BankOps, BankReferences) {
    const int32_t holder = VM_Alloc(8), target = VM_Alloc(4);
    VM_PokeBankRef(holder, 0, target);
    EXPECT_EQ(VM_PeekInt(holder, 0), target);
    EXPECT_EQ(VM_BankRef(target), 1);
    VM_Free(target);
    // The 77 makes the next result clear: reading 0 means that the reference to a freed bank was
    // written as 0, not that the poke was skipped.
    VM_PokeInt(holder, 4, 77);
    VM_PokeBankRef(holder, 4, target);  // freed now
    EXPECT_EQ(VM_PeekInt(holder, 4), 0);
    VM_PokeBankRef(holder, 4, 0);
    // Handle 0 has no bank to store the reference in, so the count of holder stays 0.
    VM_PokeBankRef(0, 0, holder);
    EXPECT_EQ(VM_BankRef(holder), 0);
}

TEST_F(BankOps, ClearAndFill) {
    const int32_t h = VM_Alloc(12);
    VM_ClearBank(h, 0x1FF);
    EXPECT_EQ(contents(h), std::vector<uint8_t>(12, 0xFF));
    VM_ClearBank(h, 0);
    // The two numbers are the ends of a range, in either order, with the higher one excluded: 8
    // and 4 fill bytes 4 to 7.
    VM_FillBank(h, 8, 4, 7);
    EXPECT_EQ(contents(h), (std::vector<uint8_t>{0, 0, 0, 0, 7, 7, 7, 7, 0, 0, 0, 0}));
    // A range reaching past the bank is cut at its ends.
    VM_FillBank(h, -5, 2, 1);
    // The range from 10 to 99 ends up as bytes 10 and 11, just as -5 to 2 became bytes 0 and 1.
    VM_FillBank(h, 10, 99, 2);
    EXPECT_EQ(contents(h), (std::vector<uint8_t>{1, 1, 0, 0, 7, 7, 7, 7, 0, 0, 2, 2}));
}

// start and end bound the source range, and result is the number of bytes copied, or -1 when the
// copy is refused and dest stays as it was.
struct CopyCase {
    const char *name;
    int32_t start, end, dest_offset;
    int32_t result;
    std::vector<uint8_t> dest_after;  // dest is 6 bytes of 0xEE; src holds 1..10
};

// WithParamInterface is used because BankOps is already a Test; TestWithParam would bring in a
// second Test base.
class CopyBankBytes : public BankOps, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyBankBytes, Copies) {
    const CopyCase &c = GetParam();
    const int32_t src = counting(10);
    const int32_t dest = VM_Alloc(6);
    VM_ClearBank(dest, 0xEE);
    EXPECT_EQ(VM_CopyBankBytes(src, c.start, c.end, dest, c.dest_offset), c.result);
    EXPECT_EQ(contents(dest), c.dest_after);
}

const uint8_t E = 0xEE;
// Source bytes skipped before the start still move the destination: -2 to 3 copies 1, 2, 3 to
// offset 0 + 2. From -7 the offset becomes 7, past the 6 bytes of dest, so the answer is -1. A
// range starting exactly at the source's end is empty and gives 0, while one starting at 11 is
// refused. When dest is too short the copy is cut: 10 bytes to offset 2 become 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyBankBytes,
    ::testing::Values(CopyCase{"Plain", 2, 5, 1, 3, {E, 3, 4, 5, E, E}},
                      CopyCase{"Reversed", 5, 2, 0, 3, {3, 4, 5, E, E, E}},
                      CopyCase{"BeforeSrcStart", -2, 3, 0, 3, {E, E, 1, 2, 3, E}},
                      CopyCase{"PastSrcEnd", 8, 20, 0, 2, {9, 10, E, E, E, E}},
                      CopyCase{"CutToFitDest", 0, 10, 2, 4, {E, E, 1, 2, 3, 4}},
                      CopyCase{"EmptyAtSrcEnd", 10, 12, 0, 0, {E, E, E, E, E, E}},
                      CopyCase{"LoPastSrc", 11, 12, 0, -1, {E, E, E, E, E, E}},
                      CopyCase{"HiNegative", -4, -1, 0, -1, {E, E, E, E, E, E}},
                      CopyCase{"DestOffsetAtEnd", 0, 2, 6, -1, {E, E, E, E, E, E}},
                      CopyCase{"DestOffsetNegative", 0, 2, -1, -1, {E, E, E, E, E, E}},
                      CopyCase{"SkipMovesPastDest", -7, 3, 0, -1, {E, E, E, E, E, E}}),
    [](const ::testing::TestParamInfo<CopyCase> &info) { return std::string(info.param.name); });

TEST_F(BankOps, CopyWithinOneBankAndBadBanks) {
    const int32_t h = counting(8);
    // Source bytes 2 to 7 overlap destination bytes 0 to 5, yet each value arrives as it was
    // before the copy. The last two bytes are not reached and keep 7 and 8.
    EXPECT_EQ(VM_CopyBankBytes(h, 2, 8, h, 0), 6);
    EXPECT_EQ(contents(h), (std::vector<uint8_t>{3, 4, 5, 6, 7, 8, 7, 8}));
    const int32_t freed = VM_Alloc(4);
    VM_Free(freed);
    for (int32_t bad : {0, -3, freed, 100}) {
        EXPECT_EQ(VM_CopyBankBytes(bad, 0, 2, h, 0), -1);
        EXPECT_EQ(VM_CopyBankBytes(h, 0, 2, bad, 0), -1);
    }
}

TEST_F(BankOps, CloneIsPlainWithTheSameBytes) {
    const int32_t s = VM_TypedAlloc(9, 1, 5);
    // The nine bytes are four for the number, four letters and the literal's closing zero; memcpy
    // is needed because of the zeros in between.
    std::memcpy(bytes(s), "\x04\0\0\0abcd", 9);
    const int32_t c = VM_CloneBank(s);
    ASSERT_GT(c, 0);
    EXPECT_NE(c, s);
    EXPECT_EQ(VM_BankType(c), 0);
    EXPECT_EQ(VM_BankStructure(c), 0);
    EXPECT_EQ(contents(c), contents(s));
    EXPECT_NE(VM_BankPtr(c), VM_BankPtr(s));
    EXPECT_EQ(VM_CloneBank(0), 0);
    EXPECT_EQ(VM_CloneBank(-1), 0);
    EXPECT_EQ(VM_CloneBank(100), 0);
    // A handle without a bank clones into an empty plain bank.
    const int32_t freed = VM_Alloc(3);
    VM_Free(freed);
    const int32_t e = VM_CloneBank(freed);
    EXPECT_EQ(VM_BankExist(e), 1);
    EXPECT_EQ(VM_BankSize(e), 0);
}

TEST_F(BankOps, CloneThatGrowsTheTable) {
    // The manager is reopened with a table of 2, where handle 0 takes no bank and the first bank
    // fills the rest. The clone therefore makes the table grow, here by 10000, and must still copy
    // the right bytes; TearDown closes this second manager.
    VM_CloseMemoryManager();
    VM_OpenMemoryManager(2);
    const int32_t h = counting(5);
    const int32_t c = VM_CloneBank(h);
    EXPECT_EQ(VM_MMCacheSize(), 10002);
    EXPECT_EQ(contents(c), contents(h));
}

TEST_F(BankOps, SwapExchangesEverythingButTheCounts) {
    const int32_t a = VM_TypedAlloc(4, 9, 1), b = VM_TypedAlloc(8, 13, 2);
    VM_IncBankRef(a);
    void *pa = VM_BankPtr(a);
    void *pb = VM_BankPtr(b);
    VM_SwapBankPtrs(a, b);
    EXPECT_EQ(VM_BankPtr(a), pb);
    EXPECT_EQ(VM_BankPtr(b), pa);
    EXPECT_EQ(VM_BankSize(a), 8);
    EXPECT_EQ(VM_BankType(a), 13);
    EXPECT_EQ(VM_BankStructure(a), 2);
    EXPECT_EQ(VM_BankType(b), 9);
    // The count stays with the handle while pointer, size, type and structure change places: a was
    // raised to 1 before the swap and is still 1 with the other bank's contents.
    EXPECT_EQ(VM_BankRef(a), 1);
    EXPECT_EQ(VM_BankRef(b), 0);
    // With a handle that holds no bank, the bank moves over.
    const int32_t empty = VM_Alloc(1);
    VM_Free(empty);
    // After the first swap b holds the block pa, so that is the one that moves to the freed
    // handle.
    VM_SwapBankPtrs(b, empty);
    EXPECT_EQ(VM_BankExist(b), 0);
    EXPECT_EQ(VM_BankPtr(empty), pa);
    // Handle 0 never takes a bank, nor do handles outside the table.
    VM_SwapBankPtrs(0, a);
    VM_SwapBankPtrs(a, 100);
    VM_SwapBankPtrs(-1, a);
    EXPECT_EQ(VM_BankPtr(a), pb);
    EXPECT_EQ(VM_BankPtr(0), nullptr);
}

// The bank moved into a freed handle is a bank like any other: later
// allocations leave it alone, it is counted, and freeing reaches it; the
// handle it left is free again.
TEST_F(BankOps, SwapIntoAFreedHandleKeepsTheBankOwned) {
    const int32_t moved = counting(6);
    const int32_t freed = VM_Alloc(4);
    VM_Free(freed);
    const std::vector<uint8_t> before = contents(moved);
    const int32_t used = VM_UsedBankQuantity();
    VM_SwapBankPtrs(moved, freed);
    ASSERT_EQ(VM_BankSize(freed), 6);
    // One handle gives up its bank and the other gains it, so the number in use stays the same.
    EXPECT_EQ(VM_UsedBankQuantity(), used);
    std::vector<int32_t> fresh;
    for (int k = 0; k < 4; ++k) fresh.push_back(VM_Alloc(3));
    EXPECT_EQ(std::count(fresh.begin(), fresh.end(), freed), 0);
    // The handle left behind has to come up once in the four allocations: missing would mean it
    // was lost, and twice that two banks share it.
    EXPECT_EQ(std::count(fresh.begin(), fresh.end(), moved), 1);
    EXPECT_EQ(contents(freed), before);
    VM_Free(freed);
    EXPECT_EQ(VM_BankExist(freed), 0);
    // Four banks were added and one was freed, which leaves three more than before.
    EXPECT_EQ(VM_UsedBankQuantity(), used + 3);
}

TEST_F(BankOps, BadHandlesReadZeroAndChangeNothing) {
    const int32_t keep = counting(8);
    const int32_t freed = VM_Alloc(8);
    VM_Free(freed);
    const std::vector<uint8_t> before = contents(keep);
    for (int32_t h : {0, -1, freed, 100, INT_MAX}) {
        VM_PokeInt(h, 0, 5);
        VM_PokeByte(h, 0, 5);
        VM_PokeWord(h, 0, 5);
        VM_PokeFloat(h, 0, 5.0f);
        VM_PokeBankRef(h, 0, keep);
        VM_ClearBank(h, 1);
        VM_FillBank(h, 0, 4, 1);
        EXPECT_EQ(VM_PeekInt(h, 0), 0);
        EXPECT_EQ(VM_PeekByte(h, 0), 0);
        EXPECT_EQ(VM_PeekWord(h, 0), 0);
        EXPECT_EQ(VM_PeekFloat(h, 0), 0.0f);
    }
    EXPECT_EQ(contents(keep), before);
    // The pokes into bad holders named keep, and none of them may have raised its count.
    EXPECT_EQ(VM_BankRef(keep), 0);
    EXPECT_EQ(VM_UsedBankQuantity(), 1);
}

}  // namespace
