// Memory for the loaders under test: every block has guard bytes on both
// sides, and what is still held is counted.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "imageload/decode/loader.h"

namespace imgtest {

// Hands out heap blocks to a loader and records each under a fresh id, so a test can see what was
// taken and what came back. The caller gets a pointer just past the front guard, while the map
// keeps the true base for freeing. Guards are compared at release, or on demand for blocks still
// held; the destructor frees leftovers without checking them.
class TestMemory final : public quorb::imageload::Memory {
public:
    static constexpr size_t kGuard = 32;
    static constexpr uint8_t kFill = 0xA5;

    uint64_t limit = 0x7FFFFFFF;  // larger requests are refused
    // Counts down with each granted request and stays at 0: with 2, two requests pass and the rest
    // fail. A negative value never refuses. Requests over the limit do not use up the count.
    int refuse_after = -1;        // acquisitions granted before refusing all

    ~TestMemory() {
        for (auto &[id, b] : held_) std::free(b.base);
    }

    quorb::imageload::Block acquire(uint32_t size) override {
        if (size > limit || refuse_after == 0) return {};
        if (refuse_after > 0) --refuse_after;
        auto *base = static_cast<uint8_t *>(std::malloc(size + 2 * kGuard));
        if (!base) return {};
        std::memset(base, kFill, kGuard);
        std::memset(base + kGuard, 0, size);
        std::memset(base + kGuard + size, kFill, kGuard);
        int32_t id = ++last_id_;
        held_[id] = {base, size};
        return {id, base + kGuard};
    }
    void release(const quorb::imageload::Block &block) override {
        auto it = held_.find(block.id);
        // An unknown id must leave the function here, since the lines below dereference the
        // iterator.
        ASSERT_NE(it, held_.end()) << "release of a block not held";
        EXPECT_EQ(it->second.base + kGuard, block.data);
        EXPECT_TRUE(intact(it->second)) << "write outside block " << block.id;
        std::free(it->second.base);
        held_.erase(it);
    }

    size_t held() const { return held_.size(); }
    uint32_t size_of(int32_t id) const { return held_.count(id) ? held_.at(id).size : 0; }
    bool guards_intact() const {
        for (auto &[id, b] : held_)
            if (!intact(b)) return false;
        return true;
    }

private:
    struct Held {
        uint8_t *base;
        uint32_t size;
    };
    static bool intact(const Held &b) {
        for (size_t i = 0; i < kGuard; ++i)
            if (b.base[i] != kFill || b.base[kGuard + b.size + i] != kFill) return false;
        return true;
    }
    std::map<int32_t, Held> held_;
    int32_t last_id_ = 0;
};

// The words of a depth-32 picture.
inline std::vector<uint32_t> words(const quorb::imageload::Picture &pic) {
    // Widened to size_t before multiplying, so large dimensions do not wrap.
    std::vector<uint32_t> w(size_t(pic.width) * pic.height);
    std::memcpy(w.data(), pic.pixels.data, w.size() * 4);
    return w;
}

}  // namespace imgtest
