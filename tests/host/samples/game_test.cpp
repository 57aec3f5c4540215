// The game in BASIC plays exactly as the game in the text form: both are fed
// the same scripted mouse and keyboard, frame by frame, and every frame's
// screen and all they print must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string_view>

#include "program_source.h"
#include "runner.h"

namespace quorb::test {
namespace {

constexpr uint8_t kEscape = 1, kEnter = 28, kSpace = 57;
constexpr uint8_t kUp = 200, kLeft = 203, kRight = 205, kDown = 208;

// How a run of the hand ends: the window's close button or Escape, at a
// frame; and whether it uses the keyboard at all.
struct Script {
    int64_t last = 3000;
    bool by_escape = false;
    bool keys = true;
};

// How the hand starts lost games again: by clicks until kBySpace, then by
// Space, and from kByEnter on by Enter.
enum class Restart { CLICK, SPACE, ENTER };
constexpr int64_t kBySpace = 1000, kByEnter = 2500;

// The arrow keys, as a player holds them: right for 40 frames then left for
// 40, up for 25 then down for 25, so that the ship swings about where the
// mouse left it; now and then left and right together (they cancel).
bool arrow_held(uint8_t key, int64_t frame) {
    if (frame <= 0) return false;
    switch (key) {
    case kRight: return frame % 80 < 40;
    case kLeft: return frame % 80 >= 40 || frame % 400 < 10;
    case kUp: return frame % 50 < 25;
    default: return frame % 50 >= 25;
    }
}

// The hand: in the first half of every 500 frames it sweeps the mouse left
// and right at changing speeds and up and down; in the second half the
// mouse rests and the arrow keys alone steer (they add to the mouse's moves
// in the first half). Every 150 frames it starts a lost game again: by a
// click (held for three frames, as a hand does), by Space (down one frame,
// up the next) or by Enter pressed and let go within one frame. At the last frame the window's close button or Escape:
// the game ends by itself (and frees what it made).
host::Input hand(const Script &script, int64_t frame) {
    host::Input in;
    // The pointer over the picture, where the sweeps so far have taken it:
    // across and back at speeds changing every 30 frames, up and down.
    int32_t x = 320, y = 240, dx = 1, dy = -1;
    for (int64_t f = 1; f <= frame; ++f) {
        if (f % 500 >= 250) continue;
        x += dx * static_cast<int32_t>(1 + (f / 30) % 7);
        y += dy * 2;
        if (x <= 20 || x >= 620) dx = x <= 20 ? 1 : -1;
        if (y <= 60 || y >= 420) dy = y <= 60 ? 1 : -1;
    }
    in.pointer_in = true;
    in.pointer_x = x;
    in.pointer_y = y;
    const bool restart = frame % 150 == 0;
    if (frame < kBySpace && frame % 150 < 3) in.buttons[0] = 128;
    if (script.keys) {
        for (uint8_t key : {kLeft, kRight, kUp, kDown})
            if (arrow_held(key, frame) != arrow_held(key, frame - 1))
                in.keys.push_back({key, arrow_held(key, frame)});
        if (frame >= kBySpace && frame < kByEnter) {
            if (restart) in.keys.push_back({kSpace, true});
            if (frame % 150 == 1) in.keys.push_back({kSpace, false});
        }
        if (frame >= kByEnter && restart) {
            in.keys.push_back({kEnter, true});
            in.keys.push_back({kEnter, false});
        }
    }
    if (frame == script.last) {
        if (script.by_escape)
            in.keys.push_back({kEscape, true});
        else
            in.close_requests = 1;
    }
    return in;
}

struct Played {
    std::vector<uint64_t> frames;   // a hash of each frame's screen
    std::vector<size_t> printed;    // how much it had printed by each frame
    std::string output;
    bool ended = false;
    std::string error;

    // The frame at which the output from `at` on was printed.
    size_t frame_of(size_t at) const {
        return static_cast<size_t>(std::upper_bound(printed.begin(), printed.end(), at) - printed.begin());
    }
};

uint64_t hash(const host::Picture &p) {
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char *>(p.rgb.data()), p.rgb.size()));
}

