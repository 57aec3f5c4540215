// The runner's devices, headless: screens of every size and format, the
// keyboard and the mouse as a replayed recording feeds them, the clocks, and
// recordings that must be refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "assembler.h"
#include "pixel_format.h"
#include "replay.h"
#include "runner.h"

namespace quorb::test {
namespace {

using quorb::host::Assembly;
using quorb::host::Input;
using quorb::host::KeyEvent;

Assembly must_assemble(const std::string &text) {
    Assembly a;
    std::string error;
    EXPECT_TRUE(quorb::host::assemble(text, a, error)) << error;
    return a;
}

std::string read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Ran {
    quorb::host::RunReport rep;
    std::string out;
};

Ran run(const Assembly &a, const quorb::host::RunOptions &options = {}) {
    std::ostringstream out;
    Ran r;
    r.rep = quorb::host::run(a, out, options);
    r.out = out.str();
    return r;
}

// A run fed by the recording at path, which goes afterwards.
Ran replayed(const Assembly &a, const std::string &path) {
    quorb::host::RunOptions options;
    options.replay = path;
    Ran r = run(a, options);
    std::remove(path.c_str());
    return r;
}

Input pointer_at(int32_t x, int32_t y) {
    Input in;
    in.pointer_in = true;
    in.pointer_x = x;
    in.pointer_y = y;
    return in;
}

// Prints, each frame, what the program sees: the mouse, key A (30) down and
// its presses, presses of Left (203), then every character and key queued.
const char *kWatcher =
    "  MOUSE %m\n"
    "  INVOKE Quorb_MouseAquire, %m\n"
    "loop: FRAME\n"
    "  INVOKE Quorb_MouseUpdateInputState, %m\n"
    "  INVOKE_TO %x, Quorb_MouseX, %m\n"
    "  INVOKE_TO %y, Quorb_MouseY, %m\n"
    "  INVOKE_TO %b, Quorb_MouseButton, %m\n"
    "  KEY_DOWN %d, 30\n"
    "  KEY_HIT %h, 30\n"
    "  KEY_HIT %l, 203\n"
    "  INVOKE_TO %f, Quorb_KeyStateFKEYS\n"
    "  PRINT \"frame\", %x, %y, %b, %d, %h, %l, %f\n"
    "chars: GET_CHAR $c\n"
    "  LEN %n, $c\n"
    "  JUMP_IF_ZERO %n, keys\n"
    "  PRINT \"char\", $c\n"
    "  JUMP chars\n"
    "keys: GET_KEY %k\n"
    "  JUMP_IF_ZERO %k, clock\n"
    "  PRINT \"key\", %k\n"
    "  JUMP keys\n"
    "clock: MILLISECS %t\n"
    "  PRINT \"ms\", %t\n"
    "  JUMP loop\n";

TEST(HostReplay, FeedsTheProgramWhatWasRecorded) {
    Assembly a = must_assemble(kWatcher);
    const std::string path = "host_replay_feed.rec";
    {
        quorb::host::Recorder r;
        std::string why;
        ASSERT_TRUE(r.open(path, quorb::host::program_hash(a), why)) << why;
        Input one = pointer_at(100, 50);
        one.keys = {{30, true}};
        one.typed = "a";
        one.buttons[0] = 128;
        r.frame(one);
        r.clock(quorb::host::kClockMillis, 1234);
        // A released, Left pressed and released within one frame, F2 held;
        // the pointer is outside the picture: the mouse stays where it was.
        Input two;
        two.keys = {{30, false}, {203, true}, {203, false}, {60, true}};
        two.typed = "\rZ";
        r.frame(two);
        r.clock(quorb::host::kClockMillis, 1250);
        r.frame(pointer_at(700, -5));  // clamped to the screen
        r.clock(quorb::host::kClockMillis, 1266);
        ASSERT_TRUE(r.finish());
    }
    Ran r = replayed(a, path);
    EXPECT_TRUE(r.rep.error.empty()) << r.rep.error;
    EXPECT_EQ(r.rep.stopped, "the replay ended");
    EXPECT_EQ(r.rep.frames, 4);  // the fourth finds the recording used up
    EXPECT_EQ(r.out,
              "frame 100 50 1 1 1 0 0\nchar a\nkey 30\nms 1234\n"
              "frame 100 50 0 0 0 1 2\nchar \r\nchar Z\nkey 203\nkey 60\nms 1250\n"
              "frame 639 0 0 0 0 0 2\nms 1266\n");
}

TEST(HostReplay, ARecordedRunReplaysTheSame) {
    Assembly a = must_assemble(
        "  MOVE %i, 0\n"
        "loop: FRAME\n"
        "  MILLISECS %t\n"
        "  FPS %r\n"
        "  PRINT %t, %r\n"
        "  ADD %i, %i, 1\n"
        "  JUMP_IF_LT %i, 5, loop\n"
        "  END\n");
    const std::string path = "host_replay_same.rec";
    quorb::host::RunOptions record;
    record.record = path;
    Ran first = run(a, record);
    ASSERT_TRUE(first.rep.error.empty()) << first.rep.error;
    quorb::host::RunOptions replay;
    replay.replay = path;
    Ran second = run(a, replay);
    EXPECT_TRUE(second.rep.error.empty()) << second.rep.error;
    EXPECT_TRUE(second.rep.ended);
    EXPECT_EQ(second.out, first.out);
    // Replayed, the program's clock readings are the recorded ones: a
    // program changed to read the clock once more no longer matches.
    Assembly other = must_assemble(
        "loop: FRAME\n  MILLISECS %t\n  MILLISECS %t\n  JUMP loop\n");
    quorb::host::Replay check;
    std::string why;
    EXPECT_FALSE(check.load(path, quorb::host::program_hash(other), why));
    EXPECT_NE(why.find("another program"), std::string::npos) << why;
    std::remove(path.c_str());
}

TEST(HostReplay, ARecordingThatDoesNotMatchStopsTheRun) {
    Assembly a = must_assemble("loop: FRAME\n  MILLISECS %t\n  MILLISECS %t\n  JUMP loop\n");
    const std::string path = "host_replay_mismatch.rec";
    {
        quorb::host::Recorder r;
        std::string why;
        ASSERT_TRUE(r.open(path, quorb::host::program_hash(a), why)) << why;
        r.frame(Input{});
        r.clock(quorb::host::kClockMillis, 5);
        r.frame(Input{});  // where the program reads the clock a second time
        ASSERT_TRUE(r.finish());
    }
    Ran r = replayed(a, path);
    EXPECT_EQ(r.rep.error,
              "the replay does not match the program: it reads the timer after frame 1, where the recording does not");
}

TEST(HostReplay, ARecordingCutOffReplaysAsFarAsItGoes) {
    // The recording run died after its second frame: no end mark.
    Assembly a = must_assemble("loop: FRAME\n  KEY_HIT %h, 57\n  PRINT %h\n  JUMP loop\n");
    const std::string path = "host_replay_cut.rec";
    {
        quorb::host::Recorder r;
        std::string why;
        ASSERT_TRUE(r.open(path, quorb::host::program_hash(a), why)) << why;
        Input space;
        space.keys = {{57, true}};
        r.frame(space);
        r.frame(Input{});
        ASSERT_TRUE(r.finish());
    }
    std::string bytes = read_file(path);
    write_file(path, bytes.substr(0, bytes.size() - 1));
    Ran r = replayed(a, path);
    EXPECT_TRUE(r.rep.error.empty()) << r.rep.error;
    EXPECT_EQ(r.rep.stopped, "the replay ended (the recording was cut off)");
    EXPECT_EQ(r.out, "1\n0\n");
}

TEST(HostReplay, EndsWhereTheRecordedRunWasEndedForTheUser) {
    // The recording run was ended by the runner (a close request the program
    // never took): the replay ends after the same frame.
    Assembly a = must_assemble("loop: FRAME\n  PRINT \"frame\"\n  JUMP loop\n");
    const std::string path = "host_replay_stop.rec";
    {
        quorb::host::Recorder r;
        std::string why;
        ASSERT_TRUE(r.open(path, quorb::host::program_hash(a), why)) << why;
        r.frame(Input{});
        Input closing;
        closing.close_requests = 1;
        r.frame(closing);
        r.stop();
        r.frame(Input{});  // (a recording would not go on; the replay must not read it)
        ASSERT_TRUE(r.finish());
    }
    Ran r = replayed(a, path);
    EXPECT_TRUE(r.rep.error.empty()) << r.rep.error;
    EXPECT_EQ(r.rep.stopped, "the window was closed");
    EXPECT_EQ(r.rep.frames, 2);
    EXPECT_EQ(r.out, "frame\n");
}

TEST(HostReplay, RefusesFilesThatAreNoRecordingOfThisProgram) {
    Assembly a = must_assemble("  PRINT \"ran\"\n  END\n");
    const std::string path = "host_replay_bad.rec";
    std::string good;
    {
        quorb::host::Recorder r;
        std::string why;
        ASSERT_TRUE(r.open(path, quorb::host::program_hash(a), why)) << why;
        Input in = pointer_at(1, 2);
        in.keys = {{30, true}};
        in.typed = "x";
        r.frame(in);
        ASSERT_TRUE(r.finish());
        good = read_file(path);
    }
    ASSERT_GT(good.size(), 21u);
    std::string other_version = good, other_program = good, bad_kind = good, bad_key = good;
    other_version[8] = 2;
    other_program[12] ^= 1;
    bad_kind[20] = 9;
    bad_key[20 + 1 + 1 + 12 + 1 + 4 + 2 + 1] = 7;  // the key event's down byte
    const struct {
        std::string bytes, message;
    } cases[] = {
        {"", "not a recording of a run"},
        {"PRINT \"hello\"\n", "not a recording of a run"},
        {other_version, "a recording of version 2; this runner reads version 1"},
        {other_program, "recorded from another program"},
        {good.substr(0, good.size() - 4), "broken recording: entry at byte 20 cannot be read"},
        {bad_kind, "broken recording: entry at byte 20 cannot be read"},
        {bad_key, "broken recording: entry at byte 20 cannot be read"},
        {good + "x", "bytes after its end mark"},
    };
    for (const auto &c : cases) {
        write_file(path, c.bytes);
        quorb::host::RunOptions options;
        options.replay = path;
        Ran r = run(a, options);
        EXPECT_NE(r.rep.error.find(c.message), std::string::npos) << r.rep.error;
        EXPECT_EQ(r.rep.error.rfind(path, 0), 0u) << "names the file: " << r.rep.error;
        EXPECT_EQ(r.out, "") << "nothing runs: " << c.message;
        EXPECT_EQ(r.rep.slices, 0);
    }
    quorb::host::RunOptions missing;
    missing.replay = "host_replay_missing.rec";
    EXPECT_EQ(run(a, missing).rep.error, "host_replay_missing.rec: cannot open the recording");
    std::remove(path.c_str());
}

// (A 24-bit screen's colour fills, which go through DirectDraw, store their
// bytes the other way round from the rasteriser's; the grey background
// reads the same either way.)
TEST(HostScreens, OpensEveryFormatAtTheSizeAsked) {
    for (int32_t format = 1; format <= 5; ++format) {
        Assembly a = must_assemble("  OPEN_SCREEN 72, 40, " + std::to_string(format) +
                                   ", 0\n"
                                   "  SCREEN_WIDTH %w\n  SCREEN_HEIGHT %h\n"
                                   "  SCREEN %s\n  INVOKE_TO %f, Quorb_SurfaceFormat, %s\n"
                                   "  PRINT %w, %h\n"
                                   "  CLS 0x404040\n  LINE 10, 5, 19, 5, 0xFFC080, 1\n  LINE 0, 39, 71, 39, 0x123456, 1\n"
                                   "  END\n");
        Ran r = run(a);
        ASSERT_TRUE(r.rep.error.empty()) << r.rep.error;
        EXPECT_EQ(r.out, "72 40\n");
        ASSERT_EQ(r.rep.screen.width, 72);
        ASSERT_EQ(r.rep.screen.height, 40);
        auto at = [&](int x, int y) {
            const uint8_t *p = &r.rep.screen.rgb[(static_cast<size_t>(y) * 72 + x) * 3];
            return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        };
        EXPECT_EQ(at(0, 0), olvane::reduce_to_format(0x404040, format)) << "format " << format;
        EXPECT_EQ(at(71, 39), olvane::reduce_to_format(0x123456, format)) << "format " << format;
        EXPECT_EQ(at(10, 5), olvane::reduce_to_format(0xFFC080, format)) << "format " << format;
        EXPECT_EQ(at(19, 5), olvane::reduce_to_format(0xFFC080, format)) << "format " << format;
        EXPECT_EQ(at(20, 5), olvane::reduce_to_format(0x404040, format)) << "format " << format;
        EXPECT_EQ(at(10, 6), olvane::reduce_to_format(0x404040, format)) << "format " << format;
    }
}

TEST(HostScreens, ImagesAreMadeForTheNewScreen) {
    Assembly a = must_assemble(
        "  OPEN_SCREEN 32, 16, 1, 0\n"
        "  IMAGE %i, 8, 8, 2\n"
        "  SURFACE %i\n  CLS 0x00FF00\n  SCREEN %s\n  SURFACE %s\n"
        "  CLS 0\n  BLIT %i, 4, 4, 0\n"
        "  INVOKE_TO %d, Quorb_SurfaceDepth, %i\n  PRINT %d\n  END\n");
    Ran r = run(a);
    ASSERT_TRUE(r.rep.error.empty()) << r.rep.error;
    EXPECT_EQ(r.out, "16\n");
    EXPECT_EQ(r.rep.screen.rgb[(5 * 32 + 5) * 3 + 1], 0xFC);
}

TEST(HostScreens, RefusesWhatNoScreenCanBe) {
    const struct {
        const char *operands, *message;
    } cases[] = {
        {"640, 480, 0, 0", "OPEN_SCREEN: 0 is no pixel format (1 565, 2 555, 3 24-bit, 4 XRGB, 5 ARGB)"},
        {"640, 480, 6, 0", "OPEN_SCREEN: 6 is no pixel format (1 565, 2 555, 3 24-bit, 4 XRGB, 5 ARGB)"},
        {"0, 480, 4, 0", "OPEN_SCREEN: a screen of 0 x 480 (each side 1 to 8192)"},
        {"640, 9000, 4, 0", "OPEN_SCREEN: a screen of 640 x 9000 (each side 1 to 8192)"},
        {"640, 480, 4, 2", "OPEN_SCREEN: mode 2 (0 a window, 1 full screen)"},
    };
    for (const auto &c : cases) {
        Ran r = run(must_assemble(std::string("  OPEN_SCREEN ") + c.operands + "\n  PRINT \"after\"\n  END\n"));
        EXPECT_EQ(r.rep.error, c.message);
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace quorb::test
