// zlib/DEFLATE decoding with two-level lookup tables: literal/length codes
// of up to 11 bits and distance codes of up to 8 are found with one access,
// longer ones with two.
#include "imageload/decode/inflate.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>

namespace quorb::imageload {
namespace {

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,    65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr int kLitSymbols = 286;
constexpr int kDistSymbols = 30;

uint32_t reverse_bits(uint32_t code, int length) {
    uint32_t r = 0;
    for (int i = 0; i < length; ++i, code >>= 1) r = r << 1 | (code & 1);
    return r;
}

// Entry kinds; the low four bits of flags count extra bits.
constexpr uint8_t kLiteral = 0x80, kEnd = 0x40, kLink = 0x20, kInvalid = 0x10, kExtraMask = 0x0F;
constexpr HuffEntry kInvalidEntry{0, kInvalid, 0};

constexpr uint32_t kLitRoot = 11, kDistRoot = 8, kCodeLenRoot = 7;
constexpr uint32_t kMaxCodeBits = 15;

// Second-level room for a code of `symbols` symbols: every table serves at
// least two codes (a code with a longer one is complete), and has at most
// 2^(15 - root) entries.
constexpr uint32_t sub_capacity(uint32_t root, uint32_t symbols) {
    return root >= kMaxCodeBits ? 0 : symbols / 2 << (kMaxCodeBits - root);
}
struct Shape {
    uint32_t root, symbols;
};
// By table number: fixed distance, fixed literal/length, distance,
// literal/length, code length.
constexpr Shape kShapes[Inflater::kTables] = {{kDistRoot, 32}, {kLitRoot, 288}, {kDistRoot, 32}, {kLitRoot, 288}, {kCodeLenRoot, 19}};
constexpr uint32_t table_entries(const Shape &s) { return (1u << s.root) + sub_capacity(s.root, s.symbols); }
constexpr uint32_t storage_entries() {
    uint32_t n = 0;
    for (const Shape &s : kShapes) n += table_entries(s);
    return n;
}

HuffEntry entry_for(Inflater::Alphabet alphabet, int sym, int len) {
    switch (alphabet) {
        case Inflater::kLiteralLength:
            if (sym < 256) return {uint8_t(len), kLiteral, uint16_t(sym)};
            if (sym == 256) return {uint8_t(len), kEnd, 0};
            if (sym < 257 + 29) return {uint8_t(len + kLengthExtra[sym - 257]), kLengthExtra[sym - 257], kLengthBase[sym - 257]};
            return kInvalidEntry;
        case Inflater::kDistance:
            if (sym < 30) return {uint8_t(len + kDistExtra[sym]), kDistExtra[sym], kDistBase[sym]};
            return kInvalidEntry;
        case Inflater::kCodeLength: break;
    }
    return {uint8_t(len), 0, uint16_t(sym)};
}

// Bytes a match copy may write past the match's end.
constexpr size_t kCopySlack = 16;

// Copies a match whose room in the output, the match plus kCopySlack, has
// been checked. Copies run in pieces no longer than the distance, so every
// byte read has been written before.
inline void copy_match(uint8_t *at, uint32_t len, uint32_t d) {
    uint8_t *const stop = at + len;
    const uint8_t *src = at - d;
    if (d >= 8) {
        // Most matches are short: one 8-byte piece, then 16 at a time where
        // the distance allows.
        std::memcpy(at, src, 8);
        if (len <= 8) return;
        at += 8;
        src += 8;
        if (d >= 16) {
            do {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(at), _mm_loadu_si128(reinterpret_cast<const __m128i *>(src)));
                at += 16;
                src += 16;
            } while (at < stop);
        } else {
            do {
                std::memcpy(at, src, 8);
                at += 8;
                src += 8;
            } while (at < stop);
        }
    } else if (d == 1) {
        const __m128i v = _mm_set1_epi8(char(at[-1]));
        do {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(at), v);
            at += 16;
        } while (at < stop);
    } else {
        // A repeating pattern shorter than 8: its first 8 bytes one by one,
        // then 8 at a time from the nearest multiple of the period at least
        // 8 back.
        for (int i = 0; i < 8; ++i) at[i] = src[i];
        const uint32_t step = (8 + d - 1) / d * d;
        for (at += 8; at < stop; at += 8) std::memcpy(at, at - step, 8);
    }
}