Played play(const std::string &file, const Script &script) {
    Played result;
    ProgramImage image;
    std::ostringstream messages;
    if (host::load_program(file, image, messages) != host::LoadResult::OK) {
        result.error = messages.str();
        return result;
    }
    std::ostringstream out;
    host::RunOptions options;
    options.script = [&](int64_t frame) { return hand(script, frame); };
    options.watch = [&](int64_t, const host::Display &screen) {
        host::Picture p;
        result.frames.push_back(screen.snapshot(p) ? hash(p) : 0);
        result.printed.push_back(out.str().size());
    };
    // A game that outlives the script, or spins without showing frames,
    // stops here rather than hanging (a frame takes a few hundred slices).
    options.frames = script.last + 10;
    options.slice_limit = 1000 * options.frames;
    host::RunReport rep = host::run(image, out, options);
    result.output = out.str();
    result.error = rep.error;
    result.ended = rep.ended;
    return result;
}

// Both forms played from the game's folder (the pictures, sounds, level).
std::pair<Played, Played> play_both(const Script &script) {
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(std::string(QUORB_SAMPLES) + "/game");
    std::pair<Played, Played> both{play("game.qasm", script), play("game.bas", script)};
    std::filesystem::current_path(was);
    return both;
}

void expect_same(const Played &text, const Played &basic, const Script &script) {
    ASSERT_EQ(text.error, "");
    ASSERT_EQ(basic.error, "");
    EXPECT_TRUE(text.ended && basic.ended);  // by themselves, at the last frame
    ASSERT_EQ(text.frames.size(), static_cast<size_t>(script.last));
    ASSERT_EQ(basic.frames.size(), text.frames.size());
    for (size_t i = 0; i < text.frames.size(); ++i)
        ASSERT_EQ(basic.frames[i], text.frames[i]) << "the screens differ at frame " << i + 1;
    EXPECT_EQ(basic.output, text.output);
}

// The frames whose input started a lost game again, one for each game lost
// (-1 for one that was never started again). A lost game shows the same
// picture frame after frame until the input that starts the next.
std::vector<int64_t> restarts(const Played &p) {
    std::vector<int64_t> found;
    const std::string lost = "hit by a rock, lives 0";
    for (size_t at = p.output.find(lost); at != std::string::npos; at = p.output.find(lost, at + 1)) {
        // Printed in the frame after FRAME n; the picture of game over is
        // shown from FRAME n + 2 on (index n + 1).
        size_t i = p.frame_of(at) + 2;
        while (i < p.frames.size() && p.frames[i] == p.frames[i - 1]) ++i;
        // The picture at FRAME i + 1 is the new game's, drawn from the
        // input of FRAME i.
        found.push_back(i < p.frames.size() ? static_cast<int64_t>(i) : -1);
    }
    return found;
}

TEST(Game, TheBasicGamePlaysAsTheTextForm) {
    const Script script;
    auto [text, basic] = play_both(script);
    expect_same(text, basic, script);
    if (HasFatalFailure()) return;
    // The script played the game: gems caught, rocks hit, games lost and
    // started again by each of the click, Space and Enter.
    EXPECT_NE(text.output.find("gem, score"), std::string::npos) << text.output;
    bool by[3] = {false, false, false};
    for (int64_t frame : restarts(text)) {
        ASSERT_GE(frame, 0) << "a lost game was never started again\n" << text.output;
        EXPECT_EQ(frame % 150, 0) << "a game started again without the hand, at frame " << frame;
        by[static_cast<int>(frame < kBySpace ? Restart::CLICK : frame < kByEnter ? Restart::SPACE : Restart::ENTER)] = true;
    }
    EXPECT_TRUE(by[0] && by[1] && by[2]) << "lost games started again by a click " << by[0] << ", Space " << by[1]
                                         << ", Enter " << by[2] << "\n" << text.output;
}

TEST(Game, EscapeEndsBothAtOnce) {
    const Script script{700, true, true};
    auto [text, basic] = play_both(script);
    expect_same(text, basic, script);
    // Its last words are the score, as at the close button.
    const std::string &out = text.output;
    const size_t last_line = out.rfind('\n', out.size() - 2) + 1;
    EXPECT_EQ(out.compare(last_line, 6, "score "), 0) << out;
}

// The keys are not lost on the way: without them the text form plays
// differently.
TEST(Game, TheArrowKeysSteer) {
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(std::string(QUORB_SAMPLES) + "/game");
    const Played with = play("game.qasm", Script{600, false, true});
    const Played without = play("game.qasm", Script{600, false, false});
    std::filesystem::current_path(was);
    ASSERT_EQ(with.frames.size(), without.frames.size());
    // The first stretch of the right arrow begins at once.
    EXPECT_NE(with.frames, without.frames);
}

}  // namespace
}  // namespace quorb::test
