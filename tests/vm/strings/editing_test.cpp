// Cutting, trimming, repeating, padding, inserting, reversing and case.
#include <functional>
#include <string>
#include <vector>

#include "string_fixture.h"

namespace {

// One command applied to src into dest.
struct EditCase {
    // GoogleTest builds the test's full name from this, so it has to be unique in the table and
    // made of letters, digits and underscores only.
    const char *name;
    const char *src;
    // Wraps the call so that commands with different argument lists fit one table. VM_StrMake, for
    // instance, takes its count before dest, while VM_StrLeft takes it last.
    std::function<void(int32_t src, int32_t dest)> apply;
    // A plain C string, so a result holding a zero byte cannot be written here.
    const char *expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. Without it
// the parameter would be shown as raw bytes.
void PrintTo(const EditCase &c, std::ostream *os) { *os << c.name << "('" << c.src << "')"; }

// Positions count from 1: Mid 2, 3 of "hello" gives "ell", and position 0 acts as 1. CutRight's
// number is the first position removed, so 2 leaves "h" and 6 leaves all five characters. CutLeft
// 5 removes everything, but 6, past the end, copies the text whole. Case changes touch only ASCII
// letters; AutoCaps treats a space or a digit as a word start, but not a dash or a tab. The
// literal "\xE9" "cba" is split because c, b and a would otherwise be read as more hex digits.
const EditCase kEdits[] = {
    {"Left0", "hello", [](int32_t s, int32_t d) { VM_StrLeft(s, d, 0); }, ""},
    {"Left2", "hello", [](int32_t s, int32_t d) { VM_StrLeft(s, d, 2); }, "he"},
    {"Left9", "hello", [](int32_t s, int32_t d) { VM_StrLeft(s, d, 9); }, "hello"},
    {"LeftNeg", "hello", [](int32_t s, int32_t d) { VM_StrLeft(s, d, -4); }, ""},
    {"Right2", "hello", [](int32_t s, int32_t d) { VM_StrRight(s, d, 2); }, "lo"},
    {"Right5", "hello", [](int32_t s, int32_t d) { VM_StrRight(s, d, 5); }, "hello"},
    {"Right0", "hello", [](int32_t s, int32_t d) { VM_StrRight(s, d, 0); }, ""},
    {"Mid2_3", "hello", [](int32_t s, int32_t d) { VM_StrMid(s, d, 2, 3); }, "ell"},
    {"Mid0_2", "hello", [](int32_t s, int32_t d) { VM_StrMid(s, d, 0, 2); }, "he"},
    {"Mid5_9", "hello", [](int32_t s, int32_t d) { VM_StrMid(s, d, 5, 9); }, "o"},
    {"Mid6_1", "hello", [](int32_t s, int32_t d) { VM_StrMid(s, d, 6, 1); }, ""},
    {"MidHugeCount", "hello", [](int32_t s, int32_t d) { VM_StrMid(s, d, 3, INT32_MAX); }, "llo"},
    {"MidNegativeCount", "hello", [](int32_t s, int32_t d) { VM_StrMid(s, d, 2, -1); }, ""},
    {"MidZeroCount", "hello", [](int32_t s, int32_t d) { VM_StrMid(s, d, 2, 0); }, ""},
    {"CutLeft2", "hello", [](int32_t s, int32_t d) { VM_StrCutLeft(s, d, 2); }, "llo"},
    {"CutLeft5", "hello", [](int32_t s, int32_t d) { VM_StrCutLeft(s, d, 5); }, ""},
    {"CutLeft6", "hello", [](int32_t s, int32_t d) { VM_StrCutLeft(s, d, 6); }, "hello"},
    {"CutLeft0", "hello", [](int32_t s, int32_t d) { VM_StrCutLeft(s, d, 0); }, "hello"},
    {"CutRight2", "hello", [](int32_t s, int32_t d) { VM_StrCutRight(s, d, 2); }, "h"},
    {"CutRight1", "hello", [](int32_t s, int32_t d) { VM_StrCutRight(s, d, 1); }, ""},
    {"CutRight5", "hello", [](int32_t s, int32_t d) { VM_StrCutRight(s, d, 5); }, "hell"},
    {"CutRight6", "hello", [](int32_t s, int32_t d) { VM_StrCutRight(s, d, 6); }, "hello"},
    {"Make3", "ab", [](int32_t s, int32_t d) { VM_StrMake(s, 3, d); }, "ababab"},
    {"Make0", "ab", [](int32_t s, int32_t d) { VM_StrMake(s, 0, d); }, ""},
    {"Make5", "xyz", [](int32_t s, int32_t d) { VM_StrMake(s, 5, d); }, "xyzxyzxyzxyzxyz"},
    {"Flip", "abc\xE9", [](int32_t s, int32_t d) { VM_StrFlip(s, d); }, "\xE9" "cba"},
    {"Upper", "aZ09{\xE9\xFF", [](int32_t s, int32_t d) { VM_StrUpper(s, d); }, "AZ09{\xE9\xFF"},
    {"UpperEdges", "`az{", [](int32_t s, int32_t d) { VM_StrUpper(s, d); }, "`AZ{"},
    {"Lower", "@AZ[\xC9", [](int32_t s, int32_t d) { VM_StrLower(s, d); }, "@az[\xC9"},
    {"AutoCaps", "hELLO wORLD", [](int32_t s, int32_t d) { VM_StrAutoCaps(s, d); }, "Hello World"},
    {"AutoCapsDigit", "1st place", [](int32_t s, int32_t d) { VM_StrAutoCaps(s, d); }, "1St Place"},
    {"AutoCapsDash", "a-b", [](int32_t s, int32_t d) { VM_StrAutoCaps(s, d); }, "A-b"},
    {"AutoCapsTab", "ab\tcd  ef", [](int32_t s, int32_t d) { VM_StrAutoCaps(s, d); }, "Ab\tcd  Ef"},
};

// StringTest supplies the string helpers and WithParamInterface supplies GetParam(), so one table
// row runs through each TEST_P below as a separate test.
class Edit : public StringTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(Edit, IntoAnotherString) {
    // dest starts with 13 characters, more than most of the results, so characters left over from
    // the old text would show up in the comparison.
    const int32_t src = str(GetParam().src), dest = str("previous text");
    GetParam().apply(src, dest);
    EXPECT_EQ(text(dest), GetParam().expected);
    // Checked apart from the text, because text() goes by the stored length and can return zero
    // bytes in the middle. An equal text therefore says nothing about the byte after it.
    EXPECT_TRUE(terminated(dest));
    EXPECT_EQ(text(src), GetParam().src);
}

TEST_P(Edit, IntoItself) {
    const int32_t s = str(GetParam().src);
    // With one handle for both, the command has to read what it needs before overwriting it. Make3
    // must still find "ab" while it writes "ababab", and Flip must swap rather than copy.
    GetParam().apply(s, s);
    EXPECT_EQ(text(s), GetParam().expected);
    EXPECT_TRUE(terminated(s));
}

// The host's string types read the same as the VM's.
TEST_P(Edit, FromHostStrings) {
    // Only the source changes type here. dest is still made by str(), so a difference from the
    // first test comes from how the source's length and characters are read.
    for (int32_t type : {2, 3}) {
        const int32_t src = host_str(type, GetParam().src), dest = str("");
        GetParam().apply(src, dest);
        EXPECT_EQ(text(dest), GetParam().expected) << "type " << type;
    }
}

// The generator replaces GoogleTest's numeric suffix with the row's name, so a failing row can be
// run by name.
INSTANTIATE_TEST_SUITE_P(Commands, Edit, ::testing::ValuesIn(kEdits),
                         [](const auto &info) { return std::string(info.param.name); });

// src, ins, argument, expected: insertion and padding.
struct InsertCase {
    const char *src;
    const char *ins;
    // The insertion tests never read b, so their rows leave it 0.
    int32_t a, b;  // Insert: pos; Pad: counter, every
    const char *expected;
};

class Insert : public StringTest, public ::testing::WithParamInterface<InsertCase> {};
TEST_P(Insert, PlacesTheText) {
    const InsertCase &c = GetParam();
    const int32_t src = str(c.src), ins = str(c.ins), dest = str("");
    // The position is the number of source characters that stay in front: 2 turns "hello" and "XY"
    // into "heXYllo".
    VM_StrInsert(src, ins, c.a, dest);
    EXPECT_EQ(text(dest), c.expected);
    EXPECT_TRUE(terminated(dest));
    // Into its own source or its own insertion the result is the same.
    VM_StrInsert(src, ins, c.a, src);
    // From here src holds the result and no longer the original text, which is why the next call
    // needs a new source string.
    EXPECT_EQ(text(src), c.expected);
    const int32_t src2 = str(c.src);
    VM_StrInsert(src2, ins, c.a, ins);
    // This has to be the last check, since ins itself has been overwritten with the result.
    EXPECT_EQ(text(ins), c.expected);
}
// Positions are limited to the text: -3 inserts at the front, 99 and 5 both append. An empty
// source yields just the insertion whatever the position.
INSTANTIATE_TEST_SUITE_P(Cases, Insert,
                         ::testing::Values(InsertCase{"hello", "XY", 2, 0, "heXYllo"},
                                           InsertCase{"hello", "XY", -3, 0, "XYhello"},
                                           InsertCase{"hello", "XY", 99, 0, "helloXY"},
                                           InsertCase{"hello", "XY", 5, 0, "helloXY"},
                                           InsertCase{"hello", "", 2, 0, "hello"},
                                           InsertCase{"", "XY", 3, 0, "XY"}));

class Pad : public StringTest, public ::testing::WithParamInterface<InsertCase> {};
TEST_P(Pad, InsertsAfterEveryGroup) {
    const InsertCase &c = GetParam();
    const int32_t src = str(c.src), ins = str(c.ins), dest = str("");
    VM_StrPad(src, ins, c.a, c.b, dest);
    EXPECT_EQ(text(dest), c.expected);
    EXPECT_TRUE(terminated(dest));
    // Padding in place makes the text longer than its source, so characters not yet read must not
    // be overwritten by the inserted ones.
    VM_StrPad(src, ins, c.a, c.b, src);
    EXPECT_EQ(text(src), c.expected);
}
// The counter goes up with each character, and reaching "every" places ins. From 1 with every 2,
// one character is enough: "a-bc-de-". From -2 it takes four: "abcd-e". A counter already past the
// limit, such as 5, also fires after the first character, and every 0 behaves like 1. A final full
// group gets its ins too, as in "ab-cd-ef-", yet "ab" with every 2 comes back unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, Pad,
                         ::testing::Values(InsertCase{"abcdef", "-", 0, 2, "ab-cd-ef-"},
                                           InsertCase{"ab", "-", 0, 2, "ab"},
                                           InsertCase{"abcde", "-", 1, 2, "a-bc-de-"},
                                           InsertCase{"abcde", "<>", 0, 0, "a<>b<>c<>d<>e<>"},
                                           InsertCase{"abcde", "-", 5, 2, "a-bc-de-"},
                                           InsertCase{"abcde", "-", -2, 2, "abcd-e"},
                                           InsertCase{"abcdefg", "", 0, 2, "abcdefg"},
                                           InsertCase{"abcdefg", "::", 0, 3, "abc::def::g"}));

struct TrimCase {
    const char *src;
    // A set of single characters, not a prefix or suffix to match; their order does not matter.
    const char *set;
    const char *left, *right, *both;
};

class Trim : public StringTest, public ::testing::WithParamInterface<TrimCase> {};
TEST_P(Trim, RemovesSetCharacters) {
    const TrimCase &c = GetParam();
    // The same dest takes all three results in turn, so each command also has to replace the text
    // of the one before.
    const int32_t src = str(c.src), set = str(c.set), dest = str("x");
    VM_StrTrimLeft(src, set, dest);
    EXPECT_EQ(text(dest), c.left);
    VM_StrTrimRight(src, set, dest);
    EXPECT_EQ(text(dest), c.right);
    VM_StrTrim(src, set, dest);
    EXPECT_EQ(text(dest), c.both);
    EXPECT_TRUE(terminated(dest));
    VM_StrTrim(src, set, src);
    EXPECT_EQ(text(src), c.both);
}
// Trimming stops at the first character outside the set, so the x inside "axb" survives. An empty
// set removes nothing, and a text made only of set characters becomes empty. The \xFF row covers a
// byte that is negative where char is signed, which matters if characters are used as table
// indexes.
INSTANTIATE_TEST_SUITE_P(Cases, Trim,
                         ::testing::Values(TrimCase{"  hi\t", " \t", "hi\t", "  hi", "hi"},
                                           TrimCase{"  hi\t", "", "  hi\t", "  hi\t", "  hi\t"},
                                           TrimCase{" \t \t", "\t ", "", "", ""},
                                           TrimCase{"xxaxbxx", "x", "axbxx", "xxaxb", "axb"},
                                           TrimCase{"", " ", "", "", ""},
                                           TrimCase{"\xFF" "a\xFF", "\xFF", "a\xFF", "\xFF" "a", "a"}));

// ---- Capacity of the destination ----------------------------------------

TEST_F(StringTest, CutsResizeByTheDestinationsLength) {
    const int32_t src = str("hello world");
    // Length below what is needed: resized to need + 16, even with room enough.
    const int32_t roomy = VM_NewQuorbStr(100);
    VM_StrLeft(src, roomy, 3);
    // The new string has length 0, below the 3 needed, so its capacity goes from 100 down to 3 +
    // 16 = 19.
    EXPECT_EQ(VM_StrBufferSize(roomy), 19);
    // Length enough: the capacity stays.
    const int32_t long_dest = str("0123456789", 40);
    // Four characters are needed and dest's length is 10, so there is no resize and the 50 stays.
    VM_StrMid(src, long_dest, 2, 4);
    EXPECT_EQ(text(long_dest), "ello");
    EXPECT_EQ(VM_StrBufferSize(long_dest), 50);
    // CutLeft resizes to exactly what is needed.
    const int32_t cut = VM_NewQuorbStr(0);
    VM_StrCutLeft(src, cut, 6);
    EXPECT_EQ(text(cut), "world");
    // "hello world" has 11 characters and 6 are cut, leaving 5, with no 16 spare as the other cuts
    // add.
    EXPECT_EQ(VM_StrBufferSize(cut), 5);
}

TEST_F(StringTest, BuildersResizeByTheDestinationsCapacity) {
    const int32_t src = str("ab"), ins = str("--");
    const int32_t small = VM_NewQuorbStr(2);
    VM_StrMake(src, 4, small);
    EXPECT_EQ(VM_StrBufferSize(small), 8 + 16);
    const int32_t big = VM_NewQuorbStr(10);
    VM_StrMake(src, 4, big);
    // The length is 0 but the capacity of 10 holds the 8 characters, so nothing is resized. By the
    // rule of the cuts this would have become 24.
    EXPECT_EQ(VM_StrBufferSize(big), 10);
    const int32_t ins_dest = VM_NewQuorbStr(1);
    VM_StrInsert(src, ins, 1, ins_dest);
    EXPECT_EQ(text(ins_dest), "a--b");
    EXPECT_EQ(VM_StrBufferSize(ins_dest), 4 + 16);
    const int32_t pad_dest = VM_NewQuorbStr(3);
    VM_StrPad(str("abcd"), ins, 0, 1, pad_dest);
    EXPECT_EQ(text(pad_dest), "a--b--c--d--");
    // Four characters each followed by a two-character insertion make 4 + 4 * 2 = 12.
    EXPECT_EQ(VM_StrBufferSize(pad_dest), 12 + 16);
}

TEST_F(StringTest, MakeOfALongTextFillsEveryRepeat) {
    std::string piece;
    // The 37 characters run from a to z and then from a to k, so each repeat has a visible seam
    // and a copy placed at a wrong offset changes the text.
    for (int i = 0; i < 37; ++i) piece += static_cast<char>('a' + i % 26);
    const int32_t src = str(piece), dest = str("");
    VM_StrMake(src, 1000, dest);
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += piece;
    EXPECT_EQ(text(dest), expected);
}

TEST_F(StringTest, EditsIgnoreAMissingDestination) {
    const int32_t src = str("hello"), plain = VM_Alloc(32);
    // Three ways of not being a string: no handle, a bank of another type, and a handle that was
    // not handed out.
    for (int32_t dest : {0, plain, 99}) {
        VM_StrLeft(src, dest, 2);
        VM_StrMid(src, dest, 1, 2);
        VM_StrMake(src, 3, dest);
        VM_StrPad(src, src, 0, 1, dest);
        VM_StrInsert(src, src, 1, dest);
        VM_StrTrim(src, src, dest);
        VM_StrUpper(src, dest);
    }
    // The bank starts zero-filled, so any byte written by the calls above would show as nonzero.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(VM_PeekByte(plain, i), 0);
    EXPECT_EQ(text(src), "hello");
    // A missing source reads as empty.
    const int32_t dest = str("old");
    VM_StrUpper(0, dest);
    EXPECT_EQ(text(dest), "");
    // Position 4 in an empty source is limited to 0, leaving only the inserted text.
    VM_StrInsert(0, str("in"), 4, dest);
    EXPECT_EQ(text(dest), "in");
    VM_StrPad(0, str("-"), 0, 1, dest);
    EXPECT_EQ(text(dest), "");
}

// ---- Raw-memory companions ----------------------------------------------

TEST(TextPointers, ChangeExactlyCountBytes) {
    // These functions take a bare pointer and a count, with no length field to stop them. The
    // characters after the bar show a write that runs too far.
    char buf[] = "hELLO wORLD|guard";
    VM_StrAutoCapsPtr(buf, 11);
    EXPECT_STREQ(buf, "Hello World|guard");
    VM_StrUpperPtr(buf, 3);
    EXPECT_STREQ(buf, "HELlo World|guard");
    // Starts at the W and covers the last word only, so the upper-case letters before it have to
    // stay.
    VM_StrLowerPtr(buf + 6, 5);
    EXPECT_STREQ(buf, "HELlo world|guard");
    VM_StrFlipPtr(buf, 5);
    EXPECT_STREQ(buf, "olLEH world|guard");
    // Zero and negative counts must leave the buffer alone; a count treated as unsigned would run
    // far past it.
    for (int32_t count : {0, -5}) {
        VM_StrUpperPtr(buf, count);
        VM_StrLowerPtr(buf, count);
        VM_StrAutoCapsPtr(buf, count);
        VM_StrFlipPtr(buf, count);
    }
    EXPECT_STREQ(buf, "olLEH world|guard");
    // There is nothing to compare after these two calls: the test passes if a null pointer with a
    // positive count returns without a crash.
    VM_StrUpperPtr(nullptr, 4);
    VM_StrFlipPtr(nullptr, 4);
}

}  // namespace
