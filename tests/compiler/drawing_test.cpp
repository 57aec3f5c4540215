// Drawing from BASIC: the runner's built-ins and the libraries' exports.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

// Compiles small BASIC programs that draw, then reads single pixels back from the captured screen
// to see that each shape arrived. The helper packs a pixel as 0xRRGGBB, the form the programs
// write as &hRRGGBB, and has no bounds check, so callers keep x and y inside the picture.
uint32_t pixel(const quorb::host::Picture &p, int x, int y) {
    size_t at = (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 3;
    return (uint32_t{p.rgb[at]} << 16) | (uint32_t{p.rgb[at + 1]} << 8) | p.rgb[at + 2];
}

TEST(Drawing, BuiltInsAndExportsReachTheScreen) {
    quorb::test::Outcome o = quorb::test::compile_and_run(
        "Cls &h000000\n"
        "Box 10, 10, 20, 20, &hFF0000, 2\n"                  // the runner's BOX
        "Quorb_Box 30, 10, 40, 20, &h00FF00, 2\n"            // the export by its full name
        "Dot 50, 15, &h0000FF, 1\n"
        "img = MakeImage(8, 8, 2)\n"
        "UseSurface img\nCls &hFFFF00\nUseSurface Screen()\n"
        "Blit img, 60, 10, 0\n"
        "Print SurfaceWidth(Screen()); \"x\"; SurfaceHeight(Screen())\n");
    ASSERT_TRUE(o.compiled) << quorb::test::errors_of(o);
    ASSERT_EQ(o.error, "");
    EXPECT_EQ(o.output, "640x480\n");
    // Must hold before any pixel is read, since the width sets the row offset.
    ASSERT_EQ(o.screen.width, 640);
    EXPECT_EQ(pixel(o.screen, 15, 15), 0xFF0000u);
    EXPECT_EQ(pixel(o.screen, 35, 15), 0x00FF00u);
    EXPECT_EQ(pixel(o.screen, 50, 15), 0x0000FFu);
    EXPECT_EQ(pixel(o.screen, 63, 13), 0xFFFF00u);
    // Still black: the yellow Cls ran while img was the surface.
    EXPECT_EQ(pixel(o.screen, 5, 5), 0x000000u);
}

TEST(Drawing, ExportArgumentsAreChecked) {
    quorb::test::Outcome o = quorb::test::compile_and_run("x# = Sin(90)\nPrint x#\nBox 1, 2, 3\n");
    EXPECT_FALSE(o.compiled);
    ASSERT_EQ(o.diagnostics.size(), 1u);
    EXPECT_EQ(o.diagnostics[0].line, 3);
    EXPECT_EQ(o.diagnostics[0].message, "'Box' takes 6 argument(s) but 3 are given");
}

}  // namespace
