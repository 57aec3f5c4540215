// The process-wide table of numbered banks. Every run-time object that is not
// a numeric variable lives in a bank; commands reach its memory through here.
#pragma once

#include <cstdint>

namespace quorb::banks {

// One handle's record. A handle holds a bank when memory is not null.
struct Bank {
    int16_t type;       // bank type code, 0 for plain memory
    int16_t structure;  // the allocator's own second code
    int32_t refs;
    uint8_t *memory;
    int32_t size;       // bytes asked for (the spare bytes of a resize not counted)
};
static_assert(sizeof(Bank) == 16, "bank records are four 32-bit words");

// Bank types the VM itself knows.
enum BankType : int16_t {
    kPlain = 0,
    kString = 1,       // counted, made by the VM
    kHostString = 2,   // counted, same layout, made by the host
    kTextString = 3,   // zero-terminated, no length field
    kScreen = 8,
    kImage = 9,
    kMap = 13,
    kMapLevel = 14,
};

// How many handles the table grows by when none is free.
constexpr int32_t kGrowth = 10000;

// The memory manager: table, free handles and the case table.
struct BankTable {
    Bank *records;       // size + 1 records, null while closed
    int32_t size;        // number of handles, 0 while closed
    int32_t *free_list;  // free-list allocator block over handles 0 .. size - 1
    bool graphics_bound;
    uint8_t upper[256];  // case table: a..z to A..Z, every other byte itself
};

extern BankTable g_table;

inline bool is_open() { return g_table.records != nullptr; }

// The record of a handle that holds a bank, or null (handle 0, negative,
// beyond the table, freed, or its memory could not be obtained).
inline Bank *find(int32_t handle) {
    if (handle <= 0 || handle >= g_table.size) return nullptr;
    Bank *b = &g_table.records[handle];
    return b->memory ? b : nullptr;
}

// The record of any handle 1 .. size - 1 whether it holds a bank or not.
inline Bank *slot(int32_t handle) {
    if (handle <= 0 || handle >= g_table.size) return nullptr;
    return &g_table.records[handle];
}

// Takes a handle and gives it size bytes of zeroed memory. -1 while closed,
// 0 when no handle can be had (the table cannot grow). When the memory cannot
// be obtained the handle is still returned, holding no bank.
int32_t allocate(int32_t size, int32_t type, int32_t structure);

// Like allocate, but a handle whose memory cannot be obtained is given back
// and 0 returned, so that the caller never sees a bank without memory.
int32_t allocate_or_zero(int32_t size, int32_t type, int32_t structure);

// New size, keeping the leading bytes; new bytes zero. False (and the bank as
// it was) when the handle holds no bank, size is negative or memory is short.
bool resize(int32_t handle, int32_t size);

// Drops one reference; releases the bank when fewer than one is left.
void release(int32_t handle);

// Exchanges memory, size, type and structure of two handles; counts stay.
void swap(Bank &a, Bank &b);

// The case table used by case-insensitive searches.
inline const uint8_t *case_table() { return g_table.upper; }

}  // namespace quorb::banks
