// Sounds through the runner: loading (a file that cannot be played gives 0
// and a message naming it), channels, music, and the mix reaching the
// device: with none the sounds play on in silence; on Linux, SDL's
// file-writing audio driver receives the samples.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "assembler.h"
#include "env.h"
#include "runner.h"
#include "support/temp_folder.h"
#include "wav_bytes.h"

namespace quorb::test {
namespace {

using quorb::host::RunReport;

std::string run_program(const std::string &program, RunReport &rep) {
    quorb::host::Assembly a;
    std::string error;
    EXPECT_TRUE(quorb::host::assemble(program, a, error)) << error;
    std::ostringstream out;
    rep = quorb::host::run(a, out);
    return out.str();
}

using wav_bytes::mono16;

// A path as a string constant of the text form (which reads '\' as an
// escape); the systems take '/' as well.
std::string in_program(std::string path) {
    for (char &c : path)
        if (c == '\\') c = '/';
    return path;
}

// A program that plays the sound file once, waits for its end and prints
// "ended".
std::string play_to_its_end(const std::string &file) {
    return "  LOAD_SOUND %s, \"" + in_program(file) +
           "\"\n"
           "  PLAY_SOUND %c, %s, 100, 0, 0\n"
           "wait: CHANNEL_PLAYING %p, %c\n"
           "  JUMP_IF_ZERO %p, done\n"
           "  JUMP wait\n"
           "done: PRINT \"ended\"\n  END\n";
}

// The test's sound: never 0, so that its start shows in a device's output.
std::vector<int16_t> test_samples(int n) {
    std::vector<int16_t> v;
    for (int k = 0; k < n; ++k) v.push_back(static_cast<int16_t>(500 + (k * 7919) % 20000));
    return v;
}

TEST(Sound, LoadingPlayingAndStoppingWithoutADevice) {
    TempFolder dir("quorb_sound_");
    std::ofstream(dir.path("a.wav"), std::ios::binary) << mono16(8000, test_samples(8000));
    std::ofstream(dir.path("bad.wav"), std::ios::binary) << std::string("RIFF\x04\0\0\0WAVE", 12);
    // No device to be had: the runner plays on in silence.
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    const std::string a = in_program(dir.path("a.wav")), bad = in_program(dir.path("bad.wav")),
                      none = in_program(dir.path("none.wav"));
    RunReport rep;
    std::string out = run_program(
        "  LOAD_SOUND %a, \"" + a + "\"\n"
        "  LOAD_SOUND %bad, \"" + bad + "\"\n"
        "  LOAD_SOUND %none, \"" + none + "\"\n"
        "  SOUND_LENGTH %len, %a\n"
        "  PRINT \"loaded\", %a, %bad, %none, %len\n"
        "  PLAY_SOUND %c1, %a, 100, 0, 0\n"
        "  PLAY_SOUND %c2, %a, 50, -100, 1\n"
        "  PLAY_SOUND %c0, %bad, 100, 0, 0\n"
        "  CHANNEL_VOLUME %c1, 20\n"
        "  CHANNEL_PAN %c1, 30\n"
        "  CHANNEL_PLAYING %p1, %c1\n"
        "  PRINT \"playing\", %c1, %c2, %c0, %p1\n"
        "  STOP_CHANNEL %c1\n"
        "  CHANNEL_PLAYING %p1, %c1\n"
        "  CHANNEL_PLAYING %p2, %c2\n"
        "  PLAY_MUSIC %a, 80\n"
        "  CHANNEL_PLAYING %m, 0\n"
        "  PRINT \"stopped\", %p1, %p2, %m\n"
        "  FREE_SOUND %a\n"
        "  CHANNEL_PLAYING %p2, %c2\n"
        "  CHANNEL_PLAYING %m, 0\n"
        "  PLAY_SOUND %c3, %a, 100, 0, 0\n"
        "  PRINT \"freed\", %p2, %m, %c3\n"
        "  END\n",
        rep);
    ASSERT_TRUE(rep.error.empty()) << rep.error;
    EXPECT_NE(out.find("loaded 1 0 0 1000\n"), std::string::npos) << out;
    EXPECT_NE(out.find("playing 1 2 0 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("stopped 0 1 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("freed 0 0 0\n"), std::string::npos) << out;
    // Each file that cannot be played is named, with the reason.
    EXPECT_NE(out.find("-- the sound file " + bad + " cannot be played: it has no format chunk"), std::string::npos)
        << out;
    EXPECT_NE(out.find("-- cannot open the sound file " + none), std::string::npos) << out;
    // Said once, at the first sound played.
    const size_t said = out.find("): sounds play silently\n");
    EXPECT_NE(said, std::string::npos) << out;
    EXPECT_EQ(out.find("): sounds play silently\n", said + 1), std::string::npos) << out;
    EXPECT_LT(out.find("loaded"), said) << out;
}

TEST(Sound, ASoundWithoutADeviceEndsWhenItWouldHave) {
    TempFolder dir("quorb_sound_");
    std::ofstream(dir.path("short.wav"), std::ios::binary) << mono16(44100, test_samples(441));  // 10 ms
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    RunReport rep;
    std::string out = run_program(play_to_its_end(dir.path("short.wav")), rep);
    ASSERT_TRUE(rep.error.empty()) << rep.error;
    EXPECT_NE(out.find("ended\n"), std::string::npos) << out;
}

// The system's own device, where the test run gives it one (host_sound_device
// in CTest: ALSA's null device, which SDL2 on Linux and Wine's wave output
// both open).
TEST(Sound, TheSystemsDeviceTakesTheMix) {
    if (!std::getenv("QUORB_TEST_SOUND_DEVICE")) GTEST_SKIP() << "run by host_sound_device, with a device";
    TempFolder dir("quorb_sound_");
    std::ofstream(dir.path("s.wav"), std::ios::binary) << mono16(22050, test_samples(2205));  // 100 ms
    RunReport rep;
    std::string out = run_program(play_to_its_end(dir.path("s.wav")), rep);
    ASSERT_TRUE(rep.error.empty()) << rep.error;
    EXPECT_EQ(out.find("no sound device"), std::string::npos) << out;
    EXPECT_NE(out.find("ended\n"), std::string::npos) << out;
}

// (Through SDL's file driver: the systems' own and the page's devices have none.)
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
TEST(Sound, TheMixReachesTheDevice) {
    TempFolder dir("quorb_sound_");
    const std::vector<int16_t> samples = test_samples(4410);
    std::ofstream(dir.path("s.wav"), std::ios::binary) << mono16(44100, samples);
    const std::string file = dir.path("device.raw");
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv to("SDL_DISKAUDIOFILE", file);
    // The sound once, to its end; then a quiet one, so that the device has
    // taken the first one's last buffer before the run ends.
    RunReport rep;
    std::string out = run_program("  LOAD_SOUND %s, \"" + in_program(dir.path("s.wav")) +
                                      "\"\n"
                                      "  PLAY_SOUND %c, %s, 100, 0, 0\n"
                                      "wait: CHANNEL_PLAYING %p, %c\n"
                                      "  JUMP_IF_ZERO %p, quiet\n"
                                      "  JUMP wait\n"
                                      "quiet: PLAY_SOUND %c, %s, 0, 0, 0\n"
                                      "wait2: CHANNEL_PLAYING %p, %c\n"
                                      "  JUMP_IF_ZERO %p, done\n"
                                      "  JUMP wait2\n"
                                      "done: END\n",
                                  rep);
    ASSERT_TRUE(rep.error.empty()) << rep.error;
    std::ifstream in(file, std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(raw.size(), samples.size() * 4) << out;
    // 16-bit stereo at the mixing rate: silence, then the sound on both
    // sides, sample for sample.
    auto at = [&](size_t k) {
        return static_cast<int16_t>(static_cast<uint8_t>(raw[2 * k]) | static_cast<uint8_t>(raw[2 * k + 1]) << 8);
    };
    size_t first = 0;
    while (2 * first < raw.size() && at(first) == 0) ++first;
    ASSERT_EQ(first % 2, 0u);
    ASSERT_LE(2 * (first + 2 * samples.size()), raw.size());
    size_t differ = 0;
    for (size_t k = 0; k < samples.size(); ++k)
        differ += at(first + 2 * k) != samples[k] || at(first + 2 * k + 1) != samples[k];
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(at(first + 2 * samples.size()), 0);
}
#endif

}  // namespace
}  // namespace quorb::test
