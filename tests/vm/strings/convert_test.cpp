// Conversions between strings and numbers, characters, and comparisons.
#include <climits>
#include <cmath>
#include <string>

#include "string_fixture.h"

namespace {

// Runs the string conversions and comparisons over tables of inputs and expected results, with
// separate tests for buffer sizes and unusual handles. Each parameterised test makes its strings
// through the shared fixture, calls the VM functions by handle and reads the text or number back.
// The conversions that produce text write into an existing string and may grow its buffer, so many
// checks look at both content and capacity. The pointer variants write into plain memory instead
// and need no fixture.
struct ValueCase {
    const char *text;
    int32_t l;
    float f;
};
class Value : public StringTest, public ::testing::WithParamInterface<ValueCase> {};
TEST_P(Value, ReadsTheNumber) {
    // One string is read by both functions, since the integer and float readers stop at different
    // places in texts such as 1e3.
    const int32_t h = str(GetParam().text);
    EXPECT_EQ(VM_StrValL(h), GetParam().l);
    EXPECT_FLOAT_EQ(VM_StrValF(h), GetParam().f);
}
// Reading skips leading blanks and stops at the first character that does not fit: $1G gives 1 and
// %102 gives binary 10, which is 2. Hexadecimal keeps the low 32 bits, and the float reader
// returns that signed value, so $FFFFFFFF is -1 in both. Decimal 4294967297 is 2^32 + 1 and wraps
// to 1 as an integer but keeps its size as a float. A sign before $ or a blank after the sign
// gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Value,
    ::testing::Values(ValueCase{"  42xyz", 42, 42.0f}, ValueCase{"$ff", 255, 255.0f}, ValueCase{"$1G", 1, 1.0f},
                      ValueCase{"%1011", 11, 11.0f}, ValueCase{"%102", 2, 2.0f}, ValueCase{"-$10", 0, 0.0f},
                      ValueCase{"", 0, 0.0f}, ValueCase{" 3.25", 3, 3.25f}, ValueCase{"$10", 16, 16.0f},
                      ValueCase{"1e3", 1, 1000.0f}, ValueCase{"-17", -17, -17.0f}, ValueCase{"+8", 8, 8.0f},
                      ValueCase{"\t \n 5", 5, 5.0f}, ValueCase{"$FFFFFFFF", -1, -1.0f},
                      ValueCase{"$123456789", 0x23456789, static_cast<float>(0x23456789)},
                      ValueCase{"4294967297", 1, 4294967297.0f}, ValueCase{"-2147483648", INT_MIN, -2147483648.0f},
                      ValueCase{"0x1A", 0, 0.0f}, ValueCase{"inf", 0, 0.0f}, ValueCase{"nan", 0, 0.0f},
                      ValueCase{".5e1x", 0, 5.0f}, ValueCase{"2.e", 2, 2.0f}, ValueCase{"1e+", 1, 1.0f},
                      ValueCase{"- 4", 0, 0.0f}, ValueCase{"   ", 0, 0.0f}));

TEST_F(StringTest, ValuesOfHostStringsAndNonStrings) {
    EXPECT_EQ(VM_StrValL(host_str(3, "$7f")), 127);
    EXPECT_FLOAT_EQ(VM_StrValF(host_str(2, "-0.5")), -0.5f);
    EXPECT_EQ(VM_StrValL(0), 0);
    // A bank that is not a string reads as 0, as does handle 0.
    EXPECT_EQ(VM_StrValF(VM_Alloc(4)), 0.0f);
}

struct FloatCase {
    float value;
    const char *expected;
};
class FloatText : public StringTest, public ::testing::WithParamInterface<FloatCase> {};
TEST_P(FloatText, SevenSignificantDigits) {
    const int32_t h = VM_NewQuorbStr(0);
    VM_StrStringF(h, GetParam().value);
    EXPECT_EQ(text(h), GetParam().expected);
    // The buffer grows from 0 to 64 whatever the length of the text.
    EXPECT_EQ(VM_StrBufferSize(h), 64);
}
// Magnitudes from 0.1 up to but not including 10000000, and zero itself, are written plainly with
// at least one digit after the point. Others get an exponent of three digits. Trailing zeros go
// but the point stays, so 0.05 becomes 5.e-002. 12345678 is rounded to seven digits,
// 1.234568e+007.
INSTANTIATE_TEST_SUITE_P(Cases, FloatText,
                         ::testing::Values(FloatCase{1.0f, "1.0"}, FloatCase{0.5f, "0.5"},
                                           FloatCase{1234567.0f, "1234567.0"}, FloatCase{12345678.0f, "1.234568e+007"},
                                           FloatCase{0.05f, "5.e-002"}, FloatCase{0.0f, "0.0"},
                                           FloatCase{-2.5f, "-2.5"}, FloatCase{0.1f, "0.1"},
                                           FloatCase{0.123456789f, "0.1234568"}, FloatCase{123.456f, "123.456"},
                                           FloatCase{10000000.0f, "1.e+007"}, FloatCase{9999999.0f, "9999999.0"},
                                           FloatCase{-0.00123f, "-1.23e-003"}, FloatCase{3.4028235e38f, "3.402823e+038"},
                                           FloatCase{1.0e-45f, "1.401298e-045"}, FloatCase{100.0f, "100.0"},
                                           FloatCase{0.099999994f, "9.999999e-002"}, FloatCase{0.9999999f, "0.9999999"},
                                           FloatCase{0.01f, "1.e-002"}));

