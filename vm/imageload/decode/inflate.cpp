// zlib/DEFLATE decoding with two-level lookup tables of 8-bit indexes.
#include "imageload/decode/inflate.h"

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

}  // namespace

Inflater::Inflater() { std::memset(primary_, 0, sizeof primary_); }

Inflater::~Inflater() {
    for (HuffEntry *t : level2_) std::free(t);
}

void Inflater::release_second_level(int t) {
    for (uint8_t &o : owner_)
        if (o == t + 1) o = 0;
}

InflateStatus Inflater::build(int t, const uint8_t *lengths, int count) {
    // The tables a rebuilt code used are free again, so a stream of many
    // dynamic blocks never runs out of them.
    release_second_level(t);
    HuffEntry *table = primary_[t];
    std::memset(table, 0, sizeof primary_[t]);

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
    if (left > 0 && (t == kCodeLen || longest > 1)) return InflateStatus::bad_data;

    uint32_t next[16] = {};
    uint32_t code = 0;
    for (int len = 1; len <= 15; ++len) {
        code = (code + per_length[len - 1]) << 1;
        next[len] = code;
    }
    for (int sym = 0; sym < count; ++sym) {
        int len = lengths[sym];
        if (!len) continue;
        uint32_t c = reverse_bits(next[len]++, len);
        HuffEntry e{uint16_t(sym), uint8_t(len), 0};
        if (len <= 8) {
            for (uint32_t k = c; k < kTableSize; k += 1u << len) table[k] = e;
            continue;
        }
        HuffEntry &link = table[c & 0xFF];
        if (link.length != 255) {
            int n = 0;
            while (n < kMaxSecondLevel && owner_[n]) ++n;
            if (n == kMaxSecondLevel) return InflateStatus::no_memory;
            if (!level2_[n]) {
                level2_[n] = static_cast<HuffEntry *>(std::malloc(sizeof(HuffEntry) * kTableSize));
                if (!level2_[n]) return InflateStatus::no_memory;
            }
            std::memset(level2_[n], 0, sizeof(HuffEntry) * kTableSize);
            owner_[n] = uint8_t(t + 1);
            link = HuffEntry{uint16_t(n), 255, 0};
        }
        HuffEntry *sub = level2_[link.symbol];
        for (uint32_t k = c >> 8; k < kTableSize; k += 1u << (len - 8)) sub[k] = e;
    }
    return InflateStatus::ok;
}

