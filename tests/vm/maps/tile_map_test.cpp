// Tile maps: maps, levels and their cell banks, checked against the bank
// table after every step.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "quorb_vm.h"

namespace {

class TileMap : public ::testing::Test {
protected:
    void SetUp() override { VM_OpenMemoryManager(64); }
    void TearDown() override {
        VM_FreeALLBanks();
        VM_CloseMemoryManager();
    }
    static const QuorbMapRecord &record(int32_t m) { return *static_cast<const QuorbMapRecord *>(VM_BankPtr(m)); }
    static int32_t entry(int32_t m, int32_t n) {
        return static_cast<const int32_t *>(VM_BankPtr(record(m).level_table))[n];
    }
};

TEST_F(TileMap, CreateGivesAnEmptyTableOfLevels) {
    const int32_t before = VM_UsedBankQuantity();
    const int32_t m = Quorb_MapCreate(0, 3);
    ASSERT_GT(m, 0);
    EXPECT_EQ(VM_UsedBankQuantity(), before + 2);  // record and level table
    EXPECT_EQ(VM_BankType(m), 13);
    EXPECT_EQ(VM_BankSize(m), 16);
    const QuorbMapRecord &r = record(m);
    EXPECT_EQ(r.reserved0, 0);
    EXPECT_EQ(r.reserved4, 0);
    EXPECT_EQ(r.highest_level, 3);
    EXPECT_EQ(VM_BankType(r.level_table), 0);
    EXPECT_EQ(VM_BankSize(r.level_table), 16);
    EXPECT_EQ(Quorb_MapGetLevels(m), 3);
    for (int32_t n = 0; n <= 4; ++n) {
        EXPECT_EQ(Quorb_MapGetLevelPtr(m, n), nullptr) << n;
        if (n <= 3) {
            EXPECT_EQ(entry(m, n), 0) << n;
        }
    }
    const int32_t single = Quorb_MapCreate(99, 0);  // the first argument is not used
    EXPECT_EQ(Quorb_MapGetLevels(single), 0);
    EXPECT_EQ(VM_BankSize(record(single).level_table), 4);
}

TEST_F(TileMap, LevelsAreCreatedReplacedAndRemoved) {
    const int32_t m = Quorb_MapCreate(0, 3);
    const int32_t base = VM_UsedBankQuantity();

    EXPECT_EQ(Quorb_MapCreateLevel(m, 2, 10, 5, 0), 0);
    EXPECT_EQ(VM_UsedBankQuantity(), base + 2);  // level record and cell bank
    const QuorbMapLevel *level = Quorb_MapGetLevelPtr(m, 2);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level, VM_BankPtr(entry(m, 2)));
    EXPECT_EQ(VM_BankType(entry(m, 2)), 14);
    EXPECT_EQ(VM_BankSize(entry(m, 2)), 28);
    EXPECT_EQ(level->marker, 1);
    EXPECT_EQ(level->reserved4, 0);
    EXPECT_EQ(level->reserved16, 0);
    EXPECT_EQ(level->reserved24, 0);
    EXPECT_EQ(Quorb_MapGetLevelWidth(m, 2), 10);
    EXPECT_EQ(Quorb_MapGetLevelHeight(m, 2), 5);
    EXPECT_EQ(VM_BankType(level->cells), 0);
    ASSERT_EQ(VM_BankSize(level->cells), 11 * 6 * 4);
    auto *cells = static_cast<int32_t *>(VM_BankPtr(level->cells));
    for (int i = 0; i < 66; ++i) EXPECT_EQ(cells[i], 0) << i;
    cells[65] = 7;  // the host's own write into the spare row

    // Created again: the old record and cells go first, the new cells are zero.
    EXPECT_EQ(Quorb_MapCreateLevel(m, 2, 3, 4, 0), 0);
    EXPECT_EQ(VM_UsedBankQuantity(), base + 2);
    level = Quorb_MapGetLevelPtr(m, 2);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(Quorb_MapGetLevelWidth(m, 2), 3);
    EXPECT_EQ(Quorb_MapGetLevelHeight(m, 2), 4);
    ASSERT_EQ(VM_BankSize(level->cells), 4 * 5 * 4);
    cells = static_cast<int32_t *>(VM_BankPtr(level->cells));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(cells[i], 0) << i;

