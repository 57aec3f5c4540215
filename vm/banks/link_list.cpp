// Free-list allocator: the bank table's free handles and an export for hosts.
#include "banks/link_list.h"

#include <cstdlib>
#include <cstring>

#include "quorb_vm.h"

namespace quorb::banks::linklist {
namespace {

// Words 0 to 3 are the header: word 1 is the free-list head, word 2 the used-list head, word 3 the
// highest element number. Four words per element follow: status, own number, previous, next. Links
// hold word positions, not element numbers: element 2 is named by 4 + 4 * 2 = 12.
constexpr int32_t kHead = 4;  // word index of element 0

// Word fields of element k.
inline int32_t word(int32_t k) { return kHead + 4 * k; }
inline int32_t &status(int32_t *l, int32_t k) { return l[word(k)]; }
inline int32_t &prev(int32_t *l, int32_t k) { return l[word(k) + 2]; }
inline int32_t &next(int32_t *l, int32_t k) { return l[word(k) + 3]; }

// Element index named by a link word, or -1.
[[maybe_unused]] inline int32_t element_of(int32_t link) { return link == kNone ? kNone : (link - kHead) / 4; }
[[maybe_unused]] inline int32_t link_to(int32_t k) { return k == kNone ? kNone : word(k); }

// One 16-byte header plus count + 1 elements, since element count itself exists: a count of 3
// takes 80 bytes.
size_t block_bytes(int64_t count) { return static_cast<size_t>((count + 2) * 16); }

// Keeps the block's size, and with it every word position, within 32 bits. Negative counts are
// refused here too.
bool fits(int64_t count) { return count >= 0 && (count + 2) * 16 <= INT32_MAX; }

// Elements from..to free with their own values, chained ascending; the ends
// are left unlinked (-1).
void chain(int32_t *l, int32_t from, int32_t to) {
    for (int32_t k = from; k <= to; ++k) {
        status(l, k) = 0;
        l[word(k) + 1] = k;
        prev(l, k) = k == from ? kNone : word(k - 1);
        next(l, k) = k == to ? kNone : word(k + 1);
    }
}

}  // namespace

int32_t *create(int32_t count) {
    if (!fits(count)) return nullptr;
    auto *l = static_cast<int32_t *>(std::calloc(1, block_bytes(count)));
    if (!l) return nullptr;
    // The range includes count, so a count of 0 still gives one element.
    chain(l, 0, count);
    l[1] = word(0);
    l[2] = kNone;
    l[3] = count;
    return l;
}

void destroy(int32_t *list) { std::free(list); }

// Any free element can be taken, not just the head, because the list is linked both ways. Invalid
// or already used elements are left alone.
void take(int32_t *l, int32_t k) {
    if (!valid(l, k) || status(l, k) == 1) return;
    // These are word positions, so l[p + 3] is directly the next field of the neighbour before,
    // and l[n + 2] the previous field of the one after.
    const int32_t p = prev(l, k), n = next(l, k);
    // Off the free list.
    if (p != kNone) l[p + 3] = n;
    if (n != kNone) l[n + 2] = p;
    if (l[1] == word(k)) l[1] = n;
    // Onto the used-list head.
    status(l, k) = 1;
    prev(l, k) = kNone;
    next(l, k) = l[2];
    if (l[2] != kNone) l[l[2] + 2] = word(k);
    l[2] = word(k);
}

void release(int32_t *l, int32_t k) {
    // Without this check a second release would link the element into the free list twice.
    if (!in_use(l, k)) return;
    const int32_t p = prev(l, k), n = next(l, k);
    if (p != kNone) l[p + 3] = n;
    if (n != kNone) l[n + 2] = p;
    if (l[2] == word(k)) l[2] = n;
    status(l, k) = 0;
    prev(l, k) = kNone;
    next(l, k) = l[1];
    if (l[1] != kNone) l[l[1] + 2] = word(k);
    // The element released last becomes the head of the free list.
    l[1] = word(k);
}

// On success the old block is freed and the caller must use the returned one. On null the old
// block is untouched and still the caller's. An extra below 1 returns the same block.
int32_t *expand(int32_t *l, int32_t extra) {
    if (extra < 1) return l;
    const int64_t old_count = l[3];
    const int64_t new_count = old_count + extra;
    if (!fits(new_count)) return nullptr;
    auto *e = static_cast<int32_t *>(std::malloc(block_bytes(new_count)));
    if (!e) return nullptr;
    // Links are positions inside the block, not pointers, so they stay right after the move.
    std::memcpy(e, l, block_bytes(old_count));
    const auto first = static_cast<int32_t>(old_count + 1), last = static_cast<int32_t>(new_count);
    chain(e, first, last);
    e[3] = last;
    if (e[1] == kNone) {
        e[1] = word(first);
    } else {
        // New elements go behind the last free one, so the older free ones stay in front. Growing
        // a count of 3 by 2 adds elements 4 and 5, and the old tail then links to word 20.
        int32_t tail = e[1];
        while (e[tail + 3] != kNone) tail = e[tail + 3];
        e[tail + 3] = word(first);
        prev(e, first) = tail;
    }
    std::free(l);
    return e;
}

}  // namespace quorb::banks::linklist