// The decoder's position, handed to and from the fast loop.
struct Cursor {
    uint32_t bits, nbits;
    const uint8_t *in;
    uint8_t *out;
};

// Symbols while plenty of input and output are left: the state lives in
// locals and every check but the code's own is hoisted. Returns 0 when the
// room runs low, 1 at the end of the block, 2 on bad data. Kept out of line,
// with registers of its own. An iteration consumes at most 48 bits, so its
// refills read at most 10 bytes past where the last one left ip, and it
// writes at most a match and its copy slack.
constexpr ptrdiff_t kFastInput = 12, kFastOutput = 258 + kCopySlack;

// A distance table and the literal/length table after it, at fixed places
// from the distance table's start: one base register reaches all four levels.
constexpr uint32_t kDistSubAt = 1u << kDistRoot;
constexpr uint32_t kLitAt = table_entries(kShapes[Inflater::kDist]);
constexpr uint32_t kLitSubAt = kLitAt + (1u << kLitRoot);
static_assert(Inflater::kFixedLit == Inflater::kFixedDist + 1 && Inflater::kLit == Inflater::kDist + 1);
static_assert(kShapes[Inflater::kFixedDist].root == kDistRoot && kShapes[Inflater::kFixedDist].symbols == kShapes[Inflater::kDist].symbols);

