// The stand-ins' process-wide state: the live objects, call counters,
// queued failures and the last calls a test may ask about.
#include <cstring>

#include "standin/objects.h"

namespace quorb::standin {

namespace {

// Keeps one process-wide record: a linked list of live objects, call totals and an ordered list of
// failures to inject. Calls on an object pass through enter, which counts them and may answer with
// a queued failure. Lookups try the two cached pointers in recent_objects before they walk the
// list. An object stays listed from register_object until drop takes its last reference, and it
// must leave both cache and list before its memory is freed. Nothing here locks, so calls must not
// overlap between threads.
struct Fault {
    const void *object;  // null: any object
    Method method;
    dx::HResult error;
};

struct StandinState {
    Object *objects;
    int32_t live;
    int32_t calls[method_count];
    Fault faults[max_faults];
    int32_t fault_count;
    bool has_create;
    dx::DDSURFACEDESC2 create;
};

StandinState state;

}  // namespace

Object *recent_objects[2];

Object *find_listed(const void *iface) {
    if (!iface) return nullptr;
    for (Object *o = state.objects; o; o = o->next)
        if (o->iface == iface) {
            // find_any comes here only after both cached entries missed, so the cache never holds
            // one object twice. With A and B cached, finding C leaves C and A.
            recent_objects[1] = recent_objects[0];
            recent_objects[0] = o;
            return o;
        }
    return nullptr;
}

void register_object(Object *object, const void *iface, Kind kind, void (*destroy)(Object *)) {
    object->iface = iface;
    object->kind = kind;
    object->refs = 1;
    object->destroy = destroy;
    object->prev = nullptr;
    object->next = state.objects;
    if (state.objects) state.objects->prev = object;
    state.objects = object;
    ++state.live;
}

dx::HResult enter(const void *iface, Method method, Object **found) {
    auto m = static_cast<int32_t>(method);
    // The total goes up even when iface is not a live object, and it outlasts the objects counted
    // in it.
    ++state.calls[m];
    Object *o = find_any(iface);
    if (o) ++o->calls[m];
    if (found) *found = o;
    for (int32_t i = 0; i < state.fault_count; ++i) {
        const Fault &f = state.faults[i];
        if (f.method != method || (f.object && f.object != iface)) continue;
        // Copied before the memmove, because f refers to the slot that is about to be overwritten.
        dx::HResult error = f.error;
        // Closing the gap keeps the remaining failures in order: with five queued and i at 1, the
        // last three move down one place.
        std::memmove(&state.faults[i], &state.faults[i + 1], (state.fault_count - i - 1) * sizeof(Fault));
        --state.fault_count;
        return error;
    }
    return dx::DD_OK;
}

dx::HResult query_interface(void *iface, const dx::Guid *own, const dx::Guid *iid, void **out) {
    // Entered before the arguments are checked, so even a call with a null out is counted and uses
    // up a queued failure.
    dx::HResult fault = enter(iface, Method::QueryInterface);
    if (!out) return dx::DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (fault) return fault;
    if (!iid) return dx::DDERR_INVALIDPARAMS;
    if (!dx::same_guid(*iid, dx::IID_IUnknown) && !(own && dx::same_guid(*iid, *own))) return dx::DDERR_NOINTERFACE;
    // Goes through add_ref, so a successful query also adds one to the AddRef counter.
    add_ref(iface);
    *out = iface;
    return dx::DD_OK;
}

uint32_t add_ref(void *iface) {
    // The result can be ignored: fail_next refuses AddRef and Release, so no failure can be
    // waiting for them.
    enter(iface, Method::AddRef);
    Object *o = find_any(iface);
    return o ? ++o->refs : 0;
}

void hold(Object *object) { ++object->refs; }

void drop(Object *o) {
    if (--o->refs) return;
    // A pointer left in the cache would make find_any read freed memory on the next lookup.
    for (Object *&r : recent_objects)
        if (r == o) r = nullptr;
    if (o->prev) o->prev->next = o->next;
    else state.objects = o->next;
    if (o->next) o->next->prev = o->prev;
    --state.live;
    // Comes last, since o may not be touched once destroy has freed it.
    o->destroy(o);
}

uint32_t release(void *iface) {
    enter(iface, Method::Release);
    Object *o = find_any(iface);
    if (!o) return 0;
    // Worked out before drop, which may free the object; 0 means this was the last reference.
    uint32_t left = o->refs - 1;
    drop(o);
    return left;
}

LastBlt last_blt_record;

void note_create(const dx::DDSURFACEDESC2 &desc) {
    state.create = desc;
    state.has_create = true;
}

bool is_live(const void *object) { return find_any(object) != nullptr; }

uint32_t reference_count(const void *object) {
    Object *o = find_any(object);
    return o ? o->refs : 0;
}

int32_t live_objects() { return state.live; }

int32_t calls(const void *object, Method method) {
    auto m = static_cast<int32_t>(method);
    // Method::Count is itself an enum value but lies one past the end of the counter arrays.
    if (m < 0 || m >= method_count) return 0;
    if (!object) return state.calls[m];
    Object *o = find_any(object);
    return o ? o->calls[m] : 0;
}

void reset_calls() {
    // Queued failures survive this reset; clear_faults drops those.
    std::memset(state.calls, 0, sizeof state.calls);
    for (Object *o = state.objects; o; o = o->next) std::memset(o->calls, 0, sizeof o->calls);
    last_blt_record.has = false;
    state.has_create = false;
}

bool fail_next(const void *object, Method method, dx::HResult error) {
    // DD_OK cannot be queued because enter returns it to mean that no failure was found.
    if (state.fault_count == max_faults || error == dx::DD_OK || method == Method::AddRef ||
        method == Method::Release)
        return false;
    state.faults[state.fault_count++] = Fault{object, method, error};
    return true;
}

int32_t pending_faults() { return state.fault_count; }

void clear_faults() { state.fault_count = 0; }

bool last_blt(BltCall *out) {
    if (!last_blt_record.has) return false;
    *out = last_blt_record.call;
    return true;
}

bool last_create_desc(dx::DDSURFACEDESC2 *out) {
    if (!state.has_create) return false;
    *out = state.create;
    return true;
}

}  // namespace quorb::standin
