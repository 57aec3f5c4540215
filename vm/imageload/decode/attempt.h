// One loader's try at a file: on failure it puts the position back and
// releases what it acquired.
#pragma once

#include <cstdlib>

#include "imageload/decode/loader.h"

namespace quorb::imageload {

class Attempt {
public:
    Attempt(Source &src, Memory &mem) : src_(src), mem_(mem), start_(src.tell()) {}
    ~Attempt() {
        if (kept_) return;
        if (block_.data) mem_.release(block_);
        src_.seek(start_);
    }
    Attempt(const Attempt &) = delete;
    Attempt &operator=(const Attempt &) = delete;

    int32_t start() const { return start_; }
    // The picture's memory; null when it cannot be had.
    uint8_t *acquire(uint32_t size) {
        block_ = mem_.acquire(size);
        return block_.data;
    }
    // Success: what was acquired stays with its new owner, and so does the
    // position.
    void commit() { kept_ = true; }
    bool keep(Picture &pic, int32_t width, int32_t height, int32_t depth, int32_t palette) {
        commit();
        pic.pixels = block_;
        pic.width = width;
        pic.height = height;
        pic.depth = depth;
        pic.palette = palette;
        return true;
    }

private:
    Source &src_;
    Memory &mem_;
    int32_t start_;
    Block block_;
    bool kept_ = false;
};

// Work memory a loader frees whatever way it leaves.
struct Scratch {
    explicit Scratch(size_t size) : data(static_cast<uint8_t *>(std::malloc(size ? size : 1))) {}
    ~Scratch() { std::free(data); }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    uint8_t *data;
};

}  // namespace quorb::imageload
