// Draws two boxes through the VM on a stand-in screen, one by the DirectDraw
// fill and one locked and drawn by the graphics library, and checks every
// pixel of the display.
#include <cstdint>
#include <cstdio>

#include "quorb_olvane.h"
#include "quorb_vm.h"
#include "standin/standin.h"

namespace standin = quorb::standin;

namespace {

constexpr int32_t kWidth = 32, kHeight = 24, kXrgb = 4;
struct Box {
    int32_t x1, y1, x2, y2;
    uint32_t colour;
    int32_t mode;
};
// Mode 2 is the plain fill (Blt); 16 + 2 blends at full ink alpha (Lock).
constexpr Box kBoxes[] = {{2, 3, 10, 9, 0x00CC2211, 2}, {14, 5, 30, 20, 0x001144EE, 18}};

int fail(const char *what) {
    std::fprintf(stderr, "standin_host: %s\n", what);
    return 1;
}

// Right and bottom edges are exclusive: the first box covers x 2 to 9 and y 3 to 8. Outside both
// boxes the expected colour is the 0 left by Quorb_Cls.
uint32_t expected(int32_t x, int32_t y) {
    uint32_t c = 0;
    for (const Box &b : kBoxes)
        if (x >= b.x1 && x < b.x2 && y >= b.y1 && y < b.y2) c = b.colour;
    return c;
}

}  // namespace

int main() {
    Olvane_Init_Lib();
    if (VM_OpenMemoryManager(16) != 1) return fail("the VM could not bind Quorb_Olvane");
    standin::Screen screen{};
    if (!standin::open_screen(kXrgb, kWidth, kHeight, &screen)) return fail("no stand-in screen");
    int32_t record = VM_TypedAlloc(static_cast<int32_t>(sizeof(QuorbScreenRecord)), 8, 0);
    if (record <= 0 || !standin::fill_screen_record(VM_BankPtr(record), screen))
        return fail("no screen record");
    Quorb_SetCurrentSurface(record);
    Quorb_Cls(0);

    // Counting starts after the clear, so only the two boxes are counted.
    standin::reset_calls();
    for (const Box &b : kBoxes) Quorb_Box(b.x1, b.y1, b.x2, b.y2, static_cast<int32_t>(b.colour), b.mode);
    int32_t blits = standin::calls(screen.display, standin::Method::Blt);
    int32_t locks = standin::calls(screen.display, standin::Method::Lock);

    int32_t pitch = 0;
    const uint8_t *bits = standin::surface_bits(screen.display, &pitch);
    int wrong = 0;
    for (int32_t y = 0; bits && y < kHeight; ++y) {
        // The pitch is in bytes, so it is applied before the cast to pixels.
        const uint32_t *row = reinterpret_cast<const uint32_t *>(bits + y * pitch);
        // The top byte of an XRGB pixel carries no colour and is masked off.
        for (int32_t x = 0; x < kWidth; ++x)
            if ((row[x] & 0xFFFFFF) != expected(x, y)) ++wrong;
    }

    Quorb_SetCurrentSurface(0);
    VM_Free(record);
    standin::close_screen(&screen);
    VM_FreeALLBanks();
    VM_CloseMemoryManager();

    if (!bits) return fail("the display has no pixels");
    if (blits != 1 || locks != 1) {
        std::fprintf(stderr, "standin_host: %d fills and %d locks, expected one of each\n", blits, locks);
        return 1;
    }
    if (wrong) {
        std::fprintf(stderr, "standin_host: %d pixels wrong\n", wrong);
        return 1;
    }
    if (standin::live_objects() != 0) return fail("stand-in objects left alive");
    std::printf("standin_host: ok\n");
    return 0;
}
