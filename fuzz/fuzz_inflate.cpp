// DEFLATE decoder: byte 0 picks the output size, byte 1 the piece size the
// stream is handed out in, the rest is the zlib stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imageload/decode/inflate.h"

namespace {
class Pieces final : public quorb::imageload::ByteFeed {
public:
    Pieces(const uint8_t *d, size_t n, size_t piece) : p_(d), end_(d + n), piece_(piece) {}
    bool next(const uint8_t *&begin, const uint8_t *&end) override {
        if (p_ == end_) return false;
        size_t n = size_t(end_ - p_) < piece_ ? size_t(end_ - p_) : piece_;
        begin = p_;
        end = p_ + n;
        p_ += n;
        return true;
    }

private:
    const uint8_t *p_, *end_;
    size_t piece_;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    size_t capacity = size_t(data[0]) * 1024 + data[0];
    size_t piece = data[1] ? data[1] : size;
    std::vector<uint8_t> out(capacity);
    quorb::imageload::Inflater inflater;
    Pieces feed(data + 2, size - 2, piece);
    inflater.run(feed, out.data(), out.size());
    if (inflater.produced() > capacity) __builtin_trap();
    return 0;
}