__attribute__((noinline)) int fast_codes(Cursor &c, const uint8_t *in_end, uint8_t *out_begin, uint8_t *out_end,
                                         const HuffEntry *t) {
    uint32_t b = c.bits, n = c.nbits;
    const uint8_t *ip = c.in;
    uint8_t *op = c.out;
    const uint8_t *const in_last = in_end - kFastInput;  // the loop runs while ip <= in_last
    uint8_t *const out_last = out_end - kFastOutput;
    constexpr uint32_t kLitMask = (1u << kLitRoot) - 1, kDistMask = (1u << kDistRoot) - 1;
    int result = 0;
    // At least 24 bits after it; the bits above n are the next input bits
    // or zero, so an entry no longer than n is found right.
    auto fill = [&] {
        uint32_t w;
        std::memcpy(&w, ip, 4);
        b |= w << n;
        ip += (31 - n) >> 3;
        n |= 24;
    };
    auto consume = [&](uint32_t k) {
        b >>= k;
        n -= k;
    };
    // Entries as words: code bits in the low byte, then flags, then value.
    auto word = [](const HuffEntry *at, uint32_t i) {
        uint32_t w;
        std::memcpy(&w, at + i, 4);
        return w;
    };
    constexpr uint32_t kLit = kLiteral << 8, kLnk = kLink << 8;
    // Masks of 0 to 15 bits, kept beside the other locals.
    uint32_t masks[16];
    for (uint32_t i = 0; i < 16; ++i) masks[i] = (1u << i) - 1;
    auto extra_mask = [&masks](uint32_t e) { return masks[e >> 8 & kExtraMask]; };
    // A length or distance: its base plus the extra bits after its code,
    // taken from the buffer before the entry's bits are consumed.
    auto extra_value = [&](uint32_t e) {
        const uint32_t x = e >> 8 & kExtraMask;
        return (e >> 16) + ((b >> ((e & 0xFF) - x)) & masks[x]);
    };
    // The code and its extra bits at once: no entry needs more than 31, so
    // the shift is the entry word's low five bits.
    auto consume_entry = [&](uint32_t e) {
        b >>= e & 31;
        n -= e & 0xFF;
    };
    // The next literal/length entry, looked up right after each refill: a
    // match's copy then runs while the lookup is on its way.
    auto refill_and_look = [&] {
        fill();
        return word(t, kLitAt + (b & kLitMask));
    };
    uint32_t e = refill_and_look();
    while (ip <= in_last && op <= out_last) {
        if (e & kLit) {
            consume(e & 0xFF);
            *op++ = uint8_t(e >> 16);
            // A second literal from the bits left: two first-level codes
            // fit in the 24 bits a refill leaves.
            static_assert(2 * kLitRoot <= 24);
            e = word(t, kLitAt + (b & kLitMask));
            if (e & kLit) {
                consume(e & 0xFF);
                *op++ = uint8_t(e >> 16);
                // A third when its code is whole in the bits left.
                e = word(t, kLitAt + (b & kLitMask));
                if ((e & kLit) && (e & 0xFF) <= n) {
                    consume(e & 0xFF);
                    *op++ = uint8_t(e >> 16);
                }
            }
            e = refill_and_look();
            continue;
        }
        // Links, the end and bad codes share one test, away from the
        // lengths and distances.
        if (e & ((kLink | kEnd | kInvalid) << 8)) {
            if (e & kLnk) {
                consume(e & 0xFF);
                e = word(t, kLitSubAt + (e >> 16) + (b & extra_mask(e)));
                if (e & kLit) {
                    consume(e & 0xFF);
                    *op++ = uint8_t(e >> 16);
                    e = refill_and_look();
                    continue;
                }
            }
            if (e & ((kEnd | kInvalid) << 8)) {
                consume(e & 0xFF);
                result = e & (kEnd << 8) ? 1 : 2;
                break;
            }
        }
        const uint32_t len = extra_value(e);
        consume_entry(e);
        // A refill leaves 32 input bits in the buffer and a length takes at
        // most 20, so a first-level distance index is whole: its lookup need
        // not wait for the refill, which leaves room for the code and its
        // extra bits (a second-level code may need another).
        static_assert(kMaxCodeBits + 5 + kDistRoot <= 32 && kDistRoot + 13 <= 24);
        e = word(t, b & kDistMask);
        fill();
        if (e & ((kLink | kInvalid) << 8)) {
            if (e & kLnk) {
                consume(e & 0xFF);
                e = word(t, kDistSubAt + (e >> 16) + (b & extra_mask(e)));
            }
            if (e & (kInvalid << 8)) {
                result = 2;
                break;
            }
        }
        if (n < (e & 0xFF)) {  // after a second-level code only
            const uint32_t x = e >> 8 & kExtraMask;
            consume((e & 0xFF) - x);
            fill();
            e = (e & ~0xFFu) | x;
        }
        const uint32_t d = extra_value(e);
        consume_entry(e);
        if (d > size_t(op - out_begin)) {
            result = 2;
            break;
        }
        e = refill_and_look();
        copy_match(op, len, d);
        op += len;
    }
    c = Cursor{b, n, ip, op};
    return result;
}

}  // namespace

Inflater::Inflater() {
    storage_ = std::malloc(sizeof(HuffEntry) * storage_entries());
    if (!storage_) return;
    HuffEntry *at = static_cast<HuffEntry *>(storage_);
    for (int t = 0; t < kTables; ++t) {
        HuffTable &table = tables_[t];
        table.root = kShapes[t].root;
        table.sub_capacity = sub_capacity(kShapes[t].root, kShapes[t].symbols);
        table.primary = at;
        table.sub = at + (1u << table.root);
        at += table_entries(kShapes[t]);
    }
}

Inflater::~Inflater() { std::free(storage_); }

