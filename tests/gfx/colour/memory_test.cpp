// Raw memory fills, copies and run lengths, with guard bytes around every
// range so that a write outside it fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "quorb_olvane.h"

namespace {

// Runs fills, copies and run counts on small buffers and compares the outcome byte for byte. A
// fill or copy test builds a Guarded, hands its address to the library as an int32_t and then
// gives expect the list of bytes that should have changed; everything not listed must still hold
// this value. Run-length tests only read memory, so they check the returned count alone. Most
// cases are table rows, and rows with an empty byte list state that nothing may be written.
constexpr uint8_t kGuard = 0xCC;
// A write that strays by up to 16 bytes still lands inside the vector, where it is noticed and
// reported instead of hitting other heap memory.
constexpr size_t kMargin = 16;
// Each row's writes must fit in here; the longest copy, 32 bytes, uses all of it.
constexpr size_t kSpace = 32;

// kSpace bytes of kGuard with kMargin more on either side.
struct Guarded {
    // The parentheses matter: they ask for 16 + 32 + 16 = 64 bytes of kGuard, whereas braces would
    // make a vector of just two elements.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kMargin + kSpace + kMargin, kGuard);
    uint8_t *data() { return bytes.data() + kMargin; }
    // The library takes addresses as int32_t. The cast keeps the low 32 bits, so the buffer has to
    // lie at an address that 32 bits can hold; one above 2 GB merely comes out negative. The
    // address holds only as long as bytes is not resized.
    int32_t address(size_t offset = 0) {
        return static_cast<int32_t>(reinterpret_cast<uintptr_t>(data() + offset));
    }
    // The whole buffer, margins included, against kGuard with the given bytes at their offsets.
    void expect(const std::vector<std::pair<size_t, std::vector<uint8_t>>> &writes) {
        // Starts from an untouched buffer and lays the listed bytes over it. Where entries overlap
        // the later one wins, and an empty list demands that no byte changed.
        std::vector<uint8_t> want(bytes.size(), kGuard);
        for (const auto &[offset, values] : writes)
            for (size_t i = 0; i < values.size(); ++i) want[kMargin + offset + i] = values[i];
        // Failures are numbered relative to data(): -1 is the last byte of the front margin and 32
        // the first of the back one.
        for (size_t i = 0; i < bytes.size(); ++i)
            EXPECT_EQ(bytes[i], want[i]) << "byte " << static_cast<long>(i) - static_cast<long>(kMargin);
    }
};

// The bytes in written are expected from offset 0 on, in little-endian order: 0x1234 as two bytes
// is 34 12.
struct FillCase {
    int32_t count, value, size;
    std::vector<uint8_t> written;
};

class Fill : public ::testing::TestWithParam<FillCase> {};

TEST_P(Fill, WritesConsecutiveElements) {
    Guarded g;
    FillMemory(g.address(), GetParam().count, GetParam().value, GetParam().size);
    g.expect({{0, GetParam().written}});
}

// The size is a code rather than a byte count. The rows agree with a code read from its low three
// bits, where 0 also means one byte: 9 behaves as 1, and 12 as 4. Values wider than the element
// lose their upper bytes, so 0x1AB stored as one byte is AB.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Fill,
    ::testing::Values(
        FillCase{5, 0x1234, 2, {0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12}},
        FillCase{1, 0xABCD, 2, {0xCD, 0xAB}}, FillCase{2, 0x112233, 3, {0x33, 0x22, 0x11, 0x33, 0x22, 0x11}},
        // Only three bytes of the value are stored.
        FillCase{2, static_cast<int32_t>(0xAABBCCDDu), 3, {0xDD, 0xCC, 0xBB, 0xDD, 0xCC, 0xBB}},
        FillCase{3, 7, 9, {7, 7, 7}}, FillCase{3, 0x1AB, 0, {0xAB, 0xAB, 0xAB}},
        FillCase{7, 0x1AB, 1, {0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}},
        FillCase{2, 0x11223344, 4, {0x44, 0x33, 0x22, 0x11, 0x44, 0x33, 0x22, 0x11}},
        FillCase{1, 0x11223344, 12, {0x44, 0x33, 0x22, 0x11}},
        // Codes 5 to 7 and counts up to 0 write nothing.
        FillCase{3, 7, 5, {}}, FillCase{3, 7, 6, {}}, FillCase{3, 7, 7, {}}, FillCase{0, 7, 1, {}},
        FillCase{-3, 7, 4, {}}, FillCase{INT32_MIN, 7, 2, {}}));

