// Picture loading: inflating the image data of 1024 x 1024 PNG files
// (photograph-like and flat colour, levels 1, 6 and 9) against zlib, and
// whole PNG decoding against libpng, each pair measured in the same run.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "imageload/decode/inflate.h"
#include "imageload/decode/loader.h"

namespace qi = quorb::imageload;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint32_t kSize = 1024;

// RGB rows: smooth gradients with sensor-like noise, or flat tiles.
std::vector<Bytes> picture(int kind) {
    std::vector<Bytes> rows(kSize, Bytes(kSize * 3));
    uint32_t seed = 12345;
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
                    int s = int(128 + 50 * v + 40 * std::sin((x + y) / (90.0 + 17 * c))) + noise();
                    p[c] = uint8_t(s < 0 ? 0 : s > 255 ? 255 : s);
                }
            } else {
                const uint8_t *t = tiles[((x / 96) + (y / 64) * 3 + (x > y ? 1 : 0)) % 6];
                std::memcpy(p, t, 3);
            }
        }
    return rows;
}

Bytes write_png(int kind, int level) {
    std::vector<Bytes> rows = picture(kind);
    std::vector<png_bytep> ptrs;
    for (auto &r : rows) ptrs.push_back(r.data());
    Bytes out;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    if (setjmp(png_jmpbuf(p))) std::abort();
    png_set_write_fn(
        p, &out,
        [](png_structp pp, png_bytep d, png_size_t n) {
            auto *o = static_cast<Bytes *>(png_get_io_ptr(pp));
            o->insert(o->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(p, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(p, level);
    png_write_info(p, info);
    png_write_image(p, ptrs.data());
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    return out;
}

// The zlib stream carried by the IDAT chunks.
Bytes idat_stream(const Bytes &png) {
    Bytes z;
    for (size_t pos = 8; pos + 8 <= png.size();) {
        uint32_t len = uint32_t(png[pos]) << 24 | png[pos + 1] << 16 | png[pos + 2] << 8 | png[pos + 3];
        if (std::memcmp(&png[pos + 4], "IDAT", 4) == 0) z.insert(z.end(), &png[pos + 8], &png[pos + 8 + len]);
        pos += 12 + len;
    }
    return z;
}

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

// Runs ours and the reference alternately, so that both see the same
// machine state; reports both rates and ours / reference.
template <class Ours, class Reference>
void compare(benchmark::State &state, double bytes, Ours ours, Reference reference, const char *ref_name) {
    double t_ours = 0, t_ref = 0;
    for (auto _ : state) {
        auto a = Clock::now();
        ours();
        auto b = Clock::now();
        reference();
        auto c = Clock::now();
        t_ours += seconds(a, b);
        t_ref += seconds(b, c);
    }
    double n = double(state.iterations());
    state.counters["quorb_MB/s"] = bytes * n / t_ours / 1e6;
    state.counters[std::string(ref_name) + "_MB/s"] = bytes * n / t_ref / 1e6;
    state.counters["ratio"] = t_ref / t_ours;
}

void BM_Inflate(benchmark::State &state) {
    int kind = int(state.range(0)), level = int(state.range(1));
    Bytes z = idat_stream(file(kind, level));
    const size_t raw_size = size_t(kSize * 3 + 1) * kSize;
    Bytes out(raw_size), ref(raw_size);
    compare(
        state, double(raw_size),
        [&] {
            qi::Inflater inflater;
            qi::SpanFeed feed(z.data(), z.size());
            if (inflater.run(feed, out.data(), out.size()) != qi::InflateStatus::ok || inflater.produced() != raw_size)
                state.SkipWithError("inflate failed");
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            uLongf n = uLongf(ref.size());
            if (uncompress(ref.data(), &n, z.data(), uLong(z.size())) != Z_OK) state.SkipWithError("zlib failed");
            benchmark::DoNotOptimize(ref.data());
        },
        "zlib");
    if (out != ref) state.SkipWithError("outputs differ");
    state.SetLabel(std::string(kind ? "flat" : "photo") + " level " + std::to_string(level));
}

void BM_PngDecode(benchmark::State &state) {
    int kind = int(state.range(0)), level = int(state.range(1));
    const Bytes &png = file(kind, level);
    MallocMemory mem;
    Bytes ref(size_t(kSize) * kSize * 4);
    std::vector<png_bytep> rows;
    for (uint32_t y = 0; y < kSize; ++y) rows.push_back(ref.data() + size_t(y) * kSize * 4);
    uint32_t check = 0;
    compare(
        state, double(kSize) * kSize * 4,
        [&] {
            qi::ErrorList errors;
            qi::Picture pic;
            if (!qi::decode_png(png.data(), png.size(), mem, errors, pic)) {
                state.SkipWithError("decode failed");
                return;
            }
            check = uint32_t(pic.pixels.data[4096]);
            mem.release(pic.pixels);
        },
        [&] {
            // libpng giving the same layout: 32-bit words 0x00RRGGBB.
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
            png_set_bgr(p);
            png_set_filler(p, 0, PNG_FILLER_AFTER);
            png_read_image(p, rows.data());
            png_destroy_read_struct(&p, &info, nullptr);
            benchmark::DoNotOptimize(ref.data());
        },
        "libpng");
    if (check != ref[4096]) state.SkipWithError("pictures differ");
    state.SetLabel(std::string(kind ? "flat" : "photo") + " level " + std::to_string(level));
}

void arguments(benchmark::internal::Benchmark *b) {
    for (int kind : {0, 1})
        for (int level : {1, 6, 9}) b->Args({kind, level});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Inflate)->Apply(arguments);
BENCHMARK(BM_PngDecode)->Apply(arguments);

}  // namespace

BENCHMARK_MAIN();