InflateStatus Inflater::build(int t, Alphabet alphabet, const uint8_t *lengths, int count) {
    HuffTable &table = tables_[t];
    const uint32_t root = table.root, size = 1u << root;

    int per_length[16] = {};
    for (int i = 0; i < count; ++i) per_length[lengths[i]]++;
    per_length[0] = 0;
    int left = 1, longest = 0;
    for (int len = 1; len <= 15; ++len) {
        left = (left << 1) - per_length[len];
        if (left < 0) return InflateStatus::bad_data;  // over-subscribed
        if (per_length[len]) longest = len;
    }
    // An incomplete code is accepted only as a lone one-bit code (or no code
    // at all) of the literal/length or distance alphabet; its unused half
    // stays marked unused and fails when met.
    if (left > 0 && (alphabet == kCodeLength || longest > 1)) return InflateStatus::bad_data;

    for (uint32_t k = 0; k < size; ++k) table.primary[k] = kInvalidEntry;
    const uint32_t sub_bits = uint32_t(longest) > root ? uint32_t(longest) - root : 0;
    const uint32_t sub_size = 1u << sub_bits;
    uint32_t sub_used = 0;

    uint32_t next[16] = {};
    uint32_t code = 0;
    for (int len = 1; len <= 15; ++len) {
        code = (code + per_length[len - 1]) << 1;
        next[len] = code;
    }
    for (int sym = 0; sym < count; ++sym) {
        const uint32_t len = lengths[sym];
        if (!len) continue;
        const uint32_t c = reverse_bits(next[len]++, int(len));
        HuffEntry e = entry_for(alphabet, sym, int(len));
        if (len <= root) {
            for (uint32_t k = c; k < size; k += 1u << len) table.primary[k] = e;
            continue;
        }
        HuffEntry &link = table.primary[c & (size - 1)];
        if (!(link.flags & kLink)) {
            if (sub_used + sub_size > table.sub_capacity) return InflateStatus::no_memory;  // not met by a complete code
            for (uint32_t k = 0; k < sub_size; ++k) table.sub[sub_used + k] = kInvalidEntry;
            link = HuffEntry{uint8_t(root), uint8_t(kLink | sub_bits), uint16_t(sub_used)};
            sub_used += sub_size;
        }
        if (e.flags != kInvalid) e.bits = uint8_t(len - root + (e.flags & kExtraMask));
        HuffEntry *sub = table.sub + link.value;
        for (uint32_t k = c >> root; k < sub_size; k += 1u << (len - root)) sub[k] = e;
    }
    return InflateStatus::ok;
}

