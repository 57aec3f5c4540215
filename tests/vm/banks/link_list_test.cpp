// Free-list allocator: the two linked lists, their order, and expansion.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <vector>

#include "quorb_vm.h"

namespace {

// Follows next links from the free head until -1. The limit of 1000 stops a list that loops back
// on itself from hanging the test; the largest list here has 41 elements, so it cuts no valid walk
// short.
std::vector<int32_t> walk_free(int32_t *list) {
    std::vector<int32_t> out;
    for (int32_t k = LinkList_GetFreeItem(list); k != -1 && out.size() < 1000; k = LinkList_GetNextItem(list, k))
        out.push_back(k);
    return out;
}

// Used elements share the same next links as free ones; just the starting head differs. The most
// recently taken element comes first.
std::vector<int32_t> walk_used(int32_t *list) {
    std::vector<int32_t> out;
    for (int32_t k = LinkList_GetFirstItem(list); k != -1 && out.size() < 1000; k = LinkList_GetNextItem(list, k))
        out.push_back(k);
    return out;
}

// Previous links mirror next links along a list.
void expect_backlinks(int32_t *list, const std::vector<int32_t> &order) {
    // The head has no predecessor, so its previous link must be -1.
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(LinkList_GetPreviousItem(list, order[i]), i ? order[i - 1] : -1) << order[i];
}

std::vector<int32_t> bytes_of(int32_t *list) {
    // The list size is the highest index, not the element count. Size 3 means four elements plus a
    // header, each of 4 words: (3 + 2) * 4 = 20.
    const int32_t words = (LinkList_GetListSize(list) + 2) * 4;
    return std::vector<int32_t>(list, list + words);
}

TEST(LinkList, NewListIsAllFreeInAscendingOrder) {
    // Creating with 3 gives the four elements 0 to 3.
    int32_t *list = LinkList_Create(3);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(LinkList_GetListSize(list), 3);
    EXPECT_EQ(walk_free(list), (std::vector<int32_t>{0, 1, 2, 3}));
    expect_backlinks(list, walk_free(list));
    EXPECT_EQ(LinkList_GetLastFreeItem(list), 3);
    EXPECT_EQ(LinkList_GetFirstItem(list), -1);
    // The block's layout is part of the interface: header, then 4 words an element.
    EXPECT_EQ(list[1], 4);
    EXPECT_EQ(list[2], -1);
    // Element 2 starts at word 4 + 4 * 2 = 12, and the second of its words, 13, holds its own
    // index.
    EXPECT_EQ(list[4 + 4 * 2 + 1], 2);
    for (int32_t k = 0; k <= 3; ++k) EXPECT_EQ(LinkList_Convert_Index_To_Element(list, k), k);

    LinkList_AddItem(list, 0);
    // Taking the head moves the free head on to 1, and element 1 must lose its previous link to 0,
    // or the free list would lead back into the used one.
    EXPECT_EQ(LinkList_GetFreeItem(list), 1);
    EXPECT_EQ(LinkList_GetFirstItem(list), 0);
    EXPECT_EQ(LinkList_ItemStatus(list, 0), 1);
    EXPECT_EQ(LinkList_GetPreviousItem(list, 1), -1);
    EXPECT_EQ(LinkList_Delete(list), nullptr);
}

TEST(LinkList, FreedElementComesFirst) {
    int32_t *list = LinkList_Create(3);
    // Leaves 3 as the single free element and the used list as 2, 1, 0. Freeing 1 then unlinks it
    // from the middle, which gives 2, 0, and puts it in front of 3.
    for (int32_t k : {0, 1, 2}) LinkList_AddItem(list, k);
    LinkList_FreeItem(list, 1);
    EXPECT_EQ(LinkList_GetFreeItem(list), 1);
    EXPECT_EQ(walk_free(list), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(walk_used(list), (std::vector<int32_t>{2, 0}));
    expect_backlinks(list, walk_used(list));
    expect_backlinks(list, walk_free(list));
    LinkList_Delete(list);
}

TEST(LinkList, RepeatedOrOutOfRangeChangesNothing) {
    int32_t *list = LinkList_Create(3);
    LinkList_AddItem(list, 2);
    // Copies the header and all elements, so the comparison below catches a stray write to any
    // word of the block.
    const std::vector<int32_t> before = bytes_of(list);
    LinkList_AddItem(list, 2);
    LinkList_AddItem(list, 4);
    LinkList_AddItem(list, -1);
    // Element 1 is still free, so this is a repeated release; 4 and -1 lie just outside the range
    // 0 to 3.
    LinkList_FreeItem(list, 1);
    LinkList_FreeItem(list, 4);
    LinkList_FreeItem(list, -1);
    LinkList_SetNextLink(list, 0, 9);
    LinkList_SetPreviousLink(list, 7, 1);
    LinkList_SetFreeListPointer(list, 4);
    EXPECT_EQ(bytes_of(list), before);
    // Out-of-range elements report 0, the same as free ones, so a status of 0 does not prove that
    // the element exists.
    EXPECT_EQ(LinkList_ItemStatus(list, 4), 0);
    EXPECT_EQ(LinkList_ItemStatus(list, -1), 0);
    EXPECT_EQ(LinkList_GetNextItem(list, -1), -1);
    EXPECT_EQ(LinkList_GetPreviousItem(list, -1), -1);
    EXPECT_EQ(LinkList_GetNextItem(list, 4), -1);
    EXPECT_EQ(LinkList_Convert_Index_To_Element(list, 4), -1);
    LinkList_Delete(list);
}

TEST(LinkList, SettersWriteLinks) {
    int32_t *list = LinkList_Create(3);
    // A setter writes one link and leaves the opposite direction alone, so the previous link of 3
    // needs its own call. With 0 pointing at 3, the walk skips 1 and 2.
    LinkList_SetNextLink(list, 0, 3);
    EXPECT_EQ(LinkList_GetNextItem(list, 0), 3);
    LinkList_SetPreviousLink(list, 3, 0);
    EXPECT_EQ(LinkList_GetPreviousItem(list, 3), 0);
    EXPECT_EQ(walk_free(list), (std::vector<int32_t>{0, 3}));
    LinkList_SetFreeListPointer(list, 2);
    EXPECT_EQ(LinkList_GetFreeItem(list), 2);
    // The last free item is found from the current head, so cutting the list after 2 makes 2 both
    // first and last.
    LinkList_SetNextLink(list, 2, -1);
    EXPECT_EQ(LinkList_GetLastFreeItem(list), 2);
    // -1 is accepted as the empty list, unlike 4, which is refused as out of range.
    LinkList_SetFreeListPointer(list, -1);
    EXPECT_EQ(LinkList_GetFreeItem(list), -1);
    EXPECT_EQ(LinkList_GetLastFreeItem(list), -1);
    LinkList_Delete(list);
}

TEST(LinkList, ExpandAppendsAfterTheFreeList) {
    int32_t *full = LinkList_Create(3);
    for (int32_t k = 0; k <= 3; ++k) LinkList_AddItem(full, k);
    EXPECT_EQ(LinkList_GetFreeItem(full), -1);
    // Go on with the returned pointer. Size 3 + 2 = 5 adds elements 4 and 5, and the used list
    // keeps its order.
    full = LinkList_Expand(full, 2);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(LinkList_GetListSize(full), 5);
    EXPECT_EQ(walk_free(full), (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(walk_used(full), (std::vector<int32_t>{3, 2, 1, 0}));
    expect_backlinks(full, walk_free(full));
    LinkList_Delete(full);

    int32_t *some = LinkList_Create(3);
    for (int32_t k = 0; k <= 3; ++k) LinkList_AddItem(some, k);
    // Releasing 2 and then 0 makes the free list 0, 2. The new elements 4, 5 and 6 join behind it,
    // so recent releases are still reused first.
    LinkList_FreeItem(some, 2);
    LinkList_FreeItem(some, 0);
    some = LinkList_Expand(some, 3);
    EXPECT_EQ(walk_free(some), (std::vector<int32_t>{0, 2, 4, 5, 6}));
    expect_backlinks(some, walk_free(some));
    EXPECT_EQ(LinkList_ItemStatus(some, 3), 1);
    LinkList_Delete(some);
}

TEST(LinkList, BadArguments) {
    EXPECT_EQ(LinkList_Create(-1), nullptr);
    EXPECT_EQ(LinkList_GetFreeItem(nullptr), -1);
    EXPECT_EQ(LinkList_GetFirstItem(nullptr), -1);
    EXPECT_EQ(LinkList_GetListSize(nullptr), 0);
    EXPECT_EQ(LinkList_ItemStatus(nullptr, 0), 0);
    LinkList_AddItem(nullptr, 0);
    LinkList_FreeItem(nullptr, 0);
    EXPECT_EQ(LinkList_Expand(nullptr, 4), nullptr);
    // An expansion that cannot be made keeps the old list.
    int32_t *list = LinkList_Create(2);
    // The caller still owns the list after a null result, so storing that result over the sole
    // pointer would lose it.
    EXPECT_EQ(LinkList_Expand(list, INT_MAX), nullptr);
    EXPECT_EQ(LinkList_GetListSize(list), 2);
    EXPECT_EQ(LinkList_Expand(list, 0), list);
    LinkList_Delete(list);
    EXPECT_EQ(LinkList_Delete(nullptr), nullptr);
}

// A long mixed sequence against a model: the free list is a stack of
// releases in front of the untouched ascending rest; the used list is a
// stack of takes.
TEST(LinkList, MixedSequenceFollowsTheModel) {
    const int32_t count = 40;
    int32_t *list = LinkList_Create(count);
    std::deque<int32_t> free_model, used_model;
    for (int32_t k = 0; k <= count; ++k) free_model.push_back(k);
    // A fixed seed with wrapping unsigned arithmetic repeats the same 2000 steps on each run.
    uint32_t seed = 12345;
    for (int step = 0; step < 2000; ++step) {
        seed = seed * 1103515245u + 12345u;
        // Low bits of such a generator repeat quickly, so the element comes from bit 8 upwards and
        // the choice to take or release from bit 20. The remainder by 41 covers 0 to 40.
        const auto k = static_cast<int32_t>((seed >> 8) % (count + 1));
        // The value must be in the deque; the status checks ensure this as long as list and model
        // agree.
        auto erase = [](std::deque<int32_t> &d, int32_t v) { d.erase(std::find(d.begin(), d.end(), v)); };
        if ((seed >> 20) & 1) {
            // The status must be read before the call changes it. The call is made either way, so
            // taking a taken element is exercised too, with the model left as it was.
            if (!LinkList_ItemStatus(list, k)) {
                erase(free_model, k);
                used_model.push_front(k);
            }
            LinkList_AddItem(list, k);
        } else {
            if (LinkList_ItemStatus(list, k)) {
                erase(used_model, k);
                free_model.push_front(k);
            }
            LinkList_FreeItem(list, k);
        }
    }
    const std::vector<int32_t> free_now = walk_free(list), used_now = walk_used(list);
    EXPECT_EQ(free_now, std::vector<int32_t>(free_model.begin(), free_model.end()));
    EXPECT_EQ(used_now, std::vector<int32_t>(used_model.begin(), used_model.end()));
    expect_backlinks(list, free_now);
    expect_backlinks(list, used_now);
    LinkList_Delete(list);
}

}  // namespace
