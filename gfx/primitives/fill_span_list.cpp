// The scratch list of fill spans that every filled shape gathers its rows in.
#include <cstdint>
#include <cstdlib>

#include "primitives/fill_span.h"

namespace olvane {

FillSpanList fill_span_list;

FillSpan *ensure_fill_spans(int32_t count) {
    FillSpanList &l = fill_span_list;
    if (count <= l.capacity) return l.spans;
    std::free(l.spans);
    l.spans = nullptr;
    l.capacity = 0;
    if (size_t(count) > SIZE_MAX / sizeof(FillSpan)) return nullptr;
    l.spans = static_cast<FillSpan *>(std::malloc(size_t(count) * sizeof(FillSpan)));
    if (l.spans) l.capacity = count;
    return l.spans;
}

}  // namespace olvane
