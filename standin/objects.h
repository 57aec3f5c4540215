// What every stand-in object shares: identity in the table of live objects,
// the reference count, call counters and injected failures.
#pragma once

#include <cstdint>

#include "standin/standin.h"

namespace quorb::standin {

enum class Kind : int32_t { DirectDraw, Surface, Device, Mouse };

constexpr int32_t method_count = static_cast<int32_t>(Method::Count);

// Each stand-in is a struct deriving from its interface (the method table
// pointer first) whose first member is this Object.
struct Object {
    Object *prev, *next;  // the table of live objects
    const void *iface;    // the object as its callers see it
    Kind kind;
    uint32_t refs;
    int32_t calls[method_count];
    void (*destroy)(Object *self);  // frees what the object holds and the object
};

// Records a call of method on iface's object and answers an injected
// failure for it, DD_OK when there is none. found, when given, receives the
// object (null for no live stand-in).
dx::HResult enter(const void *iface, Method method, Object **found = nullptr);

// The live stand-in object behind an interface pointer, of any kind or of
// the given kind, or null (also for real objects and freed ones). The two
// found last are tried first, here: a blit looks up the same two surfaces
// several times a call, and a game makes thousands of blits a frame.
extern Object *recent_objects[2];
Object *find_listed(const void *iface);  // the walk of the table
inline Object *find_any(const void *iface) {
    if (recent_objects[0] && recent_objects[0]->iface == iface) return recent_objects[0];
    if (recent_objects[1] && recent_objects[1]->iface == iface) return recent_objects[1];
    return find_listed(iface);
}
inline Object *find(const void *iface, Kind kind) {
    Object *o = find_any(iface);
    return o && o->kind == kind ? o : nullptr;
}

// T derives from interface I and holds its Object first; null unless p is a
// live stand-in of that kind.
template <class T, class I>
T *stand_in(const void *p, Kind kind) {
    return find(p, kind) ? static_cast<T *>(static_cast<I *>(const_cast<void *>(p))) : nullptr;
}

// The whole stand-in an Object belongs to (also while it is destroyed).
template <class T, class I>
T *whole(Object *o) {
    return static_cast<T *>(static_cast<I *>(const_cast<void *>(o->iface)));
}

// Links a new object (calloc'ed by its maker) into the table with one
// reference.
void register_object(Object *object, const void *iface, Kind kind, void (*destroy)(Object *));

// The IUnknown slots, the same for every kind. QueryInterface answers
// IUnknown and the interface's own identifier (when it has one).
dx::HResult query_interface(void *iface, const dx::Guid *own, const dx::Guid *iid, void **out);
uint32_t add_ref(void *iface);
uint32_t release(void *iface);

template <class I, const dx::Guid *Own>
dx::HResult QUORB_DX_CALL slot_query_interface(I *self, const dx::Guid *iid, void **out) {
    return query_interface(self, Own, iid, out);
}
template <class I>
uint32_t QUORB_DX_CALL slot_add_ref(I *self) {
    return add_ref(self);
}
template <class I>
uint32_t QUORB_DX_CALL slot_release(I *self) {
    return release(self);
}

// A reference one stand-in holds on another (a surface on its DirectDraw
// object): not counted as a call.
void hold(Object *object);
void drop(Object *object);

// Fills a slot the stand-ins do not carry out, whatever its parameters.
template <class Self, class... Args>
dx::HResult QUORB_DX_CALL unsupported(Self *self, Args...) {
    enter(self, Method::Unsupported);
    return dx::DDERR_UNSUPPORTED;
}

// The last Blt or BltFast, for last_blt; each call fills in the record of
// recorded_blt() as it goes (inline: a blit is the display's most frequent
// call).
struct LastBlt {
    bool has;
    BltCall call;
};
extern LastBlt last_blt_record;
inline BltCall &recorded_blt() {
    last_blt_record.has = true;
    return last_blt_record.call;
}
void note_create(const dx::DDSURFACEDESC2 &desc);

}  // namespace quorb::standin
