// The array sorts of the language: one quicksort over three kinds of element.
#include <cstdint>
#include <utility>

#include "quorb_vm.h"

namespace {

// Element access of each sort: the key compared and how two elements trade places.
struct IntOps {
    using Array = int32_t *;
    using Key = int32_t;
    static Key key(Array a, int32_t i) { return a[i]; }
    static void swap(Array a, int32_t i, int32_t j) { std::swap(a[i], a[j]); }
};

struct FloatOps {
    using Array = float *;
    using Key = float;
    static Key key(Array a, int32_t i) { return a[i]; }
    static void swap(Array a, int32_t i, int32_t j) { std::swap(a[i], a[j]); }
};

// Pointers to (key, value) pairs: the pairs' contents move, the pointers stay.
struct PairOps {
    using Array = int32_t **;
    using Key = int32_t;
    static Key key(Array a, int32_t i) { return a[i][0]; }
    static void swap(Array a, int32_t i, int32_t j) {
        std::swap(a[i][0], a[j][0]);
        std::swap(a[i][1], a[j][1]);
    }
};

// Quicksort of first..last inclusive: the pivot is the key in the middle,
// two indices close in from both ends exchanging what stands on the wrong
// side (equal keys are exchanged too, which keeps runs of equal keys
// balanced). The smaller part is sorted by a call and the larger one by the
// loop, which bounds the depth; the parts are disjoint, so the order in
// which they are done does not change the result.
template <typename Ops>
void quicksort(typename Ops::Array a, int32_t first, int32_t last) {
    while (first < last) {
        const typename Ops::Key pivot = Ops::key(a, static_cast<int32_t>((int64_t{first} + last) / 2));
        int32_t i = first, j = last;
        while (i <= j) {
            while (Ops::key(a, i) < pivot) ++i;
            while (pivot < Ops::key(a, j)) --j;
            if (i <= j) {
                Ops::swap(a, i, j);
                ++i;
                --j;
            }
        }
        if (j - first < last - i) {
            if (first < j) quicksort<Ops>(a, first, j);
            first = i;
        } else {
            if (i < last) quicksort<Ops>(a, i, last);
            last = j;
        }
    }
}

template <typename Ops>
void sort_range(typename Ops::Array a, int32_t first, int32_t last) {
    if (a && first >= 0 && first < last) quicksort<Ops>(a, first, last);
}

}  // namespace

QUORB_API(void) VM_SortArrayI(int32_t *array, int32_t first, int32_t last) {
    sort_range<IntOps>(array, first, last);
}

QUORB_API(void) VM_SortArrayF(float *array, int32_t first, int32_t last) {
    sort_range<FloatOps>(array, first, last);
}

QUORB_API(void) VM_SortIntList(int32_t **list, int32_t first, int32_t last) {
    sort_range<PairOps>(list, first, last);
}
