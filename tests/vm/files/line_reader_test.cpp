// The three line readers over files of every line-ending shape.
#include <string>
#include <vector>

#include "file_fixture.h"

namespace {

const std::string kLong = [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}();
const std::string k47(47, 'x'), k48(48, 'y'), k95(95, 'z');

struct LineCase {
    const char *name;
    std::string bytes;
    std::vector<std::string> lines;  // what VM_FileReadStr gives, one call each, until the end
    std::vector<int32_t> positions;  // the position after each call
    std::vector<std::string> old_lines;  // what VM_FileReadStr_OLD gives
};

void PrintTo(const LineCase &c, std::ostream *os) { *os << c.name; }

const LineCase kShapes[] = {
    {"CrLf", "AB\r\nCD\r\n", {"AB", "CD"}, {4, 8}, {"AB", "CD"}},
    {"NoFinalLineEnd", "AB\r\nEF", {"AB", "EF"}, {4, 6}, {"AB", "EF"}},
    {"EmptyLines", "\r\n\r\nX\r\n\r\n", {"", "", "X", ""}, {2, 4, 7, 9}, {"", "", "X", ""}},
    // A line feed alone does not end a line.
    {"LfAlone", "A\nB\n", {"A\nB\n"}, {4}, {"A\nB\n"}},
    // The byte after a carriage return is skipped whatever it is.
    {"CrAlone", "A\rB\rC", {"A", ""}, {3, 5}, {"A", ""}},
    {"CrAtTheEnd", "AB\r", {"AB"}, {3}, {"AB"}},
    {"LongLine", kLong + "\r\n" + "tail", {kLong, "tail"}, {302, 306}, {kLong, "tail"}},
    // The carriage return as the last byte of a read block, and just after one.
    {"CrEndsABlock", k47 + "\r\nnext\r\n", {k47, "next"}, {49, 55}, {k47, "next"}},
    {"CrStartsABlock", k48 + "\r\nnext", {k48, "next"}, {50, 54}, {k48, "next"}},
    {"LongCrEndsABlock", k95 + "\r\n!", {k95, "!"}, {97, 98}, {k95, "!"}},
    {"BlockSizedLastLine", "a\r\n" + k48, {"a", k48}, {3, 51}, {"a", k48}},
};

class LineShapes : public FileTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineShapes, ReadStrLineByLine) {
    const LineCase &c = GetParam();
    make_file("f.txt", c.bytes);
    const int32_t ch = open_read("f.txt"), h = str("");
    ASSERT_NE(ch, 0);
    std::vector<std::string> lines;
    std::vector<int32_t> positions;
    while (!VM_FileEOF(ch) && lines.size() < 20) {
        VM_FileReadStr(ch, -1, h);
        lines.push_back(text(h));
        positions.push_back(VM_FilePos(ch));
        EXPECT_EQ(VM_StrFirstChrPtr(h)[VM_StrLen(h)], 0);
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(positions, c.positions);
    // At the end every further read is empty.
    VM_FileReadStr(ch, -1, h);
    EXPECT_EQ(text(h), "");
    EXPECT_EQ(VM_FilePos(ch), static_cast<int32_t>(c.bytes.size()));
    VM_FileClose(ch);
}

TEST_P(LineShapes, ReadStrOldLineByLine) {
    const LineCase &c = GetParam();
    make_file("f.txt", c.bytes);
    const int32_t ch = open_read("f.txt"), h = str("");
    std::vector<std::string> lines;
    while (!VM_FileEOF(ch) && lines.size() < 20) {
        VM_FileReadStr_OLD(ch, -1, h);
        lines.push_back(text(h));
    }
    EXPECT_EQ(lines, c.old_lines);
    VM_FileClose(ch);
}

// Every line read at its explicit offset, the channel's position untouched.
TEST_P(LineShapes, ReadStrAtOffsets) {
    const LineCase &c = GetParam();
    make_file("f.txt", c.bytes);
    const int32_t ch = open_read("f.txt"), h = str("");
    VM_FileSetPos(ch, 1);
    for (size_t i = 0; i < c.lines.size(); ++i) {
        const int32_t at = i == 0 ? 0 : c.positions[i - 1];
        VM_FileReadStr(ch, at, h);
        EXPECT_EQ(text(h), c.lines[i]) << "line " << i;
        EXPECT_EQ(VM_FilePos(ch), 1);
    }
    VM_FileClose(ch);
}

INSTANTIATE_TEST_SUITE_P(Shapes, LineShapes, ::testing::ValuesIn(kShapes),
                         [](const auto &info) { return std::string(info.param.name); });

// Before each 48-byte block, 96 more characters when fewer than 48 would be left.
TEST_F(FileTest, ReadStrGrowsBy96BeforeABlock) {
    make_file("f.txt", std::string(100, 'q') + "\r\n" + std::string(10, 'r') + "\r\n");
    const int32_t ch = open_read("f.txt");
    const int32_t empty = VM_NewQuorbStr(0), roomy = VM_NewQuorbStr(200), small = VM_NewQuorbStr(60);
    VM_FileReadStr(ch, 0, empty);  // 0 -> 96 -> 192 (blocks at 0, 48, 96)
    EXPECT_EQ(VM_StrLen(empty), 100);
    EXPECT_EQ(VM_StrBufferSize(empty), 192);
    VM_FileReadStr(ch, 0, roomy);
    EXPECT_EQ(VM_StrBufferSize(roomy), 200);
    VM_FileReadStr(ch, 0, small);  // 60 -> 156, then 96 + 48 < 156
    EXPECT_EQ(VM_StrBufferSize(small), 156);
    EXPECT_EQ(text(small), std::string(100, 'q'));
    VM_FileReadStr(ch, 102, small);
    EXPECT_EQ(text(small), std::string(10, 'r'));
    VM_FileClose(ch);
}

// A line of many blocks into a small string: the same text, the same capacity
// as growing before every block.
TEST_F(FileTest, ReadStrOfAVeryLongLine) {
    std::string line;
    for (int i = 0; i < 200000; ++i) line += static_cast<char>('A' + i % 23);
    make_file("f.txt", line + "\r\nend");
    const int32_t ch = open_read("f.txt"), h = VM_NewQuorbStr(10);
    VM_FileReadStr(ch, -1, h);
    EXPECT_EQ(text(h), line);
    int64_t cap = 10;
    for (int64_t done = 0; done <= static_cast<int64_t>(line.size()); done += 48)
        if (done + 48 >= cap) cap += 96;
    EXPECT_EQ(VM_StrBufferSize(h), cap);
    EXPECT_EQ(VM_FilePos(ch), 200002);
    VM_FileReadStr(ch, -1, h);
    EXPECT_EQ(text(h), "end");
    VM_FileClose(ch);
}

TEST_F(FileTest, OldReaderDoublesItsString) {
    make_file("f.txt", "hello\r\n");
    const int32_t ch = open_read("f.txt"), h = VM_NewQuorbStr(0);
    VM_FileReadStr_OLD(ch, -1, h);  // 0 -> 1 -> 2 -> 4 -> 8
    EXPECT_EQ(text(h), "hello");
    EXPECT_EQ(VM_StrBufferSize(h), 8);
    EXPECT_EQ(VM_FilePos(ch), 7);
    VM_FileReadStr_OLD(ch, 0, h);
    EXPECT_EQ(VM_FilePos(ch), 7);
    VM_FileClose(ch);
}

// A reader given no string still moves past the line.
TEST_F(FileTest, ReadersWithoutAStringSkipTheText) {
    make_file("f.txt", std::string("one\r\ntwo\r\nthree") + '\0' + "four");
    const int32_t ch = open_read("f.txt"), h = str("");
    VM_FileReadStr(ch, -1, 0);
    EXPECT_EQ(VM_FilePos(ch), 5);
    VM_FileReadStr_OLD(ch, -1, VM_Alloc(4));
    EXPECT_EQ(VM_FilePos(ch), 10);
    VM_FileReadCHR(ch, -1, 0, 0);
    EXPECT_EQ(VM_FilePos(ch), 16);
    VM_FileReadCHR(ch, -1, h, 0);
    EXPECT_EQ(text(h), "four");
    VM_FileClose(ch);
}

TEST_F(FileTest, ValuesOfLines) {
    make_file("f.txt", "  42\r\n$1F\r\n-2.75e1\r\n");
    const int32_t ch = open_read("f.txt");
    EXPECT_EQ(VM_FileReadValueL(ch, -1), 42);
    EXPECT_EQ(VM_FileReadValueL(ch, -1), 31);
    EXPECT_FLOAT_EQ(VM_FileReadValueF(ch, -1), -27.5f);
    EXPECT_EQ(VM_FileReadValueL(ch, 0), 42);
    EXPECT_FLOAT_EQ(VM_FileReadValueF(ch, 6), 31.0f);
    EXPECT_EQ(VM_FilePos(ch), 20);
    EXPECT_EQ(VM_FileReadValueL(0, -1), 0);
    VM_FileClose(ch);
}

}  // namespace
