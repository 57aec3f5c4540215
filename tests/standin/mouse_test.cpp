// The stand-in DirectInput mouse: queued readings and errors, acquisition.
#include "helpers.h"

namespace quorb::standin::test {
namespace {

using dx::DIMOUSESTATE;

class Mouse : public StandinTest {
protected:
    void SetUp() override {
        // The base class notes the number of live objects first, so the mouse made below is not
        // part of that number.
        StandinTest::SetUp();
        mouse = create_mouse();
        ASSERT_NE(mouse, nullptr);
    }
    void TearDown() override {
        // Released before the base class compares the live objects; the other way round the mouse
        // would be reported as left alive.
        mouse->Release();
        StandinTest::TearDown();
    }
    dx::HResult read(DIMOUSESTATE *state) { return mouse->GetDeviceState(sizeof *state, state); }
    dx::IDirectInputDevice *mouse = nullptr;
};

TEST_F(Mouse, ReadsNeedAnAcquiredDevice) {
    DIMOUSESTATE s{};
    EXPECT_EQ(read(&s), dx::DIERR_NOTACQUIRED);
    EXPECT_EQ(mouse->Acquire(), dx::DI_OK);
    EXPECT_TRUE(mouse_acquired(mouse));
    // Acquiring twice is no error, but the answer differs from DI_OK; the same holds for giving
    // the device up twice.
    EXPECT_EQ(mouse->Acquire(), dx::DI_NOEFFECT);
    EXPECT_EQ(read(&s), dx::DI_OK);
    // The state is 16 bytes: three 32-bit axes and four button bytes. Any size other than that is
    // not to be assumed valid; 20 is refused.
    EXPECT_EQ(mouse->GetDeviceState(20, &s), dx::DIERR_INVALIDPARAM);
    EXPECT_EQ(mouse->GetDeviceState(16, nullptr), dx::DIERR_INVALIDPARAM);
    EXPECT_EQ(mouse->Unacquire(), dx::DI_OK);
    EXPECT_EQ(mouse->Unacquire(), dx::DI_NOEFFECT);
    EXPECT_EQ(read(&s), dx::DIERR_NOTACQUIRED);
}

TEST_F(Mouse, HandsOutQueuedReadingsAndErrorsInOrder) {
    ASSERT_TRUE(mouse_push_state(mouse, DIMOUSESTATE{5, -3, 120, {0x80, 0, 0x80, 0}}));
    ASSERT_TRUE(mouse_push_error(mouse, dx::DIERR_INPUTLOST));
    ASSERT_TRUE(mouse_push_state(mouse, DIMOUSESTATE{-7, 2, 0, {0, 0x80, 0, 0}}));
    // DI_OK is not an error and is turned away, so the queue below still holds three entries.
    EXPECT_FALSE(mouse_push_error(mouse, dx::DI_OK));
    EXPECT_EQ(mouse_queued(mouse), 3);
    ASSERT_EQ(mouse->Acquire(), dx::DI_OK);

    DIMOUSESTATE s{};
    ASSERT_EQ(read(&s), dx::DI_OK);
    EXPECT_EQ(s.x, 5);
    EXPECT_EQ(s.y, -3);
    EXPECT_EQ(s.z, 120);
    EXPECT_EQ(s.buttons[0], 0x80);
    EXPECT_EQ(s.buttons[2], 0x80);

    // Lost input takes the acquisition away; the next reading waits for it.
    EXPECT_EQ(read(&s), dx::DIERR_INPUTLOST);
    EXPECT_FALSE(mouse_acquired(mouse));
    EXPECT_EQ(read(&s), dx::DIERR_NOTACQUIRED);
    // The refused read took nothing, so the last state is still waiting.
    EXPECT_EQ(mouse_queued(mouse), 1);
    ASSERT_EQ(mouse->Acquire(), dx::DI_OK);
    ASSERT_EQ(read(&s), dx::DI_OK);
    EXPECT_EQ(s.x, -7);
    EXPECT_EQ(s.buttons[0], 0);
    EXPECT_EQ(s.buttons[1], 0x80);

    // Nothing queued: no movement, the buttons as last reported.
    s = DIMOUSESTATE{1, 1, 1, {1, 1, 1, 1}};
    ASSERT_EQ(read(&s), dx::DI_OK);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 0);
    EXPECT_EQ(s.z, 0);
    EXPECT_EQ(s.buttons[0], 0);
    // Button 1 was down in the last reading and stays down, while the ones put into s beforehand
    // are overwritten.
    EXPECT_EQ(s.buttons[1], 0x80);
    // Three good reads and two failed ones: a call counts whatever its answer.
    EXPECT_EQ(calls(mouse, Method::GetDeviceState), 5);
}

TEST_F(Mouse, InjectedFailuresComeBeforeTheQueue) {
    ASSERT_EQ(mouse->Acquire(), dx::DI_OK);
    ASSERT_TRUE(mouse_push_state(mouse, DIMOUSESTATE{3, 0, 0, {}}));
    ASSERT_TRUE(fail_next(mouse, Method::GetDeviceState, dx::DDERR_GENERIC));
    ASSERT_TRUE(fail_next(mouse, Method::GetDeviceState, dx::DIERR_NOTACQUIRED));
    DIMOUSESTATE s{};
    EXPECT_EQ(read(&s), dx::DDERR_GENERIC);
    // A general error leaves the device acquired, but the not-acquired error below also takes the
    // acquisition away.
    EXPECT_TRUE(mouse_acquired(mouse));
    EXPECT_EQ(read(&s), dx::DIERR_NOTACQUIRED);
    EXPECT_FALSE(mouse_acquired(mouse));
    // A null object aims the failure at whichever object gets the call next. It is used up by one
    // Acquire, so the second succeeds.
    ASSERT_TRUE(fail_next(nullptr, Method::Acquire, dx::DIERR_INPUTLOST));
    EXPECT_EQ(mouse->Acquire(), dx::DIERR_INPUTLOST);
    EXPECT_FALSE(mouse_acquired(mouse));
    ASSERT_EQ(mouse->Acquire(), dx::DI_OK);
    ASSERT_EQ(read(&s), dx::DI_OK);
    // The state pushed at the start outlived all the failures, as they do not draw on the queue.
    EXPECT_EQ(s.x, 3);
}

TEST_F(Mouse, QueueHasAFixedRoom) {
    for (int i = 0; i < max_mouse_queue; ++i) ASSERT_TRUE(mouse_push_state(mouse, DIMOUSESTATE{i, 0, 0, {}}));
    // States and errors share the same room, so a full queue turns both away.
    EXPECT_FALSE(mouse_push_state(mouse, DIMOUSESTATE{}));
    EXPECT_FALSE(mouse_push_error(mouse, dx::DIERR_INPUTLOST));
    ASSERT_EQ(mouse->Acquire(), dx::DI_OK);
    DIMOUSESTATE s{};
    for (int i = 0; i < max_mouse_queue; ++i) {
        ASSERT_EQ(read(&s), dx::DI_OK);
        ASSERT_EQ(s.x, i);
    }
    EXPECT_EQ(mouse_queued(mouse), 0);
    // The ring wraps: room again after reading.
    ASSERT_TRUE(mouse_push_state(mouse, DIMOUSESTATE{77, 0, 0, {}}));
    ASSERT_EQ(read(&s), dx::DI_OK);
    EXPECT_EQ(s.x, 77);
    EXPECT_FALSE(mouse_push_state(nullptr, DIMOUSESTATE{}));
}

}  // namespace
}  // namespace quorb::standin::test
