// Work banks: banks a command keeps between calls (match lists, the split
// tables, conversion strings). They are ordinary banks, so VM_FreeALLBanks or
// a closed memory manager can take them away; a work bank is therefore known
// by its handle, its structure code and the memory it had when last seen, and
// one that went away is made anew instead of taking over whatever bank holds
// the handle now.
#pragma once

#include <cstdint>

#include "banks/bank_table.h"

namespace quorb::strings {

// The structure code of every work bank.
constexpr int16_t kWorkStructure = 0x574B;

struct WorkBank {
    int32_t handle;
    const uint8_t *memory;
};

// The work bank's record when it is still there.
banks::Bank *work_find(const WorkBank &w);

// A plain work bank of at least size bytes (made with size bytes when
// missing); null when it cannot be had.
banks::Bank *work_plain(WorkBank &w, int32_t size);

// Grows a plain work bank to size bytes; null (the bank as it was) when
// memory is short.
banks::Bank *work_grow(WorkBank &w, int32_t size);

// A type-1 work string (made with the given capacity when missing); its
// handle, or 0. After anything that may resize it, call work_note.
int32_t work_string(WorkBank &w, int32_t capacity);
void work_note(WorkBank &w);


// The characters of a string, copied aside when the bank that receives a
// result is the same one (the result would overwrite what is still to be
// read, or a resize would free it).
class Aside {
public:
    Aside(int32_t h, int32_t dest);
    ~Aside();
    Aside(const Aside &) = delete;
    Aside &operator=(const Aside &) = delete;
    bool ok() const { return n_ == 0 || p_; }
    int32_t size() const { return n_; }
    const uint8_t *data() const { return p_; }

private:
    int32_t n_;
    const uint8_t *p_;
    uint8_t *owned_ = nullptr;
};

// The process-wide conversion work string shared by VM_StrDigitsL and the
// split fragments' conversions (made with the capacity its first user
// names), holding the n bytes at text. Its handle, or 0 when it cannot be
// had. text must not lie in the work string itself.
int32_t conversion_text(const uint8_t *text, int32_t n, int32_t capacity);

}  // namespace quorb::strings
