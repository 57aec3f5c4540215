// String banks: the layout of the language's strings and the primitives every
// string command is built on.
//
//   type 1, 2  4-byte length, the characters, one zero byte  (bank size - 5 fit)
//   type 3     the characters, then a zero byte; no length field
//
// The *_of forms read a record already looked up; a Bank record pointer dies
// when the table grows (any allocation), so hold handles across allocations.
// Character pointers live until their own bank is resized, swapped or
// released.
//
// Readers never leave the bank: a length field that is negative or larger
// than the bank holds reads as clamped, a type-3 string is measured within
// its bank, and anything that is not a string bank reads as empty. A host's
// type-3 string that fills its bank has no zero byte: hand a copy, not its
// characters, to anything that wants a zero-terminated text.
#pragma once

#include <cstdint>
#include <cstring>

#include "banks/bank_table.h"

namespace quorb::strings {

inline bool is_string_type(int32_t type) { return type >= 1 && type <= 3; }

// The record of a handle that holds a string bank, or null.
inline banks::Bank *find(int32_t h) {
    banks::Bank *b = banks::find(h);
    return b && is_string_type(b->type) ? b : nullptr;
}

inline bool is_string(int32_t h) { return find(h) != nullptr; }

// ---- Reading a string bank's record (b must be a string bank) ----------

constexpr int32_t kLengthField = 4;
constexpr int32_t kCountedOverhead = 5;  // length field and zero byte

inline bool counted(const banks::Bank *b) { return b->type != banks::kTextString; }

// How many characters fit with the zero byte after them: the capacity for
// counted strings, bank size - 1 for type 3 (so that a string the VM writes
// stays terminated inside its bank). A string holding n characters needs
// room_of(b) >= n.
inline int32_t room_of(const banks::Bank *b) {
    const int32_t r = b->size - (counted(b) ? kCountedOverhead : 1);
    return r > 0 ? r : 0;
}

// The length field clamped to 0 .. room, or a type-3 string measured within its bank.
int32_t measure_text(const banks::Bank *b);
inline int32_t length_of(const banks::Bank *b) {
    if (!counted(b)) return measure_text(b);
    if (b->size < kCountedOverhead) return 0;
    int32_t n;
    std::memcpy(&n, b->memory, sizeof n);
    const int32_t r = room_of(b);
    return n < 0 ? 0 : n > r ? r : n;
}

inline uint8_t *chars_of(const banks::Bank *b) { return b->memory + (counted(b) ? kLengthField : 0); }

// Stores length n (clamped to 0 .. room) and the zero byte after it.
int32_t set_length_of(banks::Bank *b, int32_t n);

// ---- By handle ----------------------------------------------------------

// Characters; 0 for anything that is not a string.
inline int32_t length(int32_t h) {
    const banks::Bank *b = find(h);
    return b ? length_of(b) : 0;
}

// The capacity a caller is told (VM_StrBufferSize): bank size - 5 for counted
// strings, the bank size for type 3; the bank size for other banks; 0 for none.
int32_t capacity(int32_t h);

// room_of for a string bank, 0 for anything else.
inline int32_t room(int32_t h) {
    const banks::Bank *b = find(h);
    return b ? room_of(b) : 0;
}

// First character (start + 4 for counted strings), null for non-strings.
inline uint8_t *chars(int32_t h) {
    const banks::Bank *b = find(h);
    return b ? chars_of(b) : nullptr;
}

// Sets the length (clamped to 0 .. room) and stores the zero byte after the
// last character. Returns the length stored; 0 and nothing for non-strings.
inline int32_t set_length(int32_t h, int32_t n) {
    banks::Bank *b = find(h);
    return b ? set_length_of(b, n) : 0;
}

// Resizes a string bank to hold capacity characters (bank size capacity + 5,
// or + 1 for type 3) keeping the leading bytes; a length that no longer fits
// is cut to the new capacity. False (string unchanged) for non-strings or
// when memory is short.
bool resize(int32_t h, int32_t capacity);

// Makes sure at least n characters fit; grows to n + slack when they do not.
bool reserve(int32_t h, int32_t n, int32_t slack);

// New empty type-1 string of max(capacity, 0); 0 when it cannot be made
// (no handle is kept then).
int32_t create(int32_t capacity);

// New type-1 string of the given capacity (at least n) holding n bytes.
int32_t create_from(const uint8_t *text, int32_t n, int32_t capacity);

// Copies up to count characters from position start out of h (any string
// type); nothing when start is outside 0 .. length - 1. Returns the count.
int32_t copy_out(int32_t h, int32_t start, int32_t count, void *dest);

// dest holds the n bytes at text (grown to n + slack when they do not fit).
// The bytes must not lie in dest's own bank if it may grow. Returns the new
// length, or -1 (dest unchanged) when dest is not a string or cannot grow.
int32_t assign(int32_t dest, const uint8_t *text, int32_t n, int32_t slack);

}  // namespace quorb::strings
