// The memory manager: hands out bank handles, grows the table, counts
// references and releases memory.
#include "banks/bank_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "banks/link_list.h"
#include "quorb_vm.h"
#include "surfaces/binding.h"

namespace quorb::banks {

// One table for the whole process, shared by the functions below. Null records mark it as closed,
// and a size of 0 makes each handle lookup fail, so queries made before opening or after closing
// find no bank.
BankTable g_table{};

namespace {

namespace ll = linklist;

// A fresh free list over handles 0 .. n - 1 with 0 and every handle that
// holds a bank taken, in ascending order: the hand-out order starts over.
int32_t *rebuild_free_list(const Bank *records, int32_t n, int32_t banks_below) {
    // create takes the highest element number, not a count: n handles are the elements 0 .. n - 1.
    int32_t *list = ll::create(n - 1);
    if (!list) return nullptr;
    ll::take(list, 0);
    for (int32_t h = 1; h < banks_below; ++h)
        if (records[h].memory) ll::take(list, h);
    return list;
}

// Replaces the records and the free list by larger ones. Handle numbers stay valid, but a Bank
// pointer obtained earlier dangles afterwards and has to be looked up again. A table of 64 handles
// becomes one of 10064, and handle 64 is the first new one.
bool grow() {
    // Summed in 64 bits so that the limit test sees the true value instead of an overflowed one.
    const int64_t n = static_cast<int64_t>(g_table.size) + kGrowth;
    if (n >= INT32_MAX / static_cast<int64_t>(sizeof(Bank))) return false;
    auto *records = static_cast<Bank *>(std::calloc(static_cast<size_t>(n) + 1, sizeof(Bank)));
    if (!records) return false;
    std::memcpy(records, g_table.records, static_cast<size_t>(g_table.size) * sizeof(Bank));
    int32_t *list = rebuild_free_list(records, static_cast<int32_t>(n), g_table.size);
    if (!list) {
        std::free(records);
        return false;
    }
    // Both new blocks exist by now, so nothing below can fail; a failure above leaves the old
    // table as it was.
    ll::destroy(g_table.free_list);
    std::free(g_table.records);
    g_table.records = records;
    g_table.free_list = list;
    g_table.size = static_cast<int32_t>(n);
    return true;
}

// Zeroed memory for a bank; a size of 0 still gets a block so that the bank
// exists. Null for a negative size.
uint8_t *zeroed(int32_t size) {
    if (size < 0) return nullptr;
    const auto bytes = static_cast<size_t>(size);
    return static_cast<uint8_t *>(std::calloc(bytes ? bytes : 1, 1));
}

}  // namespace

int32_t allocate(int32_t size, int32_t type, int32_t structure) {
    if (!is_open()) return -1;
    int32_t h = ll::first_free(g_table.free_list);
    if (h == ll::kNone) {
        if (!grow()) return 0;
        h = ll::first_free(g_table.free_list);
        if (h == ll::kNone) return 0;
    }
    ll::take(g_table.free_list, h);
    Bank &b = g_table.records[h];
    // Clears whatever the handle held before. The reference count starts at 0, not 1, which
    // release allows for.
    b = Bank{};
    if (uint8_t *memory = zeroed(size)) {
        b.type = static_cast<int16_t>(type);
        b.structure = static_cast<int16_t>(structure);
        b.memory = memory;
        b.size = size;
    }
    return h;
}

int32_t allocate_or_zero(int32_t size, int32_t type, int32_t structure) {
    const int32_t h = allocate(size, type, structure);
    if (h <= 0) return 0;
    // A negative size ends here too, since zeroed refuses it.
    if (!g_table.records[h].memory) {
        ll::release(g_table.free_list, h);
        return 0;
    }
    return h;
}

// The block may move, so a pointer from VM_BankPtr must be fetched again after a successful call.
bool resize(int32_t handle, int32_t size) {
    Bank *b = find(handle);
    if (!b || size < 0) return false;
    // An unchanged size leaves the block alone, so a bank that was never resized has no spare
    // bytes.
    if (b->size == size) return true;
    // Eight spare bytes past the end, not counted in the size. The heap may
    // grow the block where it lies; everything past the kept bytes is zeroed
    // as in a fresh block.
    constexpr size_t kSpare = 8;
    const size_t kept = static_cast<size_t>(std::min(b->size, size));
    auto *memory = static_cast<uint8_t *>(std::realloc(b->memory, static_cast<size_t>(size) + kSpare));
    if (!memory) return false;
    // Growing from 4 to 10 bytes zeroes 14 bytes from offset 4; shrinking from 10 to 4 zeroes the
    // 8 spare bytes there.
    std::memset(memory + kept, 0, static_cast<size_t>(size) - kept + kSpare);
    b->memory = memory;
    b->size = size;
    return true;
}

void release(int32_t handle) {
    Bank *b = find(handle);
    if (!b) return;
    // A count of 0 or 1 ends the bank at the first release: 0 drops to -1, 1 drops to 0. With a
    // count of 2 the bank survives one release.
    if (--b->refs >= 1) return;
    std::free(b->memory);
    *b = Bank{};
    ll::release(g_table.free_list, handle);
}

// References count the holders of a handle, not of its memory, so refs stays where it is.
void swap(Bank &a, Bank &b) {
    std::swap(a.type, b.type);
    std::swap(a.structure, b.structure);
    std::swap(a.memory, b.memory);
    std::swap(a.size, b.size);
}

}  // namespace quorb::banks

