// PNG pictures: chunks, the inflated rows, their five filters and the
// conversion to 0xAARRGGBB words; plain or Adam7-interlaced, 1 to 16 bits.
#include <emmintrin.h>

#include <cstring>

#include "imageload/decode/attempt.h"
#include "imageload/decode/inflate.h"
#include "imageload/decode/pixels.h"

namespace quorb::imageload {
namespace {

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

constexpr uint32_t chunk_type(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint8_t(s[3]);
}

// The compressed stream as the data of one chunk after another. Once the
// first data piece ends, the following chunks' types are not looked at.
class ChunkFeed final : public ByteFeed {
public:
    ChunkFeed(ByteReader &file, uint32_t first_length) : file_(file), length_(first_length) {}
    bool next(const uint8_t *&begin, const uint8_t *&end) override {
        if (!first_) {
            uint32_t length;
            if (!file_.skip(4) || !file_.be32(length) || !file_.skip(4)) return false;
            length_ = length;
        }
        first_ = false;
        size_t n = length_ < file_.left() ? length_ : file_.left();
        begin = file_.here();
        end = begin + n;
        file_.skip(n);
        return true;
    }

private:
    ByteReader &file_;
    uint32_t length_;
    bool first_ = true;
};

// ---- Filters: one routine per filter type and bytes per pixel. ----------

using FilterFn = void (*)(uint8_t *row, const uint8_t *above, size_t n);

template <size_t B>
void unfilter_sub(uint8_t *row, const uint8_t *, size_t n) {
    for (size_t i = B; i < n; ++i) row[i] = uint8_t(row[i] + row[i - B]);
}
template <size_t B>
void unfilter_up(uint8_t *row, const uint8_t *above, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + i));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(above + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(row + i), _mm_add_epi8(r, a));
    }
    for (; i < n; ++i) row[i] = uint8_t(row[i] + above[i]);
}
template <size_t B>
void unfilter_average(uint8_t *row, const uint8_t *above, size_t n) {
    for (size_t i = 0; i < B && i < n; ++i) row[i] = uint8_t(row[i] + (above[i] >> 1));
    for (size_t i = B; i < n; ++i) row[i] = uint8_t(row[i] + ((row[i - B] + above[i]) >> 1));
}
inline uint8_t paeth(int a, int b, int c) {
    int pa = b - c, pb = a - c, pc = a + b - 2 * c;
    pa = pa < 0 ? -pa : pa;
    pb = pb < 0 ? -pb : pb;
    pc = pc < 0 ? -pc : pc;
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}
template <size_t B>
void unfilter_paeth(uint8_t *row, const uint8_t *above, size_t n) {
    for (size_t i = 0; i < B && i < n; ++i) row[i] = uint8_t(row[i] + above[i]);
    for (size_t i = B; i < n; ++i) row[i] = uint8_t(row[i] + paeth(row[i - B], above[i], above[i - B]));
}

template <size_t B>
constexpr FilterFn kFilters[4] = {unfilter_sub<B>, unfilter_up<B>, unfilter_average<B>, unfilter_paeth<B>};
// Filter distances 1 to 8 bytes (16-bit samples reach 6 and 8); 5 and 7
// do not occur.
constexpr const FilterFn *kFiltersByBpp[8] = {kFilters<1>, kFilters<2>, kFilters<3>, kFilters<4>,
                                              nullptr,     kFilters<6>, nullptr,     kFilters<8>};

// ---- Rows to words: one routine per colour type and bit depth. ----------

struct Header {
    uint32_t width, height, depth, colour;
    uint32_t channels;   // samples per pixel
    uint32_t bpp;        // filter distance in bytes
    bool interlaced;     // Adam7
};

