// The window and input subsystem's process-wide state: one record, laid out
// as the block that Quorb_WindowDebug reads (QuorbWindowDebugBlock).
#pragma once

#include <cstdint>

#include "banks/bank_table.h"
#include "quorb_vm.h"

namespace quorb::window {

extern QuorbWindowDebugBlock g_state;

// The memory of bank h when it holds at least size bytes, else null (h 0,
// negative, beyond the table, freed or too small).
inline uint8_t *record_memory(int32_t h, int32_t size) {
    const banks::Bank *b = banks::find(h);
    return b && b->size >= size ? b->memory : nullptr;
}

template <class Record>
Record *record(int32_t h) {
    return reinterpret_cast<Record *>(record_memory(h, static_cast<int32_t>(sizeof(Record))));
}

}  // namespace quorb::window
