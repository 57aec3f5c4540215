// The mouse record polled from a stand-in DirectInput mouse.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "quorb_vm.h"
#include "standin/standin.h"

namespace quorb::window::test {
namespace {

namespace si = quorb::standin;
namespace dx = quorb::dx;
using si::Method;

constexpr int32_t kFailedUpdates = 111;

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The record is a VM bank, so the memory manager must be open before it is allocated.
        VM_OpenMemoryManager(64);
        device_ = si::create_mouse();
        ASSERT_NE(device_, nullptr);
        m_ = VM_Alloc(sizeof(QuorbMouseRecord));
        ASSERT_GT(m_, 0);
        // Only the limits and the device are filled in. The tests rely on the other fields, such
        // as position and movement, starting at zero.
        rec()->width = 640;
        rec()->height = 480;
        rec()->device_present = 1;
        rec()->device = device_;
        // Keeps calls made during the set-up out of the counts.
        si::reset_calls();
    }
    // The record that points to the device goes before the device itself. Clearing the faults
    // keeps an unused injected error from reaching the next test.
    void TearDown() override {
        VM_FreeALLBanks();
        VM_CloseMemoryManager();
        device_->Release();
        si::clear_faults();
    }
    QuorbMouseRecord *rec() { return static_cast<QuorbMouseRecord *>(VM_BankPtr(m_)); }
    void acquire() { ASSERT_EQ(Quorb_MouseAquire(m_), 1); }
    // Queues one reading for one later update. The movement is relative, and buttons left out are
    // up.
    void push(int32_t x, int32_t y, int32_t z, uint8_t b0 = 0, uint8_t b1 = 0, uint8_t b2 = 0, uint8_t b3 = 0) {
        ASSERT_TRUE(si::mouse_push_state(device_, dx::DIMOUSESTATE{x, y, z, {b0, b1, b2, b3}}));
    }
    int32_t calls(Method m) { return si::calls(device_, m); }

    dx::IDirectInputDevice *device_ = nullptr;
    int32_t m_ = 0;
};

TEST_F(MouseTest, AcquiresOnceUntilTheDeviceLosesIt) {
    EXPECT_EQ(Quorb_MouseAquire(m_), 1);
    EXPECT_EQ(rec()->acquired, 1);
    EXPECT_TRUE(si::mouse_acquired(device_));
    // The record's flag decides, so a second call answers 0 without reaching the device.
    EXPECT_EQ(Quorb_MouseAquire(m_), 0) << "already marked acquired";
    EXPECT_EQ(calls(Method::Acquire), 1);

    // The device's answer is not examined.
    rec()->acquired = 0;
    // Even when the device refuses, the command answers 1 and marks the record acquired; a later
    // update finds out.
    ASSERT_TRUE(si::fail_next(device_, Method::Acquire, dx::DIERR_INPUTLOST));
    EXPECT_EQ(Quorb_MouseAquire(m_), 1);
    EXPECT_EQ(rec()->acquired, 1);
    EXPECT_EQ(calls(Method::Acquire), 2);
}

TEST_F(MouseTest, NoDeviceNoCalls) {
    rec()->device_present = 0;
    EXPECT_EQ(Quorb_MouseAquire(m_), 0);
    EXPECT_EQ(Quorb_MouseUpdateInputState(m_), 0);
    // Present, but no interface stored: nothing to call.
    rec()->device_present = 1;
    // The flag alone is not enough: a null interface must be caught before anything is called
    // through it.
    rec()->device = nullptr;
    EXPECT_EQ(Quorb_MouseAquire(m_), 0);
    EXPECT_EQ(Quorb_MouseUpdateInputState(m_), 0);
    EXPECT_EQ(rec()->acquired, 0);
    EXPECT_EQ(si::calls(nullptr, Method::Acquire) + si::calls(nullptr, Method::GetDeviceState), 0);
}