// Rows to 0xAARRGGBB words (RowFn); the colour-mapped ones are shared with
// the other formats. Gray below 8 bits is widened by scaling, 0 to 0 and the
// largest value to 255. 16-bit samples (stored high byte first) give their
// high byte: S is the bytes per sample.
template <uint32_t Depth>
bool gray(const uint8_t *row, uint8_t *dst, uint32_t n, const Palette &) {
    if constexpr (Depth >= 8) {
        constexpr uint32_t S = Depth / 8;
        for (uint32_t i = 0; i < n; ++i) pixels::store(dst, i, row[S * i] * 0x010101u);
    } else {
        constexpr uint32_t scale = 255 / ((1u << Depth) - 1);
        for (uint32_t i = 0; i < n; ++i) pixels::store(dst, i, pixels::sample<Depth>(row, i) * scale * 0x010101u);
    }
    return true;
}
template <uint32_t S>
bool rgb(const uint8_t *row, uint8_t *dst, uint32_t n, const Palette &) {
    uint32_t i = 0;
    if constexpr (S == 1) {
        // Red, green, blue and the next byte read as one word, byte-swapped:
        // every pixel but the last, whose next byte may lie past the row.
        for (; i + 1 < n; ++i, row += 3) {
            uint32_t w;
            std::memcpy(&w, row, 4);
            pixels::store(dst, i, __builtin_bswap32(w) >> 8);
        }
    }
    for (; i < n; ++i, row += 3 * S)
        pixels::store(dst, i, uint32_t(row[0]) << 16 | uint32_t(row[S]) << 8 | row[2 * S]);
    return true;
}
template <uint32_t S>
bool gray_alpha(const uint8_t *row, uint8_t *dst, uint32_t n, const Palette &) {
    for (uint32_t i = 0; i < n; ++i, row += 2 * S) pixels::store(dst, i, row[0] * 0x010101u | uint32_t(row[S]) << 24);
    return true;
}
template <uint32_t S>
bool rgba(const uint8_t *row, uint8_t *dst, uint32_t n, const Palette &) {
    uint32_t i = 0;
    if constexpr (S == 1) {
        // Four pixels at a time: red and blue change places.
        const __m128i keep = _mm_set1_epi32(int(0xFF00FF00u)), low = _mm_set1_epi32(0xFF);
        for (; i + 4 <= n; i += 4, row += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row));
            const __m128i red = _mm_and_si128(v, low), blue = _mm_and_si128(_mm_srli_epi32(v, 16), low);
            const __m128i w = _mm_or_si128(_mm_and_si128(v, keep), _mm_or_si128(_mm_slli_epi32(red, 16), blue));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 4 * size_t(i)), w);
        }
    }
    for (; i < n; ++i, row += 4 * S)
        pixels::store(dst, i, uint32_t(row[3 * S]) << 24 | uint32_t(row[0]) << 16 | uint32_t(row[S]) << 8 | row[2 * S]);
    return true;
}

struct ColourType {
    uint32_t colour, channels;
    RowFn by_depth[5];  // depths 1, 2, 4, 8, 16; null where the pair is not valid
};
constexpr ColourType kColourTypes[] = {
    {0, 1, {gray<1>, gray<2>, gray<4>, gray<8>, gray<16>}},
    {2, 3, {nullptr, nullptr, nullptr, rgb<1>, rgb<2>}},
    {3, 1, {pixels::indexed<1>, pixels::indexed<2>, pixels::indexed<4>, pixels::indexed<8>, nullptr}},
    {4, 2, {nullptr, nullptr, nullptr, gray_alpha<1>, gray_alpha<2>}},
    {6, 4, {nullptr, nullptr, nullptr, rgba<1>, rgba<2>}},
};

int depth_slot(uint32_t depth) {
    switch (depth) {
        case 1: return 0;
        case 2: return 1;
        case 4: return 2;
        case 8: return 3;
        case 16: return 4;
        default: return -1;
    }
}

// The sub-images rows are stored in: the whole picture, or the seven
// passes of Adam7 (first column and row, column and row steps).
struct Pass {
    uint32_t x0, y0, dx, dy;
};
constexpr Pass kWhole[1] = {{0, 0, 1, 1}};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// Columns (or rows) of a pass in a picture of n; 0 when it has none.
uint32_t pass_extent(uint32_t n, uint32_t first, uint32_t step) { return n > first ? (n - first + step - 1) / step : 0; }