    EXPECT_EQ(Quorb_MapCreateLevel(m, 0, 0, 0, 0), 0);  // one spare cell only
    EXPECT_EQ(VM_UsedBankQuantity(), base + 4);
    EXPECT_EQ(VM_BankSize(Quorb_MapGetLevelPtr(m, 0)->cells), 4);

    // remove_only removes and creates nothing.
    EXPECT_EQ(Quorb_MapCreateLevel(m, 2, 10, 5, 1), 0);
    EXPECT_EQ(VM_UsedBankQuantity(), base + 2);
    EXPECT_EQ(Quorb_MapGetLevelPtr(m, 2), nullptr);
    EXPECT_EQ(entry(m, 2), 0);
    EXPECT_EQ(Quorb_MapGetLevelWidth(m, 2), 0);
    EXPECT_EQ(Quorb_MapGetLevelHeight(m, 2), 0);

    // Deleting an absent level changes nothing; deleting level 0 releases two banks.
    EXPECT_EQ(Quorb_MapDeleteLevel(m, 2), 0);
    EXPECT_EQ(VM_UsedBankQuantity(), base + 2);
    EXPECT_EQ(Quorb_MapDeleteLevel(m, 0), 0);
    EXPECT_EQ(VM_UsedBankQuantity(), base);
    EXPECT_EQ(entry(m, 0), 0);
    EXPECT_EQ(Quorb_MapGetLevels(m), 3);
}

// The map, its table, every level record and every cell bank go; the
// result says whether there was a map.
TEST_F(TileMap, DeleteReleasesEverything) {
    const int32_t before = VM_UsedBankQuantity();
    const int32_t keep = VM_Alloc(8);
    const int32_t m = Quorb_MapCreate(0, 4);
    Quorb_MapCreateLevel(m, 0, 8, 8, 0);
    Quorb_MapCreateLevel(m, 3, 2, 9, 0);
    Quorb_MapCreateLevel(m, 4, 1, 1, 0);
    const int32_t table = record(m).level_table;
    const int32_t level3 = entry(m, 3);
    const int32_t cells3 = Quorb_MapGetLevelPtr(m, 3)->cells;
    EXPECT_EQ(VM_UsedBankQuantity(), before + 1 + 2 + 6);

    EXPECT_EQ(Quorb_MapDelete(m), 1);
    EXPECT_EQ(VM_UsedBankQuantity(), before + 1);
    for (int32_t h : {m, table, level3, cells3}) EXPECT_EQ(VM_BankExist(h), 0) << h;
    EXPECT_EQ(VM_BankExist(keep), 1);
    EXPECT_EQ(Quorb_MapDelete(m), 0);
    EXPECT_EQ(Quorb_MapGetLevels(m), 0);
    EXPECT_EQ(VM_UsedBankQuantity(), before + 1);
}

// Handles that are no map and level numbers outside the map do nothing.
TEST_F(TileMap, BadHandlesAndLevelsDoNothing) {
    const int32_t m = Quorb_MapCreate(0, 2);
    Quorb_MapCreateLevel(m, 1, 4, 4, 0);
    const int32_t text = VM_NewStrFromPtr("not a map");
    const int32_t plain = VM_Alloc(64);  // big enough, wrong type
    const int32_t freed = VM_Alloc(16);
    VM_Free(freed);
    const int32_t base = VM_UsedBankQuantity();

    for (int32_t h : {0, -1, INT_MIN, 64, 100000, INT_MAX, text, plain, freed}) {
        EXPECT_EQ(Quorb_MapCreateLevel(h, 0, 4, 4, 0), 0) << h;
        EXPECT_EQ(Quorb_MapDeleteLevel(h, 0), 0) << h;
        EXPECT_EQ(Quorb_MapGetLevelPtr(h, 0), nullptr) << h;
        EXPECT_EQ(Quorb_MapGetLevels(h), 0) << h;
        EXPECT_EQ(Quorb_MapGetLevelWidth(h, 0), 0) << h;
        EXPECT_EQ(Quorb_MapDelete(h), 0) << h;
        EXPECT_EQ(VM_UsedBankQuantity(), base) << h;
    }
    for (int32_t n : {-1, 3, INT_MIN, INT_MAX}) {
        EXPECT_EQ(Quorb_MapCreateLevel(m, n, 4, 4, 0), 0) << n;
        EXPECT_EQ(Quorb_MapDeleteLevel(m, n), 0) << n;
        EXPECT_EQ(Quorb_MapGetLevelPtr(m, n), nullptr) << n;
        EXPECT_EQ(Quorb_MapGetLevelHeight(m, n), 0) << n;
        EXPECT_EQ(VM_UsedBankQuantity(), base) << n;
    }
    EXPECT_STREQ(VM_StrPtr(text) + 4, "not a map");
    EXPECT_EQ(VM_BankSize(plain), 64);
    EXPECT_EQ(Quorb_MapGetLevelWidth(m, 1), 4);
}