TEST_F(MouseTest, PositionsStayWithinTheLimits) {
    struct Case {
        int32_t width, start, movement, want;
    };
    // Positions stay from 0 to the limit minus 1: 630 + 25 = 655 becomes 639, while 100 + 538 =
    // 638 is left alone. 320 + INT_MAX does not fit in 32 bits and must still end at 639, not wrap
    // to a negative value. A limit of zero or less gives 0, and a start of 900 is pulled back to
    // 639 without any movement.
    const Case cases[] = {
        {640, 630, 25, 639}, {640, 5, -20, 0},   {640, 100, 539, 639}, {640, 100, 538, 638},
        {640, 0, -1, 0},     {640, 639, 0, 639}, {640, 320, INT_MAX, 639}, {640, 320, INT_MIN, 0},
        {1, 0, 7, 0},        {0, 10, 5, 0},      {-4, 3, 1, 0},       {640, 900, 0, 639},
    };
    acquire();
    for (const Case &c : cases) {
        // Runs each case on both axes, with the other axis standing still.
        for (bool vertical : {false, true}) {
            (vertical ? rec()->height : rec()->width) = c.width;
            (vertical ? rec()->y : rec()->x) = c.start;
            push(vertical ? 0 : c.movement, vertical ? c.movement : 0, 0);
            ASSERT_EQ(Quorb_MouseUpdateInputState(m_), 1);
            const int32_t got = vertical ? Quorb_MouseY(m_) : Quorb_MouseX(m_);
            EXPECT_EQ(got, c.want) << (vertical ? "y" : "x") << ": limit " << c.width << ", " << c.start << " + "
                                   << c.movement;
            // The movement is stored as the device gave it, even where the position was cut off at
            // a limit.
            EXPECT_EQ(vertical ? rec()->move_y : rec()->move_x, c.movement);
            (vertical ? rec()->height : rec()->width) = 640;
            (vertical ? rec()->y : rec()->x) = 0;
        }
    }
}

TEST_F(MouseTest, ButtonBitsAreTheTopBitsOfTheButtonBytes) {
    struct Case {
        uint8_t b[4];
        int32_t want;
    };
    // Button n adds 1 << n when the top bit of its byte is set. {0x81, 0xC0, 0, 1} gives 1 + 2 =
    // 3, since the last byte has only its low bit.
    const Case cases[] = {
        {{128, 0, 128, 0}, 5},  {{0x80, 0x80, 0x80, 0x80}, 15}, {{0, 0, 0, 0}, 0}, {{0x7F, 0x7F, 0x7F, 0x7F}, 0},
        {{0, 0, 0, 0xFF}, 8},   {{0x81, 0xC0, 0, 1}, 3},        {{0, 0x80, 0, 0}, 2},
    };
    acquire();
    for (const Case &c : cases) {
        push(0, 0, 0, c.b[0], c.b[1], c.b[2], c.b[3]);
        ASSERT_EQ(Quorb_MouseUpdateInputState(m_), 1);
        EXPECT_EQ(Quorb_MouseButton(m_), c.want) << int(c.b[0]) << " " << int(c.b[1]) << " " << int(c.b[2]) << " "
                                                 << int(c.b[3]);
    }
    // No update follows, so the getter itself has to deal with the value.
    rec()->buttons = -1;  // a host's stray value
    EXPECT_EQ(Quorb_MouseButton(m_), 0);
}

TEST_F(MouseTest, MovementIsReadOnce) {
    acquire();
    push(12, -7, 3);
    ASSERT_EQ(Quorb_MouseUpdateInputState(m_), 1);
    EXPECT_EQ(Quorb_MouseMoveX(m_), 12);
    EXPECT_EQ(Quorb_MouseMoveX(m_), 0);
    EXPECT_EQ(Quorb_MouseMoveY(m_), -7);
    EXPECT_EQ(Quorb_MouseMoveY(m_), 0);
    EXPECT_EQ(Quorb_MouseMoveZ(m_), 3);
    EXPECT_EQ(Quorb_MouseMoveZ(m_), 0);
    EXPECT_EQ(Quorb_MouseX(m_), 12);
    // From 0 a movement of -7 is stopped at the edge, though the movement itself was still
    // answered as -7.
    EXPECT_EQ(Quorb_MouseY(m_), 0);
    push(-2, 5, 0);
    ASSERT_EQ(Quorb_MouseUpdateInputState(m_), 1);
    EXPECT_EQ(Quorb_MouseMoveX(m_), -2);
    // Reading the movement does not touch the position: 12 - 2 = 10.
    EXPECT_EQ(Quorb_MouseX(m_), 10);
    EXPECT_EQ(Quorb_MouseY(m_), 5);
}

