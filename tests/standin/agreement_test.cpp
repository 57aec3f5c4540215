// One run of DirectDraw work through the declared interfaces, made on a
// stand-in DirectDraw and, on Windows, on the system's own: both must give
// the same pixels and the same answers. On the system's DirectDraw this
// proves the declarations (slot order, structure layouts, values).
#ifdef _WIN32
#  include <windows.h>
#endif

#include <cstring>
#include <vector>

#include "helpers.h"

namespace quorb::standin::test {
namespace {

using dx::Rect;

class Run {
public:
    // The object is borrowed: no reference is taken here, so the caller must keep it alive longer
    // than the Run.
    explicit Run(dx::IDirectDraw7 *dd) : dd_(dd) {}
    ~Run() {
        for (auto *s : made_) s->Release();
    }

    // A w x h 565 surface in system memory.
    dx::IDirectDrawSurface7 *surface(uint32_t width, uint32_t height) {
        dx::DDSURFACEDESC2 desc = offscreen_desc(width, height, dx::DDSCAPS_OFFSCREENPLAIN | dx::DDSCAPS_SYSTEMMEMORY);
        // The format is asked for explicitly, because a surface made without one takes the
        // display's format and the expected 16-bit values would then depend on the screen.
        desc.flags |= dx::DDSD_PIXELFORMAT;
        desc.pixel_format = dx::pixel_format_of(1);
        dx::IDirectDrawSurface7 *s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&desc, &s, nullptr), dx::DD_OK);
        // The list owns the creation reference. A section that adds a reference must drop it again
        // itself, and must not release the surface down to zero.
        if (s) made_.push_back(s);
        return s;
    }

    // Pixels under a lock: read all, or write all (row by row).
    std::vector<uint32_t> read(dx::IDirectDrawSurface7 *s, int w, int h) {
        std::vector<uint32_t> v;
        dx::DDSURFACEDESC2 d{};
        d.size = sizeof d;
        // A failed lock gives back an empty vector, which then fails the caller's comparison with
        // the expected pixels.
        if (s->Lock(nullptr, &d, dx::DDLOCK_WAIT, nullptr) != dx::DD_OK) return v;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint16_t p;
                // Rows are found by pitch, not by w * 2, since a surface may pad its rows. Pixel
                // (2, 1) lies at pitch + 4.
                std::memcpy(&p, static_cast<uint8_t *>(d.surface) + y * d.pitch + x * 2, 2);
                v.push_back(p);
            }
        EXPECT_EQ(s->Unlock(nullptr), dx::DD_OK);
        return v;
    }
    // The ASSERT macros return from the function without a value, so this has to be void. The
    // pixels must fit the surface, and w must be its width.
    void write(dx::IDirectDrawSurface7 *s, int w, const std::vector<uint32_t> &pixels) {
        dx::DDSURFACEDESC2 d{};
        d.size = sizeof d;
        ASSERT_EQ(s->Lock(nullptr, &d, dx::DDLOCK_WAIT, nullptr), dx::DD_OK);
        for (size_t i = 0; i < pixels.size(); ++i) {
            uint16_t p = static_cast<uint16_t>(pixels[i]);
            // The index is split into row and column: with w = 5, pixel 7 goes to row 1, column 2.
            std::memcpy(static_cast<uint8_t *>(d.surface) + (i / w) * d.pitch + (i % w) * 2, &p, 2);
        }
        ASSERT_EQ(s->Unlock(nullptr), dx::DD_OK);
    }

    dx::IDirectDraw7 *dd_;
    std::vector<dx::IDirectDrawSurface7 *> made_;
};

using V = std::vector<uint32_t>;

