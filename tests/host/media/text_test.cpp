// Text on the screen: the runner's font drawn under every draw mode gives
// the stored picture on every build; its glyphs are the font picture's ink;
// strings are measured; a font that cannot be used stops the run with a
// message naming it. The font tool's output for the fixture font.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "assembler.h"
#include "env.h"
#include "font.h"
#include "runner.h"
#include "support/temp_folder.h"

namespace quorb::test {
namespace {

using quorb::host::Assembly;
using quorb::host::RunReport;

// Takes a program through the assembler and the runner, and copies what it printed to output when
// that is given. A failed assembly is recorded but does not return early, so callers check
// rep.error for themselves.
RunReport run_text(const std::string &program, std::string *output = nullptr) {
    Assembly a;
    std::string error;
    EXPECT_TRUE(quorb::host::assemble(program, a, error)) << error;
    std::ostringstream out;
    RunReport rep = quorb::host::run(a, out);
    if (output) *output = out.str();
    return rep;
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, which
// the callers' size or content checks then catch.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Rows are packed at three bytes a pixel, red first: (630, 470) on a screen 640 wide starts at
// (470 * 640 + 630) * 3 = 904290. The result is 0xRRGGBB; x and y must lie on the screen.
uint32_t pixel(const RunReport &rep, int x, int y) {
    const uint8_t *p = rep.screen.rgb.data() + (static_cast<size_t>(y) * rep.screen.width + x) * 3;
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

// Every draw mode over a shaded background, so that each mode's rule shows.
constexpr int kWidth = 256, kHeight = 100;
// The last number of each TEXT is its draw mode, one bit each. The ten strings stand inside the
// shaded box, whose size is kWidth by kHeight; if the box changes, those constants and the stored
// picture must follow.
const char *const kModesProgram =
    "  SCREEN %s\n"
    "  CLS 0\n"
    "  SHADE_BOX 0, 0, 256, 100, 0x2040C0, 0xC04020, 0x40C020, 0x808080\n"
    "  INK 100\n"
    "  TEXT 4, 4, \"Solid 123\", 0xF0C030, 2\n"
    "  TEXT 4, 22, \"Blend Ag#\", 0xF0C030, 16\n"
    "  TEXT 4, 40, \"Half {x}\", 0xF0C030, 32\n"
    "  TEXT 4, 58, \"Add @WM\", 0x705030, 64\n"
    "  TEXT 4, 76, \"Sub _|~\", 0x705030, 128\n"
    "  TEXT 130, 4, \"And %&*\", 0xF0C030, 256\n"
    "  TEXT 130, 22, \"Or <=>\", 0x3060A0, 512\n"
    "  TEXT 130, 40, \"Xor qjy\", 0xFFFFFF, 1024\n"
    "  TEXT 130, 58, \"Mult ()\", 0xF0C030, 2048\n"
    "  TEXT 130, 76, \"RSub\\t!\", 0x705030, 4096\n"
    // Partly outside the screen on every side: clipped, nothing else.
    "  TEXT -5, -9, \"edge\", 0xFFFFFF, 2\n"
    "  TEXT 630, 470, \"edge\", 0xFFFFFF, 2\n"
    "  END\n";

TEST(Text, EveryDrawModeGivesTheStoredPicture) {
    RunReport rep = run_text(kModesProgram);
    ASSERT_TRUE(rep.error.empty()) << rep.error;
    ASSERT_TRUE(rep.drew);
    ASSERT_EQ(rep.screen.width, 640);
    std::string got = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    // A screen row is 640 * 3 = 1920 bytes, of which the first 256 * 3 = 768 are kept. The fixed
    // 640 here relies on the width asserted above.
    for (int y = 0; y < kHeight; ++y)
        got.append(reinterpret_cast<const char *>(rep.screen.rgb.data()) + static_cast<size_t>(y) * 640 * 3, kWidth * 3);
    const std::string expected_path = std::string(QUORB_MEDIA_TEST_DIR) + "/text_modes.ppm";
    // With this variable set, the picture is written to the path it holds and nothing is compared;
    // FAIL ends the test, so a writing run does not count as a pass.
    if (const char *to = std::getenv("QUORB_WRITE_EXPECTED")) {
        std::ofstream(to, std::ios::binary) << got;
        FAIL() << "wrote " << to;
    }
    const std::string expected = read_file(expected_path);
    // A mismatch must end the test here, because the loop below indexes both strings by the size
    // of got; a picture that cannot be read has size 0.
    ASSERT_EQ(expected.size(), got.size()) << expected_path;
    // differ++ == 0 holds at the first mismatch alone, so first keeps the earliest byte. Less the
    // 15 header bytes it gives the pixel: byte 783 is (783 - 15) / 3 = 256, the start of row 1.
    size_t differ = 0, first = 0;
    for (size_t k = 0; k < got.size(); ++k)
        if (got[k] != expected[k] && differ++ == 0) first = k;
    EXPECT_EQ(differ, 0u) << "first difference at byte " << first;
    // The string cut by the bottom right corner (the top left one is in
    // the stored picture).
    bool corner = false;
    for (int y = 470; y < 480; ++y)
        for (int x = 630; x < 640; ++x) corner = corner || pixel(rep, x, y) == 0xFFFFFF;
    EXPECT_TRUE(corner);
}

// The glyph table's cell of a character, read here from the text itself.
struct Cell {
    int x = -1, y = -1, w = 0, h = 0, advance = 0;
};
// Lines of other kinds convert fewer than six numbers and are passed over. A character without a
// line gives the default Cell, whose w of 0 marks it as absent.
Cell cell_of(const std::string &table, int c) {
    std::istringstream lines(table);
    std::string line;
    Cell cell;
    while (std::getline(lines, line)) {
        int code;
        Cell k;
        if (std::sscanf(line.c_str(), "glyph %d %d %d %d %d %d", &code, &k.x, &k.y, &k.w, &k.h, &k.advance) == 6 &&
            code == c)
            cell = k;
    }
    return cell;
}

TEST(Text, SolidGlyphsAreTheFontPicturesInk) {
    RunReport rep = run_text("  SCREEN %s\n  CLS 0x000010\n  TEXT 20, 30, \"Qg?\", 0x00FF00, 2\n  END\n");
    ASSERT_TRUE(rep.error.empty()) << rep.error;
    const std::string table = read_file("font/quorb_font.txt");
    const std::string pgm = read_file("font/quorb_font.pgm");
    int pw = 0, ph = 0, maxval = 0, header = 0;
    // %n stores the characters used so far and is not counted in the result, hence 3. For "P5\n8
    // 8\n255\n" header is 10, and the + 1 below steps over the single newline before the pixels.
    ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &pw, &ph, &maxval, &header), 3);
    const uint8_t *ink = reinterpret_cast<const uint8_t *>(pgm.data()) + header + 1;
    ASSERT_EQ(pgm.size(), static_cast<size_t>(header + 1 + pw * ph));
    int pen = 20, inked = 0;
    for (char c : std::string("Qg?")) {
        Cell g = cell_of(table, static_cast<unsigned char>(c));
        // Without this a character missing from the table would have an empty cell, and the loops
        // would pass it unchecked.
        ASSERT_GT(g.w, 0) << c;
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                bool on = ink[(g.y + y) * pw + g.x + x] > 127;
                inked += on;
                EXPECT_EQ(pixel(rep, pen + x, 30 + y), on ? 0x00FF00u : 0x000010u) << c << " " << x << "," << y;
            }
        pen += g.advance;
    }
    // A blank font picture would agree with a blank screen, so a fair amount of ink is demanded.
    EXPECT_GT(inked, 20);
    EXPECT_EQ(pixel(rep, pen, 30), 0x000010u);
}

TEST(Text, MeasuresStrings) {
    std::string out;
    RunReport rep = run_text(
        "  TEXT_WIDTH %a, \"Hello\"\n  TEXT_HEIGHT %b, \"Hello\"\n"
        "  TEXT_WIDTH %c, \"ab\\nwxyz\\n\"\n  TEXT_HEIGHT %d, \"ab\\nwxyz\\n\"\n"
        "  TEXT_WIDTH %e, \"\"\n  TEXT_HEIGHT %f, \"\"\n"
        "  TEXT_WIDTH #g, \"\\t\"\n"  // a character the font lacks: its stand-in's width
        "  PRINT %a, %b, %c, %d, %e, %f, #g\n  END\n",
        &out);
    ASSERT_TRUE(rep.error.empty()) << rep.error;
    // "Hello" is 5 * 8 = 40 wide and one line of 16 high. The second string takes its widest line,
    // 4 * 8 = 32, and its final newline opens a third line, 3 * 16 = 48. The empty string measures
    // 0 both ways.
    EXPECT_NE(out.find("40 16 32 48 0 0 8\n"), std::string::npos) << out;
    EXPECT_FALSE(rep.drew);
}

TEST(Text, AFontThatCannotBeUsedStopsTheRunNamingIt) {
    TempFolder dir("quorb_font_");
    const std::string pgm = "P5\n8 8\n255\n" + std::string(64, '\xff');
    struct Case {
        const char *name;
        std::string table, picture;
        const char *why;
    } cases[] = {
        {"missing", "", "", "cannot be read"},
        {"not a table", "hello\n", pgm, "not a font table"},
        {"version", "quorb-font 2\npicture p.pgm\nline-height 8\nfallback 63\nglyph 63 0 0 8 8 8\n", pgm, "version 1"},
        {"no picture", "quorb-font 1\nline-height 8\nfallback 63\nglyph 63 0 0 8 8 8\n", pgm, "names no picture"},
        {"picture missing", "quorb-font 1\npicture none.pgm\nline-height 8\nfallback 63\nglyph 63 0 0 8 8 8\n", pgm,
         "none.pgm cannot be read"},
        {"picture cut", "quorb-font 1\npicture p.pgm\nline-height 8\nfallback 63\nglyph 63 0 0 8 8 8\n",
         pgm.substr(0, 40), "run past the end"},
        {"glyph outside", "quorb-font 1\npicture p.pgm\nline-height 8\nfallback 63\nglyph 63 4 0 8 8 8\n", pgm,
         "outside the picture"},
        {"no fallback glyph", "quorb-font 1\npicture p.pgm\nline-height 8\nfallback 63\nglyph 64 0 0 8 8 8\n", pgm,
         "no glyph for its fallback"},
        {"bad number", "quorb-font 1\npicture p.pgm\nline-height eight\n", pgm, "not a number (line 3)"},
        {"two glyphs", "quorb-font 1\npicture p.pgm\nline-height 8\nfallback 63\nglyph 63 0 0 8 8 8\nglyph 63 0 0 8 8 8\n",
         pgm, "two glyphs"},
    };
    int k = 0;
    for (const Case &c : cases) {
        const std::string table = dir.path("t" + std::to_string(k++) + ".txt");
        // An empty table text means that no file is written, which is what makes the "missing"
        // case.
        if (!c.table.empty()) std::ofstream(table, std::ios::binary) << c.table;
        std::ofstream(dir.path("p.pgm"), std::ios::binary) << c.picture;
        ScopedEnv env("QUORB_FONT", table);
        std::string out;
        RunReport rep = run_text("  PRINT \"before\"\n  TEXT 0, 0, \"x\", 1, 2\n  PRINT \"after\"\n  END\n", &out);
        EXPECT_NE(rep.error.find(table), std::string::npos) << c.name << ": " << rep.error;
        EXPECT_NE(rep.error.find(c.why), std::string::npos) << c.name << ": " << rep.error;
        EXPECT_EQ(out.find("after"), std::string::npos) << c.name;
    }
    // The same files made right are a font.
    const std::string good = dir.path("good.txt");
    std::ofstream(good, std::ios::binary) << "quorb-font 1\npicture p.pgm\nline-height 9\nfallback 63\nglyph 63 0 0 8 8 7\n";
    std::ofstream(dir.path("p.pgm"), std::ios::binary) << pgm;
    ScopedEnv env("QUORB_FONT", good);
    std::string out;
    RunReport rep = run_text("  TEXT_WIDTH %w, \"ab\"\n  TEXT_HEIGHT %h, \"ab\"\n  PRINT %w, %h\n  END\n", &out);
    EXPECT_TRUE(rep.error.empty()) << rep.error;
    EXPECT_NE(out.find("14 9\n"), std::string::npos) << out;
}

// The font tool on the fixture font (5 x 6 glyphs; 'A' and 'a' share one,
// the accented e has a combined form after it; no 'e').
TEST(FontTool, MakesTheTableAndPictureOfTheFixtureFont) {
    const std::string base = QUORB_FONTGEN_OUT;
    // The cells lie side by side in code order, 5 apart. 'A' (65) and 'a' (97) each get their own
    // cell, and 'e' (101) has no line.
    EXPECT_EQ(read_file(base + ".txt"),
              "quorb-font 1\npicture fontgen_fixture.pgm\nline-height 6\nfallback 63\n"
              "glyph 32 0 0 5 6 5\nglyph 63 5 0 5 6 5\nglyph 65 10 0 5 6 5\nglyph 97 15 0 5 6 5\n"
              "glyph 233 20 0 5 6 5\n");
    quorb::host::Font font;
    std::string why;
    ASSERT_TRUE(font.load(base + ".txt", why)) << why;
    const char *rows_a[] = {"..#..", ".#.#.", "#...#", "#####", "#...#", "#...#"};
    const char *rows_q[] = {".###.", "#...#", "...#.", "..#..", ".....", "..#.."};
    // "Ae" : the A, then the stand-in '?' for the missing e; "\xe9" below.
    std::vector<std::string> grid(12, std::string(10, '.'));
    // The 4 is the length in bytes, newline included. at() throws for a pixel outside the 10 by 12
    // grid, so stray ink fails the test.
    font.each_pixel("Ae\n\xe9", 4, 0, 0, [&](int32_t x, int32_t y) { grid.at(y).at(x) = '#'; });
    for (int y = 0; y < 6; ++y) {
        EXPECT_EQ(grid[y].substr(0, 5), rows_a[y]) << y;
        EXPECT_EQ(grid[y].substr(5, 5), rows_q[y]) << y;
    }
    EXPECT_EQ(grid[6 + 3], "#####.....");
    // The wider line has two glyphs, 2 * 5 = 10; two lines make 2 * 6 = 12.
    EXPECT_EQ(font.width("Ae\n\xe9", 4), 10);
    EXPECT_EQ(font.height("Ae\n\xe9", 4), 12);
}

}  // namespace
}  // namespace quorb::test