// Widths beyond 128 are 128.
const std::string kWideText = std::string(127, '0') + "5";
// Points into the string above, which must stay defined first: objects in one file are initialised
// in order of definition.
const char *const kWide = kWideText.c_str();

struct DigitsCase {
    int32_t value, width;
    const char *expected;
};
class Digits : public StringTest, public ::testing::WithParamInterface<DigitsCase> {};
TEST_P(Digits, PadsWithZeros) {
    // The string starts with other text, so anything left over from it would show, above all for
    // width 0.
    const int32_t h = str("previous");
    VM_StrDigitsL(h, GetParam().value, GetParam().width);
    EXPECT_EQ(text(h), GetParam().expected);
    EXPECT_TRUE(terminated(h));
}
// Zeros are put in front of the finished number, sign included, so -42 at width 5 is 00-42. A
// number that is too long keeps its last characters: 123456 at width 3 is 456. Widths of 0 or less
// give an empty text.
INSTANTIATE_TEST_SUITE_P(Cases, Digits,
                         ::testing::Values(DigitsCase{42, 5, "00042"}, DigitsCase{-42, 5, "00-42"},
                                           DigitsCase{123456, 3, "456"}, DigitsCase{7, 0, ""},
                                           DigitsCase{7, -3, ""}, DigitsCase{0, 1, "0"},
                                           DigitsCase{INT_MIN, 11, "-2147483648"}, DigitsCase{INT_MIN, 12, "0-2147483648"},
                                           DigitsCase{5, 300, kWide}));

TEST_F(StringTest, DigitsResizeToExactlyTheWidth) {
    const int32_t h = VM_NewQuorbStr(2);
    VM_StrDigitsL(h, 9, 6);
    EXPECT_EQ(text(h), "000009");
    EXPECT_EQ(VM_StrBufferSize(h), 6);
    // A buffer that is already large enough keeps its size; it is not shrunk to the width.
    const int32_t wide = VM_NewQuorbStr(50);
    VM_StrDigitsL(wide, 9, 6);
    EXPECT_EQ(VM_StrBufferSize(wide), 50);
}

TEST_F(StringTest, IntegerTexts) {
    const int32_t h = VM_NewQuorbStr(0);
    VM_StrStringL(h, -1234);
    EXPECT_EQ(text(h), "-1234");
    EXPECT_EQ(VM_StrBufferSize(h), 32);
    // The smallest integer has no positive counterpart in 32 bits, so negating it before
    // conversion would overflow.
    VM_StrStringL(h, INT_MIN);
    EXPECT_EQ(text(h), "-2147483648");
    VM_StrStringL(h, 0);
    EXPECT_EQ(text(h), "0");

    const int32_t hex = VM_NewQuorbStr(0), bin = VM_NewQuorbStr(0);
    VM_StrHexL(hex, -1);
    EXPECT_EQ(text(hex), "$FFFFFFFF");
    EXPECT_EQ(VM_StrBufferSize(hex), 16);
    VM_StrHexL(hex, 255);
    EXPECT_EQ(text(hex), "$000000FF");
    VM_StrHexL(hex, 0x1234ABCD);
    EXPECT_EQ(text(hex), "$1234ABCD");
    VM_StrBinL(bin, 5);
    // All 32 digits are written: 29 zeros and 101, after the percent sign.
    EXPECT_EQ(text(bin), "%" + std::string(29, '0') + "101");
    EXPECT_EQ(VM_StrBufferSize(bin), 40);
    VM_StrBinL(bin, INT_MIN);
    EXPECT_EQ(text(bin), "%1" + std::string(31, '0'));
    // They read back as the same value.
    EXPECT_EQ(VM_StrValL(bin), INT_MIN);
    // Both strings hold the last value written to them, so this reads 0x1234ABCD and not the
    // earlier 255.
    EXPECT_EQ(VM_StrValL(hex), 0x1234ABCD);
}

