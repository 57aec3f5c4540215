// The WAV reader: the forms it takes, every way it refuses a file, and no
// read past the end of any prefix of a good file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "support/temp_folder.h"
#include "wav.h"
#include "wav_bytes.h"

namespace quorb::test {
namespace {

using quorb::host::SoundData;
using namespace std::string_literals;

using namespace wav_bytes;

bool parse(const std::string &bytes, SoundData &out, std::string &why) {
    // An exact-size copy, so that a read past the end is a fault.
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    // An empty file reaches the parser as a null pointer with size 0, so the parser must look at
    // the size before it touches the bytes.
    return quorb::host::parse_wav(copy.empty() ? nullptr : copy.data(), copy.size(), out, why);
}

TEST(Wav, ReadsEachSampleForm) {
    SoundData s;
    std::string why;
    // 8 bits mono: unsigned, widened around 128.
    ASSERT_TRUE(parse(riff(fmt(1, 1, 11025, 8) + chunk("data", std::string("\x00\x80\xff\x81", 4))), s, why)) << why;
    EXPECT_EQ(s.rate, 11025);
    EXPECT_EQ(s.channels, 1);
    // Each byte b becomes (b - 128) * 256: 0 gives -32768, 128 gives 0, 255 gives 32512 and 129
    // gives 256. The length 4 is passed above because the bytes begin with a NUL.
    EXPECT_EQ(s.samples, (std::vector<int16_t>{-32768, 0, 32512, 256}));
    // 16 bits stereo, after an odd-sized chunk and its pad byte; a trailing
    // half frame is dropped.
    std::string odd = chunk("LIST", "abc") + std::string(1, '\0');
    ASSERT_TRUE(parse(riff(fmt(1, 2, 48000, 16) + odd + chunk("data", samples16({1, -2, 32767, -32768}) + "x")), s,
                      why))
        << why;
    EXPECT_EQ(s.rate, 48000);
    EXPECT_EQ(s.channels, 2);
    // The data chunk holds 9 bytes and a stereo frame takes 4, so two frames fit and the "x" is
    // left over.
    EXPECT_EQ(s.frames(), 2u);
    EXPECT_EQ(s.samples, (std::vector<int16_t>{1, -2, 32767, -32768}));
    // The extensible format with a PCM sub-format.
    std::string ext;
    // Tag, channels, rate, bytes a second (8000 * 2), block size and bits, in the order in which
    // fmt() writes them.
    put16(ext, 0xFFFE), put16(ext, 1), put32(ext, 8000), put32(ext, 16000), put16(ext, 2), put16(ext, 16);
    // The extension: 22 more bytes, 16 valid bits, a channel mask, then the sub-format, whose
    // first two bytes carry the PCM tag 1.
    put16(ext, 22), put16(ext, 16), put32(ext, 4), put16(ext, 1);
    // This filler is not the tail of the standard PCM sub-format, yet the file must be taken: the
    // first two bytes decide.
    ext += std::string(14, '\x01');
    ASSERT_TRUE(parse(riff(chunk("fmt ", ext) + chunk("data", samples16({7, 8, 9}))), s, why)) << why;
    EXPECT_EQ(s.rate, 8000);
    EXPECT_EQ(s.samples, (std::vector<int16_t>{7, 8, 9}));
}

TEST(Wav, RefusesWhatItCannotPlay) {
    const std::string data = chunk("data", samples16({1, 2}));
    std::string ext;
    put16(ext, 0xFFFE), put16(ext, 1), put32(ext, 8000), put32(ext, 16000), put16(ext, 2), put16(ext, 16);
    // As in the test above, but with sub-format 3, float: the outer tag alone cannot tell the two
    // apart.
    put16(ext, 22), put16(ext, 16), put32(ext, 4), put16(ext, 3);
    ext += std::string(14, '\0');
    std::string short_fmt = chunk("fmt ", std::string(14, '\0'));
    std::string big_chunk = "data";
    // The header claims 100 bytes where only 4 follow.
    put32(big_chunk, 100);
    big_chunk += "abcd";
    // The s suffix on some literals keeps their NUL bytes. "block size" states 2 where 2 channels
    // of 16 bits make 4, and "no samples" has 2 bytes where a frame takes 4.
    struct Case {
        const char *name;
        std::string bytes;
        const char *why;
    } cases[] = {
        {"empty", "", "not a WAV file"},
        {"another RIFF form", "RIFF\x04\0\0\0AVI "s, "not a WAV file"},
        {"header cut", "RIFF\x04\0\0"s, "not a WAV file"},
        {"no chunks", riff(""), "no format chunk"},
        {"format only", riff(fmt(1, 1, 8000, 16)), "no data chunk"},
        {"data first", riff(data + fmt(1, 1, 8000, 16)), "before the format chunk"},
        {"short format", riff(short_fmt + data), "format chunk is too short"},
        {"float samples", riff(fmt(3, 1, 8000, 32) + data), "not PCM"},
        {"extensible float", riff(chunk("fmt ", ext) + data), "not PCM"},
        {"three channels", riff(fmt(1, 3, 8000, 16) + data), "3 channels"},
        {"no channels", riff(fmt(1, 0, 8000, 16) + data), "0 channels"},
        {"24 bits", riff(fmt(1, 1, 8000, 24) + data), "24-bit"},
        {"rate 0", riff(fmt(1, 1, 0, 16) + data), "rate 0"},
        {"rate too high", riff(fmt(1, 1, 1000001, 16) + data), "rate 1000001"},
        {"block size", riff(fmt(1, 2, 8000, 16, 2) + data), "block size"},
        {"two formats", riff(fmt(1, 1, 8000, 16) + fmt(1, 1, 8000, 16) + data), "two format chunks"},
        {"data past the end", riff(fmt(1, 1, 8000, 16) + big_chunk), "'data' chunk runs past the end"},
        {"chunk header cut", riff(fmt(1, 1, 8000, 16) + "dat"), "chunk header runs past the end"},
        {"no samples", riff(fmt(1, 2, 8000, 16) + chunk("data", "ab")), "no samples"},
    };
    for (const Case &c : cases) {
        SoundData s;
        // Values left as if by an earlier sound: a refusal must clear them, not just return false.
        s.rate = 5;
        s.samples = {1};
        std::string why;
        EXPECT_FALSE(parse(c.bytes, s, why)) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        EXPECT_TRUE(s.samples.empty()) << c.name;
        EXPECT_EQ(s.rate, 0) << c.name;
    }
}

TEST(Wav, EveryPrefixOfAGoodFileIsReadWithinItsEnd) {
    // The data chunk comes last, so each shorter prefix cuts into something needed: the lengths 0
    // to 61 must all be refused with a reason.
    const std::string whole =
        riff(chunk("LIST", "x") + std::string(1, '\0') + fmt(1, 2, 22050, 16) + chunk("data", samples16({1, 2, 3, 4})));
    for (size_t n = 0; n < whole.size(); ++n) {
        SoundData s;
        std::string why;
        EXPECT_FALSE(parse(whole.substr(0, n), s, why)) << n;
        EXPECT_FALSE(why.empty()) << n;
    }
    SoundData s;
    std::string why;
    // The whole file is accepted, which shows that the refusals above come from the cut alone.
    EXPECT_TRUE(parse(whole, s, why)) << why;
}

TEST(Wav, FileMessagesNameTheFile) {
    TempFolder dir("quorb_wav_");
    SoundData s;
    std::string why;
    EXPECT_FALSE(quorb::host::load_wav_file(dir.path("missing.wav"), s, why));
    EXPECT_NE(why.find("missing.wav"), std::string::npos) << why;
    const std::string bad = dir.path("bad.wav");
    // This file has 12-bit samples and also no data chunk; the message must name the bits, so the
    // format has to be judged first.
    std::ofstream(bad, std::ios::binary) << riff(fmt(1, 1, 8000, 12));
    EXPECT_FALSE(quorb::host::load_wav_file(bad, s, why));
    EXPECT_NE(why.find("bad.wav"), std::string::npos) << why;
    EXPECT_NE(why.find("12-bit"), std::string::npos) << why;
    const std::string good = dir.path("good.wav");
    std::ofstream(good, std::ios::binary) << riff(fmt(1, 1, 8000, 16) + chunk("data", samples16({5, -5})));
    ASSERT_TRUE(quorb::host::load_wav_file(good, s, why)) << why;
    EXPECT_EQ(s.samples, (std::vector<int16_t>{5, -5}));
}

}  // namespace
}  // namespace quorb::test