void lock_and_fill(Run &run) {
    auto *s = run.surface(16, 8);
    ASSERT_NE(s, nullptr);
    dx::DDSURFACEDESC2 d{};
    d.size = sizeof d;
    ASSERT_EQ(s->Lock(nullptr, &d, dx::DDLOCK_WAIT, nullptr), dx::DD_OK);
    EXPECT_NE(d.surface, nullptr);
    EXPECT_EQ(d.width, 16u);
    EXPECT_EQ(d.height, 8u);
    // Sixteen pixels of two bytes need 32 bytes; a driver may use a longer row, so the test sets
    // only a lower bound.
    EXPECT_GE(d.pitch, 32);
    EXPECT_EQ(dx::format_code(d.pixel_format), 1);
    dx::DDSURFACEDESC2 again{};
    again.size = sizeof again;
    // A surface that is already locked answers busy at once, and the WAIT flags do not make the
    // lock or the blits below wait for the unlock.
    EXPECT_EQ(s->Lock(nullptr, &again, dx::DDLOCK_WAIT, nullptr), dx::DDERR_SURFACEBUSY);
    auto *other = run.surface(16, 8);
    EXPECT_EQ(other->Blt(nullptr, s, nullptr, dx::DDBLT_WAIT, nullptr), dx::DDERR_SURFACEBUSY);
    EXPECT_EQ(other->BltFast(0, 0, s, nullptr, dx::DDBLTFAST_WAIT), dx::DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Unlock(nullptr), dx::DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), dx::DDERR_NOTLOCKED);

    dx::DDBLTFX fx{};
    fx.size = sizeof fx;
    fx.fill_color = 0x1234F81F;  // cut to the pixel size
    // Right and bottom are exclusive, so this covers x 1 and 2 in row 1. On a surface four wide
    // those are pixels 5 and 6 of the list read back.
    Rect r{1, 1, 3, 2};
    auto *small = run.surface(4, 3);
    ASSERT_EQ(small->Blt(&r, nullptr, nullptr, dx::DDBLT_COLORFILL | dx::DDBLT_WAIT | dx::DDBLT_ASYNC, &fx), dx::DD_OK);
    EXPECT_EQ(run.read(small, 4, 3), (V{0, 0, 0, 0, 0, 0xF81F, 0xF81F, 0, 0, 0, 0, 0}));
    // In turn: right edge 5 on a width of 4, a negative left, zero width, and left and top beyond
    // right and bottom. A bad rectangle is refused, not clipped.
    for (Rect bad : {Rect{0, 0, 5, 3}, Rect{-1, 0, 2, 2}, Rect{2, 0, 2, 2}, Rect{3, 2, 1, 1}})
        EXPECT_EQ(small->Blt(&bad, nullptr, nullptr, dx::DDBLT_COLORFILL, &fx), dx::DDERR_INVALIDRECT);
}

void keys(Run &run) {
    const uint32_t K = 0xF81F;
    auto *src = run.surface(5, 1);
    run.write(src, 5, {K, 1, K, 2, 3});
    auto *dst = run.surface(6, 1);
    // Without a key a keyed Blt is refused and a keyed BltFast copies all.
    EXPECT_EQ(dst->Blt(nullptr, src, nullptr, dx::DDBLT_KEYSRC, nullptr), dx::DDERR_INVALIDPARAMS);
    // Drawing starts at x = 1, so pixel 0 keeps the zero of a new surface, and the two K pixels
    // are copied like the others.
    ASSERT_EQ(dst->BltFast(1, 0, src, nullptr, dx::DDBLTFAST_SRCCOLORKEY), dx::DD_OK);
    EXPECT_EQ(run.read(dst, 6, 1), (V{0, K, 1, K, 2, 3}));

    dx::DDCOLORKEY range{K, 3};  // without COLORSPACE only the low value counts
    ASSERT_EQ(src->SetColorKey(dx::DDCKEY_SRCBLT, &range), dx::DD_OK);
    dx::DDCOLORKEY got{};
    ASSERT_EQ(src->GetColorKey(dx::DDCKEY_SRCBLT, &got), dx::DD_OK);
    EXPECT_EQ(got.low, K);
    // The high value comes back as K, not as the 3 that was passed in.
    EXPECT_EQ(got.high, K);
    // The target is filled with 9 first, so a pixel skipped by the key shows up as a 9 in the
    // result.
    run.write(dst, 6, {9, 9, 9, 9, 9, 9});
    ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, dx::DDBLTFAST_SRCCOLORKEY | dx::DDBLTFAST_WAIT), dx::DD_OK);
    EXPECT_EQ(run.read(dst, 6, 1), (V{9, 1, 9, 2, 3, 9}));
    run.write(dst, 6, {9, 9, 9, 9, 9, 9});
    // The target is five wide like the source, so nothing is stretched and the keyed row lands one
    // pixel to the right.
    Rect to{1, 0, 6, 1};
    ASSERT_EQ(dst->Blt(&to, src, nullptr, dx::DDBLT_KEYSRC | dx::DDBLT_WAIT, nullptr), dx::DD_OK);
    EXPECT_EQ(run.read(dst, 6, 1), (V{9, 9, 1, 9, 2, 3}));
    // A null key removes the one that was set, and asking for it afterwards is an error.
    ASSERT_EQ(src->SetColorKey(dx::DDCKEY_SRCBLT, nullptr), dx::DD_OK);
    EXPECT_EQ(src->GetColorKey(dx::DDCKEY_SRCBLT, &got), dx::DDERR_NOCOLORKEY);
}

