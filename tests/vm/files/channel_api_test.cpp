// The internal channel calls the picture readers use: bytes, peeking,
// positions and the stream itself, all agreeing about the position.
#include <cstdio>
#include <string>

#include "file_fixture.h"
#include "files/channel.h"

namespace fl = quorb::files;

namespace {

TEST_F(FileTest, InternalReadsPeeksAndSeeks) {
    std::string bytes;
    for (int i = 0; i < 10000; ++i) bytes += static_cast<char>(i * 7);
    make_file("pic.bin", bytes);
    const int32_t ch = fl::open(path("pic.bin").c_str(), "rb");
    ASSERT_NE(ch, 0);
    uint8_t head[3];
    EXPECT_EQ(fl::read(ch, head, 3), 3);
    EXPECT_EQ(head[2], 14);
    EXPECT_EQ(fl::tell(ch), 3);
    int32_t n;
    const uint8_t *p = fl::peek(ch, n);
    ASSERT_GT(n, 0);
    EXPECT_EQ(p[0], 21);
    fl::consume(ch, 2);
    EXPECT_EQ(fl::tell(ch), 5);
    // A large read goes past the lookahead.
    std::string big(6000, '\0');
    EXPECT_EQ(fl::read(ch, big.data(), 6000), 6000);
    EXPECT_EQ(big, bytes.substr(5, 6000));
    EXPECT_EQ(fl::tell(ch), 6005);
    // The stream itself stands where the channel stands.
    std::FILE *f = fl::stream(ch);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::ftell(f), 6005);
    EXPECT_EQ(std::fgetc(f), static_cast<uint8_t>(bytes[6005]));
    EXPECT_EQ(fl::tell(ch), 6006);
    EXPECT_TRUE(fl::seek(ch, 9998));
    EXPECT_FALSE(fl::at_end(ch));
    EXPECT_EQ(fl::read(ch, head, 3), 2);
    EXPECT_TRUE(fl::eof_flag(ch));
    EXPECT_TRUE(fl::at_end(ch));
    EXPECT_TRUE(fl::close(ch));
    EXPECT_FALSE(fl::is_open(ch));
    EXPECT_EQ(fl::stream(ch), nullptr);
    EXPECT_EQ(fl::read(ch, head, 1), 0);
    EXPECT_EQ(fl::open(path("none").c_str(), "rb"), 0);
}

}  // namespace