namespace bk = quorb::banks;

// The result tells whether the graphics library was bound, not whether the table is open: 0 may
// also come with a working table.
QUORB_API(int32_t) VM_OpenMemoryManager(int32_t size) {
    bk::BankTable &t = bk::g_table;
    // Opening twice keeps the table (and every bank in it) as it is.
    if (bk::is_open()) return t.graphics_bound ? 1 : 0;
    // With a single handle, which is the reserved 0, the first allocation already has to grow the
    // table.
    const int32_t n = std::max(size, 1);
    if (n >= INT32_MAX / static_cast<int32_t>(sizeof(bk::Bank))) return 0;
    auto *records = static_cast<bk::Bank *>(std::calloc(static_cast<size_t>(n) + 1, sizeof(bk::Bank)));
    int32_t *list = records ? bk::linklist::create(n - 1) : nullptr;
    if (!list) {
        std::free(records);
        return 0;
    }
    // Handle 0 is taken for good, which keeps 0 free to mean "no bank" in results and stored
    // references.
    bk::linklist::take(list, 0);
    t.records = records;
    t.free_list = list;
    t.size = n;
    for (int i = 0; i < 256; ++i) t.upper[i] = static_cast<uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
    t.graphics_bound = quorb::surfaces::bind_graphics_library();
    return t.graphics_bound ? 1 : 0;
}

// Frees the records and the free list but not the memory of the banks, so banks must be freed
// first, while their handles can still be looked up.
QUORB_API(void) VM_CloseMemoryManager() {
    bk::BankTable &t = bk::g_table;
    if (!bk::is_open()) return;
    quorb::surfaces::release_graphics_library();
    bk::linklist::destroy(t.free_list);
    std::free(t.records);
    t.records = nullptr;
    t.free_list = nullptr;
    t.size = 0;
    t.graphics_bound = false;
}

QUORB_API(int32_t) VM_MMCacheSize() { return bk::g_table.size; }

QUORB_API(int32_t) VM_TypedAlloc(int32_t size, int32_t type, int32_t structure) {
    return bk::allocate(size, type, structure);
}

QUORB_API(int32_t) VM_Alloc(int32_t size) { return bk::allocate(size, 0, 0); }

QUORB_API(void) VM_Resize(int32_t handle, int32_t size) { bk::resize(handle, size); }

QUORB_API(void) VM_Free(int32_t handle) { bk::release(handle); }

QUORB_API(void) VM_IncBankRef(int32_t handle) {
    if (bk::Bank *b = bk::find(handle)) ++b->refs;
}

// Lowers the count without freeing, even at 0 or below; the memory goes at a later release.
QUORB_API(void) VM_DecBankRef(int32_t handle) {
    if (bk::Bank *b = bk::find(handle)) --b->refs;
}

// Each handle loses one reference, so a bank counted twice or more outlives the call. The result
// is the table size, not the number of banks freed.
QUORB_API(int32_t) VM_FreeALLBanks() {
    for (int32_t h = 1; h < bk::g_table.size; ++h) bk::release(h);
    return bk::g_table.size;
}

// Counts matching records, including those where release merely dropped a reference.
QUORB_API(int32_t) VM_FreeFromPtr(void *pointer) {
    int32_t matched = 0;
    for (int32_t h = 0; h < bk::g_table.size; ++h) {
        if (bk::g_table.records[h].memory != pointer) continue;
        ++matched;
        bk::release(h);
    }
    return matched;
}

QUORB_API(int32_t) VM_UsedBankQuantity() {
    int32_t used = 0;
    for (int32_t h = 1; h < bk::g_table.size; ++h) used += bk::g_table.records[h].memory != nullptr;
    return used;
}

// The pointer holds until the bank is resized or released; after a swap the same memory belongs to
// the other handle.
QUORB_API(void *) VM_BankPtr(int32_t handle) {
    const bk::Bank *b = bk::find(handle);
    return b ? b->memory : nullptr;
}

QUORB_API(int32_t) VM_BankSize(int32_t handle) {
    const bk::Bank *b = bk::find(handle);
    return b ? b->size : 0;
}

QUORB_API(int32_t) VM_BankType(int32_t handle) {
    const bk::Bank *b = bk::find(handle);
    return b ? b->type : 0;
}

QUORB_API(int32_t) VM_BankStructure(int32_t handle) {
    const bk::Bank *b = bk::find(handle);
    return b ? b->structure : 0;
}

QUORB_API(int32_t) VM_BankRef(int32_t handle) {
    const bk::Bank *b = bk::find(handle);
    return b ? b->refs : 0;
}

QUORB_API(int32_t) VM_BankExist(int32_t handle) { return bk::find(handle) ? 1 : 0; }
