// The VM against the system's own DirectDraw, with objects made the way a
// host makes them: images, locks, boxes, blits and copies read back through
// real locks.
#ifdef _WIN32
#  include <windows.h>
#endif

#include "fixture.h"

#ifdef _WIN32
namespace quorb::surfaces::test {
namespace {

// Draws through the VM onto a real DirectDraw surface and checks the result one pixel at a time,
// each read under a lock of its own. SetUp builds a chain: library, DirectDraw object, off-screen
// surface, screen record in a VM bank, and last the record as current surface. TearDown takes the
// chain apart in reverse. The test is one long sequence on a single surface, so later expectations
// depend on what earlier steps drew, and moving a step changes the results of those after it.
class SystemDirectDraw : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        // Loading at run time lets a system without the library skip the test. TearDown still runs
        // after a skip or a failed assertion in SetUp, which is why it checks each pointer before
        // using it.
        module_ = LoadLibraryA("ddraw.dll");
        if (!module_) GTEST_SKIP() << "no ddraw.dll on this system";
        auto create = reinterpret_cast<dx::DirectDrawCreateExFn>(
            reinterpret_cast<void *>(GetProcAddress(module_, "DirectDrawCreateEx")));
        ASSERT_NE(create, nullptr);
        void *out = nullptr;
        // A missing entry point fails the test, but a system that refuses to create the object
        // only skips it.
        if (create(nullptr, &out, &dx::IID_IDirectDraw7, nullptr) != dx::DD_OK || !out)
            GTEST_SKIP() << "the system's DirectDraw cannot be created here";
        dd_ = static_cast<dx::IDirectDraw7 *>(out);
        // DirectDraw wants a cooperative level before it creates surfaces; the normal level
        // accepts a null window.
        ASSERT_EQ(dd_->SetCooperativeLevel(nullptr, dx::DDSCL_NORMAL), dx::DD_OK);
        // The host's drawing surface: system memory in the display's format.
        dx::DDSURFACEDESC2 desc{};
        // DirectDraw checks the size field before it reads the rest, and the flags say which of
        // the other fields count.
        desc.size = sizeof desc;
        desc.flags = dx::DDSD_CAPS | dx::DDSD_WIDTH | dx::DDSD_HEIGHT;
        desc.width = 320;
        desc.height = 240;
        desc.caps.caps = dx::DDSCAPS_OFFSCREENPLAIN | dx::DDSCAPS_SYSTEMMEMORY;
        ASSERT_EQ(dd_->CreateSurface(&desc, &display_, nullptr), dx::DD_OK);
        real_ = VM_TypedAlloc(sizeof(QuorbScreenRecord), 8, 0);
        ASSERT_TRUE(si::fill_screen_record(VM_BankPtr(real_), si::Screen{dd_, display_, nullptr}));
        // The format comes from the record just filled, so the expected colours follow whatever
        // the display uses.
        format_ = static_cast<QuorbScreenRecord *>(VM_BankPtr(real_))->lock.format;
        Quorb_SetCurrentSurface(real_);
    }
    void TearDown() override {
        // The current surface is cleared first, so the VM no longer points at a surface about to
        // be released.
        Quorb_SetCurrentSurface(0);
        for (int32_t h : images_) Quorb_ImageDelete(h);
        images_.clear();
        if (display_) display_->Release();
        if (dd_) {
            // Release answers the references left. Zero shows that no image or surface still holds
            // the object, so this has to come after their release.
            EXPECT_EQ(dd_->Release(), 0u);
        }
        // The code behind the interfaces lives in this library, so it is unloaded after the last
        // Release.
        if (module_) FreeLibrary(module_);
        SurfaceTest::TearDown();
    }

