// A stand-in screen in an open memory manager with the graphics library
// bound, and small readers of surface pixels behind the VM's back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "quorb_olvane.h"
#include "quorb_vm.h"
#include "standin/standin.h"

namespace quorb::surfaces::test {

namespace dx = quorb::dx;
namespace si = quorb::standin;

// Bytes per pixel; a format other than 1, 2 or 3 counts as four bytes.
inline int bytes_of(int32_t format) { return format == 1 || format == 2 ? 2 : format == 3 ? 3 : 4; }

// v starts at zero because two- and three-byte formats fill just its low bytes, which relies on
// little-endian order. memcpy also copes with three-byte pixels at unaligned addresses.
inline uint32_t load_pixel(const uint8_t *row, int x, int32_t format) {
    uint32_t v = 0;
    std::memcpy(&v, row + x * bytes_of(format), bytes_of(format));
    return v;
}

// Bytes of v above the pixel size are dropped, so the neighbouring pixel stays intact.
inline void store_pixel(uint8_t *row, int x, int32_t format, uint32_t v) {
    std::memcpy(row + x * bytes_of(format), &v, bytes_of(format));
}

// Whether the graphics library next to the VM exports a decorated name.
inline bool library_has(const char *name) {
    // The module is held for the lookup alone, which is why a bool is returned and not the
    // symbol's address.
    void *m = platform::load_module("Quorb_Olvane.dll");
    bool found = m && platform::find_symbol(m, name);
    platform::unload_module(m);
    return found;
}

class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Taken before anything is created, so TearDown can compare against it.
        live_at_start_ = si::live_objects();
        Olvane_Init_Lib();
        ASSERT_EQ(VM_OpenMemoryManager(64), 1);
        open_screen(1, 640, 480);
    }

    void TearDown() override {
        // The order matters: no surface may stay current while images are deleted, and images go
        // before the banks and the screen they were created from. The object count comes last.
        Quorb_SetCurrentSurface(0);
        for (int32_t h : images_) Quorb_ImageDelete(h);
        images_.clear();
        VM_FreeALLBanks();
        VM_CloseMemoryManager();
        si::close_screen(&sc_);
        // A failure armed by a test but not used up must not hit the next test.
        si::clear_faults();
        EXPECT_EQ(si::live_objects(), live_at_start_) << "DirectDraw objects left alive";
    }

    // (Re)opens the screen in another format; it becomes current.
    void open_screen(int32_t format, int32_t w, int32_t h) {
        if (sc_.ddraw) si::close_screen(&sc_);
        // A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_TRUE(si::open_screen(format, w, h, &sc_));
        screen_ = VM_TypedAlloc(sizeof(QuorbScreenRecord), 8, 0);
        ASSERT_GT(screen_, 0);
        ASSERT_TRUE(si::fill_screen_record(VM_BankPtr(screen_), sc_));
        Quorb_SetCurrentSurface(screen_);
        si::reset_calls();
    }

    QuorbScreenRecord *screen_record() { return static_cast<QuorbScreenRecord *>(VM_BankPtr(screen_)); }
    static QuorbImageRecord *rec(int32_t image) { return static_cast<QuorbImageRecord *>(VM_BankPtr(image)); }

    int32_t image(int32_t w, int32_t h, int32_t type) {
        int32_t i = Quorb_ImageCreate(screen_, w, h, 16, type);
        // Failed creations are not recorded, so TearDown deletes real images. A test that frees
        // one itself must call forget().
        if (i > 0) images_.push_back(i);
        return i;
    }
    void forget(int32_t image) { std::erase(images_, image); }

    // The pixels of a surface's render-to representation, without a lock.
    uint8_t *bits(int32_t surface, int32_t *pitch) {
        // The screen's bank holds a screen record, so it must be handled before rec() reads the
        // handle as an image.
        if (surface == screen_) return si::surface_bits(sc_.display, pitch);
        QuorbImageRecord *r = rec(surface);
        // With render_to 2 the pixels are in the record's own memory; otherwise they belong to a
        // DirectDraw surface.
        if (r->render_to == 2) {
            *pitch = r->fx_pitch;
            return r->fx_pixels;
        }
        return si::surface_bits(static_cast<dx::IDirectDrawSurface7 *>(Quorb_GetGfxSurface(surface)), pitch);
    }
    int32_t format_of(int32_t surface) {
        return surface == screen_ ? screen_record()->lock.format : rec(surface)->lock.format;
    }
    // There is no bounds check and the viewport is ignored: x and y must lie inside the surface.
    // The pitch is in bytes.
    uint32_t px(int32_t surface, int x, int y) {
        int32_t pitch = 0;
        uint8_t *b = bits(surface, &pitch);
        return load_pixel(b + y * pitch, x, format_of(surface));
    }
    void set_px(int32_t surface, int x, int y, uint32_t v) {
        int32_t pitch = 0;
        uint8_t *b = bits(surface, &pitch);
        store_pixel(b + y * pitch, x, format_of(surface), v);
    }
    void fill(int32_t surface, uint32_t v) {
        for (int y = 0; y < Quorb_SurfaceHeight(surface); ++y)
            for (int x = 0; x < Quorb_SurfaceWidth(surface); ++x) set_px(surface, x, y, v);
    }
    // Pixels of a rectangle that differ from v.
    int count_not(int32_t surface, uint32_t v) {
        int n = 0;
        for (int y = 0; y < Quorb_SurfaceHeight(surface); ++y)
            for (int x = 0; x < Quorb_SurfaceWidth(surface); ++x) n += px(surface, x, y) != v;
        return n;
    }

    // Starts empty, so the first open_screen finds nothing to close.
    si::Screen sc_{};
    int32_t screen_ = 0;
    std::vector<int32_t> images_;

private:
    int32_t live_at_start_ = 0;
};

}  // namespace quorb::surfaces::test
