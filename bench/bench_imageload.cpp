// Picture loading: inflating the image data of 1024 x 1024 PNG files
// (photograph-like and flat colour, levels 1, 6 and 9) against zlib and
// libdeflate, and whole PNG decoding against libpng and libspng, all
// measured in the same run: 8-bit RGB, then 16-bit samples and
// Adam7-interlaced files of several colour types.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <png.h>
#include <spng.h>
#include <zlib.h>

#include <chrono>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "imageload/decode/inflate.h"
#include "imageload/decode/loader.h"

namespace qi = quorb::imageload;
using Bytes = std::vector<uint8_t>;

namespace {

// Side length in pixels of every test picture. Row buffers, the PNG header, the expected inflated
// size and the comparison buffers all derive from it. It must stay even, because rows_of packs two
// palette pixels into each byte and emits a byte only after an odd x.
constexpr uint32_t kSize = 1024;

// RGB rows: smooth gradients with sensor-like noise, or flat tiles.
std::vector<Bytes> picture(int kind) {
    std::vector<Bytes> rows(kSize, Bytes(kSize * 3));
    uint32_t seed = 12345;
    // Linear congruential generator with a fixed start value, so each call of picture builds
    // identical pixels. Bits 16 to 19 give 0 to 15, shifted to the range -8 to 7.
    auto noise = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return int(seed >> 16 & 15) - 8;
    };
    static const uint8_t tiles[6][3] = {{255, 255, 255}, {30, 60, 200}, {200, 40, 40}, {20, 160, 60}, {0, 0, 0}, {240, 200, 0}};
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            uint8_t *p = &rows[y][x * 3];
            if (kind == 0) {
                double v = std::sin(x / 37.0 + y / 53.0) + std::cos(x / 71.0 - y / 29.0);
                for (int c = 0; c < 3; ++c) {
                    // The waves alone reach from 128 - 100 - 40 = -12 to 268 before noise, so the
                    // sum is clamped below; a bare cast to a byte would wrap bright spots to dark
                    // ones.
                    int s = int(128 + 50 * v + 40 * std::sin((x + y) / (90.0 + 17 * c))) + noise();
                    p[c] = uint8_t(s < 0 ? 0 : s > 255 ? 255 : s);
                }
            } else {
                // Tiles are 96 by 64 pixels, and the x > y term adds a diagonal edge that cuts
                // through them. For x = 100, y = 70 the index is (1 + 3 + 1) % 6 = 5, the last
                // colour.
                const uint8_t *t = tiles[((x / 96) + (y / 64) * 3 + (x > y ? 1 : 0)) % 6];
                std::memcpy(p, t, 3);
            }
        }
    return rows;
}

// A stored form of the RGB picture: PNG colour type, bit depth, Adam7.
struct Variant {
    int colour, depth;
    bool interlace;
    const char *name;
};
constexpr Variant kRgb8{PNG_COLOR_TYPE_RGB, 8, false, "rgb8"};
// The position in this table is the benchmark argument of BM_PngDecodeKinds. rows_of handles two
// layouts, palette packed to 4 bits and other types at 8 or 16 bits, so an entry with another
// depth needs its own packing there.
constexpr Variant kVariants[] = {
    {PNG_COLOR_TYPE_RGB, 16, false, "rgb16"},          {PNG_COLOR_TYPE_RGB_ALPHA, 16, false, "rgba16"},
    {PNG_COLOR_TYPE_GRAY, 16, false, "gray16"},        {PNG_COLOR_TYPE_RGB, 8, true, "rgb8 adam7"},
    {PNG_COLOR_TYPE_RGB_ALPHA, 8, true, "rgba8 adam7"}, {PNG_COLOR_TYPE_GRAY, 8, true, "gray8 adam7"},
    {PNG_COLOR_TYPE_PALETTE, 4, true, "palette4 adam7"}, {PNG_COLOR_TYPE_RGB_ALPHA, 16, true, "rgba16 adam7"},
};