// The start is a byte offset, but the stride counts elements. With start 8, stride -2 and two-byte
// elements each step moves 4 bytes back, giving offsets 8, 4 and 0.
struct StridedCase {
    size_t start;
    int32_t stride, count, value, size;
    std::vector<std::pair<size_t, std::vector<uint8_t>>> written;
};

class StridedFill : public ::testing::TestWithParam<StridedCase> {};

TEST_P(StridedFill, WritesEveryStrideElements) {
    Guarded g;
    const StridedCase &c = GetParam();
    FillMemoryEx(g.address(c.start), c.stride, c.count, c.value, c.size);
    g.expect(c.written);
}

// Backward runs without gaps are listed as one block from their lowest address: start 12 with
// stride -1 and four bytes covers 12, 11, 10 and 9, so the entry begins at 9. A stride of 0 writes
// nothing at all, not even the first element.
INSTANTIATE_TEST_SUITE_P(
    Strides, StridedFill,
    ::testing::Values(StridedCase{0, 4, 3, 0xAB, 1, {{0, {0xAB}}, {4, {0xAB}}, {8, {0xAB}}}},
                      StridedCase{8, -2, 3, 1, 2, {{8, {1, 0}}, {4, {1, 0}}, {0, {1, 0}}}},
                      // Code 0 is one byte; backwards one at a time.
                      StridedCase{12, -1, 4, 0x55, 0, {{9, {0x55, 0x55, 0x55, 0x55}}}},
                      StridedCase{0, 3, 2, 0x77, 9, {{0, {0x77}}, {3, {0x77}}}},
                      StridedCase{0, 1, 3, 0x112233, 3, {{0, {0x33, 0x22, 0x11, 0x33, 0x22, 0x11, 0x33, 0x22, 0x11}}}},
                      StridedCase{0, 2, 2, 0x112233, 3, {{0, {0x33, 0x22, 0x11}}, {6, {0x33, 0x22, 0x11}}}},
                      StridedCase{20, -1, 2, static_cast<int32_t>(0xAABBCCDDu), 4,
                                  {{16, {0xDD, 0xCC, 0xBB, 0xAA, 0xDD, 0xCC, 0xBB, 0xAA}}}},
                      StridedCase{0, 0, 5, 1, 1, {}}, StridedCase{0, 1, 0, 1, 1, {}},
                      StridedCase{0, 1, -1, 1, 4, {}}, StridedCase{0, 1, 3, 1, 5, {}},
                      StridedCase{0, 1, 3, 1, 15, {}}));

class Copy : public ::testing::TestWithParam<int32_t> {};

TEST_P(Copy, CopiesExactlyTheLength) {
    const int32_t length = GetParam();
    Guarded from, to;
    // The bytes 1 to 32 are all different and none equals kGuard, so a copy that is shifted, short
    // or too long shows up at the exact position.
    for (size_t i = 0; i < kSpace; ++i) from.data()[i] = static_cast<uint8_t>(i + 1);
    // The source comes first and the destination second, the reverse of memcpy.
    CopyMemory(from.address(), to.address(), length);
    std::vector<uint8_t> copied;
    // For a negative length this loop does not run, so the whole destination must still be kGuard.
    for (int32_t i = 0; i < length; ++i) copied.push_back(static_cast<uint8_t>(i + 1));
    to.expect({{0, copied}});
}

// Lengths just below, at and just above multiples of four exercise the leftover bytes after the
// last whole word; 0 and negative lengths must copy nothing.
INSTANTIATE_TEST_SUITE_P(Lengths, Copy, ::testing::Values(0, 1, 3, 4, 7, 8, 9, 31, 32, -1, INT32_MIN));

// Word by word in increasing address order: a destination one byte above its
// source sees the bytes the previous word just wrote.
TEST(CopyOverlap, DestinationAboveSourceRepeatsWrittenBytes) {
    Guarded g;
    for (size_t i = 0; i < 10; ++i) g.data()[i] = static_cast<uint8_t>(i);
    // An overlap-aware move would leave 4 in byte 5, and a bytewise copy would spread the 0
    // through bytes 1 to 8. The 3 expected in byte 5 therefore pins down the four-byte steps.
    CopyMemory(g.address(0), g.address(1), 8);
    // Word 0 reads 0 1 2 3 into bytes 1-4; word 1 then reads 3 5 6 7 into bytes 5-8.
    g.expect({{0, {0, 0, 1, 2, 3, 3, 5, 6, 7, 9}}});
}

