// The tile map's keys: the arrow keys steer the view in place of its drift,
// and Escape ends the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "program_source.h"
#include "runner.h"

namespace quorb::test {
namespace {

constexpr uint8_t kEscape = 1, kRight = 205;

// The right arrow held through frames 1 to 10, Escape at frame 20.
host::Input hand(int64_t frame) {
    host::Input in;
    if (frame == 1) in.keys.push_back({kRight, true});
    if (frame == 11) in.keys.push_back({kRight, false});
    if (frame == 20) {
        in.keys.push_back({kEscape, true});
        in.keys.push_back({kEscape, false});
    }
    return in;
}

TEST(Tiles, TheArrowKeysSteerTheViewAndEscapeEnds) {
    const std::filesystem::path sample = std::filesystem::path(QUORB_SAMPLES) / "tiles.bas";
    ProgramImage image;
    std::ostringstream messages;
    ASSERT_EQ(host::load_program(sample.string(), image, messages), host::LoadResult::OK) << messages.str();
    host::RunOptions options;
    options.script = hand;
    options.frames = 40;
    std::ostringstream out;
    const host::RunReport rep = host::run(image, out, options);
    ASSERT_EQ(rep.error, "");
    EXPECT_TRUE(rep.ended);
    EXPECT_EQ(rep.frames, 20);
    // Ten frames under the key (8 pixels across each, none down), ten of
    // drift (2 across, 1 down), before the frame that reads Escape.
    EXPECT_NE(out.str().find("frames: 20, view at 100, 10\n"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace quorb::test
