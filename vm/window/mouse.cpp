// Mouse and keyboard input: the mouse record polled from its DirectInput
// device once a frame, and the function keys of the host's keyboard state.
#include <cstring>

#include "platform/directx.h"
#include "window/input_state.h"

namespace quorb::window {
namespace {

using dx::DIMOUSESTATE;

// A poll copies the device's state into the shared block, then into the mouse record, and the
// query functions afterwards read only that record. Acquiring comes before useful polling, and a
// poll that finds the device lost acquires it again and leaves the data to the next one. Keyboard
// state arrives separately as a block from the host, which the function key query scans.
dx::IDirectInputDevice *device_of(const QuorbMouseRecord *r) {
    // A record that says a device is present but holds none has none.
    return r->device_present ? static_cast<dx::IDirectInputDevice *>(r->device) : nullptr;
}

// Position plus movement, kept within 0 .. limit - 1 (0 for a limit below 1).
int32_t moved(int32_t position, int32_t movement, int32_t limit) {
    // The sum is taken in 64 bits so that extreme values cannot overflow before clamping. Position
    // 630 with movement 20 and limit 640 gives 650, then 639.
    int64_t p = static_cast<int64_t>(position) + movement;
    if (p < 0) p = 0;
    if (p >= limit) p = limit > 0 ? limit - 1 : 0;
    return static_cast<int32_t>(p);
}

// Adding as unsigned makes overflow wrap around, where signed addition would be undefined.
int32_t wrap_add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// The movement fields, read once.
int32_t take(int32_t m, int32_t QuorbMouseRecord::*field) {
    QuorbMouseRecord *r = record<QuorbMouseRecord>(m);
    if (!r) return 0;
    const int32_t v = r->*field;
    // Clearing the field means a second call before the next poll returns 0, so the same movement
    // is not applied twice.
    r->*field = 0;
    return v;
}

int32_t read(int32_t m, int32_t QuorbMouseRecord::*field) {
    const QuorbMouseRecord *r = record<QuorbMouseRecord>(m);
    return r ? r->*field : 0;
}

// Function keys F1 to F12 by key code.
constexpr uint8_t kFunctionKeys[12] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 87, 88};

}  // namespace
}  // namespace quorb::window

namespace qw = quorb::window;
namespace dx = quorb::dx;

QUORB_API(int32_t) Quorb_MouseAquire(int32_t m) {
    QuorbMouseRecord *r = qw::record<QuorbMouseRecord>(m);
    if (!r) return 0;
    dx::IDirectInputDevice *device = qw::device_of(r);
    // An already acquired mouse also gives 0, so 1 means that this call did the acquiring.
    if (!device || r->acquired) return 0;
    device->Acquire();  // its answer tells nothing the next poll will not
    ++qw::g_state.acquisitions;
    r->acquired = 1;
    return 1;
}

QUORB_API(int32_t) Quorb_MouseUpdateInputState(int32_t m) {
    QuorbMouseRecord *r = qw::record<QuorbMouseRecord>(m);
    if (!r) return 0;
    dx::IDirectInputDevice *device = qw::device_of(r);
    if (!device) return 0;
    qw::g_state.last_mouse = m;
    // The device writes a DIMOUSESTATE into the raw block, so the two sizes must match exactly.
    static_assert(sizeof qw::g_state.device_state == sizeof(dx::DIMOUSESTATE));
    void *buffer = qw::g_state.device_state;
    const dx::HResult result = device->GetDeviceState(sizeof(dx::DIMOUSESTATE), buffer);
    qw::g_state.last_poll_result = result;
    if (result == dx::DIERR_NOTACQUIRED || result == dx::DIERR_INPUTLOST) {
        // The flag has to be cleared first, since Quorb_MouseAquire refuses a mouse that is marked
        // as acquired.
        r->acquired = 0;
        if (Quorb_MouseAquire(m)) ++qw::g_state.failed_updates;
        return 0;
    }
    // Any other failure leaves the record's position, movement and buttons as the last good poll
    // set them.
    if (dx::failed(result)) {
        ++qw::g_state.failed_updates;
        return 0;
    }
    dx::DIMOUSESTATE s;
    std::memcpy(&s, buffer, sizeof s);
    // While hold is set, x and y and their movements stay frozen, but the wheel and buttons below
    // still update. Movement is replaced, not summed, so a poll nobody reads is lost to the
    // movement queries though the position includes it.
    if (!r->hold) {
        r->move_x = s.x;
        r->move_y = s.y;
        r->x = qw::moved(r->x, s.x, r->width);
        r->y = qw::moved(r->y, s.y, r->height);
    }
    r->move_z = s.z;
    // DirectInput marks a pressed button by the high bit of its byte. Buttons 0 and 2 down give 1
    // + 4 = 5.
    int32_t bits = 0;
    for (int k = 0; k < 4; ++k)
        if (s.buttons[k] & 0x80) bits |= 1 << k;
    r->buttons = bits;
    ++qw::g_state.updates;
    return 1;
}

QUORB_API(int32_t) Quorb_MouseButton(int32_t m) {
    const int32_t bits = qw::read(m, &QuorbMouseRecord::buttons);
    return bits < 0 ? 0 : bits;
}

QUORB_API(int32_t) Quorb_MouseX(int32_t m) { return qw::read(m, &QuorbMouseRecord::x); }
QUORB_API(int32_t) Quorb_MouseY(int32_t m) { return qw::read(m, &QuorbMouseRecord::y); }

// The wheel total grows here, not during the poll. Quorb_MouseMoveZ clears move_z, so calling it
// first makes this add 0.
QUORB_API(int32_t) Quorb_MouseZ(int32_t m) {
    QuorbMouseRecord *r = qw::record<QuorbMouseRecord>(m);
    if (!r) return 0;
    r->wheel = qw::wrap_add(r->wheel, r->move_z);
    return r->wheel;
}

QUORB_API(int32_t) Quorb_MouseMoveX(int32_t m) { return qw::take(m, &QuorbMouseRecord::move_x); }
QUORB_API(int32_t) Quorb_MouseMoveY(int32_t m) { return qw::take(m, &QuorbMouseRecord::move_y); }
QUORB_API(int32_t) Quorb_MouseMoveZ(int32_t m) { return qw::take(m, &QuorbMouseRecord::move_z); }

QUORB_API(int32_t) Quorb_SetKeyboardState(const void *state, int32_t size) {
    uint8_t *keys = qw::g_state.keys;
    constexpr int32_t all = sizeof qw::g_state.keys;
    const int32_t n = !state || size <= 0 ? 0 : size < all ? size : all;
    if (n) std::memmove(keys, state, static_cast<size_t>(n));
    // Keys beyond the supplied bytes are set to up, so a short, empty or null state leaves no key
    // stuck from the previous call.
    std::memset(keys + n, 0, static_cast<size_t>(all - n));
    return n;
}

// The lowest-numbered key wins when several are down: codes 60 and 87 together give 2, not 11.
// With none down the result is 0.
QUORB_API(int32_t) Quorb_KeyStateFKEYS() {
    int32_t key = 0;
    for (int32_t i = 0; i < 12 && !key; ++i)
        if (qw::g_state.keys[qw::kFunctionKeys[i]] & 0x80) key = i + 1;
    qw::g_state.function_key = key;
    return key;
}
