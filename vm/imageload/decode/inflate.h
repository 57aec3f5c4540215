// The zlib/DEFLATE decoder behind PNG pictures.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorb::imageload {

// Where compressed bytes come from, one contiguous piece at a time. next()
// hands out the following piece; false means the input has ended, after
// which the decoder reads zero bits.
class ByteFeed {
public:
    virtual bool next(const uint8_t *&begin, const uint8_t *&end) = 0;

protected:
    ~ByteFeed() = default;
};

// A feed of one piece.
class SpanFeed final : public ByteFeed {
public:
    SpanFeed(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
    bool next(const uint8_t *&begin, const uint8_t *&end) override {
        if (!p_) return false;
        begin = p_;
        end = end_;
        p_ = nullptr;
        return true;
    }

private:
    const uint8_t *p_;
    const uint8_t *end_;
};

enum class InflateStatus {
    ok,
    stored_length,  // NLEN is not the ones' complement of LEN
    bad_data,       // a bad code description or symbol, a distance before the start, data cut short
    no_memory,      // a code table could not be allocated, or more than 256 would be needed
};

// One lookup-table entry: a symbol and its code length. Length 255 marks a
// link to a second-level table (symbol = its number); length 0 an unused code.
struct HuffEntry {
    uint16_t symbol;
    uint8_t length;
    uint8_t spare;
};

class Inflater {
public:
    static constexpr int kTableSize = 256;
    static constexpr int kMaxSecondLevel = 256;

    Inflater();
    ~Inflater();
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    // Decodes one zlib stream into out[0 .. capacity). Bytes beyond capacity
    // are decoded but not written; produced counts the bytes written and
    // total all the stream yielded. adler is the stream's trailer as read.
    InflateStatus run(ByteFeed &feed, uint8_t *out, size_t capacity);

    size_t produced() const { return produced_; }
    uint64_t total() const { return total_; }
    uint32_t adler() const { return adler_; }

    // The primary tables, as numbered by the decoder.
    enum Table { kFixedDist, kFixedLit, kDist, kLit, kCodeLen, kTables };

private:
    // Builds table t from code lengths; false when the lengths do not make
    // a usable code or the second-level tables run out.
    InflateStatus build(int t, const uint8_t *lengths, int count);
    void release_second_level(int t);
    HuffEntry *second_level(int number) { return level2_[number]; }

    HuffEntry primary_[kTables][kTableSize];
    HuffEntry *level2_[kMaxSecondLevel] = {};
    uint8_t owner_[kMaxSecondLevel] = {};  // table + 1 that uses it, 0 free
    bool fixed_built_ = false;

    size_t produced_ = 0;
    uint64_t total_ = 0;
    uint32_t adler_ = 0;
};

}  // namespace quorb::imageload