TEST_F(MouseTest, TheWheelTotalGrowsOnEveryRead) {
    acquire();
    push(0, 0, 120);
    ASSERT_EQ(Quorb_MouseUpdateInputState(m_), 1);
    EXPECT_EQ(rec()->wheel, 0) << "an update leaves the total alone";
    // Each read adds the pending wheel movement to the total and answers the total: 0 + 120, then
    // 120 + 120.
    EXPECT_EQ(Quorb_MouseZ(m_), 120);
    EXPECT_EQ(Quorb_MouseZ(m_), 240) << "two reads after one update add it twice";
    push(0, 0, -30);
    ASSERT_EQ(Quorb_MouseUpdateInputState(m_), 1);
    // 240 - 30 = 210. The next line takes the movement, so the read after it adds nothing.
    EXPECT_EQ(Quorb_MouseZ(m_), 210);
    EXPECT_EQ(Quorb_MouseMoveZ(m_), -30);
    EXPECT_EQ(Quorb_MouseZ(m_), 210) << "the movement was taken";
}

TEST_F(MouseTest, TheHoldKeepsPositionAndMovementButNotWheelOrButtons) {
    acquire();
    rec()->x = 50;
    rec()->y = 60;
    rec()->move_x = 4;
    rec()->move_y = 5;
    // While the hold is set, an update leaves position and X and Y movement as they were, but
    // still takes the wheel and the buttons.
    rec()->hold = 1;
    push(30, 40, 120, 0x80, 0, 0, 0x80);
    ASSERT_EQ(Quorb_MouseUpdateInputState(m_), 1);
    EXPECT_EQ(Quorb_MouseX(m_), 50);
    EXPECT_EQ(Quorb_MouseY(m_), 60);
    EXPECT_EQ(rec()->move_x, 4);
    EXPECT_EQ(rec()->move_y, 5);
    EXPECT_EQ(rec()->move_z, 120);
    // Buttons 0 and 3 are down: 1 + 8 = 9.
    EXPECT_EQ(Quorb_MouseButton(m_), 9);
    rec()->hold = 0;
    push(30, 40, 0);
    ASSERT_EQ(Quorb_MouseUpdateInputState(m_), 1);
    // 50 + 30 = 80: the movement that arrived during the hold is dropped, not added afterwards.
    EXPECT_EQ(Quorb_MouseX(m_), 80);
    EXPECT_EQ(Quorb_MouseY(m_), 100);
    EXPECT_EQ(Quorb_MouseButton(m_), 0);
}

// The two errors that mean "acquire again", however they arrive.
TEST_F(MouseTest, LostOrUnacquiredDevicesAreAcquiredAgain) {
    for (dx::HResult error : {dx::DIERR_INPUTLOST, dx::DIERR_NOTACQUIRED}) {
        // The error comes either from a fault set on the call or from the device's own queue, and
        // the update must treat both alike.
        for (bool injected : {false, true}) {
            SCOPED_TRACE(testing::Message() << std::hex << error << (injected ? " injected" : " queued"));
            // Cleared for each round, because acquire() expects an answer of 1 and a record still
            // marked acquired would give 0.
            rec()->acquired = 0;
            acquire();
            rec()->x = 7;
            rec()->buttons = 1;
            if (injected)
                ASSERT_TRUE(si::fail_next(device_, Method::GetDeviceState, error));
            else
                ASSERT_TRUE(si::mouse_push_error(device_, error));
            // A good reading waits behind the error. The failing update must leave it for the next
            // one.
            push(10, 0, 0);
            // The count of failed updates runs on from round to round, so only its change is
            // compared.
            const int32_t failed = Quorb_WindowDebug(kFailedUpdates);
            const int32_t acquires = calls(Method::Acquire);
            EXPECT_EQ(Quorb_MouseUpdateInputState(m_), 0);
            EXPECT_EQ(rec()->acquired, 1) << "acquired again";
            EXPECT_EQ(calls(Method::Acquire), acquires + 1);
            EXPECT_EQ(Quorb_WindowDebug(kFailedUpdates), failed + 1);
            EXPECT_EQ(rec()->x, 7) << "the record keeps its values";
            EXPECT_EQ(rec()->buttons, 1);
            EXPECT_EQ(Quorb_MouseUpdateInputState(m_), 1) << "the following update succeeds";
            // 7 + 10 = 17: the waiting reading was applied exactly once.
            EXPECT_EQ(rec()->x, 17);
            EXPECT_EQ(Quorb_WindowDebug(kFailedUpdates), failed + 1);
        }
    }
}