// The RGB rows in a variant's sample layout: alpha from a gradient, gray
// from the green channel, 16-bit samples with a noisy low byte, palette
// indexes from the top bits of red.
std::vector<Bytes> rows_of(const std::vector<Bytes> &rgb, const Variant &v) {
    const int channels = v.colour == PNG_COLOR_TYPE_RGB ? 3 : v.colour == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 1;
    std::vector<Bytes> out;
    uint32_t seed = 99;
    for (uint32_t y = 0; y < kSize; ++y) {
        Bytes row;
        uint8_t acc = 0;
        for (uint32_t x = 0; x < kSize; ++x) {
            const uint8_t *p = &rgb[y][x * 3];
            // The alpha gradient just fits a byte: the largest value is (1023 + 1023) / 8 = 255.
            uint8_t s[4] = {p[0], p[1], p[2], uint8_t((x + y) / 8)};
            if (v.colour == PNG_COLOR_TYPE_GRAY) s[0] = p[1];
            if (v.colour == PNG_COLOR_TYPE_PALETTE) {
                // The earlier pixel ends up in the high four bits, as PNG requires. Reds 0x5A and
                // 0xC3 make acc end in 0x5, then become 0x5C, which is pushed at the odd x; older
                // bits fall out in the cast.
                acc = uint8_t(acc << 4 | p[0] >> 4);
                if (x & 1) row.push_back(acc);
                continue;
            }
            for (int c = 0; c < channels; ++c) {
                row.push_back(s[c]);
                seed = seed * 1103515245u + 12345u;
                // PNG stores 16-bit samples high byte first, so the picture's value goes in before
                // this noise byte. Cutting a sample to its high byte therefore gives back the
                // 8-bit value.
                if (v.depth == 16) row.push_back(uint8_t(seed >> 16));
            }
        }
        out.push_back(row);
    }
    return out;
}

