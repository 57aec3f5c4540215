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
    no_memory,      // the code tables could not be allocated
};

// One lookup-table entry (read as one little-endian word by the fast
// loop: bits, flags, value from the low byte up). value is a literal byte, the base of a length or
// distance, a code-length symbol, or for a link the start of its
// second-level table; bits are the code bits it stands for, with its extra
// bits for a length or distance (for a link the first-level index bits);
// flags hold the kind and, in the low four bits, the number of extra bits
// (for a link, the second-level index bits).
struct HuffEntry {
    uint8_t bits;
    uint8_t flags;
    uint16_t value;
};

// A code's lookup tables: the first level indexed by the next `root` bits;
// codes longer than that continue in second-level tables of equal size
// (2^(longest - root) entries) laid out one after another in `sub`.
struct HuffTable {
    HuffEntry *primary;
    HuffEntry *sub;
    uint32_t root;
    uint32_t sub_capacity;  // entries
};

class Inflater {
public:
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

    // The tables, as numbered by the decoder, and the alphabets they decode.
    enum Table { kFixedDist, kFixedLit, kDist, kLit, kCodeLen, kTables };
    enum Alphabet { kLiteralLength, kDistance, kCodeLength };

private:
    // Builds table t from code lengths; bad_data when the lengths do not
    // make a usable code.
    InflateStatus build(int t, Alphabet alphabet, const uint8_t *lengths, int count);

    void *storage_ = nullptr;  // every table in one block; null when it could not be had
    HuffTable tables_[kTables] = {};
    bool fixed_built_ = false;

    size_t produced_ = 0;
    uint64_t total_ = 0;
    uint32_t adler_ = 0;
};

}  // namespace quorb::imageload
