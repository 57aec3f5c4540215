// Memory for the fuzz targets: blocks beyond a cap are refused (as a full
// memory would), and every block must be given back.
#pragma once

#include <cstdlib>
#include <cstring>

#include "imageload/decode/loader.h"

namespace fuzzing {

class CappedMemory final : public quorb::imageload::Memory {
public:
    static constexpr uint32_t kCap = 64u << 20;
    quorb::imageload::Block acquire(uint32_t size) override {
        if (size > kCap) return {};
        auto *p = static_cast<uint8_t *>(std::calloc(size ? size : 1, 1));
        if (!p) return {};
        ++held;
        return {++last, p};
    }
    void release(const quorb::imageload::Block &b) override {
        std::free(b.data);
        --held;
    }
    // A loader that leaves a block behind, or gives back one it lacks.
    void check() const {
        if (held != 0) __builtin_trap();
    }
    int held = 0;
    int32_t last = 0;
};

// One input through a loader that reads a source: a picture it accepts is
// whole, a refusal puts the position back, and no block is left behind.
template <class Loader>
int fuzz_source_loader(const uint8_t *data, size_t size, Loader load) {
    CappedMemory mem;
    quorb::imageload::MemorySource src(data, size);
    quorb::imageload::Picture pic;
    if (load(src, mem, pic)) {
        if (pic.width <= 0 || pic.height <= 0 || !pic.pixels.data) __builtin_trap();
        mem.release(pic.pixels);
    } else if (src.tell() != 0) {
        __builtin_trap();
    }
    mem.check();
    return 0;
}

}  // namespace fuzzing