// With the destination below the source, each word is read before anything overwrites it, so the
// result equals a proper move. Ten bytes are two words and two single bytes; byte 10 is only read,
// hence the repeated 10 at the end.
TEST(CopyOverlap, DestinationBelowSourceMovesDown) {
    Guarded g;
    for (size_t i = 0; i < 11; ++i) g.data()[i] = static_cast<uint8_t>(i);
    CopyMemory(g.address(1), g.address(0), 10);
    g.expect({{0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10}}});
}

struct RunCase {
    const char *what;
    std::vector<uint8_t> bytes;  // placed at offset 4, with guard bytes around
    size_t start;                // offset within bytes
    int32_t direction, maximum, size, value, expected;
};

// Prints the description only; it is what identifies a row in a failure message.
void PrintTo(const RunCase &c, std::ostream *os) { *os << c.what; }

class RunLength : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunLength, CountsEqualElements) {
    Guarded g;
    const RunCase &c = GetParam();
    std::memcpy(g.data() + 4, c.bytes.data(), c.bytes.size());
    // The 4 is where the bytes were placed. A backward count that reaches the front of them meets
    // guard bytes next, which end the run.
    EXPECT_EQ(Olvane_FindRunLength(g.address(4 + c.start), c.direction, c.maximum, c.size, c.value), c.expected);
}

const std::vector<uint8_t> kFives = {7, 0, 5, 0, 5, 0, 5, 0, 7, 0};  // 16-bit 7, 5, 5, 5, 7

// Elements are sign-extended before the comparison, so a byte FF equals -1 and never 255. Only the
// sign of the direction counts: -5 still steps back one element at a time, and 0 goes forward.
// Unlike in the fills, size 0 is not taken as one byte here; it gives 0, as size 3 does.
INSTANTIATE_TEST_SUITE_P(
    Runs, RunLength,
    ::testing::Values(RunCase{"signed bytes match -1", {0xFF, 0xFF, 0x00}, 0, 1, 10, 1, -1, 2},
                      RunCase{"bytes do not match 255", {0xFF, 0xFF, 0x00}, 0, 1, 10, 1, 255, 0},
                      RunCase{"direction 0 is forward", {0xFF, 0xFF, 0x00}, 0, 0, 10, 1, -1, 2},
                      RunCase{"16-bit, at most 2", kFives, 2, 1, 2, 2, 5, 2},
                      RunCase{"16-bit, whole run", kFives, 2, 1, 10, 2, 5, 3},
                      RunCase{"16-bit backward from the last", kFives, 6, -1, 10, 2, 5, 3},
                      RunCase{"16-bit backward, at most 2", kFives, 6, -5, 2, 2, 5, 2},
                      RunCase{"signed 16-bit", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, 0, 1, 10, 2, -1, 2},
                      RunCase{"16-bit 65535 is -1", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, 0, 1, 10, 2, 65535, 0},
                      RunCase{"32-bit words", {0, 0, 0, 0x80, 0, 0, 0, 0x80, 1, 0, 0, 0x80}, 0, 1, 10, 4,
                              INT32_MIN, 2},
                      RunCase{"32-bit backward", {0, 0, 0, 0x80, 0, 0, 0, 0x80, 1, 0, 0, 0x80}, 4, -1, 10, 4,
                              INT32_MIN, 2},
                      RunCase{"first element differs", {1, 2, 2}, 0, 1, 10, 1, 2, 0},
                      RunCase{"maximum 0", {2, 2, 2}, 0, 1, 0, 1, 2, 0},
                      RunCase{"negative maximum", {2, 2, 2}, 0, 1, -4, 1, 2, 0},
                      RunCase{"size 3 is not counted", {2, 2, 2, 2, 2, 2}, 0, 1, 2, 3, 0x020202, 0},
                      RunCase{"size 0 is not counted", {2, 2, 2}, 0, 1, 2, 0, 2, 0}));

}  // namespace