InflateStatus Inflater::run(ByteFeed &feed, uint8_t *out, size_t capacity) {
    produced_ = 0;
    total_ = 0;
    adler_ = 0;
    if (!fixed_built_) {
        uint8_t lengths[288];
        std::memset(lengths, 8, 144);
        std::memset(lengths + 144, 9, 112);
        std::memset(lengths + 256, 7, 24);
        std::memset(lengths + 280, 8, 8);
        InflateStatus s = build(kFixedLit, lengths, 288);
        if (s != InflateStatus::ok) return s;
        std::memset(lengths, 5, 32);
        s = build(kFixedDist, lengths, 32);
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
    // Needs at least 15 bits in the buffer.
    auto decode = [&](const HuffEntry *t, uint32_t &sym) -> bool {
        HuffEntry e = t[bits & 0xFF];
        if (e.length == 255) e = level2_[e.symbol][(bits >> 8) & 0xFF];
        if (e.length == 0) return false;
        bits >>= e.length;
        nbits -= e.length;
        sym = e.symbol;
        return true;
    };

    // Copies a match whose room in the output has been checked.
    auto copy_match = [](uint8_t *at, uint32_t len, uint32_t d) {
        if (d >= 8) {
            uint8_t *stop = at + len;
            const uint8_t *src = at - d;
            do {
                std::memcpy(at, src, 8);  // may run up to 7 bytes past the match, within the room
                at += 8;
                src += 8;
            } while (at < stop);
        } else if (d == 1) {
            std::memset(at, at[-1], len);
        } else {
            for (uint32_t i = 0; i < len; ++i) at[i] = at[int32_t(i) - int32_t(d)];
        }
    };

    // Symbols while plenty of input and output are left: the state lives in
    // locals and every check but the code's own is hoisted. Returns 0 when
    // the room runs low, 1 at the end of the block, 2 on bad data.
    constexpr ptrdiff_t kFastInput = 12, kFastOutput = 258 + 8;
    auto fast_codes = [&](const HuffEntry *lit, const HuffEntry *dist) -> int {
        uint32_t b = bits, n = nbits;
        const uint8_t *ip = p;
        uint8_t *op = o;
        HuffEntry *const *sub = level2_;
        int result = 0;
        auto fill = [&] {
            uint32_t w;
            std::memcpy(&w, ip, 4);
            b |= w << n;
            ip += (31 - n) >> 3;
            n |= 24;
        };
        do {
            fill();
            HuffEntry e = lit[b & 0xFF];
            if (e.length == 255) e = sub[e.symbol][(b >> 8) & 0xFF];
            if (e.length == 0) {
                result = 2;
                break;
            }
            b >>= e.length;
            n -= e.length;
            if (e.symbol < 256) {
                *op++ = uint8_t(e.symbol);
                continue;
            }
            uint32_t sym = e.symbol - 257u;
            if (sym == uint32_t(-1)) {
                result = 1;
                break;
            }
            if (sym >= 29) {
                result = 2;
                break;
            }
            uint32_t len = kLengthBase[sym], x = kLengthExtra[sym];
            len += b & ((1u << x) - 1);
            b >>= x;
            n -= x;
            fill();
            e = dist[b & 0xFF];
            if (e.length == 255) e = sub[e.symbol][(b >> 8) & 0xFF];
            if (e.length == 0 || e.symbol >= 30) {
                result = 2;
                break;
            }
            b >>= e.length;
            n -= e.length;
            x = kDistExtra[e.symbol];
            if (n < x) fill();
            uint32_t d = kDistBase[e.symbol] + (b & ((1u << x) - 1));
            b >>= x;
            n -= x;
            if (d > size_t(op - out)) {
                result = 2;
                break;
            }
            copy_match(op, len, d);
            op += len;
        } while (end - ip >= kFastInput && oend - op >= kFastOutput);
        bits = b;
        nbits = n;
        p = ip;
        o = op;
        return result;
    };

    auto codes = [&](const HuffEntry *lit, const HuffEntry *dist) -> InflateStatus {
        for (;;) {
            if (end - p >= kFastInput && oend - o >= kFastOutput) {
                int r = fast_codes(lit, dist);
                if (r == 1) return InflateStatus::ok;
                if (r == 2) return InflateStatus::bad_data;
            }
            // One symbol with every check, near the ends of input or output.
            // A literal/length code and its extra bits take at most 20 bits.
            if (nbits < 20 && !refill()) return InflateStatus::bad_data;
            uint32_t sym;
            if (!decode(lit, sym)) return InflateStatus::bad_data;
            if (sym < 256) {
                if (o != oend) *o++ = uint8_t(sym);
                else ++dropped;
                continue;
            }
            if (sym == 256) return InflateStatus::ok;
            sym -= 257;
            if (sym >= 29) return InflateStatus::bad_data;
            uint32_t len = kLengthBase[sym];
            if (uint32_t e = kLengthExtra[sym]) len += take(e);
            if (nbits < 15 && !refill()) return InflateStatus::bad_data;
            if (!decode(dist, sym) || sym >= 30) return InflateStatus::bad_data;
            uint32_t d = kDistBase[sym];
            if (uint32_t e = kDistExtra[sym]) {
                if (nbits < e && !refill()) return InflateStatus::bad_data;
                d += take(e);
            }
            size_t have = size_t(o - out);
            if (d > have + dropped) return InflateStatus::bad_data;  // before the start of the output
            if (o == oend) {
                dropped += len;
                continue;
            }
            if (size_t(oend - o) >= len + 8) {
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
        InflateStatus s = build(kCodeLen, clen, 19);
        if (s != InflateStatus::ok) return s;
        uint8_t lengths[kLitSymbols + kDistSymbols];
        int total = nlit + ndist;
        for (int i = 0; i < total;) {
            if (nbits < 15 && !refill()) return InflateStatus::bad_data;
            uint32_t sym;
            if (!decode(primary_[kCodeLen], sym)) return InflateStatus::bad_data;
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
        s = build(kLit, lengths, nlit);
        if (s != InflateStatus::ok) return s;
        return build(kDist, lengths + nlit, ndist);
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
            status = codes(primary_[kFixedLit], primary_[kFixedDist]);
        } else if (type == 2) {
            status = dynamic_tables();
            if (status == InflateStatus::ok) status = codes(primary_[kLit], primary_[kDist]);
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
