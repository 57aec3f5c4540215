/*
 * Finds, makes and grows banks that outlive a single call, and copies a string aside when its own
 * bank receives the result. work_plain, work_grow and work_string first go through work_find,
 * which compares handle, memory and structure code. After any resize w.memory must be updated, or
 * the next lookup takes a moved bank for lost.
 */
#include "strings/work_bank.h"

#include <cstdlib>
#include <cstring>

#include "strings/string_bank.h"

namespace quorb::strings {

banks::Bank *work_find(const WorkBank &w) {
    banks::Bank *b = banks::find(w.handle);
    return b && b->memory == w.memory && b->structure == kWorkStructure ? b : nullptr;
}

banks::Bank *work_plain(WorkBank &w, int32_t size) {
    banks::Bank *b = work_find(w);
    if (b && b->type == banks::kPlain) return b->size >= size ? b : work_grow(w, size);
    const int32_t h = banks::allocate_or_zero(size, banks::kPlain, kWorkStructure);
    if (!h) return nullptr;
    b = banks::find(h);
    w = WorkBank{h, b->memory};
    return b;
}

banks::Bank *work_grow(WorkBank &w, int32_t size) {
    if (!work_find(w) || !banks::resize(w.handle, size)) return nullptr;
    banks::Bank *b = banks::find(w.handle);
    w.memory = b->memory;
    return b;
}

int32_t work_string(WorkBank &w, int32_t capacity) {
    const banks::Bank *b = work_find(w);
    // An existing string is returned at whatever size it has; capacity counts only for a new one.
    if (b && b->type == banks::kString) return w.handle;
    const int32_t h = banks::allocate_or_zero(capacity + kCountedOverhead, banks::kString, kWorkStructure);
    if (!h) return 0;
    w = WorkBank{h, banks::find(h)->memory};
    return h;
}

void work_note(WorkBank &w) {
    if (const banks::Bank *b = banks::find(w.handle)) w.memory = b->memory;
}

Aside::Aside(int32_t h, int32_t dest) : n_(length(h)), p_(chars(h)) {
    if (h == dest && n_ > 0) {
        owned_ = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(n_)));
        if (owned_) std::memcpy(owned_, p_, static_cast<size_t>(n_));
        // If malloc failed, p_ is now null while n_ is above 0, which ok() reports as false.
        p_ = owned_;
    }
}

Aside::~Aside() { std::free(owned_); }

}  // namespace quorb::strings