TEST(TextPointers, BinaryAndHexadecimalInPlace) {
    char buf[40];
    // The filler shows where writing ends. The sign, 8 digits and the terminator take bytes 0 to
    // 9, so byte 10 must be untouched. The binary form takes 34 bytes, 0 to 33.
    std::memset(buf, '#', sizeof buf);
    VM_StrHexPtrL(buf, 0xBEEF);
    EXPECT_STREQ(buf, "$0000BEEF");
    EXPECT_EQ(buf[10], '#');
    std::memset(buf, '#', sizeof buf);
    VM_StrBinPtrL(buf, 6);
    EXPECT_STREQ(buf, ("%" + std::string(29, '0') + "110").c_str());
    EXPECT_EQ(buf[34], '#');
    // A null pointer must be accepted; these two calls pass by returning.
    VM_StrHexPtrL(nullptr, 1);
    VM_StrBinPtrL(nullptr, 1);
}

TEST_F(StringTest, CharactersAndCodes) {
    const int32_t h = VM_NewQuorbStr(0);
    VM_StrCHR(65, h);
    EXPECT_EQ(text(h), "A");
    EXPECT_EQ(VM_StrBufferSize(h), 16);
    // Only the low 8 bits of the code count: 256 becomes 0 and ends the text at once, 321 is 256 +
    // 65 and gives A, and -1 gives byte 0xFF.
    VM_StrCHR(256, h);
    EXPECT_EQ(text(h), "");
    VM_StrCHR(321, h);
    EXPECT_EQ(text(h), "A");
    VM_StrCHR(-1, h);
    EXPECT_EQ(text(h), "\xFF");

    const int32_t ab = str("AB\xF0");
    // Positions count from 1, and anything below 1 is taken as 1.
    EXPECT_EQ(VM_StrAsc(ab, 2), 66);
    EXPECT_EQ(VM_StrAsc(ab, 0), 65);
    EXPECT_EQ(VM_StrAsc(ab, -9), 65);
    // The byte comes back unsigned, as 240, so a high character cannot be confused with the -1 for
    // a position past the end.
    EXPECT_EQ(VM_StrAsc(ab, 3), 0xF0);
    EXPECT_EQ(VM_StrAsc(ab, 4), -1);
    EXPECT_EQ(VM_StrAsc(str(""), 1), -1);
    EXPECT_EQ(VM_StrAsc(0, 1), -1);
}

struct CompareCase {
    const char *a, *b;
    // Expected results in the order equal, greater, greater or equal, less, less or equal.
    int eq, gt, ge, lt, le;
};
class Compare : public StringTest, public ::testing::WithParamInterface<CompareCase> {};
TEST_P(Compare, ByBytesThenLength) {
    const CompareCase &c = GetParam();
    const int32_t a = str(c.a), b = str(c.b);
    EXPECT_EQ(VM_StrCmpEqual(a, b), c.eq);
    // Not equal has no column of its own because it must be the exact opposite of equal.
    EXPECT_EQ(VM_StrCmpNotEqual(a, b), 1 - c.eq);
    EXPECT_EQ(VM_StrCmpGrt(a, b), c.gt);
    EXPECT_EQ(VM_StrCmpGrtE(a, b), c.ge);
    EXPECT_EQ(VM_StrCmpLow(a, b), c.lt);
    EXPECT_EQ(VM_StrCmpLowE(a, b), c.le);
}
// Bytes compare as unsigned, so 0x80 is above z, and a shorter text that matches so far is the
// lower one. An empty string against a non-empty one answers 0 to all four order tests, so one
// order result cannot be derived by negating another. Two empty strings are equal.
INSTANTIATE_TEST_SUITE_P(Cases, Compare,
                         ::testing::Values(CompareCase{"ab", "abc", 0, 0, 0, 1, 1}, CompareCase{"b", "abc", 0, 1, 1, 0, 0},
                                           CompareCase{"abc", "", 0, 0, 0, 0, 0}, CompareCase{"", "abc", 0, 0, 0, 0, 0},
                                           CompareCase{"", "", 1, 0, 1, 0, 1}, CompareCase{"abc", "abc", 1, 0, 1, 0, 1},
                                           CompareCase{"\x80", "z", 0, 1, 1, 0, 0}, CompareCase{"a", "B", 0, 1, 1, 0, 0},
                                           CompareCase{"abd", "abc", 0, 1, 1, 0, 0}));

TEST_F(StringTest, CompareAcrossStringTypes) {
    EXPECT_EQ(VM_StrCmpEqual(host_str(3, "same"), host_str(2, "same")), 1);
    // Handle 0 compares as an empty string.
    EXPECT_EQ(VM_StrCmpEqual(0, str("")), 1);
    EXPECT_EQ(VM_StrCmpLow(host_str(3, "a"), str("b")), 1);
}

}  // namespace