TEST_F(MouseTest, ADeviceNeverAcquiredIsAcquiredByTheUpdate) {
    rec()->acquired = 1;  // the host's belief; the device says otherwise
    push(3, 4, 0);
    // The first update fails and acquires the device. The queued reading is not lost and arrives
    // with the second.
    EXPECT_EQ(Quorb_MouseUpdateInputState(m_), 0);
    EXPECT_TRUE(si::mouse_acquired(device_));
    EXPECT_EQ(Quorb_MouseUpdateInputState(m_), 1);
    EXPECT_EQ(Quorb_MouseX(m_), 3);
    EXPECT_EQ(Quorb_MouseY(m_), 4);
}

TEST_F(MouseTest, OtherErrorsCountAndLeaveTheAcquisition) {
    acquire();
    rec()->y = 9;
    for (dx::HResult error : {dx::DDERR_GENERIC, dx::DIERR_INVALIDPARAM, dx::DDERR_OUTOFMEMORY}) {
        const int32_t failed = Quorb_WindowDebug(kFailedUpdates);
        ASSERT_TRUE(si::fail_next(device_, Method::GetDeviceState, error));
        EXPECT_EQ(Quorb_MouseUpdateInputState(m_), 0) << std::hex << error;
        EXPECT_EQ(Quorb_WindowDebug(kFailedUpdates), failed + 1);
        EXPECT_EQ(rec()->acquired, 1);
        // A failed update leaves the position as it was.
        EXPECT_EQ(rec()->y, 9);
    }
    // Only the call at the start of the test: these errors must not lead to another acquire.
    EXPECT_EQ(calls(Method::Acquire), 1);
}

TEST_F(MouseTest, TheDebugBlockShowsTheLastReading) {
    acquire();
    push(-5, 6, 120, 0x80, 0, 0x80, 0);
    ASSERT_EQ(Quorb_MouseUpdateInputState(m_), 1);
    // Slot 14 holds the record's handle, 15 the device's last result and 16 to 18 the movement.
    EXPECT_EQ(Quorb_WindowDebug(14), m_);
    EXPECT_EQ(Quorb_WindowDebug(15), 0);
    EXPECT_EQ(Quorb_WindowDebug(16), -5);
    EXPECT_EQ(Quorb_WindowDebug(17), 6);
    EXPECT_EQ(Quorb_WindowDebug(18), 120);
    // Slot 19 holds the four button bytes as one word, with button 0 lowest: 0x80, 0, 0x80, 0
    // reads as 0x00800080.
    EXPECT_EQ(static_cast<uint32_t>(Quorb_WindowDebug(19)), 0x00800080u);
    ASSERT_TRUE(si::fail_next(device_, Method::GetDeviceState, dx::DDERR_GENERIC));
    Quorb_MouseUpdateInputState(m_);
    EXPECT_EQ(Quorb_WindowDebug(15), dx::DDERR_GENERIC);
    // The range goes past the block at both ends, so the two commands are also compared on indexes
    // they refuse.
    for (int32_t k = -1; k <= 113; ++k) EXPECT_EQ(Quorb_WindowDebug2(k), Quorb_WindowDebug(k)) << k;
}

// ---- Bad handles ---------------------------------------------------------------

struct MouseCommand {
    const char *name;
    // The pointer carries the calling convention of the exported commands, so they can be listed
    // without wrappers.
    int32_t(QUORB_CALL *call)(int32_t m);
};

