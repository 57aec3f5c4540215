// Small helpers shared by the stand-in tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "standin/standin.h"

namespace quorb::standin::test {

namespace dx = quorb::dx;

// A DirectDraw object ready to make surfaces (cooperative level set).
inline dx::IDirectDraw7 *normal_ddraw(int32_t format, int32_t width, int32_t height) {
    dx::IDirectDraw7 *dd = create_ddraw(format, width, height);
    EXPECT_NE(dd, nullptr);
    if (dd) {
        EXPECT_EQ(dd->SetCooperativeLevel(nullptr, dx::DDSCL_NORMAL), dx::DD_OK);
    }
    return dd;
}

inline dx::DDSURFACEDESC2 offscreen_desc(uint32_t width, uint32_t height, uint32_t caps = dx::DDSCAPS_SYSTEMMEMORY) {
    dx::DDSURFACEDESC2 desc{};
    desc.size = sizeof desc;
    desc.flags = dx::DDSD_CAPS | dx::DDSD_WIDTH | dx::DDSD_HEIGHT;
    desc.width = width;
    desc.height = height;
    desc.caps.caps = caps;
    return desc;
}

inline dx::IDirectDrawSurface7 *make_surface(dx::IDirectDraw7 *dd, uint32_t width, uint32_t height) {
    dx::DDSURFACEDESC2 desc = offscreen_desc(width, height);
    dx::IDirectDrawSurface7 *s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), dx::DD_OK);
    return s;
}

// Reads and writes pixels behind the surface's back (no lock, no call counted).
inline uint32_t peek(dx::IDirectDrawSurface7 *s, int x, int y) {
    int32_t pitch = 0;
    uint8_t *bits = surface_bits(s, &pitch);
    int bytes = surface_format(s) == 1 || surface_format(s) == 2 ? 2 : surface_format(s) == 3 ? 3 : 4;
    uint32_t v = 0;
    std::memcpy(&v, bits + y * pitch + x * bytes, bytes);
    return v;
}

inline void poke(dx::IDirectDrawSurface7 *s, int x, int y, uint32_t v) {
    int32_t pitch = 0;
    uint8_t *bits = surface_bits(s, &pitch);
    int bytes = surface_format(s) == 1 || surface_format(s) == 2 ? 2 : surface_format(s) == 3 ? 3 : 4;
    std::memcpy(bits + y * pitch + x * bytes, &v, bytes);
}

// Every test starts from fresh counters and no queued failures, and must
// leave no stand-in object behind.
class StandinTest : public ::testing::Test {
protected:
    void SetUp() override {
        live_at_start_ = live_objects();
        reset_calls();
        clear_faults();
    }
    void TearDown() override {
        clear_faults();
        EXPECT_EQ(live_objects(), live_at_start_) << "stand-in objects left alive";
    }

private:
    int32_t live_at_start_ = 0;
};

}  // namespace quorb::standin::test