namespace ll = quorb::banks::linklist;

QUORB_API(int32_t *) LinkList_Create(int32_t count) { return ll::create(count); }

QUORB_API(int32_t *) LinkList_Delete(int32_t *list) {
    ll::destroy(list);
    return nullptr;
}

QUORB_API(int32_t) LinkList_GetListSize(int32_t *list) { return list ? ll::count(list) : 0; }

QUORB_API(int32_t) LinkList_GetFreeItem(int32_t *list) { return list ? ll::first_free(list) : ll::kNone; }

QUORB_API(int32_t) LinkList_GetLastFreeItem(int32_t *list) {
    if (!list || list[1] == ll::kNone) return ll::kNone;
    int32_t w = list[1];
    while (list[w + 3] != ll::kNone) w = list[w + 3];
    return list[w + 1];
}

QUORB_API(int32_t) LinkList_GetFirstItem(int32_t *list) {
    return list && list[2] != ll::kNone ? (list[2] - 4) / 4 : ll::kNone;
}

namespace {
// Here field is the word offset within the element: 2 for previous, 3 for next.
int32_t link_of(const int32_t *list, int32_t k, int field) {
    if (!list || !ll::valid(list, k)) return ll::kNone;
    const int32_t link = list[4 + 4 * k + field];
    return link == ll::kNone ? ll::kNone : (link - 4) / 4;
}
// Writes one side only. The neighbour's opposite link, the heads and the status stay as they are,
// so a caller relinking elements must set each of them. An m of -1 ends the chain there.
void set_link(int32_t *list, int32_t k, int field, int32_t m) {
    if (!list || !ll::valid(list, k) || (m != ll::kNone && !ll::valid(list, m))) return;
    list[4 + 4 * k + field] = m == ll::kNone ? ll::kNone : 4 + 4 * m;
}
}  // namespace

QUORB_API(int32_t) LinkList_GetPreviousItem(int32_t *list, int32_t k) { return link_of(list, k, 2); }
QUORB_API(int32_t) LinkList_GetNextItem(int32_t *list, int32_t k) { return link_of(list, k, 3); }

QUORB_API(int32_t) LinkList_Convert_Index_To_Element(int32_t *list, int32_t k) {
    return list && ll::valid(list, k) ? list[4 + 4 * k + 1] : ll::kNone;
}

QUORB_API(void) LinkList_SetPreviousLink(int32_t *list, int32_t k, int32_t m) { set_link(list, k, 2, m); }
QUORB_API(void) LinkList_SetNextLink(int32_t *list, int32_t k, int32_t m) { set_link(list, k, 3, m); }

QUORB_API(void) LinkList_SetFreeListPointer(int32_t *list, int32_t m) {
    if (!list || (m != ll::kNone && !ll::valid(list, m))) return;
    list[1] = m == ll::kNone ? ll::kNone : 4 + 4 * m;
}

QUORB_API(void) LinkList_AddItem(int32_t *list, int32_t k) {
    if (list) ll::take(list, k);
}
QUORB_API(void) LinkList_FreeItem(int32_t *list, int32_t k) {
    if (list) ll::release(list, k);
}
QUORB_API(int32_t) LinkList_ItemStatus(int32_t *list, int32_t k) { return list && ll::in_use(list, k) ? 1 : 0; }

// Null also comes back when growing fails, and the old list is then still valid, so the caller
// should keep its pointer until the result is checked.
QUORB_API(int32_t *) LinkList_Expand(int32_t *list, int32_t extra) {
    return list ? ll::expand(list, extra) : nullptr;
}