    // Keeps only positive handles for TearDown but returns every answer, so the caller can assert
    // on a failure.
    int32_t real_image(int32_t w, int32_t h, int32_t type) {
        int32_t i = Quorb_ImageCreate(real_, w, h, 16, type);
        if (i > 0) images_.push_back(i);
        return i;
    }
    // A pixel of a DirectDraw surface, read under a lock of its own.
    uint32_t read(dx::IDirectDrawSurface7 *s, int x, int y) {
        dx::DDSURFACEDESC2 d{};
        d.size = sizeof d;
        // A failed lock gives a value that none of the expected colours equals, so the comparison
        // fails visibly.
        if (s->Lock(nullptr, &d, dx::DDLOCK_WAIT, nullptr) != dx::DD_OK) return 0xDEADBEEF;
        // Rows lie pitch bytes apart, which can be more than the width times the pixel size.
        uint32_t v = load_pixel(static_cast<uint8_t *>(d.surface) + y * d.pitch, x, dx::format_code(d.pixel_format));
        s->Unlock(nullptr);
        return v;
    }
    void write_all(dx::IDirectDrawSurface7 *s, int w, int h, uint32_t v) {
        dx::DDSURFACEDESC2 d{};
        d.size = sizeof d;
        ASSERT_EQ(s->Lock(nullptr, &d, dx::DDLOCK_WAIT, nullptr), dx::DD_OK);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                store_pixel(static_cast<uint8_t *>(d.surface) + y * d.pitch, x, dx::format_code(d.pixel_format), v);
        s->Unlock(nullptr);
    }
    // Packs 0xRRGGBB into the surface's own format. In format 1, 0xFF0000 >> 8 is 0xFF00, masked
    // to 0xF800; in format 2 it is shifted by 9 and masked to 0x7C00. Other formats take the value
    // unchanged.
    uint32_t colour(uint32_t rgb) {
        switch (format_) {
            case 1: return ((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x1F);
            case 2: return ((rgb >> 9) & 0x7C00) | ((rgb >> 6) & 0x03E0) | ((rgb >> 3) & 0x1F);
            default: return rgb;
        }
    }

    HMODULE module_ = nullptr;
    dx::IDirectDraw7 *dd_ = nullptr;
    dx::IDirectDrawSurface7 *display_ = nullptr;
    int32_t real_ = 0, format_ = 0;
};

TEST_F(SystemDirectDraw, LocksBoxesBlitsAndCopies) {
    ASSERT_NE(format_, 0);
    // Locking hands out the surface's own memory and pitch.
    ASSERT_EQ(Quorb_LockSurface(real_), 1);
    QuorbLockRecord *l = Quorb_GetLockBufferPtr(real_);
    EXPECT_NE(l->pixels, nullptr);
    // A lower bound only, since the driver may pad its rows.
    EXPECT_GE(l->pitch, 320 * bytes_of(format_));
    EXPECT_EQ(Quorb_SurfaceFormat(real_), format_);
    ASSERT_EQ(Quorb_UnLockSurface(real_), 1);

    // A plain box is a DirectDraw fill; a draw-mode box goes through the library.
    Quorb_Box(10, 10, 20, 20, 0xFF0000, 2);
    // The right and bottom edges are exclusive: 10 to 20 fills 10 through 19 and leaves 20 alone.
    EXPECT_EQ(read(display_, 10, 10), colour(0xFF0000));
    EXPECT_EQ(read(display_, 19, 19), colour(0xFF0000));
    EXPECT_EQ(read(display_, 20, 20), 0u);
    Quorb_Box(15, 15, 25, 25, 0xFFFFFF, 2 | 0x400);
    // The two boxes overlap from 15 through 19, where white is combined with red by exclusive or:
    // 0xFFFF ^ 0xF800 = 0x07FF in format 1. Outside the overlap the ground is 0, so white stays
    // white.
    EXPECT_EQ(read(display_, 16, 16), colour(0xFFFFFF) ^ colour(0xFF0000));
    EXPECT_EQ(read(display_, 24, 24), colour(0xFFFFFF));
    // Drawing through the library needs a lock, and the count must be back at zero for later blits
    // to work.
    EXPECT_EQ(Quorb_GetLockBufferPtr(real_)->locked, 0);

    // Images in system memory, drawn whole and clipped.
    const int32_t img = real_image(16, 16, 1 | 0x100);
    ASSERT_GT(img, 0);
    auto *video = static_cast<dx::IDirectDrawSurface7 *>(Quorb_GetGfxSurface(img));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(read(video, 3, 3), 0u);  // cleared at creation
    write_all(video, 16, 16, colour(0x0000FF));
    EXPECT_EQ(Quorb_ImageBlt(img, 100, 100, 0), 1);
    EXPECT_EQ(read(display_, 100, 100), colour(0x0000FF));
    EXPECT_EQ(read(display_, 115, 115), colour(0x0000FF));
    EXPECT_EQ(read(display_, 116, 116), 0u);
    // The image would reach 328 by 248, so only its top left 8 by 8 pixels fit and the last one
    // lands on 319, 239.
    EXPECT_EQ(Quorb_ImageBlt(img, 312, 232, 0), 1);
    EXPECT_EQ(read(display_, 319, 239), colour(0x0000FF));
    // Starting beyond the right edge leaves nothing to draw, and the answer is 0.
    EXPECT_EQ(Quorb_ImageBlt(img, 321, 0, 0), 0);
    // Keyed: the mask colour stays out.
    const int32_t keyed = real_image(4, 1, 1 | 0x100);
    auto *kv = static_cast<dx::IDirectDrawSurface7 *>(Quorb_GetGfxSurface(keyed));
    // Every pixel has the mask colour, so the keyed blit succeeds without changing anything and
    // the blue drawn at 100, 100 remains.
    write_all(kv, 4, 1, colour(0x00FF00));
    Quorb_ImageMaskColour(keyed, static_cast<int32_t>(colour(0x00FF00)));
    EXPECT_EQ(Quorb_ImageBlt(keyed, 100, 100, 1), 1);
    EXPECT_EQ(read(display_, 101, 100), colour(0x0000FF));

    // Rectangle copies: DirectDraw to DirectDraw.
    Quorb_SurfaceCopyRect(img, 0, 0, 8, 8, real_, 200, 50, 0);
    EXPECT_EQ(read(display_, 207, 57), colour(0x0000FF));
    EXPECT_EQ(read(display_, 208, 58), 0u);

    // An FX image on the real display: cleared, then drawn by the library.
    const int32_t fx = real_image(8, 8, 2);
    ASSERT_GT(fx, 0);
    // Boxes go to the current surface, so it is switched to the image and back before the display
    // is drawn on again.
    Quorb_SetCurrentSurface(fx);
    Quorb_Box(0, 0, 8, 8, 0x00FF00, 2);
    Quorb_SetCurrentSurface(real_);
    // Pixel 7 is the last one of the image's first row.
    EXPECT_EQ(load_pixel(rec(fx)->fx_pixels, 7, format_), colour(0x00FF00));
    if (library_has("_Olvane_Blit@32")) {
        Quorb_SurfaceCopyRect(fx, 0, 0, 8, 8, real_, 250, 50, 0);
        EXPECT_EQ(read(display_, 257, 57), colour(0x00FF00));
        EXPECT_EQ(Quorb_ImageBlt(fx, 260, 60, 0), 1);
        EXPECT_EQ(read(display_, 267, 67), colour(0x00FF00));
        EXPECT_EQ(Quorb_GetLockBufferPtr(real_)->locked, 0);
    }
}

}  // namespace
}  // namespace quorb::surfaces::test
#endif