// Sizes whose cell bank cannot exist create no level (the old one is still
// removed first); impossible level counts create no map.
TEST_F(TileMap, ImpossibleSizesAreRefused) {
    const int32_t m = Quorb_MapCreate(0, 1);
    const int32_t base = VM_UsedBankQuantity();
    struct Case {
        int32_t width, height;
    };
    for (const Case c : {Case{-1, 5}, Case{5, -2}, Case{INT_MIN, 1}, Case{INT_MAX, 1}, Case{65535, 65535},
                         Case{1 << 29, 0}}) {
        Quorb_MapCreateLevel(m, 1, 2, 2, 0);
        ASSERT_NE(Quorb_MapGetLevelPtr(m, 1), nullptr);
        EXPECT_EQ(Quorb_MapCreateLevel(m, 1, c.width, c.height, 0), 0);
        EXPECT_EQ(Quorb_MapGetLevelPtr(m, 1), nullptr) << c.width << " x " << c.height;
        EXPECT_EQ(VM_UsedBankQuantity(), base) << c.width << " x " << c.height;
    }
    for (int32_t levels : {-1, INT_MIN, INT_MAX, INT_MAX / 4}) {
        EXPECT_EQ(Quorb_MapCreate(0, levels), 0) << levels;
        EXPECT_EQ(VM_UsedBankQuantity(), base) << levels;
    }
}

// A level table the host released, or a table entry naming a bank that is
// no level, reads as absent and is never released through the map.
TEST_F(TileMap, BrokenLinksReadAsAbsent) {
    const int32_t m = Quorb_MapCreate(0, 1);
    Quorb_MapCreateLevel(m, 0, 4, 4, 0);
    const int32_t other = VM_Alloc(28);
    static_cast<int32_t *>(VM_BankPtr(record(m).level_table))[1] = other;
    EXPECT_EQ(Quorb_MapGetLevelPtr(m, 1), nullptr);
    EXPECT_EQ(Quorb_MapDeleteLevel(m, 1), 0);
    EXPECT_EQ(VM_BankExist(other), 1);

    const int32_t before = VM_UsedBankQuantity();
    VM_Free(record(m).level_table);
    EXPECT_EQ(Quorb_MapGetLevelPtr(m, 0), nullptr);
    EXPECT_EQ(Quorb_MapCreateLevel(m, 0, 4, 4, 0), 0);
    EXPECT_EQ(VM_UsedBankQuantity(), before - 1);
    EXPECT_EQ(Quorb_MapGetLevels(m), 1);
    EXPECT_EQ(Quorb_MapDelete(m), 1);  // the record goes; the orphaned level stays the host's
    EXPECT_EQ(VM_UsedBankQuantity(), before - 2);
    EXPECT_EQ(VM_BankExist(other), 1);
}

// With the bank table closed nothing can be made.
TEST(TileMapClosed, NothingWithoutTheMemoryManager) {
    EXPECT_EQ(Quorb_MapCreate(0, 3), 0);
    EXPECT_EQ(Quorb_MapGetLevels(1), 0);
    EXPECT_EQ(Quorb_MapDelete(1), 0);
}

}  // namespace
