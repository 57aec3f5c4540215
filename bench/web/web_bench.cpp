// The same work on the web build and the native build, for bench/web/run to
// set side by side: the interpreter's counted loop, solid and blended box
// fills, a plain and a masked blit, a textured quad and a PNG decode, each with the fast
// paths on and off (the MMX state). Prints "name nanoseconds-per-item" for
// each, the best of several rounds (the mean mostly measures the neighbours
// on a shared machine). Google Benchmark is not built for WebAssembly here,
// so the rounds are timed by hand, the same way on both builds.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "imageload/decode/loader.h"
#include "quorb_bytecode.h"
#include "quorb_olvane.h"
#include "quorb_vm.h"

namespace {

namespace op = quorb::op;
namespace qi = quorb::imageload;
using Clock = std::chrono::steady_clock;

volatile uint32_t g_sink;

// Best time per item over rounds of about 25 ms each, after a second of
// warming up: a browser's engine first runs a module through a quick
// baseline compiler and swaps in its optimised code only later (and only
// for new calls: a running call stays on the code it started with).
double best_ns(const std::function<void()> &work, double items_per_call) {
    for (const auto warm = Clock::now(); std::chrono::duration<double>(Clock::now() - warm).count() < 1.0;) work();
    int calls = 1;
    for (;;) {
        const auto t0 = Clock::now();
        for (int i = 0; i < calls; ++i) work();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (s > 0.025 || calls > (1 << 24)) break;
        calls *= 2;
    }
    double best = 1e30;
    for (int round = 0; round < 12; ++round) {
        const auto t0 = Clock::now();
        for (int i = 0; i < calls; ++i) work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best * 1e9 / (calls * items_per_call);
}

void report(const char *name, double ns) { std::printf("%s %.4f\n", name, ns); }

constexpr int32_t W = 640, H = 480;

void vm_counted_loop() {
    constexpr int32_t I = op::KIND_INT, kStop = 2000, n = 1000000;
    const int32_t code[] = {op::MOVE, I, 0, I, 2, op::INC, I, 1, op::NEXT, I, 0, I, 3, 5, kStop};
    QuorbProgram *p = VM_AllocProgram(static_cast<int32_t>(std::size(code)), 64, 4, 1);
    for (size_t i = 0; i < std::size(code); ++i) VM_PokeProgramMemory(p, static_cast<int32_t>(i), code[i]);
    VM_PokeIntVariable(p, 2, 1);
    VM_PokeIntVariable(p, 3, n);
    report("vm_counted_loop", best_ns(
                                  [&] {
                                      VM_PokeIntVariable(p, 1, 0);
                                      VM_Execute(p, 0, 0x7FFFFFFF);
                                      g_sink = static_cast<uint32_t>(VM_PeekIntVariable(p, 1));
                                  },
                                  n));
    VM_DeleteProgram(p);
}

void fills(int32_t mmx) {
    std::vector<uint32_t> dest(size_t(W) * H);
    Olvane_SetMMXState(mmx);
    Olvane_SetBuffer(dest.data(), W * 4, 4);
    Olvane_SetBufferViewPort(0, 0, W, H);
    Olvane_SetInkAlpha(128);
    uint32_t colour = 0x00604020;
    const std::string suffix = mmx ? "/fast" : "/plain";
    // Mode 2 alone is the plain fill; BLEND (16) goes through the span filler.
    report(("fill_solid_32" + suffix).c_str(), best_ns([&] { Olvane_Box(0, 0, W, H, ++colour & 0xFFFFFF, 2); }, W * H));
    report(("fill_blend_32" + suffix).c_str(), best_ns([&] { Olvane_Box(0, 0, W, H, colour, 16 | 2); }, W * H));
    g_sink = dest[W * H / 2];
}

void blit(int32_t mmx) {
    std::vector<uint32_t> dest(size_t(W) * H), src(size_t(W) * H);
    uint32_t seed = 7;
    for (auto &p : src) p = (seed = seed * 1103515245u + 12345u) >> 8;
    for (size_t i = 0; i < src.size(); i += 4) src[i] = 0xFF00FF;
    Olvane_SetMMXState(mmx);
    Olvane_SetBuffer(dest.data(), W * 4, 4);
    Olvane_SetBufferViewPort(0, 0, W, H);
    Olvane_SetSrcBuffer(src.data(), W * 4, 4);
    const std::string suffix = mmx ? "/fast" : "/plain";
    report(("blit_masked_32" + suffix).c_str(), best_ns([&] { Olvane_Blit(0, 0, W, H, 0, 0, 0xFF00FF, 1); }, W * H));
    report(("blit_copy_32" + suffix).c_str(), best_ns([&] { Olvane_Blit(0, 0, W, H, 0, 0, 0, 0); }, W * H));
    g_sink = dest[W * H / 2];
}

void textured(int32_t mmx) {
    constexpr int32_t TS = 256;
    std::vector<uint32_t> tex(size_t(TS) * TS), dest(size_t(W) * H);
    for (int32_t y = 0; y < TS; ++y)
        for (int32_t x = 0; x < TS; ++x) tex[size_t(y) * TS + x] = uint32_t(x * 0x10101 ^ y * 0x30507) & 0xFFFFFF;
    OlvaneSurfaceDesc *src = Olvane_AllocSurfaceDesc(4, tex.data(), TS * 4, TS, TS);
    OlvaneSpriteDrawMode *rec = TPD_Alloc();
    Olvane_SetMMXState(mmx);
    Olvane_SetBuffer(dest.data(), W * 4, 4);
    Olvane_SetBufferViewPort(0, 0, W, H);
    // A quad turned by about 20 degrees, 300 pixels across.
    const float x[4] = {200, 482, 380, 98}, y[4] = {60, 163, 445, 342};
    const double area = 300.0 * 300.0;
    const std::string suffix = mmx ? "/fast" : "/plain";
    report(("textured_quad_32" + suffix).c_str(), best_ns(
                                                      [&] {
                                                          Olvane_QuadT(src, x[0], y[0], 0, 0, x[1], y[1], TS - 1, 0, x[2],
                                                                       y[2], TS - 1, TS - 1, x[3], y[3], 0, TS - 1, rec);
                                                      },
                                                      area));
    g_sink = dest[W * H / 2];
    TPD_Free(rec);
    Olvane_FreeSurfaceDesc(src);
}

class MallocMemory final : public qi::Memory {
public:
    qi::Block acquire(uint32_t size) override { return {1, static_cast<uint8_t *>(std::calloc(size, 1))}; }
    void release(const qi::Block &b) override { std::free(b.data); }
};

void png(const char *file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MallocMemory mem;
    qi::Picture probe;
    qi::ErrorList errors;
    if (bytes.empty() || !qi::decode_png(bytes.data(), bytes.size(), mem, errors, probe)) {
        std::fprintf(stderr, "%s: not a PNG file this decoder reads\n", file);
        return;
    }
    const double pixels = double(probe.width) * probe.height;
    mem.release(probe.pixels);
    report("png_decode", best_ns(
                             [&] {
                                 qi::Picture pic;
                                 qi::ErrorList e;
                                 qi::decode_png(bytes.data(), bytes.size(), mem, e, pic);
                                 g_sink = pic.pixels.data ? pic.pixels.data[0] : 0;
                                 mem.release(pic.pixels);
                             },
                             pixels));
}

}  // namespace

int main(int argc, char **argv) {
    Olvane_Init_Lib();
    vm_counted_loop();
    for (int32_t mmx : {1, 0}) {
        fills(mmx);
        blit(mmx);
        textured(mmx);
    }
    if (argc > 1) png(argv[1]);
    return 0;
}
