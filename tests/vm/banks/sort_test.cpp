// The three array sorts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "quorb_vm.h"

namespace {

// Inputs that trouble quicksorts: runs of equal keys, presorted, reversed,
// organ pipes, few distinct keys, extremes.
std::vector<std::vector<int32_t>> int_inputs() {
    std::vector<std::vector<int32_t>> in;
    in.push_back({3, 1, 2});
    in.push_back({2, 1});
    in.push_back(std::vector<int32_t>(50, 7));
    // With this many equal keys, a partition that splits off one element at a time would need
    // billions of comparisons or very deep recursion.
    in.push_back(std::vector<int32_t>(100000, -4));
    std::vector<int32_t> v(5000);
    for (int i = 0; i < 5000; ++i) v[i] = i;
    in.push_back(v);
    std::reverse(v.begin(), v.end());
    in.push_back(v);
    // Rises to 2500 in the middle and falls back to 1, so most keys occur twice, far apart.
    for (int i = 0; i < 5000; ++i) v[i] = i < 2500 ? i : 5000 - i;
    in.push_back(v);
    std::mt19937 rng(7);
    for (auto &x : v) x = static_cast<int32_t>(rng() % 4);
    in.push_back(v);
    for (auto &x : v) x = static_cast<int32_t>(rng());
    in.push_back(v);
    // Subtracting INT32_MIN from INT32_MAX overflows, so a sort that compared by difference would
    // go wrong here.
    in.push_back({INT32_MAX, INT32_MIN, 0, -1, INT32_MAX, INT32_MIN});
    return in;
}

TEST(SortArrayI, SortsAscending) {
    for (std::vector<int32_t> v : int_inputs()) {
        std::vector<int32_t> want = v;
        std::sort(want.begin(), want.end());
        // The upper bound is inclusive, hence the size less one.
        VM_SortArrayI(v.data(), 0, static_cast<int32_t>(v.size()) - 1);
        EXPECT_EQ(v, want) << "size " << v.size();
    }
}

TEST(SortArrayI, SortsOnlyTheRange) {
    std::vector<int32_t> v = {9, 8, 5, 4, 3, 2, 1, 0};
    // Positions 2 to 5 hold 5, 4, 3, 2 and are reversed. The outer values would move in a full
    // sort, so they show that the bounds are kept.
    VM_SortArrayI(v.data(), 2, 5);
    EXPECT_EQ(v, (std::vector<int32_t>{9, 8, 2, 3, 4, 5, 1, 0}));
    // One element, reversed or negative bounds, null: nothing.
    VM_SortArrayI(v.data(), 0, 0);
    VM_SortArrayI(v.data(), 5, 2);
    VM_SortArrayI(v.data(), -1, 3);
    VM_SortArrayI(nullptr, 0, 3);
    EXPECT_EQ(v, (std::vector<int32_t>{9, 8, 2, 3, 4, 5, 1, 0}));
}

TEST(SortArrayF, SortsAscending) {
    for (const std::vector<int32_t> &ints : int_inputs()) {
        std::vector<float> v(ints.size());
        // The remainder limits values to between -999 and 999, and quarters of those are exact in
        // a float, so comparing with std::sort has no rounding to allow for.
        for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(ints[i] % 1000) * 0.25f;
        std::vector<float> want = v;
        std::sort(want.begin(), want.end());
        VM_SortArrayF(v.data(), 0, static_cast<int32_t>(v.size()) - 1);
        EXPECT_EQ(v, want) << "size " << v.size();
    }
    std::vector<float> tiny = {1e-30f, -1e30f, 0.5f, -0.0f, std::numeric_limits<float>::infinity()};
    VM_SortArrayF(tiny.data(), 0, 4);
    EXPECT_EQ(tiny[0], -1e30f);
    // 1e-30 must sort after -0.0 and before 0.5, which a comparison through integers would not
    // manage.
    EXPECT_EQ(tiny[2], 1e-30f);
    EXPECT_EQ(tiny[4], std::numeric_limits<float>::infinity());
}

// NaN compares false both ways; the sort still ends and stays in its range.
TEST(SortArrayF, NaNsEndTheSort) {
    std::vector<float> v(1002, 1.0f);
    v[0] = v[1001] = -99.0f;  // guards outside the range
    // Every third element from 3 to 999 is NaN, 333 in all; the rest lie between 0 and 16. The
    // guards of -99 are smaller than these, so a sort running past its range would tend to pull
    // them in.
    for (int i = 1; i <= 1000; ++i) v[i] = i % 3 ? static_cast<float>(i % 17) : std::nanf("");
    VM_SortArrayF(v.data(), 1, 1000);
    EXPECT_EQ(v[0], -99.0f);
    EXPECT_EQ(v[1001], -99.0f);
    // An unchanged count shows that elements were exchanged and no NaN was lost or duplicated.
    EXPECT_EQ(std::count_if(v.begin(), v.end(), [](float x) { return std::isnan(x); }), 333);
}

TEST(SortIntList, MovesPairsNotPointers) {
    int32_t p[2] = {2, 20}, q[2] = {1, 10};
    int32_t *list[2] = {p, q};
    // The keys and values are swapped through the pointers, so the list slots stay as they were
    // and code holding p sees different contents afterwards.
    VM_SortIntList(list, 0, 1);
    EXPECT_EQ(list[0], p);
    EXPECT_EQ(list[1], q);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 10);
    EXPECT_EQ(q[0], 2);
    EXPECT_EQ(q[1], 20);
}

