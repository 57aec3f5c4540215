// Inputs of the picture loaders: a checked reader over bytes in memory and
// the stream a loader reads a file through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorb::imageload {

// Reads a byte range front to back. Every read is checked against the end;
// a read that does not fit takes nothing and reports false.
class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const uint8_t *begin, size_t size) : p_(begin), end_(begin + size) {}

    size_t left() const { return static_cast<size_t>(end_ - p_); }
    const uint8_t *here() const { return p_; }

    bool skip(size_t n) {
        if (n > left()) return false;
        p_ += n;
        return true;
    }
    bool bytes(void *dst, size_t n) {
        if (n > left()) return false;
        std::memcpy(dst, p_, n);
        p_ += n;
        return true;
    }
    bool u8(uint32_t &v) {
        if (left() < 1) return false;
        v = *p_++;
        return true;
    }
    bool le16(uint32_t &v) {
        if (left() < 2) return false;
        v = p_[0] | uint32_t(p_[1]) << 8;
        p_ += 2;
        return true;
    }
    bool le32(uint32_t &v) {
        if (left() < 4) return false;
        v = p_[0] | uint32_t(p_[1]) << 8 | uint32_t(p_[2]) << 16 | uint32_t(p_[3]) << 24;
        p_ += 4;
        return true;
    }
    bool be32(uint32_t &v) {
        if (left() < 4) return false;
        v = uint32_t(p_[0]) << 24 | uint32_t(p_[1]) << 16 | uint32_t(p_[2]) << 8 | p_[3];
        p_ += 4;
        return true;
    }

private:
    const uint8_t *p_ = nullptr;
    const uint8_t *end_ = nullptr;
};

// A positioned byte stream (a file channel in the library, memory in tests).
// read() returns how many bytes it delivered; fewer than asked means the end.
class Source {
public:
    virtual int32_t read(void *dst, int32_t count) = 0;
    virtual int32_t tell() = 0;
    virtual void seek(int32_t pos) = 0;

protected:
    ~Source() = default;
};

// A Source over bytes in memory.
class MemorySource final : public Source {
public:
    MemorySource(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    int32_t read(void *dst, int32_t count) override {
        if (count <= 0 || pos_ >= size_) return 0;
        size_t n = size_ - pos_ < size_t(count) ? size_ - pos_ : size_t(count);
        std::memcpy(dst, data_ + pos_, n);
        pos_ += n;
        return int32_t(n);
    }
    int32_t tell() override { return int32_t(pos_); }
    void seek(int32_t pos) override { pos_ = pos < 0 ? 0 : size_t(pos); }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

// Reads exactly n bytes from a Source, or reports false.
inline bool read_exact(Source &src, void *dst, size_t n) {
    auto *d = static_cast<uint8_t *>(dst);
    while (n > 0) {
        int32_t step = n > 0x40000000u ? 0x40000000 : int32_t(n);
        int32_t got = src.read(d, step);
        if (got != step) return false;
        d += got;
        n -= size_t(got);
    }
    return true;
}

}  // namespace quorb::imageload
