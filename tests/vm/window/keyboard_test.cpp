// The function keys of the host's keyboard state, and the debug block.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "quorb_vm.h"

namespace quorb::window::test {
namespace {

// Key codes of F1 to F12.
constexpr uint8_t kF[13] = {0, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 87, 88};

// The keyboard state belongs to the VM and outlives a test, so TearDown clears it to keep held
// keys out of the next one. The array starts with every key up.
class KeyboardTest : public ::testing::Test {
protected:
    void TearDown() override { Quorb_SetKeyboardState(nullptr, 0); }
    uint8_t keys[256] = {};
};

TEST_F(KeyboardTest, EachFunctionKeyByItsNumber) {
    EXPECT_EQ(Quorb_SetKeyboardState(keys, 256), 256);
    EXPECT_EQ(Quorb_KeyStateFKEYS(), 0) << "nothing held";
    for (int n = 1; n <= 12; ++n) {
        std::memset(keys, 0, sizeof keys);
        // 0x80 is the top bit, which marks a key as held. Clearing the array first leaves one key
        // down per round.
        keys[kF[n]] = 0x80;
        Quorb_SetKeyboardState(keys, 256);
        EXPECT_EQ(Quorb_KeyStateFKEYS(), n) << "F" << n;
        EXPECT_EQ(Quorb_WindowDebug(22), n);
    }
}

TEST_F(KeyboardTest, TheLowestHeldNumberWins) {
    struct Case {
        int held[3];
        int want;
    };
    // Zeros pad the lists. The order in a list has no effect: 12 and 11 held together answer 11.
    const Case cases[] = {{{3, 11, 0}, 3}, {{12, 11, 0}, 11}, {{10, 11, 12}, 10}, {{12, 0, 0}, 12}, {{1, 12, 0}, 1}};
    for (const Case &c : cases) {
        std::memset(keys, 0, sizeof keys);
        for (int n : c.held)
            if (n) keys[kF[n]] = 0x80;
        Quorb_SetKeyboardState(keys, 256);
        EXPECT_EQ(Quorb_KeyStateFKEYS(), c.want) << c.held[0] << " " << c.held[1] << " " << c.held[2];
    }
}

TEST_F(KeyboardTest, OnlyTheTopBitOfAFunctionKeyCounts) {
    // Every other key down, the function keys' low bits set.
    std::memset(keys, 0x80, sizeof keys);
    // 0x7F sets every bit except the top one, so none of the twelve counts as held.
    for (int n = 1; n <= 12; ++n) keys[kF[n]] = 0x7F;
    Quorb_SetKeyboardState(keys, 256);
    EXPECT_EQ(Quorb_KeyStateFKEYS(), 0);
    keys[kF[7]] = 0xFF;
    Quorb_SetKeyboardState(keys, 256);
    EXPECT_EQ(Quorb_KeyStateFKEYS(), 7);
}

TEST_F(KeyboardTest, ShortStatesReleaseTheRest) {
    // The array keeps F2 and F12 down for the whole test; only the length passed in changes.
    keys[kF[2]] = keys[kF[12]] = 0x80;
    EXPECT_EQ(Quorb_SetKeyboardState(keys, 256), 256);
    EXPECT_EQ(Quorb_KeyStateFKEYS(), 2);
    // Only the keys before F2's code are taken: F2 and F12 are up.
    EXPECT_EQ(Quorb_SetKeyboardState(keys, kF[2]), kF[2]);
    EXPECT_EQ(Quorb_KeyStateFKEYS(), 0);
    // F12 has code 88, so 89 bytes is the shortest state that includes it.
    EXPECT_EQ(Quorb_SetKeyboardState(keys, 89), 89);
    EXPECT_EQ(Quorb_KeyStateFKEYS(), 2);
    EXPECT_EQ(Quorb_SetKeyboardState(keys, 1000), 256) << "no more than 256 bytes are read";
    EXPECT_EQ(Quorb_SetKeyboardState(nullptr, 256), 0);
    EXPECT_EQ(Quorb_KeyStateFKEYS(), 0);
    // Loads held keys again, so the zero after the negative length shows a release and not a state
    // that was already empty.
    Quorb_SetKeyboardState(keys, 256);
    EXPECT_EQ(Quorb_SetKeyboardState(keys, -5), 0);
    EXPECT_EQ(Quorb_KeyStateFKEYS(), 0);
}

TEST_F(KeyboardTest, TheDebugBlockHoldsTheKeyboardAndIsBounded) {
    // Since 7 is odd, i * 7 + 1 gives 256 different bytes, and a word taken from the wrong place
    // cannot match.
    for (int i = 0; i < 256; ++i) keys[i] = static_cast<uint8_t>(i * 7 + 1);
    Quorb_SetKeyboardState(keys, 256);
    for (int k = 0; k < 64; ++k) {
        uint32_t word;
        std::memcpy(&word, keys + 4 * k, 4);
        // Slots 32 to 95 hold the 256 key bytes, four to a slot.
        EXPECT_EQ(static_cast<uint32_t>(Quorb_WindowDebug(32 + k)), word) << k;
    }
    // Indexes below zero or from 112 upward lie outside the block and answer 0.
    for (int32_t k : {-1, INT_MIN, 112, 113, 4096, INT_MAX}) {
        EXPECT_EQ(Quorb_WindowDebug(k), 0) << k;
        EXPECT_EQ(Quorb_WindowDebug2(k), 0) << k;
    }
}

}  // namespace
}  // namespace quorb::window::test