InflateStatus Inflater::run(ByteFeed &feed, uint8_t *out, size_t capacity) {
    produced_ = 0;
    total_ = 0;
    adler_ = 0;
    if (!storage_) return InflateStatus::no_memory;
    if (!fixed_built_) {
        uint8_t lengths[288];
        std::memset(lengths, 8, 144);
        std::memset(lengths + 144, 9, 112);
        std::memset(lengths + 256, 7, 24);
        std::memset(lengths + 280, 8, 8);
        InflateStatus s = build(kFixedLit, kLiteralLength, lengths, 288);
        if (s != InflateStatus::ok) return s;
        std::memset(lengths, 5, 32);
        s = build(kFixedDist, kDistance, lengths, 32);
        if (s != InflateStatus::ok) return s;
        fixed_built_ = true;
    }

    const uint8_t *p = nullptr, *end = nullptr;
    bool ended = false;
    uint32_t bits = 0;    // the bit buffer; bits above nbits are zero or the next input bits
    uint32_t nbits = 0;
    uint32_t phantom = 0; // zero bytes put into the buffer after the input ended
    uint8_t *o = out;
    uint8_t *const oend = out + capacity;
    uint64_t dropped = 0; // bytes decoded after the output was full

    // Brings the buffer above 24 bits. False once bits past the end of the
    // input have been consumed: the data was cut short.
    auto slow_refill = [&]() -> bool {
        while (nbits <= 24) {
            if (p != end) {
                bits |= uint32_t(*p++) << nbits;
                nbits += 8;
            } else if (!ended && feed.next(p, end)) {
                continue;
            } else {
                ended = true;
                if (phantom * 8 > nbits) return false;
                ++phantom;
                nbits += 8;
            }
        }
        return true;
    };
    auto refill = [&]() -> bool {
        if (end - p >= 4) {
            uint32_t w;
            std::memcpy(&w, p, 4);
            bits |= w << nbits;
            p += (31 - nbits) >> 3;
            nbits |= 24;
            return true;
        }
        return slow_refill();
    };
    auto take = [&](uint32_t k) -> uint32_t {
        uint32_t v = bits & ((1u << k) - 1);
        bits >>= k;
        nbits -= k;
        return v;
    };
    // The entry of the next code; needs at least 15 bits in the buffer.
    // Consumes the code's bits (none for an unused code).
    auto decode = [&](const HuffTable &t) -> HuffEntry {
        HuffEntry e = t.primary[bits & ((1u << t.root) - 1)];
        if (e.flags & kLink) {
            bits >>= e.bits;
            nbits -= e.bits;
            e = t.sub[e.value + (bits & ((1u << (e.flags & kExtraMask)) - 1))];
        }
        const uint32_t code = e.bits - (e.flags & kExtraMask);
        bits >>= code;
        nbits -= code;
        return e;
    };

    auto codes = [&](const HuffTable &lit, const HuffTable &dist) -> InflateStatus {
        for (;;) {
            if (end - p >= kFastInput && oend - o >= kFastOutput) {
                Cursor c{bits, nbits, p, o};
                int r = fast_codes(c, end, out, oend, dist.primary);
                bits = c.bits;
                nbits = c.nbits;
                p = c.in;
                o = c.out;
                if (r == 1) return InflateStatus::ok;
                if (r == 2) return InflateStatus::bad_data;
            }
            // One symbol with every check, near the ends of input or output.
            // A literal/length code and its extra bits take at most 20 bits.
            if (nbits < 20 && !refill()) return InflateStatus::bad_data;
            HuffEntry e = decode(lit);
            if (e.flags & kLiteral) {
                if (o != oend) *o++ = uint8_t(e.value);
                else ++dropped;
                continue;
            }
            if (e.flags & kEnd) return InflateStatus::ok;
            if (e.flags & kInvalid) return InflateStatus::bad_data;
            uint32_t len = e.value;
            if (uint32_t x = e.flags & kExtraMask) len += take(x);
            if (nbits < 15 && !refill()) return InflateStatus::bad_data;
            e = decode(dist);
            if (e.flags & kInvalid) return InflateStatus::bad_data;
            uint32_t d = e.value;
            if (uint32_t x = e.flags & kExtraMask) {
                if (nbits < x && !refill()) return InflateStatus::bad_data;
                d += take(x);
            }
            size_t have = size_t(o - out);
            if (d > have + dropped) return InflateStatus::bad_data;  // before the start of the output
            if (o == oend) {
                dropped += len;
                continue;
            }
            if (size_t(oend - o) >= len + kCopySlack) {
                copy_match(o, len, d);
                o += len;
            } else {
                size_t k = size_t(oend - o) < len ? size_t(oend - o) : len;
                for (size_t i = 0; i < k; ++i) o[i] = o[ptrdiff_t(i) - ptrdiff_t(d)];
                o += k;
                dropped += len - k;
            }
        }
    };

    auto dynamic_tables = [&]() -> InflateStatus {
        if (nbits < 14 && !refill()) return InflateStatus::bad_data;
        int nlit = int(take(5)) + 257;
        int ndist = int(take(5)) + 1;
        int nclen = int(take(4)) + 4;
        if (nlit > kLitSymbols || ndist > kDistSymbols) return InflateStatus::bad_data;
        uint8_t clen[19] = {};
        for (int i = 0; i < nclen; ++i) {
            if (nbits < 3 && !refill()) return InflateStatus::bad_data;
            clen[kCodeLengthOrder[i]] = uint8_t(take(3));
        }
        InflateStatus s = build(kCodeLen, kCodeLength, clen, 19);
        if (s != InflateStatus::ok) return s;
        uint8_t lengths[kLitSymbols + kDistSymbols];
        int total = nlit + ndist;
        for (int i = 0; i < total;) {
            if (nbits < 15 && !refill()) return InflateStatus::bad_data;
            HuffEntry e = decode(tables_[kCodeLen]);
            if (e.flags & kInvalid) return InflateStatus::bad_data;
            const uint32_t sym = e.value;
            if (sym < 16) {
                lengths[i++] = uint8_t(sym);
                continue;
            }
            uint8_t value = 0;
            uint32_t repeat;
            if (sym == 16) {
                if (i == 0) return InflateStatus::bad_data;
                value = lengths[i - 1];
                repeat = 3 + take(2);
            } else if (sym == 17) {
                repeat = 3 + take(3);
            } else {
                repeat = 11 + take(7);
            }
            if (i + int(repeat) > total) return InflateStatus::bad_data;
            std::memset(lengths + i, value, repeat);
            i += int(repeat);
        }
        if (lengths[256] == 0) return InflateStatus::bad_data;  // no end-of-block code
        s = build(kLit, kLiteralLength, lengths, nlit);
        if (s != InflateStatus::ok) return s;
        return build(kDist, kDistance, lengths + nlit, ndist);
    };

    InflateStatus status = InflateStatus::ok;
    auto finish = [&](InflateStatus s) {
        produced_ = size_t(o - out);
        total_ = produced_ + dropped;
        return s;
    };

    // The zlib header: method, window and check bits are not examined.
    if (!refill()) return finish(InflateStatus::bad_data);
    take(16);

    bool final_block = false;
    do {
        if (nbits < 3 && !refill()) return finish(InflateStatus::bad_data);
        final_block = take(1) != 0;
        uint32_t type = take(2);
        if (type == 0) {
            take(nbits & 7);
            if (nbits < 16 && !refill()) return finish(InflateStatus::bad_data);
            uint32_t len = take(16);
            if (nbits < 16 && !refill()) return finish(InflateStatus::bad_data);
            uint32_t nlen = take(16);
            if (nlen != (~len & 0xFFFF)) return finish(InflateStatus::stored_length);
            while (len && nbits >= 8) {
                uint8_t v = uint8_t(take(8));
                if (o != oend) *o++ = v;
                else ++dropped;
                --len;
            }
            if (phantom * 8 > nbits) return finish(InflateStatus::bad_data);
            if (len) {
                // The buffer is empty: what stays above it are the bytes
                // copied now, so it must not keep them.
                bits = 0;
                phantom = 0;
            }
            while (len) {
                if (p == end) {
                    if (ended || !feed.next(p, end)) {
                        ended = true;
                        return finish(InflateStatus::bad_data);
                    }
                    continue;
                }
                uint32_t n = size_t(end - p) < len ? uint32_t(end - p) : len;
                uint32_t room = size_t(oend - o) < n ? uint32_t(oend - o) : n;
                if (room) std::memcpy(o, p, room);
                o += room;
                dropped += n - room;
                p += n;
                len -= n;
            }
        } else if (type == 1) {
            status = codes(tables_[kFixedLit], tables_[kFixedDist]);
        } else if (type == 2) {
            status = dynamic_tables();
            if (status == InflateStatus::ok) status = codes(tables_[kLit], tables_[kDist]);
        }
        // Type 3 holds nothing; the loop goes on to the final-block test.
        if (status != InflateStatus::ok) return finish(status);
    } while (!final_block);
    if (phantom * 8 > nbits) return finish(InflateStatus::bad_data);

    // The Adler-32 trailer, taken as it comes; missing bytes read as zero.
    take(nbits & 7);
    for (int i = 0; i < 4; ++i) {
        uint32_t v = 0;
        if (nbits >= 8) {
            v = take(8);
        } else {
            while (p == end && !ended && feed.next(p, end)) {
            }
            if (p != end) v = *p++;
            else ended = true;
        }
        adler_ = adler_ << 8 | v;
    }
    return finish(InflateStatus::ok);
}

}  // namespace quorb::imageload
