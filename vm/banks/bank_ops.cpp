// Reading and writing bank contents at byte offsets, fills, copies, clones
// and exchanges. Every access stays inside the bank it names.
#include <algorithm>
#include <cstring>

#include "banks/bank_table.h"
#include "banks/link_list.h"
#include "quorb_vm.h"

namespace bk = quorb::banks;

namespace {

// Where a value of type T at offset lies inside the bank, or null.
template <typename T>
uint8_t *field(int32_t h, int32_t offset) {
    const bk::Bank *b = bk::find(h);
    if (!b || offset < 0 || offset > b->size - static_cast<int32_t>(sizeof(T))) return nullptr;
    return b->memory + offset;
}

template <typename T>
void poke(int32_t h, int32_t offset, T value) {
    if (uint8_t *p = field<T>(h, offset)) std::memcpy(p, &value, sizeof value);
}

template <typename T>
T peek(int32_t h, int32_t offset) {
    T value{};
    if (const uint8_t *p = field<T>(h, offset)) std::memcpy(&value, p, sizeof value);
    return value;
}

}  // namespace

QUORB_API(void) VM_PokeByte(int32_t h, int32_t offset, int32_t value) {
    poke<uint8_t>(h, offset, static_cast<uint8_t>(value));
}
QUORB_API(int32_t) VM_PeekByte(int32_t h, int32_t offset) { return peek<uint8_t>(h, offset); }
QUORB_API(void) VM_PokeWord(int32_t h, int32_t offset, int32_t value) {
    poke<uint16_t>(h, offset, static_cast<uint16_t>(value));
}
QUORB_API(int32_t) VM_PeekWord(int32_t h, int32_t offset) { return peek<uint16_t>(h, offset); }
QUORB_API(void) VM_PokeInt(int32_t h, int32_t offset, int32_t value) { poke<int32_t>(h, offset, value); }
QUORB_API(int32_t) VM_PeekInt(int32_t h, int32_t offset) { return peek<int32_t>(h, offset); }
QUORB_API(void) VM_PokeFloat(int32_t h, int32_t offset, float value) { poke<float>(h, offset, value); }
QUORB_API(float) VM_PeekFloat(int32_t h, int32_t offset) { return peek<float>(h, offset); }

QUORB_API(void) VM_PokeBankRef(int32_t h, int32_t offset, int32_t ref) {
    uint8_t *p = field<int32_t>(h, offset);
    if (!p) return;
    bk::Bank *target = bk::find(ref);
    const int32_t stored = target ? ref : 0;
    std::memcpy(p, &stored, sizeof stored);
    if (target) ++target->refs;
}

QUORB_API(void) VM_ClearBank(int32_t h, int32_t value) {
    if (bk::Bank *b = bk::find(h)) std::memset(b->memory, value & 0xFF, static_cast<size_t>(b->size));
}

QUORB_API(void) VM_FillBank(int32_t h, int32_t start, int32_t end, int32_t value) {
    bk::Bank *b = bk::find(h);
    if (!b) return;
    const int32_t lo = std::clamp(std::min(start, end), 0, b->size);
    const int32_t hi = std::clamp(std::max(start, end), 0, b->size);
    if (hi > lo) std::memset(b->memory + lo, value & 0xFF, static_cast<size_t>(hi - lo));
}

QUORB_API(int32_t) VM_CopyBankBytes(int32_t src, int32_t start, int32_t end, int32_t dest, int32_t dest_offset) {
    const bk::Bank *s = bk::find(src);
    const bk::Bank *d = bk::find(dest);
    if (!s || !d) return -1;
    int64_t lo = std::min(start, end), hi = std::max(start, end), at = dest_offset;
    if (lo > s->size || hi < 0) return -1;
    // The part before the start of src is skipped; the destination moves along.
    if (lo < 0) {
        at -= lo;
        lo = 0;
    }
    if (at < 0 || at >= d->size) return -1;
    hi = std::min<int64_t>(hi, s->size);
    // Only what fits in dest is copied.
    const int64_t n = std::min(hi - lo, d->size - at);
    std::memmove(d->memory + at, s->memory + lo, static_cast<size_t>(n));
    return static_cast<int32_t>(n);
}

QUORB_API(int32_t) VM_CloneBank(int32_t h) {
    if (!bk::slot(h)) return 0;
    const bk::Bank *b = bk::find(h);
    const int32_t clone = bk::allocate_or_zero(b ? b->size : 0, bk::kPlain, 0);
    // Allocation may have grown the table: look both records up again.
    if (clone && (b = bk::find(h)))
        std::memcpy(bk::find(clone)->memory, b->memory, static_cast<size_t>(b->size));
    return clone;
}

QUORB_API(void) VM_SwapBankPtrs(int32_t a, int32_t b) {
    bk::Bank *x = bk::slot(a);
    bk::Bank *y = bk::slot(b);
    if (!x || !y || x == y) return;
    namespace ll = bk::linklist;
    int32_t *free_list = bk::g_table.free_list;
    const bool used_a = ll::in_use(free_list, a), used_b = ll::in_use(free_list, b);
    bk::swap(*x, *y);
    // A bank moved into a free handle is taken with it, and the handle it
    // left goes free: otherwise the next allocation would take that handle
    // over and lose the bank, and no free would ever reach it.
    if (used_a != used_b) {
        ll::take(free_list, used_a ? b : a);
        ll::release(free_list, used_a ? a : b);
    }
}