// Encodes one picture in memory. The row vectors must live until png_write_image returns, since
// libpng gets only pointers into them.
Bytes write_png(int kind, int level, const Variant &v = kRgb8) {
    std::vector<Bytes> rows = rows_of(picture(kind), v);
    std::vector<png_bytep> ptrs;
    for (auto &r : rows) ptrs.push_back(r.data());
    Bytes out;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    // libpng reports errors by jumping back here; without a file there is nothing to measure, so
    // the program stops.
    if (setjmp(png_jmpbuf(p))) std::abort();
    png_set_write_fn(
        p, &out,
        [](png_structp pp, png_bytep d, png_size_t n) {
            auto *o = static_cast<Bytes *>(png_get_io_ptr(pp));
            o->insert(o->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(p, info, kSize, kSize, v.depth, v.colour, v.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    // Each four-bit index gets its own opaque colour; red, for example, runs from 0 to 15 * 17 =
    // 255.
    for (int i = 0; i < 16; ++i) palette[i] = {uint8_t(i * 17), uint8_t(255 - i * 17), uint8_t(i * 5)};
    if (v.colour == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(p, info, palette, 16);
    png_set_compression_level(p, level);
    png_write_info(p, info);
    // With this set, libpng picks the pixels of the seven Adam7 passes out of the full-size rows
    // itself, so rows_of needs no interlaced layout.
    if (v.interlace) png_set_interlace_handling(p);
    png_write_image(p, ptrs.data());
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    return out;
}

// The zlib stream carried by the IDAT chunks.
Bytes idat_stream(const Bytes &png) {
    Bytes z;
    // Starts after the 8-byte signature. A chunk is a 4-byte big-endian length, a 4-byte type, the
    // data and a 4-byte checksum, hence the step of 12 + len: a 13-byte IHDR moves pos from 8 to
    // 33. The lengths are taken as they stand, so the input must be a well-formed PNG. Several
    // IDAT chunks are joined, because they carry one continuous stream.
    for (size_t pos = 8; pos + 8 <= png.size();) {
        uint32_t len = uint32_t(png[pos]) << 24 | png[pos + 1] << 16 | png[pos + 2] << 8 | png[pos + 3];
        if (std::memcmp(&png[pos + 4], "IDAT", 4) == 0) z.insert(z.end(), &png[pos + 8], &png[pos + 8 + len]);
        pos += 12 + len;
    }
    return z;
}

// Encodes each kind and level on first use and keeps the result, so both benchmarks share the
// files. The reference stays valid as more entries are added, since std::map does not move its
// elements.
const Bytes &file(int kind, int level) {
    static std::map<std::pair<int, int>, Bytes> files;
    auto &f = files[{kind, level}];
    if (f.empty()) f = write_png(kind, level);
    return f;
}

class MallocMemory final : public qi::Memory {
public:
    qi::Block acquire(uint32_t size) override { return {1, static_cast<uint8_t *>(std::calloc(size, 1))}; }
    void release(const qi::Block &b) override { std::free(b.data); }
};

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// A reference decoder and the name its rate is reported under.
struct Reference {
    const char *name;
    std::function<void()> run;
};

// Runs ours and each reference in turn, so that all see the same machine
// state; reports every rate and each reference's time over ours
// ("ratio_<name>", above 1 when ours is faster).
template <class Ours>
void compare(benchmark::State &state, double bytes, Ours ours, const std::vector<Reference> &refs) {
    double t_ours = 0;
    std::vector<double> t_ref(refs.size());
    // The benchmark's own time column covers our run plus all references; only the counters set
    // below separate them.
    for (auto _ : state) {
        auto a = Clock::now();
        ours();
        auto b = Clock::now();
        t_ours += seconds(a, b);
        for (size_t i = 0; i < refs.size(); ++i) {
            refs[i].run();
            auto c = Clock::now();
            t_ref[i] += seconds(b, c);
            // The end of one run is the start of the next. If ours ends at 4 ms, zlib at 10 and
            // libdeflate at 13, the references took 6 and 3 ms, giving ratios of 1.5 and 0.75.
            b = c;
        }
    }
    double n = double(state.iterations());
    // Rates count the bytes the caller passes, which are output bytes, not compressed ones.
    state.counters["quorb_MB/s"] = bytes * n / t_ours / 1e6;
    for (size_t i = 0; i < refs.size(); ++i) {
        state.counters[std::string(refs[i].name) + "_MB/s"] = bytes * n / t_ref[i] / 1e6;
        state.counters[std::string("ratio_") + refs[i].name] = t_ref[i] / t_ours;
    }
}

void BM_Inflate(benchmark::State &state) {
    int kind = int(state.range(0)), level = int(state.range(1));
    Bytes z = idat_stream(file(kind, level));
    // Every PNG row is preceded by one filter byte, so the stream inflates to 3073 * 1024 =
    // 3146752 bytes.
    const size_t raw_size = size_t(kSize * 3 + 1) * kSize;
    Bytes out(raw_size), ref(raw_size), fast(raw_size);
    // Allocated once outside the timed runs, whereas our inflater is constructed anew in each run
    // and its set-up counts.
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    if (!d) std::abort();
    compare(
        state, double(raw_size),
        [&] {
            qi::Inflater inflater;
            qi::SpanFeed feed(z.data(), z.size());
            if (inflater.run(feed, out.data(), out.size()) != qi::InflateStatus::ok || inflater.produced() != raw_size)
                state.SkipWithError("inflate failed");
            benchmark::DoNotOptimize(out.data());
        },
        {{"zlib",
          [&] {
              // uncompress takes the buffer's capacity in n and overwrites it with the length
              // produced, so it is set again for each run.
              uLongf n = uLongf(ref.size());
              if (uncompress(ref.data(), &n, z.data(), uLong(z.size())) != Z_OK) state.SkipWithError("zlib failed");
              benchmark::DoNotOptimize(ref.data());
          }},
         {"libdeflate", [&] {
              size_t n = 0;
              if (libdeflate_zlib_decompress(d, z.data(), z.size(), fast.data(), fast.size(), &n) != LIBDEFLATE_SUCCESS ||
                  n != raw_size)
                  state.SkipWithError("libdeflate failed");
              benchmark::DoNotOptimize(fast.data());
          }}});
    libdeflate_free_decompressor(d);
    if (out != ref || out != fast) state.SkipWithError("outputs differ");
    state.SetLabel(std::string(kind ? "flat" : "photo") + " level " + std::to_string(level));
}

// One PNG file decoded by us, by libpng into the same layout (32-bit words
// 0xAARRGGBB, a zero top byte without alpha, 16-bit samples cut to their
// high byte) and by libspng into its red, green, blue, alpha bytes. The
// pictures are compared whole after the run.
void png_decode(benchmark::State &state, const Bytes &png, bool alpha) {
    MallocMemory mem;
    const size_t picture_bytes = size_t(kSize) * kSize * 4;
    Bytes ref(picture_bytes), spng_out(picture_bytes), ours;
    std::vector<png_bytep> rows;
    for (uint32_t y = 0; y < kSize; ++y) rows.push_back(ref.data() + size_t(y) * kSize * 4);
    compare(
        state, double(picture_bytes),
        [&] {
            qi::ErrorList errors;
            qi::Picture pic;
            if (!qi::decode_png(png.data(), png.size(), mem, errors, pic)) {
                state.SkipWithError("decode failed");
                return;
            }
            // Only the first decoded picture is kept for the comparison; copying in every
            // iteration would add to our measured time.
            if (ours.empty()) ours.assign(pic.pixels.data, pic.pixels.data + ref.size());
            mem.release(pic.pixels);
        },
        {{"libpng",
          [&] {
              struct Reader {
                  const Bytes *b;
                  size_t pos;
              } rd{&png, 0};
              png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
              png_infop info = png_create_info_struct(p);
              if (setjmp(png_jmpbuf(p))) std::abort();
              png_set_read_fn(p, &rd, [](png_structp pp, png_bytep d, png_size_t n) {
                  auto *r = static_cast<Reader *>(png_get_io_ptr(pp));
                  std::memcpy(d, r->b->data() + r->pos, n);
                  r->pos += n;
              });
              png_read_info(p, info);
              // These settings must precede png_read_update_info, which fixes the output row
              // layout. Palette and grey become RGB, 16-bit samples keep their high byte, and the
              // order turns to blue, green, red plus a fourth byte. Red 0x12, green 0x34, blue
              // 0x56 gives bytes 56 34 12 00, the little-endian word 0x00123456. The filler
              // applies only where the file has no alpha.
              png_set_expand(p);
              png_set_strip_16(p);
              png_set_gray_to_rgb(p);
              png_set_bgr(p);
              png_set_filler(p, 0, PNG_FILLER_AFTER);
              png_set_interlace_handling(p);
              png_read_update_info(p, info);
              png_read_image(p, rows.data());
              png_destroy_read_struct(&p, &info, nullptr);
              benchmark::DoNotOptimize(ref.data());
          }},
         {"libspng", [&] {
              spng_ctx *ctx = spng_ctx_new(0);
              size_t n = 0;
              // Each libspng call returns zero on success, so the chain stops at the first
              // failure. The size is checked before decoding writes into spng_out.
              if (!ctx || spng_set_png_buffer(ctx, png.data(), png.size()) ||
                  spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &n) || n != picture_bytes ||
                  spng_decode_image(ctx, spng_out.data(), n, SPNG_FMT_RGBA8, 0))
                  state.SkipWithError("libspng failed");
              spng_ctx_free(ctx);
              benchmark::DoNotOptimize(spng_out.data());
          }}});
    // Palette files have opaque entries with us, a filler byte with libpng.
    if (!alpha)
        for (size_t i = 3; i < ours.size(); i += 4) ours[i] = 0;
    // If no decode of ours succeeded, ours is still empty and differs from ref here too.
    if (ours != ref) state.SkipWithError("pictures differ");
    // libspng: bytes red, green, blue, alpha (opaque without alpha).
    for (size_t i = 0; i < spng_out.size(); i += 4) {
        // Swapping red and blue brings libspng's bytes into the order that libpng wrote to ref.
        std::swap(spng_out[i], spng_out[i + 2]);
        if (!alpha) spng_out[i + 3] = 0;
    }
    if (spng_out != ref) state.SkipWithError("libspng's picture differs");
}

void BM_PngDecode(benchmark::State &state) {
    int kind = int(state.range(0)), level = int(state.range(1));
    png_decode(state, file(kind, level), false);
    state.SetLabel(std::string(kind ? "flat" : "photo") + " level " + std::to_string(level));
}

// 16-bit and interlaced files of the photograph-like picture at level 6.
void BM_PngDecodeKinds(benchmark::State &state) {
    static std::map<int, Bytes> files;
    const Variant &v = kVariants[state.range(0)];
    Bytes &png = files[int(state.range(0))];
    if (png.empty()) png = write_png(0, 6, v);
    // The mask picks the alpha bit of the colour type: RGB with alpha gives true; grey, plain RGB
    // and palette give false.
    png_decode(state, png, v.colour & PNG_COLOR_MASK_ALPHA);
    state.SetLabel(v.name);
}

void arguments(benchmark::internal::Benchmark *b) {
    for (int kind : {0, 1})
        for (int level : {1, 6, 9}) b->Args({kind, level});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Inflate)->Apply(arguments);
BENCHMARK(BM_PngDecode)->Apply(arguments);
// DenseRange includes its upper end, hence the - 1: eight variants give arguments 0 to 7, and a
// new table entry is registered without a change here.
BENCHMARK(BM_PngDecodeKinds)->DenseRange(0, int(std::size(kVariants)) - 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