const MouseCommand kMouseCommands[] = {
    {"MouseAquire", Quorb_MouseAquire}, {"MouseUpdateInputState", Quorb_MouseUpdateInputState},
    {"MouseButton", Quorb_MouseButton}, {"MouseX", Quorb_MouseX},
    {"MouseY", Quorb_MouseY},           {"MouseZ", Quorb_MouseZ},
    {"MouseMoveX", Quorb_MouseMoveX},   {"MouseMoveY", Quorb_MouseMoveY},
    {"MouseMoveZ", Quorb_MouseMoveZ},
};

TEST_F(MouseTest, BadRecordsAnswerZeroAndTouchNothing) {
    // This reading must still be queued at the end, which shows that no command polled the device.
    push(5, 5, 5, 0x80);
    // A bank one byte short of a record, with a device and values to read.
    const int32_t small = VM_Alloc(sizeof(QuorbMouseRecord) - 1);
    ASSERT_GT(small, 0);
    auto *mem = static_cast<uint8_t *>(VM_BankPtr(small));
    const int32_t present = 1, value = 33;
    // Offsets 96 and 100 are the device flag and the interface, and 148 to 172 are seven values
    // set to 33. A command that skipped the size check would find a usable device and answer
    // something other than 0.
    std::memcpy(mem + 96, &present, 4);
    std::memcpy(mem + 100, &device_, 4);
    for (int offset = 148; offset <= 172; offset += 4) std::memcpy(mem + offset, &value, 4);
    const std::vector<uint8_t> bytes(mem, mem + sizeof(QuorbMouseRecord) - 1);
    // Freed after the last allocation, so the handle is not given out again before the loop uses
    // it.
    const int32_t freed = VM_Alloc(sizeof(QuorbMouseRecord));
    VM_Free(freed);
    const int32_t before = Quorb_WindowDebug(kFailedUpdates);
    for (const MouseCommand &c : kMouseCommands)
        for (int32_t h : {0, -1, INT_MIN, 64, 1 << 20, freed, small}) {
            EXPECT_EQ(c.call(h), 0) << c.name << "(" << h << ")";
        }
    // Compares the whole short bank with the copy taken before the calls, so a stray write shows
    // up too.
    EXPECT_EQ(std::vector<uint8_t>(mem, mem + bytes.size()), bytes);
    EXPECT_EQ(si::calls(nullptr, Method::Acquire) + si::calls(nullptr, Method::GetDeviceState), 0);
    EXPECT_EQ(si::mouse_queued(device_), 1);
    EXPECT_EQ(Quorb_WindowDebug(kFailedUpdates), before);
}

// ---- Feeding the device as a live host does -------------------------------------

TEST_F(MouseTest, FedMotionAndButtonsArriveWithTheNextUpdate) {
    acquire();
    // Motion fed before an update adds up: 3 + 10 = 13 and 4 - 1 = 3.
    ASSERT_TRUE(si::mouse_add_motion(device_, 3, 4, 0));
    ASSERT_TRUE(si::mouse_add_motion(device_, 10, -1, 120));
    ASSERT_TRUE(si::mouse_set_button(device_, 1, true));
    ASSERT_EQ(Quorb_MouseUpdateInputState(m_), 1);
    EXPECT_EQ(Quorb_MouseX(m_), 13);
    EXPECT_EQ(Quorb_MouseY(m_), 3);
    EXPECT_EQ(Quorb_MouseMoveZ(m_), 120);
    EXPECT_EQ(Quorb_MouseButton(m_), 2);
    // The motion was used up by the first update, but a button stays down until it is set up
    // again.
    ASSERT_EQ(Quorb_MouseUpdateInputState(m_), 1);
    EXPECT_EQ(Quorb_MouseMoveX(m_), 0) << "motion is handed out once";
    EXPECT_EQ(Quorb_MouseButton(m_), 2) << "the button is still down";
    ASSERT_TRUE(si::mouse_set_button(device_, 1, false));
    ASSERT_TRUE(si::mouse_set_button(device_, 3, true));
    // The device has buttons 0 to 3 and refuses numbers on either side.
    EXPECT_FALSE(si::mouse_set_button(device_, 4, true));
    EXPECT_FALSE(si::mouse_set_button(device_, -1, true));
    ASSERT_EQ(Quorb_MouseUpdateInputState(m_), 1);
    EXPECT_EQ(Quorb_MouseButton(m_), 8);
}

}  // namespace
}  // namespace quorb::window::test
