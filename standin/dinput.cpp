// Software DirectInput mouse: hands out the states and errors the host or
// test queued, one per GetDeviceState.
#include <cstdlib>

#include "standin/objects.h"

namespace quorb::standin {

using namespace dx;

namespace {

// Builds a mouse device whose method table leads to the functions below, with readings fed from
// two sides: a ring of queued entries, and live motion and buttons. GetDeviceState takes the
// oldest queued entry first and turns to the live values only when the ring is empty. A reading
// needs Acquire first, and a lost or not-acquired error ends the acquisition, so the caller has to
// go through Acquire again. A queued state also overwrites the live buttons, which later unqueued
// readings then report.
struct Entry {
    HResult error;  // DI_OK: state is the reading
    DIMOUSESTATE state;
};

struct Mouse : IDirectInputDevice {
    Object obj;
    bool acquired;
    Entry queue[max_mouse_queue];
    int32_t head, count;
    uint8_t buttons[4];  // as they are now: held buttons stay held
    int32_t motion[3];   // fed since the last unqueued reading
};

Mouse *as_mouse(const void *p) { return stand_in<Mouse, IDirectInputDevice>(p, Kind::Mouse); }

// A device whose input is lost, or that was never acquired, must be
// acquired again before it reads.
HResult lose_on(Mouse *m, HResult error) {
    if (error == DIERR_INPUTLOST || error == DIERR_NOTACQUIRED) m->acquired = false;
    return error;
}

HResult QUORB_DX_CALL mouse_acquire(IDirectInputDevice *self) {
    if (HResult fault = enter(self, Method::Acquire)) return fault;
    Mouse *m = as_mouse(self);
    if (m->acquired) return DI_NOEFFECT;
    m->acquired = true;
    return DI_OK;
}

HResult QUORB_DX_CALL mouse_unacquire(IDirectInputDevice *self) {
    if (HResult fault = enter(self, Method::Unacquire)) return fault;
    Mouse *m = as_mouse(self);
    if (!m->acquired) return DI_NOEFFECT;
    m->acquired = false;
    return DI_OK;
}

HResult QUORB_DX_CALL mouse_get_device_state(IDirectInputDevice *self, uint32_t size, void *state) {
    Mouse *m = as_mouse(self);
    // An injected failure returns before the checks below and leaves the queue and the motion
    // untouched. It passes through lose_on so that an injected DIERR_INPUTLOST ends the
    // acquisition just as a queued one does.
    if (HResult fault = enter(self, Method::GetDeviceState)) return lose_on(m, fault);
    if (size != sizeof(DIMOUSESTATE) || !state) return DIERR_INVALIDPARAM;
    // Calls refused here or above take nothing from the ring, so the entry is still there for the
    // first read after Acquire.
    if (!m->acquired) return DIERR_NOTACQUIRED;
    DIMOUSESTATE reading{m->motion[0], m->motion[1], m->motion[2],
                         {m->buttons[0], m->buttons[1], m->buttons[2], m->buttons[3]}};
    if (!m->count) {
        // Motion is cleared only once it has been reported. Queued readings leave it alone: feed
        // 5, read a queued state, feed 3, and the next unqueued reading reports 8.
        m->motion[0] = m->motion[1] = m->motion[2] = 0;
    } else {
        Entry e = m->queue[m->head];
        m->head = (m->head + 1) % max_mouse_queue;
        --m->count;
        // The entry has already left the ring, so an error is given once; the caller's buffer, the
        // buttons and the motion stay as they were.
        if (e.error) return lose_on(m, e.error);
        reading = e.state;
        for (int i = 0; i < 4; ++i) m->buttons[i] = reading.buttons[i];
    }
    *static_cast<DIMOUSESTATE *>(state) = reading;
    return DI_OK;
}

constexpr IDirectInputDeviceVtbl mouse_vtbl = {
    .QueryInterface = slot_query_interface<IDirectInputDevice, nullptr>,
    .AddRef = slot_add_ref<IDirectInputDevice>,
    .Release = slot_release<IDirectInputDevice>,
    .GetCapabilities = unsupported,
    .EnumObjects = unsupported,
    .GetProperty = unsupported,
    .SetProperty = unsupported,
    .Acquire = mouse_acquire,
    .Unacquire = mouse_unacquire,
    .GetDeviceState = mouse_get_device_state,
};

// Uses whole, not as_mouse: drop has unlinked the object by now, so a lookup would find nothing.
void destroy_mouse(Object *o) { std::free(whole<Mouse, IDirectInputDevice>(o)); }

bool push(IDirectInputDevice *mouse, const Entry &e) {
    Mouse *m = as_mouse(mouse);
    if (!m || m->count == max_mouse_queue) return false;
    // The free slot follows the newest entry and wraps: with head 62 and count 3, slots 62, 63 and
    // 0 are taken and the new entry goes to slot 1.
    m->queue[(m->head + m->count) % max_mouse_queue] = e;
    ++m->count;
    return true;
}

}  // namespace

IDirectInputDevice *create_mouse() {
    // The zeroed memory is the starting state: not acquired, empty ring, no motion, buttons up.
    // register_object relies on it too, since it does not set the call counters.
    auto *m = static_cast<Mouse *>(std::calloc(1, sizeof(Mouse)));
    if (!m) return nullptr;
    m->vtbl = &mouse_vtbl;
    register_object(&m->obj, static_cast<IDirectInputDevice *>(m), Kind::Mouse, destroy_mouse);
    return m;
}

bool mouse_push_state(IDirectInputDevice *mouse, const DIMOUSESTATE &state) { return push(mouse, Entry{DI_OK, state}); }

bool mouse_push_error(IDirectInputDevice *mouse, HResult error) {
    // DI_OK is refused because an entry with a zero error is read as a state.
    return error != DI_OK && push(mouse, Entry{error, {}});
}

int32_t mouse_queued(IDirectInputDevice *mouse) {
    Mouse *m = as_mouse(mouse);
    return m ? m->count : 0;
}

bool mouse_acquired(IDirectInputDevice *mouse) {
    Mouse *m = as_mouse(mouse);
    return m && m->acquired;
}

bool mouse_add_motion(IDirectInputDevice *mouse, int32_t dx, int32_t dy, int32_t dz) {
    Mouse *m = as_mouse(mouse);
    if (!m) return false;
    const int32_t d[3] = {dx, dy, dz};
    // A real device's counters wrap rather than fail.
    for (int i = 0; i < 3; ++i)
        m->motion[i] = static_cast<int32_t>(static_cast<uint32_t>(m->motion[i]) + static_cast<uint32_t>(d[i]));
    return true;
}

bool mouse_set_motion(IDirectInputDevice *mouse, int32_t dx, int32_t dy) {
    Mouse *m = as_mouse(mouse);
    if (!m) return false;
    m->motion[0] = dx;
    m->motion[1] = dy;
    return true;
}

bool mouse_set_button(IDirectInputDevice *mouse, int32_t button, bool down) {
    Mouse *m = as_mouse(mouse);
    if (!m || button < 0 || button > 3) return false;
    // DirectInput marks a pressed button by the high bit of its byte.
    m->buttons[button] = down ? 0x80 : 0;
    return true;
}

}  // namespace quorb::standin
