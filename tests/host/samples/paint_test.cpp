// The paint sample's keys: a scripted hand paints a stroke, clears it with
// C, sizes the brush with ] and [, takes a colour with a digit and ends with
// Escape; the screens show each step.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string_view>

#include "program_source.h"
#include "runner.h"

namespace quorb::test {
namespace {

constexpr uint8_t kEscape = 1, kThree = 4, kLeftBracket = 26, kRightBracket = 27, kC = 46;

void tap(host::Input &in, uint8_t key, int times = 1) {
    for (int k = 0; k < times; ++k) {
        in.keys.push_back({key, true});
        in.keys.push_back({key, false});
    }
}

// Frame by frame (the input of frame n shows in the picture of frame n + 1).
host::Input hand(int64_t frame) {
    host::Input in;
    in.pointer_in = true;
    in.pointer_x = 600;  // over the bar beside the palette: no brush outline
    in.pointer_y = 20;
    if (frame >= 5 && frame <= 9) {
        in.pointer_x = 100 + 20 * static_cast<int32_t>(frame - 5);
        in.pointer_y = 200;
        in.buttons[0] = 128;
    }
    if (frame == 13) tap(in, kC);
    if (frame == 17) tap(in, kRightBracket, 3);  // three presses in one frame
    if (frame == 20) tap(in, kLeftBracket, 3);
    if (frame == 23) tap(in, kThree);
    if (frame == 26) tap(in, kEscape);
    return in;
}

TEST(Paint, KeysClearSizeTheBrushTakeAColourAndEnd) {
    const std::filesystem::path sample = std::filesystem::path(QUORB_SAMPLES) / "paint.bas";
    ProgramImage image;
    std::ostringstream messages;
    ASSERT_EQ(host::load_program(sample.string(), image, messages), host::LoadResult::OK) << messages.str();
    std::vector<std::string> screens;  // each frame's picture
    host::RunOptions options;
    options.script = hand;
    options.watch = [&](int64_t, const host::Display &screen) {
        host::Picture p;
        screens.push_back(screen.snapshot(p) ? std::string(p.rgb.begin(), p.rgb.end()) : "");
    };
    options.frames = 40;
    std::ostringstream out;
    const host::RunReport rep = host::run(image, out, options);
    ASSERT_EQ(rep.error, "");
    EXPECT_TRUE(rep.ended);  // by Escape, before the frame limit
    ASSERT_EQ(screens.size(), 26u);
    auto at = [&](size_t frame) -> const std::string & { return screens[frame - 1]; };
    const std::string &idle = at(5);
    ASSERT_FALSE(idle.empty());
    EXPECT_NE(at(12), idle);  // the stroke
    EXPECT_EQ(at(16), idle);  // cleared by C
    EXPECT_NE(at(19), idle);  // the brush three larger
    // Its size in text in the bar ("BRUSH 6", then "BRUSH 9"), apart from
    // the brush's dot at the right.
    auto words = [](const std::string &rgb) {
        std::string area;
        for (int y = 12; y < 28; ++y) area += rgb.substr((static_cast<size_t>(y) * 640 + 494) * 3, 64 * 3);
        return area;
    };
    EXPECT_NE(words(at(19)), words(idle));
    EXPECT_EQ(at(22), idle);  // and three smaller again
    EXPECT_NE(at(25), idle);  // another colour
    const std::string printed = out.str();
    EXPECT_NE(printed.find("colour 2\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("strokes: 1\n"), std::string::npos) << printed;
}

}  // namespace
}  // namespace quorb::test