void stretch_and_overlap(Run &run) {
    auto *three = run.surface(3, 1);
    run.write(three, 3, {1, 2, 3});
    auto *five = run.surface(5, 1);
    ASSERT_EQ(five->Blt(nullptr, three, nullptr, dx::DDBLT_WAIT, nullptr), dx::DD_OK);
    // Target pixel x takes source pixel x * 3 / 5 rounded down: 0, 0, 1, 1, 2.
    EXPECT_EQ(run.read(five, 5, 1), (V{1, 1, 2, 2, 3}));
    auto *eight = run.surface(8, 1);
    run.write(eight, 8, {1, 2, 3, 4, 5, 6, 7, 8});
    Rect part{1, 0, 4, 1};
    ASSERT_EQ(five->Blt(&part, eight, nullptr, dx::DDBLT_WAIT, nullptr), dx::DD_OK);
    // Shrinking eight to three reads source pixels 0, 2 and 5, which hold 1, 3 and 6. The outer
    // two pixels lie outside the rectangle and keep their old values.
    EXPECT_EQ(run.read(five, 5, 1), (V{1, 1, 3, 6, 3}));

    Rect from{0, 0, 4, 1}, to{2, 0, 6, 1};
    // Source and target share pixels 2 and 3. The result must be as if the source had been read
    // first; a plain left-to-right copy would leave 1, 2, 1, 2, 1, 2 in the first six pixels.
    ASSERT_EQ(eight->Blt(&to, eight, &from, dx::DDBLT_WAIT, nullptr), dx::DD_OK);
    EXPECT_EQ(run.read(eight, 8, 1), (V{1, 2, 1, 2, 3, 4, 7, 8}));
    // The same overlap in the other direction, where a right-to-left copy would spoil the pixels
    // still to be read.
    ASSERT_EQ(eight->BltFast(0, 0, eight, &to, dx::DDBLTFAST_WAIT), dx::DD_OK);
    EXPECT_EQ(run.read(eight, 8, 1), (V{1, 2, 3, 4, 3, 4, 7, 8}));
    // Three pixels from x = 3 end at 6 on a surface five wide; BltFast refuses this and does not
    // clip.
    EXPECT_EQ(five->BltFast(3, 0, three, nullptr, dx::DDBLTFAST_WAIT), dx::DDERR_INVALIDRECT);
}

void references(Run &run) {
    dx::IDirectDraw7 *dd = run.dd_;
    // AddRef followed by Release returns the current count and leaves it unchanged. The count is
    // compared with this starting value, so the script does not depend on what else holds the
    // object.
    const uint32_t before = (dd->AddRef(), dd->Release());
    dx::IDirectDrawSurface7 *s = run.surface(2, 2);
    EXPECT_EQ((dd->AddRef(), dd->Release()), before + 1);  // a surface holds its DirectDraw object
    void *same = nullptr;
    ASSERT_EQ(s->QueryInterface(&dx::IID_IDirectDrawSurface7, &same), dx::DD_OK);
    EXPECT_EQ(same, s);
    // QueryInterface added a reference, which is dropped here. The one left belongs to the Run,
    // which releases it at the end.
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(s->QueryInterface(&dx::IID_IDirectDraw7, &same), dx::DDERR_NOINTERFACE);
    // The next three descriptions are each wrong in one respect: two memory kinds that exclude
    // each other, no height, and a 13-bit format without colour masks. Each must give its own
    // error.
    dx::DDSURFACEDESC2 desc = offscreen_desc(2, 2, dx::DDSCAPS_SYSTEMMEMORY | dx::DDSCAPS_VIDEOMEMORY);
    dx::IDirectDrawSurface7 *none = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &none, nullptr), dx::DDERR_INVALIDCAPS);
    desc = offscreen_desc(2, 2);
    desc.flags &= ~dx::DDSD_HEIGHT;
    EXPECT_EQ(dd->CreateSurface(&desc, &none, nullptr), dx::DDERR_INVALIDPARAMS);
    desc = offscreen_desc(2, 2);
    desc.flags |= dx::DDSD_PIXELFORMAT;
    desc.pixel_format = dx::DDPIXELFORMAT{32, dx::DDPF_RGB, 0, 13, 0, 0, 0, 0};
    EXPECT_EQ(dd->CreateSurface(&desc, &none, nullptr), dx::DDERR_INVALIDPIXELFORMAT);
}

