// The DEFLATE decoder: hand-made streams for each rule and each fault, and
// (on Linux) every block type and level zlib writes, against zlib's inflate.
#include <gtest/gtest.h>

#include <algorithm>

#include "imageload/decode/inflate.h"
#include "writers.h"

#ifdef QUORB_HAVE_REFERENCE_CODECS
#include <zlib.h>
#endif

namespace qi = quorb::imageload;
using namespace imgtest;

namespace {

// Hands out the stream in pieces of `piece` bytes, with an empty piece
// between every two, as chunk boundaries would.
class PieceFeed final : public qi::ByteFeed {
public:
    PieceFeed(const Bytes &data, size_t piece) : data_(data), piece_(piece ? piece : data.size()) {}
    bool next(const uint8_t *&begin, const uint8_t *&end) override {
        if (pos_ >= data_.size()) return false;
        begin = end = data_.data() + pos_;
        if ((empty_ = !empty_)) return true;
        size_t n = data_.size() - pos_ < piece_ ? data_.size() - pos_ : piece_;
        end = begin + n;
        pos_ += n;
        return true;
    }

private:
    const Bytes &data_;
    size_t piece_, pos_ = 0;
    bool empty_ = false;
};

struct Inflated {
    qi::InflateStatus status;
    Bytes out;
    uint64_t total;
    uint32_t adler;
};

constexpr uint8_t kGuardByte = 0xEE;

// Decodes into a buffer of `capacity` bytes followed by guard bytes that must
// stay untouched.
Inflated inflate(const Bytes &z, size_t capacity, size_t piece = 0) {
    Bytes buf(capacity + 64, kGuardByte);
    qi::Inflater inflater;
    PieceFeed feed(z, piece);
    qi::InflateStatus s = inflater.run(feed, buf.data(), capacity);
    for (size_t i = capacity; i < buf.size(); ++i) EXPECT_EQ(buf[i], kGuardByte) << "write past the output at " << i;
    buf.resize(inflater.produced());
    return {s, buf, inflater.total(), inflater.adler()};
}

Bytes text(size_t n) {
    static const char *words[] = {"pixel ", "row ", "filter ", "the ", "bank ", "of ", "images ", "\n"};
    Bytes b;
    Noise r(7);
    while (b.size() < n) {
        const char *w = words[r.next() % 8];
        b.insert(b.end(), w, w + std::strlen(w));
    }
    b.resize(n);
    return b;
}

// A fixed block of `literal` bytes and (length, distance) pairs.
struct Item {
    uint32_t length, distance;  // length 0: distance holds a literal byte
};
Bytes fixed_block(const std::vector<Item> &items, bool final_block = true, BitWriter *into = nullptr) {
    BitWriter own;
    BitWriter &w = into ? *into : own;
    Codes lit(fixed_lit_lengths()), dist(std::vector<uint8_t>(30, 5));
    w.bits(final_block, 1);
    w.bits(1, 2);
    for (const Item &it : items) {
        if (it.length == 0) {
            lit.put(w, it.distance);
        } else {
            put_length(w, lit, it.length);
            put_distance(w, dist, it.distance);
        }
    }
    lit.put(w, 256);
    return into ? Bytes{} : zlib_wrap(w.take());
}

// ---- The rules of the format ---------------------------------------------

struct RuleCase {
    const char *name;
    Bytes stream;
    Bytes expected;
    bool standard = true;  // valid DEFLATE, as other decoders read it too
};

Bytes stored_with(uint16_t len, uint16_t nlen, const Bytes &data) {
    BitWriter w;
    w.bits(1, 1);
    w.bits(0, 2);
    w.align();
    Bytes hdr;
    put16le(hdr, len);
    put16le(hdr, nlen);
    for (uint8_t v : hdr) w.byte(v);
    for (uint8_t v : data) w.byte(v);
    return zlib_wrap(w.take());
}

std::vector<RuleCase> rule_cases() {
    std::vector<RuleCase> cases;
    cases.push_back({"StoredFiveBytes", stored_with(5, 0xFFFA, {'h', 'e', 'l', 'l', 'o'}), {'h', 'e', 'l', 'l', 'o'}});
    cases.push_back({"OverlappingCopyRepeats", fixed_block({{0, 0x41}, {10, 1}}), Bytes(11, 0x41)});
    cases.push_back({"CopyFromFurtherBack", fixed_block({{0, 'a'}, {0, 'b'}, {0, 'c'}, {7, 3}}), Bytes{'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a'}});
    {
        // A block of type 3, then a final fixed block.
        BitWriter w;
        w.bits(0, 1);
        w.bits(3, 2);
        fixed_block({{0, 'x'}, {0, 'y'}}, true, &w);
        cases.push_back({"ReservedBlockTypeYieldsNothing", zlib_wrap(w.take()), Bytes{'x', 'y'}, false});
    }
    {
        // Header check bits and Adler-32 both wrong.
        Bytes z = stored_with(3, 0xFFFC, {1, 2, 3});
        z[0] = 0x00;
        z[1] = 0x00;
        z[z.size() - 1] ^= 0xFF;
        cases.push_back({"HeaderAndChecksumNotExamined", z, Bytes{1, 2, 3}});
    }
    {
        // Dynamic block with one distance code of one bit (an incomplete
        // code DEFLATE allows) and a literal code with every length 1 to 9.
        std::vector<uint8_t> lit(257, 0);
        lit[256] = 1;
        lit['a'] = 2;
        lit['b'] = 3;
        lit.resize(258);
        lit[257] = 3;  // length 3
        std::vector<uint8_t> dist{1};
        BitWriter w;
        dynamic_header(w, true, 258, 1, plain_ops(lit, dist));
        Codes lc(lit), dc(dist);
        lc.put(w, 'a');
        lc.put(w, 'b');
        lc.put(w, 257);
        dc.put(w, 0);
        lc.put(w, 256);
        cases.push_back({"LoneOneBitDistanceCode", zlib_wrap(w.take()), Bytes{'a', 'b', 'b', 'b', 'b'}});
    }
    {
        // Code lengths given with the repeat symbols 16, 17 and 18: 'A' to
        // 'D' three bits, end of block and length 3 two bits each.
        std::vector<LengthOp> ops{{18, 65 - 11}, {3, 0},  {16, 0}, {18, 138 - 11}, {17, 10 - 3},
                                  {18, 39 - 11}, {2, 0},  {2, 0},  {1, 0},        {1, 0}};
        std::vector<uint8_t> lit(258, 0);
        for (int c = 'A'; c <= 'D'; ++c) lit[c] = 3;
        lit[256] = lit[257] = 2;
        BitWriter w;
        dynamic_header(w, true, 258, 2, ops);
        Codes lc(lit), dc({1, 1});
        for (int c = 'A'; c <= 'D'; ++c) lc.put(w, c);
        lc.put(w, 257);
        dc.put(w, 0);
        lc.put(w, 256);
        cases.push_back({"RepeatSymbolsInCodeLengths", zlib_wrap(w.take()), Bytes{'A', 'B', 'C', 'D', 'D', 'D', 'D'}});
    }
    {
        // Three dynamic blocks whose literal codes each need 128 second-level
        // tables: tables of earlier blocks are reused.
        std::vector<uint8_t> lit(257, 9);
        lit[256] = 1;
        BitWriter w;
        Bytes expected;
        for (int block = 0; block < 3; ++block) {
            dynamic_header(w, block == 2, 257, 1, plain_ops(lit, {1}));
            Codes lc(lit);
            for (uint32_t s = 0; s < 256; s += 5) {
                lc.put(w, (s + block) & 0xFF);
                expected.push_back(uint8_t(s + block));
            }
            lc.put(w, 256);
        }
        cases.push_back({"SecondLevelTablesReusedAcrossBlocks", zlib_wrap(w.take()), expected});
    }
    {
        Bytes data = text(70000);
        cases.push_back({"StoredBlocksAcrossPieces", zlib_stored(data, 30000), data});
    }
    return cases;
}

class InflateRule : public ::testing::TestWithParam<RuleCase> {};
// Bytes after the stream change nothing; with them, short streams also go
// through the decoder's path for long input.
Bytes padded(Bytes z) {
    z.insert(z.end(), 32, 0xFF);
    return z;
}

TEST_P(InflateRule, Decodes) {
    for (const Bytes &z : {GetParam().stream, padded(GetParam().stream)})
        for (size_t piece : {size_t(0), size_t(1), size_t(3)}) {
            Inflated r = inflate(z, GetParam().expected.size() + 300, piece);
            EXPECT_EQ(r.status, qi::InflateStatus::ok) << "piece " << piece;
            EXPECT_EQ(r.out, GetParam().expected) << "piece " << piece;
        }
}
INSTANTIATE_TEST_SUITE_P(Streams, InflateRule, ::testing::ValuesIn(rule_cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Faults ----------------------------------------------------------------

struct FaultCase {
    const char *name;
    Bytes stream;
    qi::InflateStatus status;
    bool cut = false;  // the fault is the missing end: nothing may follow
};

Bytes dynamic_with(uint32_t nlit, uint32_t ndist, const std::vector<LengthOp> &ops, const std::vector<uint8_t> &tail_bits = {}) {
    BitWriter w;
    dynamic_header(w, true, nlit, ndist, ops);
    for (uint8_t b : tail_bits) w.bits(b, 8);
    return zlib_wrap(w.take());
}

std::vector<FaultCase> fault_cases() {
    using S = qi::InflateStatus;
    std::vector<FaultCase> cases;
    cases.push_back({"StoredLengthCheck", stored_with(5, 0xFFFB, {1, 2, 3, 4, 5}), S::stored_length});
    cases.push_back({"DistanceBeforeStart", fixed_block({{0, 'a'}, {3, 2}}), S::bad_data});
    cases.push_back({"CopyAtStart", fixed_block({{3, 1}}), S::bad_data});
    {
        std::vector<Item> items;
        for (int i = 0; i < 40; ++i) items.push_back({0, uint32_t('a' + i % 26)});
        items.push_back({10, 41});
        cases.push_back({"DistanceOneBeforeStart", fixed_block(items), S::bad_data});
        items.back() = {10, 40};
        items.push_back({3, 300});
        cases.push_back({"DistanceBeforeStartLater", fixed_block(items), S::bad_data});
    }
    {
        // Literal/length symbol 286 of the fixed code.
        BitWriter w;
        w.bits(1, 1);
        w.bits(1, 2);
        Codes(fixed_lit_lengths()).put(w, 286);
        w.bits(0, 16);
        cases.push_back({"FixedLengthSymbol286", zlib_wrap(w.take()), S::bad_data});
    }
    {
        // Distance symbol 30 of the fixed code.
        BitWriter w;
        Codes lit(fixed_lit_lengths());
        w.bits(1, 1);
        w.bits(1, 2);
        lit.put(w, 'a');
        lit.put(w, 257);
        w.code(30, 5);
        w.bits(0, 16);
        cases.push_back({"FixedDistanceSymbol30", zlib_wrap(w.take()), S::bad_data});
    }
    {
        Bytes z = fixed_block({{0, 'a'}, {0, 'b'}, {0, 'c'}, {0, 'd'}, {0, 'e'}, {0, 'f'}});
        z.resize(5);  // header and part of the block
        cases.push_back({"CutShort", z, S::bad_data, true});
        cases.push_back({"Empty", Bytes{}, S::bad_data, true});
    }
    std::vector<uint8_t> ok_lit(257, 0);
    ok_lit['a'] = 1;
    ok_lit[256] = 1;
    {
        std::vector<uint8_t> lit(257, 0);
        lit['a'] = 1;
        lit['b'] = 1;
        lit[256] = 1;  // three one-bit codes
        cases.push_back({"LiteralCodeOversubscribed", dynamic_with(257, 1, plain_ops(lit, {1})), S::bad_data});
    }
    {
        std::vector<uint8_t> lit(257, 0);
        lit['a'] = 2;
        lit[256] = 2;  // half the code space unused
        cases.push_back({"LiteralCodeIncomplete", dynamic_with(257, 1, plain_ops(lit, {1})), S::bad_data});
    }
    {
        std::vector<uint8_t> lit(257, 0);
        lit['a'] = 1;
        lit['b'] = 1;
        cases.push_back({"NoEndOfBlockCode", dynamic_with(257, 1, plain_ops(lit, {1})), S::bad_data});
    }
    cases.push_back({"DistanceCodeOversubscribed", dynamic_with(257, 3, plain_ops(ok_lit, {1, 1, 1})), S::bad_data});
    cases.push_back({"DistanceCodeIncomplete", dynamic_with(257, 2, plain_ops(ok_lit, {2, 2})), S::bad_data});
    {
        std::vector<LengthOp> ops{{16, 0}};
        cases.push_back({"RepeatWithNothingBefore", dynamic_with(257, 1, ops), S::bad_data});
    }
    {
        std::vector<LengthOp> ops{{18, 127}, {18, 127}, {18, 127}};  // 414 lengths for 258
        cases.push_back({"RepeatPastTheEnd", dynamic_with(257, 1, ops), S::bad_data});
    }
    cases.push_back({"TooManyLiteralCodes", dynamic_with(287, 1, {}), S::bad_data});
    cases.push_back({"TooManyDistanceCodes", dynamic_with(257, 31, {}), S::bad_data});
    {
        // A code-length code that is over-subscribed / incomplete.
        for (int kind = 0; kind < 2; ++kind) {
            BitWriter w;
            w.bits(1, 1);
            w.bits(2, 2);
            w.bits(0, 5);
            w.bits(0, 5);
            w.bits(19 - 4, 4);
            for (int i = 0; i < 19; ++i) w.bits(kind == 0 ? 1 : (i < 2 ? 2 : 0), 3);
            w.bits(0, 32);
            cases.push_back({kind == 0 ? "CodeLengthCodeOversubscribed" : "CodeLengthCodeIncomplete", zlib_wrap(w.take()), S::bad_data});
        }
    }
    {
        // An incomplete lone one-bit literal code: its unused half is met.
        std::vector<uint8_t> lit(257, 0);
        lit[256] = 1;
        BitWriter w;
        dynamic_header(w, true, 257, 1, plain_ops(lit, {0}));
        w.code(1, 1);
        cases.push_back({"UnusedCodeMet", zlib_wrap(w.take()), S::bad_data});
    }
    {
        // No distance code at all, then a length symbol.
        std::vector<uint8_t> lit(258, 0);
        lit[256] = 1;
        lit[257] = 1;
        BitWriter w;
        dynamic_header(w, true, 258, 1, plain_ops(lit, {0}));
        Codes lc(lit);
        lc.put(w, 257);
        w.bits(0, 16);
        cases.push_back({"LengthWithoutDistanceCode", zlib_wrap(w.take()), S::bad_data});
    }
    return cases;
}

class InflateFault : public ::testing::TestWithParam<FaultCase> {};
TEST_P(InflateFault, Fails) {
    std::vector<Bytes> streams{GetParam().stream};
    if (!GetParam().cut) streams.push_back(padded(GetParam().stream));
    for (const Bytes &z : streams)
        for (size_t piece : {size_t(0), size_t(1)}) {
            Inflated r = inflate(z, 4096, piece);
            EXPECT_EQ(r.status, GetParam().status) << "piece " << piece << " size " << z.size();
        }
}
INSTANTIATE_TEST_SUITE_P(Streams, InflateFault, ::testing::ValuesIn(fault_cases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Inflate, OutputBeyondCapacityIsDecodedButNotWritten) {
    Bytes data = text(5000);
    for (const Bytes &z : {zlib_stored(data, 700), fixed_block({{0, 'q'}, {258, 1}, {258, 1}, {100, 200}})}) {
        Inflated full = inflate(z, 100000);
        ASSERT_EQ(full.status, qi::InflateStatus::ok);
        for (size_t cap : {size_t(0), size_t(1), size_t(37), full.out.size() - 1}) {
            Inflated r = inflate(z, cap);
            EXPECT_EQ(r.status, qi::InflateStatus::ok);
            EXPECT_EQ(r.out, Bytes(full.out.begin(), full.out.begin() + cap));
            EXPECT_EQ(r.total, full.out.size());
        }
    }
}

TEST(Inflate, ReturnsTheTrailerAsRead) {
    Inflated r = inflate(zlib_stored({9, 8, 7}), 16);
    EXPECT_EQ(r.adler, adler32({9, 8, 7}));
    // A trailer cut off reads its missing bytes as zero.
    Bytes z = zlib_stored({9, 8, 7});
    z.resize(z.size() - 2);
    r = inflate(z, 16);
    EXPECT_EQ(r.status, qi::InflateStatus::ok);
    EXPECT_EQ(r.adler, adler32({9, 8, 7}) & 0xFFFF0000u);
}

// ---- Matches and the ends of the input and the output ----------------------

// What a list of items yields, copying matches byte by byte.
Bytes model(const std::vector<Item> &items) {
    Bytes out;
    for (const Item &it : items) {
        if (it.length == 0) {
            out.push_back(uint8_t(it.distance));
            continue;
        }
        for (uint32_t i = 0; i < it.length; ++i) out.push_back(out[out.size() - it.distance]);
    }
    return out;
}

// Random literals, then matches of every distance up to 40 with lengths
// around the copy widths (8 and 16 bytes), each followed by a literal.
std::vector<Item> copy_items() {
    std::vector<Item> items;
    Noise r(5);
    for (int i = 0; i < 64; ++i) items.push_back({0, r.next()});
    for (uint32_t d = 1; d <= 40; ++d)
        for (uint32_t len : {3u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 24u, 33u, 100u, 258u}) {
            items.push_back({len, d});
            items.push_back({0, r.next()});
        }
    return items;
}

TEST(Inflate, MatchesOfEveryShortDistanceAndCopyWidth) {
    const std::vector<Item> items = copy_items();
    const Bytes expected = model(items);
    const Bytes z = fixed_block(items);
    for (const Bytes &stream : {z, padded(z)})
        for (size_t piece : {size_t(0), size_t(1), size_t(7)}) {
            Inflated r = inflate(stream, expected.size(), piece);
            EXPECT_EQ(r.status, qi::InflateStatus::ok) << "piece " << piece;
            EXPECT_EQ(r.out, expected) << "piece " << piece;
        }
}

// The input ends at every offset from where the fast loop must stop (bytes
// after the stream and pieces of every size), and the output at every point
// of the last matches, some crossing it.
TEST(Inflate, FastLoopStopsAtEveryPlaceNearTheEnds) {
    std::vector<Item> items = copy_items();
    items.resize(items.size() - 40);  // keep the output small
    for (uint32_t len : {258u, 3u, 200u, 4u, 9u}) items.push_back({len, 300});
    const Bytes expected = model(items);
    const Bytes z = fixed_block(items);
    for (size_t extra = 0; extra <= 16; ++extra) {
        Bytes stream = z;
        stream.insert(stream.end(), extra, 0xA5);
        for (size_t cut = 0; cut <= 300; ++cut) {
            const size_t capacity = expected.size() - cut;
            Inflated r = inflate(stream, capacity);
            ASSERT_EQ(r.status, qi::InflateStatus::ok) << extra << " after, capacity " << capacity;
            ASSERT_EQ(r.out, Bytes(expected.begin(), expected.begin() + ptrdiff_t(capacity))) << extra << " after, capacity " << capacity;
            ASSERT_EQ(r.total, expected.size());
        }
    }
    for (size_t piece = 2; piece <= 24; ++piece) {
        Inflated r = inflate(z, expected.size(), piece);
        EXPECT_EQ(r.status, qi::InflateStatus::ok) << "piece " << piece;
        EXPECT_EQ(r.out, expected) << "piece " << piece;
    }
}

// A complete code of `count` symbols: the first `short_codes` get lengths 1,
// 2, 3 ..., the rest 14 and 15 bits, as many of each as fill the code.
std::vector<uint8_t> long_code(const std::vector<uint32_t> &order, uint32_t count, uint32_t short_codes) {
    std::vector<uint8_t> lengths(count, 0);
    const uint32_t rest = count - short_codes, space = 1u << (15 - short_codes);  // in 15-bit units
    const uint32_t fourteen = space - rest;                                         // 2 units each, the others 1
    for (uint32_t i = 0; i < count; ++i) lengths[order[i]] = uint8_t(i < short_codes ? i + 1 : i < short_codes + fourteen ? 14 : 15);
    return lengths;
}

// Literal/length and distance codes of up to 15 bits (both second-level
// tables), every length and distance symbol, distances up to 32768.
struct LongCodeStream {
    Bytes z, expected;
};
constexpr uint32_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,    65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
// Items after 33000 literals, so that every distance reaches back into them.
std::vector<Item> after_literals(Noise &r) {
    std::vector<Item> items;
    for (int i = 0; i < 33000; ++i) items.push_back({0, r.next()});
    return items;
}
// The items coded with the long codes above ('x' has a one-bit code).
LongCodeStream long_code_stream(const std::vector<Item> &items) {
    std::vector<uint32_t> lit_order{'x', 285, 256, 'y', 257, 'z'}, dist_order;
    for (uint32_t s = 0; s < 286; ++s)
        if (std::find(lit_order.begin(), lit_order.end(), s) == lit_order.end()) lit_order.push_back(s);
    for (uint32_t s = 0; s < 30; ++s) dist_order.push_back(s);
    const std::vector<uint8_t> lit = long_code(lit_order, 286, 6), dist = long_code(dist_order, 30, 10);
    BitWriter w;
    dynamic_header(w, true, 286, 30, plain_ops(lit, dist));
    Codes lc(lit), dc(dist);
    for (const Item &it : items) {
        if (it.length == 0) {
            lc.put(w, it.distance);
        } else {
            put_length(w, lc, it.length);
            put_distance(w, dc, it.distance);
        }
    }
    lc.put(w, 256);
    Bytes expected = model(items);
    return {zlib_wrap(w.take(), adler32(expected)), expected};
}
LongCodeStream long_code_stream() {
    Noise r(17);
    std::vector<Item> items = after_literals(r);
    const uint32_t *const dist_base = kDistBase;
    uint32_t len = 3;
    for (uint32_t s = 0; s < 30; ++s) {
        const uint32_t last = s == 29 ? 32768 : dist_base[s + 1] - 1;
        for (uint32_t d : {dist_base[s], last, (dist_base[s] + last) / 2}) {
            items.push_back({len, d});
            items.push_back({0, r.next()});
            len = len == 258 ? 3 : len + 7 > 258 ? 258 : len + 7;
        }
    }
    for (uint32_t l = 3; l <= 258; ++l) items.push_back({l, 32768 - l});
    return long_code_stream(items);
}

TEST(Inflate, LongCodesAndLongDistances) {
    const LongCodeStream s = long_code_stream();
    for (const Bytes &stream : {s.z, padded(s.z)})
        for (size_t piece : {size_t(0), size_t(1), size_t(4093)}) {
            Inflated r = inflate(stream, s.expected.size(), piece);
            EXPECT_EQ(r.status, qi::InflateStatus::ok) << "piece " << piece;
            EXPECT_EQ(r.out, s.expected) << "piece " << piece;
        }
}

// A length of the longest code and most extra bits (20 bits) before every
// distance code, the pair at each of 32 bit offsets (0 to 31 one-bit
// literals before it): the distance code starts wherever a refill leaves it.
TEST(Inflate, LongestLengthsBeforeEveryDistanceAtEveryOffset) {
    Noise r(23);
    std::vector<Item> items = after_literals(r);
    uint32_t len = 227;
    for (uint32_t skew = 0; skew < 32; ++skew)
        for (uint32_t s = 0; s < 30; ++s) {
            const uint32_t last = s == 29 ? 32768 : kDistBase[s + 1] - 1;
            for (uint32_t i = 0; i < skew; ++i) items.push_back({0, 'x'});
            items.push_back({len, s % 2 ? last : kDistBase[s]});
            len = len == 257 ? 227 : len + 1;  // the lengths of the one 5-extra-bit symbol
        }
    const LongCodeStream stream = long_code_stream(items);
    for (size_t piece : {size_t(0), size_t(3)}) {
        Inflated out = inflate(stream.z, stream.expected.size(), piece);
        EXPECT_EQ(out.status, qi::InflateStatus::ok) << "piece " << piece;
        EXPECT_EQ(out.out, stream.expected) << "piece " << piece;
    }
}

// ---- Against zlib ------------------------------------------------------------

#ifdef QUORB_HAVE_REFERENCE_CODECS

Bytes sample(int kind, size_t n) {
    Noise r(uint32_t(kind) + 11);
    Bytes b(n);
    switch (kind) {
        case 0: return text(n);
        case 1:
            for (auto &v : b) v = r.next();
            return b;
        case 2:  // long runs
            for (size_t i = 0; i < n;) {
                uint8_t v = r.next(), len = r.next();
                for (int k = 0; k <= len && i < n; ++k) b[i++] = v;
            }
            return b;
        default:  // smooth gradients, like photographs
            for (size_t i = 0; i < n; ++i) b[i] = uint8_t((i % 251) + (r.next() & 7));
            return b;
    }
}

Bytes zlib_compress(const Bytes &data, int level, int strategy) {
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
    Bytes out(deflateBound(&zs, uLong(data.size())) + 16);
    zs.next_in = const_cast<Bytef *>(data.data());
    zs.avail_in = uInt(data.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

Bytes zlib_inflate(const Bytes &z, size_t expected_size) {
    Bytes out(expected_size + 1);
    uLongf n = uLongf(out.size());
    EXPECT_EQ(uncompress(out.data(), &n, z.data(), uLong(z.size())), Z_OK);
    out.resize(n);
    return out;
}

struct Strategy {
    const char *name;
    int value;
};
constexpr Strategy kStrategies[] = {{"Default", Z_DEFAULT_STRATEGY}, {"Filtered", Z_FILTERED},
                                    {"HuffmanOnly", Z_HUFFMAN_ONLY}, {"Rle", Z_RLE}, {"Fixed", Z_FIXED}};

std::string zlib_case_name(const ::testing::TestParamInfo<std::tuple<int, int, int>> &info) {
    static const char *const kinds[] = {"Text", "Random", "Runs", "Gradient"};
    return std::string(kinds[std::get<0>(info.param)]) + "Level" + std::to_string(std::get<1>(info.param)) +
           kStrategies[std::get<2>(info.param)].name;
}

class AgainstZlib : public ::testing::TestWithParam<std::tuple<int, int, int>> {};
TEST_P(AgainstZlib, SameBytes) {
    auto [kind, level, strategy] = GetParam();
    for (size_t n : {size_t(0), size_t(1), size_t(50000)}) {
        Bytes data = sample(kind, n);
        Bytes z = zlib_compress(data, level, kStrategies[strategy].value);
        Bytes reference = zlib_inflate(z, n);
        ASSERT_EQ(reference, data);
        for (size_t piece : {size_t(0), size_t(1), size_t(8191)}) {
            Inflated r = inflate(z, n, piece);
            EXPECT_EQ(r.status, qi::InflateStatus::ok) << "size " << n << " piece " << piece;
            EXPECT_EQ(r.out, reference) << "size " << n << " piece " << piece;
            EXPECT_EQ(r.adler, adler32(data));
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Levels, AgainstZlib,
                         ::testing::Combine(::testing::Range(0, 4), ::testing::Range(0, 10), ::testing::Range(0, 5)),
                         zlib_case_name);

// Streams of our own writer (repeat symbols, lone codes) are valid DEFLATE:
// zlib reads them the same.
// (A reserved block type is skipped here but refused by zlib.)
TEST_P(InflateRule, ZlibAgrees) {
    Bytes z = GetParam().stream;
    z[0] = 0x78;
    z[1] = 0x01;
    z_stream zs{};
    ASSERT_EQ(inflateInit2(&zs, -15), Z_OK);  // raw: the trailer is not ours
    Bytes out(GetParam().expected.size() + 16);
    zs.next_in = z.data() + 2;
    zs.avail_in = uInt(z.size() - 6);
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    int result = inflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    inflateEnd(&zs);
    if (!GetParam().standard) {
        EXPECT_NE(result, Z_STREAM_END);
        return;
    }
    EXPECT_EQ(result, Z_STREAM_END);
    EXPECT_EQ(out, GetParam().expected);
}

TEST(Inflate, ZlibReadsTheLongCodesTheSame) {
    const LongCodeStream s = long_code_stream();
    EXPECT_EQ(zlib_inflate(s.z, s.expected.size()), s.expected);
}

TEST_P(InflateFault, ZlibRefusesToo) {
    const Bytes &z = GetParam().stream;
    size_t header = z.size() < 2 ? z.size() : 2;
    z_stream zs{};
    ASSERT_EQ(inflateInit2(&zs, -15), Z_OK);
    Bytes out(4096);
    zs.next_in = const_cast<Bytef *>(z.data()) + header;
    zs.avail_in = uInt(z.size() - header);
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    EXPECT_NE(inflate(&zs, Z_FINISH), Z_STREAM_END);
    inflateEnd(&zs);
}

#endif

}  // namespace