// Equal keys are exchanged as the middle-pivot partition meets them; traced
// by hand: keys 2 1 2 1 with values 10 20 30 40 end as 40 20 10 30.
TEST(SortIntList, EqualKeysFollowThePartition) {
    int32_t pairs[4][2] = {{2, 10}, {1, 20}, {2, 30}, {1, 40}};
    int32_t *list[4] = {pairs[0], pairs[1], pairs[2], pairs[3]};
    VM_SortIntList(list, 0, 3);
    // The pivot is key 1 at index 1. First the outer pairs change places, giving values 40 20 30
    // 10, then the right part, two equal keys of 2, is exchanged to 10 30. The sort is therefore
    // not stable.
    const int32_t want[4][2] = {{1, 40}, {1, 20}, {2, 10}, {2, 30}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pairs[i][0], want[i][0]) << i;
        EXPECT_EQ(pairs[i][1], want[i][1]) << i;
    }
    int32_t same[3][2] = {{1, 10}, {1, 20}, {1, 30}};
    int32_t *three[3] = {same[0], same[1], same[2]};
    // The outer two are exchanged and the middle stays, which reverses the values.
    VM_SortIntList(three, 0, 2);
    EXPECT_EQ(same[0][1], 30);
    EXPECT_EQ(same[1][1], 20);
    EXPECT_EQ(same[2][1], 10);
}

TEST(SortIntList, KeysAscendWithTheirValues) {
    std::mt19937 rng(3);
    std::vector<int32_t> pairs(2 * 3000);
    std::multimap<int32_t, int32_t> want;
    for (int i = 0; i < 3000; ++i) {
        // The cast comes before the subtraction so that it is done in signed arithmetic. Keys run
        // from -100 to 99, which gives 3000 pairs many duplicates.
        pairs[2 * i] = static_cast<int32_t>(rng() % 200) - 100;
        pairs[2 * i + 1] = i;
        want.emplace(pairs[2 * i], i);
    }
    std::vector<int32_t *> list(3000);
    for (int i = 0; i < 3000; ++i) list[i] = &pairs[2 * i];
    VM_SortIntList(list.data(), 0, 2999);
    std::multimap<int32_t, int32_t> got;
    for (int i = 0; i < 3000; ++i) {
        // The pointer order must be untouched; the pairs themselves have moved.
        EXPECT_EQ(list[i], &pairs[2 * i]);
        if (i) {
            EXPECT_LE(list[i - 1][0], list[i][0]);
        }
        got.emplace(list[i][0], list[i][1]);
    }
    // Every value is still beside its own key.
    for (auto it = want.begin(); it != want.end();) {
        auto range = want.equal_range(it->first);
        std::vector<int32_t> a, b;
        for (auto j = range.first; j != range.second; ++j) a.push_back(j->second);
        for (auto [lo, hi] = got.equal_range(it->first); lo != hi; ++lo) b.push_back(lo->second);
        // Equal keys may come out in any order, so their values are sorted before comparing. The
        // expected ones already ascend, because a multimap keeps insertion order among equal keys.
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << it->first;
        // Jumps past the whole group, so each distinct key is compared once.
        it = range.second;
    }
}

}  // namespace
