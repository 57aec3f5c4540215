// The game in BASIC plays exactly as the game in the text form: both are fed
// the same scripted mouse, frame by frame, and every frame's screen and all
// they print must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "program_source.h"
#include "runner.h"

namespace quorb::test {
namespace {

// The hand on the mouse: sweeps left and right at changing speeds and up
// and down, and clicks now and then (held for three frames, as a hand does),
// which starts a new game after game over. At the last frame the window's
// close button: the game ends by itself (and frees what it made).
constexpr int64_t kFrames = 3000;
host::Input hand(int64_t frame) {
    host::Input in;
    in.close_requests = frame == kFrames;
    // The pointer over the picture, where the sweeps so far have taken it.
    int32_t x = 320, y = 240;
    for (int64_t f = 1; f <= frame; ++f) {
        const int64_t phase = f % 240;
        x += phase < 120 ? static_cast<int32_t>(phase % 13) - 3 : 3 - static_cast<int32_t>(phase % 11);
        y += (f / 90) % 2 ? 2 : -2;
        x = std::clamp(x, 0, 639);
        y = std::clamp(y, 0, 479);
    }
    in.pointer_in = true;
    in.pointer_x = x;
    in.pointer_y = y;
    if (frame % 150 < 3) in.buttons[0] = 128;
    return in;
}

struct Played {
    std::vector<uint64_t> frames;  // a hash of each frame's screen
    std::string output;
    bool ended = false;
    std::string error;
};

uint64_t hash(const host::Picture &p) {
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char *>(p.rgb.data()), p.rgb.size()));
}

Played play(const std::string &file) {
    Played result;
    ProgramImage image;
    std::ostringstream messages;
    if (host::load_program(file, image, messages) != host::LoadResult::OK) {
        result.error = messages.str();
        return result;
    }
    std::ostringstream out;
    host::RunOptions options;
    options.script = hand;
    options.watch = [&](int64_t, const host::Display &screen) {
        host::Picture p;
        result.frames.push_back(screen.snapshot(p) ? hash(p) : 0);
    };
    host::RunReport rep = host::run(image, out, options);
    result.output = out.str();
    result.error = rep.error;
    result.ended = rep.ended;
    return result;
}

TEST(Game, TheBasicGamePlaysAsTheTextForm) {
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(std::string(QUORB_SAMPLES) + "/game");  // the pictures and the level
    Played text = play("game.qasm");
    Played basic = play("game.bas");
    std::filesystem::current_path(was);
    ASSERT_EQ(text.error, "");
    ASSERT_EQ(basic.error, "");
    EXPECT_TRUE(text.ended && basic.ended);  // by the close button at the last frame
    ASSERT_EQ(text.frames.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(basic.frames.size(), text.frames.size());
    for (size_t i = 0; i < text.frames.size(); ++i)
        ASSERT_EQ(basic.frames[i], text.frames[i]) << "the screens differ at frame " << i + 1;
    EXPECT_EQ(basic.output, text.output);
    // The script played the game: gems caught, rocks hit, a game lost and
    // one started again by a click.
    EXPECT_NE(text.output.find("gem, score"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("hit by a rock, lives 0"), std::string::npos) << text.output;
    size_t after_over = text.output.find("hit by a rock, lives 0");
    EXPECT_NE(text.output.find("gem, score 1", after_over), std::string::npos) << text.output;
}

}  // namespace
}  // namespace quorb::test
