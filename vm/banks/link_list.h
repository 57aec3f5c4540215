// Free-list allocator of numbered elements. One block of 32-bit words:
//   word 0 reserved, 1 free-list head, 2 used-list head, 3 count,
//   then element k at word 4 + 4k: status, value (k), previous, next.
// Heads and links are word indexes, -1 for none. Every element is on exactly
// one of the two doubly linked lists, so taking and returning an element is
// constant time. The bank table keeps its free handles in one.
#pragma once

#include <cstdint>

namespace quorb::banks::linklist {

constexpr int32_t kNone = -1;

// Null when count is negative or the block cannot be obtained.
int32_t *create(int32_t count);
void destroy(int32_t *list);

inline int32_t count(const int32_t *list) { return list[3]; }
inline bool valid(const int32_t *list, int32_t k) { return k >= 0 && k <= list[3]; }
inline bool in_use(const int32_t *list, int32_t k) { return valid(list, k) && list[4 + 4 * k] == 1; }

// The free-list head's element value, or -1 when nothing is free.
inline int32_t first_free(const int32_t *list) {
    return list[1] == kNone ? kNone : list[list[1] + 1];
}

void take(int32_t *list, int32_t k);     // into use; nothing if already in use or out of range
void release(int32_t *list, int32_t k);  // to the free-list head; nothing unless in use

// A copy with extra more free elements chained after the old free list; the
// old block is released. On failure null, and the old block is kept.
int32_t *expand(int32_t *list, int32_t extra);

}  // namespace quorb::banks::linklist