// Each block ends the life of its Run, so surfaces are gone before the next section starts. A
// failed ASSERT leaves only its own section and the others still run; the trace names the section
// in the message.
void all(dx::IDirectDraw7 *dd) {
    {
        SCOPED_TRACE("lock and fill");
        Run run(dd);
        lock_and_fill(run);
    }
    {
        SCOPED_TRACE("keys");
        Run run(dd);
        keys(run);
    }
    {
        SCOPED_TRACE("stretch and overlap");
        Run run(dd);
        stretch_and_overlap(run);
    }
    {
        SCOPED_TRACE("references");
        Run run(dd);
        references(run);
    }
}

class Agreement : public StandinTest {};

TEST_F(Agreement, StandinDirectDraw) {
    dx::IDirectDraw7 *dd = create_ddraw(1, 64, 64);
    dx::DDSURFACEDESC2 desc = offscreen_desc(2, 2);
    dx::IDirectDrawSurface7 *s = nullptr;
    // No surface can be made before a cooperative level is set, so this check has to come before
    // the call below.
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), dx::DDERR_NOCOOPERATIVELEVELSET);
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, dx::DDSCL_NORMAL), dx::DD_OK);
    all(dd);
    // Zero here shows that the surfaces have given back their references to the DirectDraw object.
    EXPECT_EQ(dd->Release(), 0u);
}

#ifdef _WIN32
TEST_F(Agreement, SystemDirectDraw) {
    HMODULE module = LoadLibraryA("ddraw.dll");
    if (!module) GTEST_SKIP() << "no ddraw.dll on this system";
    auto create = reinterpret_cast<dx::DirectDrawCreateExFn>(
        reinterpret_cast<void *>(GetProcAddress(module, "DirectDrawCreateEx")));
    ASSERT_NE(create, nullptr);
    void *out = nullptr;
    dx::HResult r = create(nullptr, &out, &dx::IID_IDirectDraw7, nullptr);
    // A machine where DirectDraw cannot start skips the test, as this says nothing about the
    // declarations.
    if (r != dx::DD_OK || !out) {
        FreeLibrary(module);
        GTEST_SKIP() << "the system's DirectDraw cannot be created here (no display?): error 0x" << std::hex
                     << static_cast<uint32_t>(r);
    }
    auto *dd = static_cast<dx::IDirectDraw7 *>(out);
    dx::DDSURFACEDESC2 desc = offscreen_desc(2, 2);
    dx::IDirectDrawSurface7 *s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), dx::DDERR_NOCOOPERATIVELEVELSET);
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, dx::DDSCL_NORMAL), dx::DD_OK);

    dx::DDSURFACEDESC2 mode{};
    mode.size = sizeof mode;
    ASSERT_EQ(dd->GetDisplayMode(&mode), dx::DD_OK);
    EXPECT_GT(mode.width, 0u);
    // The system fills in this nested size, so a matching value shows that the declared layout
    // puts the pixel format at the right place.
    EXPECT_EQ(mode.pixel_format.size, sizeof(dx::DDPIXELFORMAT));
    EXPECT_NE(dx::format_code(mode.pixel_format), 0) << mode.pixel_format.rgb_bit_count;

    all(dd);
    EXPECT_EQ(dd->Release(), 0u);
    // The object's code lives in the library, so it is unloaded only after the last Release.
    FreeLibrary(module);
}
#endif

}  // namespace
}  // namespace quorb::standin::test