// Reads IHDR; false with error 4 for a value that is not read.
bool read_header(ByteReader chunk, Header &h, RowFn &convert) {
    uint32_t w, ht, depth, colour, compression, filter, interlace;
    if (!chunk.be32(w) || !chunk.be32(ht) || !chunk.u8(depth) || !chunk.u8(colour) || !chunk.u8(compression) ||
        !chunk.u8(filter) || !chunk.u8(interlace))
        return false;
    if (w == 0 || ht == 0 || w > 0x7FFFFFFF || ht > 0x7FFFFFFF) return false;
    if (compression || filter || interlace > 1) return false;
    int slot = depth_slot(depth);
    if (slot < 0) return false;
    convert = nullptr;
    for (const ColourType &t : kColourTypes)
        if (t.colour == colour) {
            convert = t.by_depth[slot];
            h.channels = t.channels;
        }
    if (!convert) return false;
    h.width = w;
    h.height = ht;
    h.depth = depth;
    h.colour = colour;
    uint32_t bits_per_pixel = h.channels * depth;
    h.bpp = bits_per_pixel < 8 ? 1 : bits_per_pixel / 8;
    h.interlaced = interlace == 1;
    return true;
}

bool decode(const uint8_t *data, size_t size, Memory &mem, ErrorList &errors, Picture &pic) {
    ByteReader file(data, size);
    uint8_t sig[8];
    if (!file.bytes(sig, 8) || std::memcmp(sig, kSignature, 8) != 0) {
        errors.add(kPngSignature);
        return false;
    }

    Header h{};
    RowFn convert = nullptr;
    bool have_header = false;
    Palette palette;  // entries from PLTE, opaque unless tRNS says otherwise
    bool at_data = false;
    uint32_t first_length = 0;

    for (;;) {
        uint32_t length, type;
        if (!file.be32(length) || !file.be32(type)) break;
        if (type == chunk_type("IEND")) break;
        if (type == chunk_type("IDAT")) {
            at_data = true;
            first_length = length;
            break;
        }
        size_t n = length < file.left() ? length : file.left();
        ByteReader chunk(file.here(), n);
        file.skip(n);
        file.skip(4);  // the CRC is not checked
        if (type == chunk_type("IHDR")) {
            if (have_header) {
                errors.add(kPngChunks);
                return false;
            }
            if (!read_header(chunk, h, convert)) {
                errors.add(kPngHeader);
                return false;
            }
            have_header = true;
        } else if (type == chunk_type("PLTE")) {
            palette.count = uint32_t(n / 3 < 256 ? n / 3 : 256);
            for (uint32_t i = 0; i < palette.count; ++i) {
                const uint8_t *e = chunk.here() + 3 * i;
                palette.entry[i] = 0xFF000000u | uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
            }
        } else if (type == chunk_type("tRNS")) {
            for (size_t i = 0; i < n && i < 256; ++i)
                palette.entry[i] = (palette.entry[i] & 0xFFFFFFu) | uint32_t(chunk.here()[i]) << 24;
        }
    }
    if (!have_header || !at_data || (h.colour == 3 && palette.count == 0)) {
        errors.add(kPngChunks);
        return false;
    }

    // Sizes: the words of the picture, and the rows as stored (one filter
    // byte each), pass after pass.
    const Pass *passes = h.interlaced ? kAdam7 : kWhole;
    const int pass_count = h.interlaced ? 7 : 1;
    const uint64_t bits_per_pixel = uint64_t(h.channels) * h.depth;
    uint64_t raw_size = 0, widest = 0;
    for (int p = 0; p < pass_count; ++p) {
        uint64_t pw = pass_extent(h.width, passes[p].x0, passes[p].dx);
        uint64_t ph = pass_extent(h.height, passes[p].y0, passes[p].dy);
        if (pw && ph) raw_size += ((pw * bits_per_pixel + 7) / 8 + 1) * ph;
        if (pw > widest) widest = pw;
    }
    const uint64_t widest_row = (widest * bits_per_pixel + 7) / 8;
    uint64_t out_size = uint64_t(h.width) * h.height * 4;
    if (out_size > kMaxBlock || raw_size > kMaxBlock) {
        errors.add(kPngTooLarge);
        return false;
    }
    Block out = mem.acquire(uint32_t(out_size));
    if (!out.data) {
        errors.add(kPngTooLarge);
        return false;
    }
    auto fail = [&](int32_t code) {
        errors.add(code);
        mem.release(out);
        return false;
    };
    // A plain picture whose stored rows (filter byte included) are no
    // longer than its rows of words is inflated into the end of its own
    // block: the words of row j then end before the stored row j + 1 begins.
    // Each stored row is unfiltered in a row of its own (two take turns, the
    // one above and the current one) before its words are written.
    const bool in_block = !h.interlaced && raw_size <= out_size;
    constexpr size_t kRowSlack = 16;  // converters may read a few bytes past a row
    const size_t turn = size_t(widest_row) + kRowSlack;
    Scratch raw{in_block ? 0 : size_t(raw_size)};
    Scratch turns{in_block ? 2 * turn : 0};
    uint8_t *const stored = in_block ? out.data + size_t(out_size - raw_size) : raw.data;
    // The row above each pass's first row is zero; an interlaced pass's
    // words wait in a row of their own before they are spread out.
    Scratch zero{size_t(widest_row)};
    Scratch spread{h.interlaced ? size_t(widest) * 4 : 0};
    if (!raw.data || !turns.data || !zero.data || !spread.data) return fail(kPngTooLarge);
    std::memset(zero.data, 0, size_t(widest_row));

    {
        Inflater inflater;
        ChunkFeed feed(file, first_length);
        switch (inflater.run(feed, stored, size_t(raw_size))) {
            case InflateStatus::ok: break;
            case InflateStatus::stored_length: return fail(kPngStoredLength);
            case InflateStatus::bad_data: return fail(kPngData);
            case InflateStatus::no_memory: return fail(kPngTooLarge);
        }
        if (inflater.produced() < raw_size) return fail(kPngData);  // rows missing
    }

    const FilterFn *filters = kFiltersByBpp[h.bpp - 1];
    const size_t out_row = size_t(h.width) * 4;
    uint8_t *line = stored;
    for (int p = 0; p < pass_count; ++p) {
        const Pass &pass = passes[p];
        const uint32_t pw = pass_extent(h.width, pass.x0, pass.dx);
        const uint32_t ph = pass_extent(h.height, pass.y0, pass.dy);
        if (!pw || !ph) continue;
        const size_t row_bytes = size_t((uint64_t(pw) * bits_per_pixel + 7) / 8);
        const uint8_t *above = zero.data;
        for (uint32_t j = 0; j < ph; ++j, line += row_bytes + 1) {
            uint8_t filter = line[0];
            if (filter > 4) return fail(kPngData);
            uint8_t *row = line + 1;
            if (in_block) {
                row = turns.data + (j & 1) * turn;
                std::memcpy(row, line + 1, row_bytes);
            }
            if (filter) filters[filter - 1](row, above, row_bytes);
            above = row;
            uint8_t *dst = out.data + size_t(pass.y0 + j * pass.dy) * out_row;
            // Whole rows go straight to the picture (a step of 1 starts at 0).
            uint8_t *words = pass.dx == 1 ? dst : spread.data;
            if (!convert(row, words, pw, palette)) return fail(kPngPaletteIndex);
            if (pass.dx == 1) continue;
            for (uint32_t i = 0; i < pw; ++i)
                std::memcpy(dst + size_t(pass.x0 + i * pass.dx) * 4, words + size_t(i) * 4, 4);
        }
    }
    pic.pixels = out;
    pic.width = int32_t(h.width);
    pic.height = int32_t(h.height);
    pic.depth = 32;
    pic.palette = 0;
    return true;
}

}  // namespace

bool decode_png(const uint8_t *data, size_t size, Memory &mem, ErrorList &errors, Picture &pic) {
    errors.clear();
    return decode(data, size, mem, errors, pic);
}

bool load_png(Source &src, int32_t file_size, Memory &mem, ErrorList &errors, Picture &pic) {
    Attempt attempt(src, mem);
    uint8_t sig[8];
    if (!read_exact(src, sig, 8) || std::memcmp(sig, kSignature, 8) != 0) return false;
    src.seek(attempt.start());
    if (file_size <= 0) return false;
    // The file copy is a block of its own, released before returning.
    Block file = mem.acquire(uint32_t(file_size));
    if (!file.data) return false;
    int32_t got = src.read(file.data, file_size);
    Picture decoded;
    bool ok = decode_png(file.data, size_t(got > 0 ? got : 0), mem, errors, decoded);
    mem.release(file);
    if (!ok) return false;
    attempt.commit();
    pic = decoded;
    return true;
}

}  // namespace quorb::imageload
