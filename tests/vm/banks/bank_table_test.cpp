// Bank table: hand-out order, growth, reference counts, resizing, queries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "quorb_vm.h"

namespace {

// Every test starts from a freshly opened table and leaves it closed.
class BankTable : public ::testing::Test {
protected:
    // SetUp has already opened a table of 100, and opening an open table ignores the new size, so
    // the old one must be closed first for size to count.
    void open(int32_t size) {
        VM_CloseMemoryManager();
        VM_OpenMemoryManager(size);
    }
    void SetUp() override { VM_OpenMemoryManager(100); }
    void TearDown() override {
        // One VM_FreeALLBanks call takes a single reference from each bank, so a bank left with a
        // count of 3 needs three rounds. The cap of 8 ends the loop even if some bank stays, and
        // the check below then reports it.
        for (int i = 0; i < 8 && VM_UsedBankQuantity() > 0; ++i) VM_FreeALLBanks();
        EXPECT_EQ(VM_UsedBankQuantity(), 0);
        VM_CloseMemoryManager();
    }
    // Looks the handle up on each call instead of keeping a pointer, which could go stale after
    // VM_Resize. VM_BankPtr gives null for a handle without a bank, so index the result only when
    // the bank exists.
    static uint8_t *bytes(int32_t h) { return static_cast<uint8_t *>(VM_BankPtr(h)); }
};

TEST_F(BankTable, HandsOutAscendingThenTheLastReleasedFirst) {
    EXPECT_EQ(VM_MMCacheSize(), 100);
    EXPECT_EQ(VM_Alloc(10), 1);
    EXPECT_EQ(VM_Alloc(10), 2);
    EXPECT_EQ(VM_Alloc(10), 3);
    // Releases behave as a stack in front of the handles not yet used: 2 comes straight back, then
    // freeing 3 and 1 makes the next three allocations give 1, 3 and the untouched 4.
    VM_Free(2);
    EXPECT_EQ(VM_Alloc(4), 2);
    VM_Free(3);
    VM_Free(1);
    EXPECT_EQ(VM_Alloc(1), 1);
    EXPECT_EQ(VM_Alloc(1), 3);
    EXPECT_EQ(VM_Alloc(1), 4);
}

TEST_F(BankTable, GrowsByTenThousandAndKeepsBanks) {
    // Handle 0 is not handed out, so a table of 4 holds three banks and the fourth allocation has
    // to grow it.
    open(4);
    for (int32_t h = 1; h <= 3; ++h) {
        ASSERT_EQ(VM_Alloc(4), h);
        // The marks 101, 102 and 103 differ from each other and from the zero fill, so a bank lost
        // or mixed up during growth would show.
        bytes(h)[0] = static_cast<uint8_t>(100 + h);
    }
    // Raises one count before the growth, to prove that the counts are carried over along with the
    // memory and sizes.
    VM_IncBankRef(2);
    EXPECT_EQ(VM_Alloc(8), 4);
    EXPECT_EQ(VM_MMCacheSize(), 10004);
    for (int32_t h = 1; h <= 3; ++h) {
        EXPECT_EQ(bytes(h)[0], 100 + h);
        EXPECT_EQ(VM_BankSize(h), 4);
    }
    EXPECT_EQ(VM_BankRef(2), 1);
    EXPECT_EQ(VM_Alloc(8), 5);
}

// A handle whose memory could not be obtained stays taken until the table
// grows; then every handle without a bank is handed out again in ascending
// order and the release history is forgotten.
TEST_F(BankTable, GrowthFreesHandlesWithoutBanksInAscendingOrder) {
    open(4);
    ASSERT_EQ(VM_Alloc(4), 1);
    // A size of -1 yields no memory, yet handle 2 is still returned and counts as taken. That is
    // why the next allocation gives 3.
    ASSERT_EQ(VM_Alloc(-1), 2);
    EXPECT_EQ(VM_BankExist(2), 0);
    EXPECT_EQ(VM_BankPtr(2), nullptr);
    ASSERT_EQ(VM_Alloc(4), 3);
    // Counts banks, not taken handles: 1 and 3 have memory, 2 does not.
    EXPECT_EQ(VM_UsedBankQuantity(), 2);
    // Handles 1 to 3 are used up, so this call grows the table. The lowest handle without a bank
    // is now 2, and 3 is skipped afterwards because its bank is alive.
    EXPECT_EQ(VM_Alloc(4), 2);
    EXPECT_EQ(VM_MMCacheSize(), 10004);
    EXPECT_EQ(VM_Alloc(4), 4);
    EXPECT_EQ(VM_Alloc(4), 5);
}

TEST_F(BankTable, NewBanksAreZeroedAndTyped) {
    // The arguments are size, type and structure; the distinct values 64, 9 and 7 would expose a
    // swapped pair.
    const int32_t h = VM_TypedAlloc(64, 9, 7);
    ASSERT_GT(h, 0);
    EXPECT_EQ(VM_BankType(h), 9);
    EXPECT_EQ(VM_BankStructure(h), 7);
    EXPECT_EQ(VM_BankRef(h), 0);
    EXPECT_EQ(VM_BankSize(h), 64);
    const std::vector<uint8_t> zero(64, 0);
    EXPECT_EQ(std::memcmp(bytes(h), zero.data(), 64), 0);
    // Both codes are 16-bit signed fields.
    const int32_t g = VM_TypedAlloc(1, 0x18001, -2);
    // 0x18001 keeps its low 16 bits, 0x8001 or 32769, which reads as 32769 - 65536 = -32767 when
    // signed.
    EXPECT_EQ(VM_BankType(g), -32767);
    EXPECT_EQ(VM_BankStructure(g), -2);
}

TEST_F(BankTable, EmptyBankExists) {
    const int32_t h = VM_Alloc(0);
    // A size of 0 alone cannot tell an empty bank from a missing one, since both answer 0.
    // Existence and a non-null pointer make the difference.
    EXPECT_EQ(VM_BankExist(h), 1);
    EXPECT_NE(VM_BankPtr(h), nullptr);
    EXPECT_EQ(VM_BankSize(h), 0);
}

TEST_F(BankTable, ReferenceCounts) {
    const int32_t h = VM_Alloc(4);
    VM_IncBankRef(h);
    VM_IncBankRef(h);
    // The count is 2 here. This free lowers it to 1 and keeps the bank; the next one finds 1 and
    // releases it.
    VM_Free(h);
    EXPECT_EQ(VM_BankExist(h), 1);
    EXPECT_EQ(VM_BankRef(h), 1);
    VM_Free(h);
    EXPECT_EQ(VM_BankExist(h), 0);

    // One increment is still released by one free; a count driven below
    // zero is released by the next free.
    const int32_t once = VM_Alloc(4);
    VM_IncBankRef(once);
    VM_Free(once);
    EXPECT_EQ(VM_BankExist(once), 0);
    const int32_t neg = VM_Alloc(4);
    VM_DecBankRef(neg);
    VM_DecBankRef(neg);
    // Decrements are not stopped at zero, so the count really reaches -2.
    EXPECT_EQ(VM_BankRef(neg), -2);
    VM_Free(neg);
    EXPECT_EQ(VM_BankExist(neg), 0);
    // The released handle answers 0, not the -2 it held before.
    EXPECT_EQ(VM_BankRef(neg), 0);
}

TEST_F(BankTable, FreeAllGivesEveryBankOneFree) {
    const int32_t a = VM_Alloc(4), b = VM_Alloc(4), c = VM_Alloc(4);
    VM_IncBankRef(b);
    VM_IncBankRef(c);
    VM_IncBankRef(c);
    // The result is the table size, 100, not the number of banks released. With counts 0, 1 and 2,
    // the first two banks go and c stays with 1, which TearDown clears in its next round.
    EXPECT_EQ(VM_FreeALLBanks(), 100);
    EXPECT_EQ(VM_BankExist(a), 0);
    EXPECT_EQ(VM_BankExist(b), 0);
    EXPECT_EQ(VM_BankExist(c), 1);
    EXPECT_EQ(VM_BankRef(c), 1);
    EXPECT_EQ(VM_UsedBankQuantity(), 1);
}

TEST_F(BankTable, ResizeKeepsLeadingBytes) {
    const int32_t h = VM_Alloc(8);
    // Non-zero bytes 1 to 8 are needed so that the zeros found after shrinking must come from the
    // resize itself.
    for (int i = 0; i < 8; ++i) bytes(h)[i] = static_cast<uint8_t>(i + 1);
    VM_Resize(h, 3);
    EXPECT_EQ(VM_BankSize(h), 3);
    EXPECT_EQ(bytes(h)[0], 1);
    EXPECT_EQ(bytes(h)[2], 3);
    // Eight zero bytes follow a resized bank, not counted in its size.
    for (int i = 3; i < 11; ++i) EXPECT_EQ(bytes(h)[i], 0) << i;
    // Growing from 3 to 16 must not bring back the old bytes 4 to 8. The check runs to index 23:
    // thirteen new bytes, then the eight zeros beyond the size.
    VM_Resize(h, 16);
    EXPECT_EQ(VM_BankSize(h), 16);
    EXPECT_EQ(bytes(h)[2], 3);
    for (int i = 3; i < 24; ++i) EXPECT_EQ(bytes(h)[i], 0) << i;
    // The same size keeps the very same memory; a negative size changes nothing.
    void *before = VM_BankPtr(h);
    VM_Resize(h, 16);
    EXPECT_EQ(VM_BankPtr(h), before);
    VM_Resize(h, -4);
    EXPECT_EQ(VM_BankPtr(h), before);
    EXPECT_EQ(VM_BankSize(h), 16);
}

TEST_F(BankTable, FreeFromPtr) {
    const int32_t a = VM_Alloc(4), b = VM_Alloc(4);
    // Null matches every handle without a bank, handle 0 included.
    EXPECT_EQ(VM_FreeFromPtr(nullptr), 98);
    // The 98 matches were the 100 slots less the two with banks, and matching them released
    // nothing.
    EXPECT_EQ(VM_UsedBankQuantity(), 2);
    EXPECT_EQ(VM_FreeFromPtr(VM_BankPtr(b)), 1);
    EXPECT_EQ(VM_BankExist(b), 0);
    EXPECT_EQ(VM_BankExist(a), 1);
    int unrelated = 0;
    EXPECT_EQ(VM_FreeFromPtr(&unrelated), 0);
}

TEST_F(BankTable, OpeningAgainKeepsTheTable) {
    const int32_t h = VM_Alloc(4);
    // The size 5 is ignored because a table is already open. The bank survives and the hand-out
    // order carries on.
    VM_OpenMemoryManager(5);
    EXPECT_EQ(VM_MMCacheSize(), 100);
    EXPECT_EQ(VM_BankExist(h), 1);
    EXPECT_EQ(VM_Alloc(4), h + 1);
}

TEST_F(BankTable, TinyTableStillHandsOutHandles) {
    open(0);
    // A request for 0 slots still makes one, which is handle 0. The first allocation must
    // therefore grow the table, to 1 + 10000 slots, before it can give handle 1.
    EXPECT_EQ(VM_MMCacheSize(), 1);
    EXPECT_EQ(VM_Alloc(4), 1);
    EXPECT_EQ(VM_MMCacheSize(), 10001);
}

TEST(BankTableClosed, ReportsNothing) {
    // This test does without the fixture, whose SetUp would open a table. Allocation reports -1
    // when closed, while the queries answer 0 or null.
    VM_CloseMemoryManager();
    EXPECT_EQ(VM_MMCacheSize(), 0);
    EXPECT_EQ(VM_TypedAlloc(4, 0, 0), -1);
    EXPECT_EQ(VM_Alloc(4), -1);
    EXPECT_EQ(VM_UsedBankQuantity(), 0);
    EXPECT_EQ(VM_FreeALLBanks(), 0);
    EXPECT_EQ(VM_FreeFromPtr(nullptr), 0);
    EXPECT_EQ(VM_BankExist(1), 0);
    EXPECT_EQ(VM_BankPtr(1), nullptr);
    VM_Free(1);
    VM_Resize(1, 4);
    VM_IncBankRef(1);
    VM_CloseMemoryManager();
}

// Handles that name no bank, and what becomes of them.
enum class Bad { Zero, Negative, Beyond, FarBeyond, Freed, NoMemory };

class BadHandle : public BankTable, public ::testing::WithParamInterface<Bad> {
protected:
    // Call it once per test: the Freed and NoMemory cases allocate, so a second call could change
    // the table or return another handle.
    int32_t handle() {
        switch (GetParam()) {
        case Bad::Zero: return 0;
        case Bad::Negative: return -5;
        // A table of 100 has handles 0 to 99, so 100 is the first one past the end.
        case Bad::Beyond: return 100;
        case Bad::FarBeyond: return 0x7FFFFFFF;
        case Bad::Freed: {
            const int32_t h = VM_Alloc(16);
            VM_Free(h);
            return h;
        }
        case Bad::NoMemory: return VM_Alloc(-1);
        }
        return 0;
    }
};

TEST_P(BadHandle, QueriesAnswerZero) {
    // A live bank beside the bad handle reveals a call that strays onto a neighbour.
    const int32_t keep = VM_Alloc(4);
    const int32_t h = handle();
    // The changing calls run before the queries, so a count or a 64-byte bank wrongly created for
    // h would be seen below.
    VM_IncBankRef(h);
    VM_DecBankRef(h);
    VM_Resize(h, 64);
    VM_Free(h);
    EXPECT_EQ(VM_BankPtr(h), nullptr);
    EXPECT_EQ(VM_BankSize(h), 0);
    EXPECT_EQ(VM_BankType(h), 0);
    EXPECT_EQ(VM_BankStructure(h), 0);
    EXPECT_EQ(VM_BankRef(h), 0);
    EXPECT_EQ(VM_BankExist(h), 0);
    EXPECT_EQ(VM_BankExist(keep), 1);
    EXPECT_EQ(VM_UsedBankQuantity(), 1);
}

// A new Bad value needs an entry here as well as a case in handle(), or it is not run.
INSTANTIATE_TEST_SUITE_P(All, BadHandle,
                         ::testing::Values(Bad::Zero, Bad::Negative, Bad::Beyond, Bad::FarBeyond, Bad::Freed,
                                           Bad::NoMemory));

}  // namespace
