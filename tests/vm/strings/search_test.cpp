// Searching, replacing, delimiters and splitting.
#include <string>
#include <vector>

#include "string_fixture.h"

namespace {

struct FindCase {
    const char *src, *find;
    int32_t start, nocase;
    // Positions counted from 1, with 0 for no match. expected_old is not read in rows with nocase
    // set, where it is merely filled with 0.
    int32_t expected, expected_old;  // VM_StrInstring, VM_StrInstringOLD
};

class Instring : public StringTest, public ::testing::WithParamInterface<FindCase> {};
TEST_P(Instring, FindsTheFirstMatchFromStart) {
    const FindCase &c = GetParam();
    const int32_t src = str(c.src), find = str(c.find);
    EXPECT_EQ(VM_StrInstring(src, find, c.start, c.nocase), c.expected);
    // VM_StrInstringOLD is compared only in the case-sensitive rows.
    if (c.nocase == 0) {
        EXPECT_EQ(VM_StrInstringOLD(src, find, c.start, 77), c.expected_old);
    }
}
// A start of 0 or below means 1. The result counts from the beginning of src, not from start: "bc"
// from 3 in "abcabc" is 5. In "aaab" the search for "aab" fails at 1 and must resume at 2, not
// after the characters already compared. The two functions differ for "c" from 3 in "abc", where
// start is the last character: 3 against 0. An empty find is never found.
INSTANTIATE_TEST_SUITE_P(Cases, Instring,
                         ::testing::Values(FindCase{"abc", "c", 3, 0, 3, 0},
                                           FindCase{"abc", "B", 1, 0, 0, 0},
                                           FindCase{"abc", "B", 1, 1, 2, 0},
                                           FindCase{"aXbxc", "xC", 1, 1, 4, 0},
                                           FindCase{"abcabc", "bc", 0, 0, 2, 2},
                                           FindCase{"abcabc", "bc", -5, 0, 2, 2},
                                           FindCase{"abcabc", "bc", 3, 0, 5, 5},
                                           FindCase{"abcabc", "bc", 6, 0, 0, 0},
                                           FindCase{"abcabc", "bc", 7, 0, 0, 0},
                                           FindCase{"abc", "abcd", 1, 0, 0, 0},
                                           FindCase{"abc", "", 1, 0, 0, 0},
                                           FindCase{"", "a", 1, 0, 0, 0},
                                           FindCase{"aaab", "aab", 1, 0, 2, 2},
                                           // Bytes from 128 up match only themselves.
                                           FindCase{"x\xE9y", "\xC9", 1, 1, 0, 0},
                                           FindCase{"x\xE9y", "\xE9Y", 1, 1, 2, 0}));

TEST_F(StringTest, InstringReadsHostStrings) {
    // Source and search text are of different host types, so each has to be read by its own layout
    // within one search.
    EXPECT_EQ(VM_StrInstring(host_str(3, "hello"), host_str(2, "LL"), 1, 1), 3);
    EXPECT_EQ(VM_StrInstring(0, str("a"), 1, 0), 0);
    // A bank that is no string reads as an empty search text, hence no match.
    EXPECT_EQ(VM_StrInstring(str("a"), VM_Alloc(4), 1, 0), 0);
}

struct ReplaceCase {
    const char *src, *find, *repl;
    // Only the value 1 limits first_only to a single replacement; 2 replaces all matches, just as
    // 0 does.
    int32_t start, nocase, first_only;
    const char *expected;
};

class Replace : public StringTest, public ::testing::WithParamInterface<ReplaceCase> {};
TEST_P(Replace, BuildsTheResult) {
    const ReplaceCase &c = GetParam();
    const int32_t src = str(c.src), find = str(c.find), repl = str(c.repl), dest = str("stale");
    VM_StrReplace(src, find, repl, c.start, c.nocase, c.first_only, dest);
    EXPECT_EQ(text(dest), c.expected);
    EXPECT_TRUE(terminated(dest));
    // Checked before the next call, which overwrites src with the result.
    EXPECT_EQ(text(src), c.src);
    // dest the same as a source still gives the result.
    VM_StrReplace(src, find, repl, c.start, c.nocase, c.first_only, src);
    EXPECT_EQ(text(src), c.expected);
}
// Matches do not overlap, so "aaaa" holds two of "aa". Text before start is kept: from 3, "a-b-c"
// becomes "a-b+c". A start past the end gives an empty result rather than a copy, while an empty
// or too long find copies the source. Inserted text is not searched again, or replacing "abc" by
// "abcabc" would never end.
INSTANTIATE_TEST_SUITE_P(Cases, Replace,
                         ::testing::Values(ReplaceCase{"aaaa", "aa", "b", 1, 0, 0, "bb"},
                                           ReplaceCase{"aaaa", "aa", "b", 1, 0, 1, "baa"},
                                           ReplaceCase{"aaaa", "aa", "b", 1, 0, 2, "bb"},
                                           ReplaceCase{"aaaa", "aa", "b", 5, 0, 0, ""},
                                           ReplaceCase{"aaaa", "", "b", 1, 0, 0, "aaaa"},
                                           ReplaceCase{"aaaa", "aaaaa", "b", 1, 0, 0, "aaaa"},
                                           ReplaceCase{"a-b-c", "-", "", 1, 0, 0, "abc"},
                                           ReplaceCase{"a-b-c", "-", "<->", 1, 0, 0, "a<->b<->c"},
                                           ReplaceCase{"a-b-c", "-", "+", 3, 0, 0, "a-b+c"},
                                           ReplaceCase{"a-b-c", "-", "+", -3, 0, 0, "a+b+c"},
                                           ReplaceCase{"Hello hello", "HELLO", "bye", 1, 1, 0, "bye bye"},
                                           ReplaceCase{"Hello hello", "HELLO", "bye", 1, 0, 0, "Hello hello"},
                                           ReplaceCase{"xyz", "q", "r", 1, 0, 0, "xyz"},
                                           ReplaceCase{"abcabc", "abc", "abcabc", 1, 0, 0, "abcabcabcabc"}));

TEST_F(StringTest, ReplaceEdgeArguments) {
    const int32_t src = str("a.b.c"), dot = str("."), dest = str("old");
    // repl not a string deletes the matches; find not a string copies.
    VM_StrReplace(src, dot, VM_Alloc(8), 1, 0, 0, dest);
    EXPECT_EQ(text(dest), "abc");
    VM_StrReplace(src, 0, dot, 1, 0, 0, dest);
    EXPECT_EQ(text(dest), "a.b.c");
    // With no source the old text of dest still has to go.
    VM_StrReplace(0, dot, dot, 1, 0, 0, dest);
    EXPECT_EQ(text(dest), "");
    // The result is measured first: dest grows once, to the length + 16.
    const int32_t small = VM_NewQuorbStr(2);
    VM_StrReplace(src, dot, str("---"), 1, 0, 0, small);
    EXPECT_EQ(text(small), "a---b---c");
    // Five characters less two dots plus two times three dashes make 9. The capacity of 2 is too
    // small, so 16 are added on top.
    EXPECT_EQ(VM_StrBufferSize(small), 9 + 16);
}

// Many matches outgrow the list's first 256 entries; after 65536 the rest
// of the text is copied as it is.
TEST_F(StringTest, ReplaceStopsAfter65536Matches) {
    // 4464 more matches than the limit, so the expected text ends in that many unchanged letters.
    const std::string many(70000, 'a');
    const int32_t src = str(many), dest = str("");
    VM_StrReplace(src, str("a"), str("bc"), 1, 0, 0, dest);
    std::string expected;
    for (int i = 0; i < 65536; ++i) expected += "bc";
    expected += std::string(70000 - 65536, 'a');
    EXPECT_EQ(text(dest), expected);
    // 300 matches need the list to grow past 256. dest still holds 135536 characters from the call
    // before, so this also shows that a much shorter result replaces them completely.
    VM_StrReplace(str(std::string(300, 'x')), str("x"), str("y"), 1, 0, 0, dest);
    EXPECT_EQ(text(dest), std::string(300, 'y'));
}

struct DelimiterCase {
    const char *src, *delims;
    // Both count from 0, unlike the positions of VM_StrInstring, and -1 means none was found.
    int32_t pos, expected;
};
class Delimiter : public StringTest, public ::testing::WithParamInterface<DelimiterCase> {};
TEST_P(Delimiter, FindsTheNextOne) {
    const DelimiterCase &c = GetParam();
    EXPECT_EQ(VM_StrFindNextDelimiter(str(c.src), str(c.delims), c.pos), c.expected);
}
// The character at pos itself is included: from 1 the comma at 1 is found, from 2 it is not. Any
// character of delims counts, so ";," finds the semicolon at 3. A pos equal to the length, an
// empty text and an empty set give -1.
INSTANTIATE_TEST_SUITE_P(Cases, Delimiter,
                         ::testing::Values(DelimiterCase{"a,b", ",", 0, 1}, DelimiterCase{"a,b", ",", 2, -1},
                                           DelimiterCase{"a,b", ",", 1, 1}, DelimiterCase{"a,b;c", ";,", 2, 3},
                                           DelimiterCase{"a,b", "", 0, -1}, DelimiterCase{"", ",", 0, -1},
                                           DelimiterCase{"a,b", ",", 3, -1}, DelimiterCase{"abc", ",", 0, -1}));

// ---- Split --------------------------------------------------------------

class Split : public StringTest {
protected:
    // Reads back the most recent split, which the split functions keep between calls; another
    // VM_StrSplit in between would change what is returned. count must be the number that split
    // reported, as an index beyond it yields an empty string.
    std::vector<std::string> fragments(int32_t count) {
        std::vector<std::string> out;
        const int32_t dest = str("");
        for (int32_t k = 0; k < count; ++k) {
            VM_StrSplit_FragStr(k, dest);
            out.push_back(text(dest));
        }
        return out;
    }
};

TEST_F(Split, TrimsAndDropsEmptyFields) {
    // The fields are " a ", " ", "b" and an empty one after the last comma. Trimming comes before
    // the test for emptiness, so the blank field is dropped too and two remain.
    const int32_t src = str(" a , ,b,"), comma = str(",");
    // An ASSERT, because reading the fragments makes sense only if the count is right.
    ASSERT_EQ(VM_StrSplit(src, comma), 2);
    EXPECT_EQ(fragments(2), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(VM_StrSplit(str("abc"), comma), 1);
    EXPECT_EQ(fragments(1), (std::vector<std::string>{"abc"}));
    // Either character separates. The five fields are "\tx y\t", "", "z ", " " and "w"; the space
    // inside "x y" is not at an edge and stays.
    ASSERT_EQ(VM_StrSplit(str("\tx y\t;;z ; ,w"), str(";,")), 3);
    EXPECT_EQ(fragments(3), (std::vector<std::string>{"x y", "z", "w"}));
    EXPECT_EQ(VM_StrSplit(str(",,, ,"), comma), 0);
    EXPECT_EQ(VM_StrSplit(str(""), comma), 0);
    // An empty delimiter set gives no fragments at all, whereas a text without the given delimiter
    // is one fragment.
    EXPECT_EQ(VM_StrSplit(src, str("")), 0);
}

TEST_F(Split, FragmentsAsNumbers) {
    // The fragments cover decimal, fractional, $ hexadecimal and % binary forms, plus a number
    // with a letter after it, where reading stops at the letter.
    ASSERT_EQ(VM_StrSplit(str("12, 3.5,$ff, %101 ,-7x"), str(",")), 5);
    EXPECT_EQ(VM_StrSplit_FragValL(0), 12);
    EXPECT_FLOAT_EQ(VM_StrSplit_FragValF(1), 3.5f);
    EXPECT_EQ(VM_StrSplit_FragValL(2), 255);
    EXPECT_EQ(VM_StrSplit_FragValL(3), 5);
    EXPECT_EQ(VM_StrSplit_FragValL(4), -7);
    // Fragment 2 was already read as an integer. The value is worked out from its text at each
    // request, so the same fragment can be asked for in either form.
    EXPECT_FLOAT_EQ(VM_StrSplit_FragValF(2), 255.0f);
    // Beyond the count there is nothing.
    EXPECT_EQ(VM_StrSplit_FragValL(5), 0);
    EXPECT_EQ(VM_StrSplit_FragValL(-1), 0);
    const int32_t dest = str("old");
    VM_StrSplit_FragStr(5, dest);
    EXPECT_EQ(text(dest), "");
}

TEST_F(Split, MoreThan1024FragmentsStayRetrievable) {
    std::string line;
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; ++i) {
        expected.push_back(std::to_string(i * 7));
        // Each third delimiter has spaces around it, so trimming is tested along with growth. The
        // line ends with a delimiter, and the empty field after it is not counted.
        line += expected.back() + (i % 3 ? ";" : " ; ");
    }
    ASSERT_EQ(VM_StrSplit(str(line), str(";")), 3000);
    EXPECT_EQ(fragments(3000), expected);
    EXPECT_EQ(VM_StrSplit_FragValL(2999), 2999 * 7);
}

// After 65536 delimiters the rest of the line is the last fragment.
TEST_F(Split, RecordsAtMost65536Delimiters) {
    std::string line;
    // One digit per field and no comma before the first, so 70000 fields have 69999 delimiters.
    for (int i = 0; i < 70000; ++i) line += (i ? "," : "") + std::to_string(i % 10);
    ASSERT_EQ(VM_StrSplit(str(line), str(",")), 65537);
    const std::vector<std::string> all = fragments(65537);
    EXPECT_EQ(all[65535], "5");
    // Each recorded field takes two bytes, digit and comma, so the last fragment starts at 131072
    // and still contains all its commas.
    EXPECT_EQ(all[65536], line.substr(2 * 65536));
}

TEST_F(Split, FragmentsOfAChangedSourceReadAsEmpty) {
    const int32_t src = str("alpha,beta"), dest = str("");
    ASSERT_EQ(VM_StrSplit(src, str(",")), 2);
    // Fragments are read from the source when asked for, not from a saved copy, so writing into
    // the source affects later reads.
    VM_StrSplit_FragStr(1, src);  // into its own source: fragment 1 moves to the front
    EXPECT_EQ(text(src), "beta");
    // "beta" began at offset 6, but the source is now only 4 characters long.
    VM_StrSplit_FragStr(1, dest);  // beyond the source's new length
    EXPECT_EQ(text(dest), "");
    ASSERT_EQ(VM_StrSplit(src, str("e")), 2);
    // The split still refers to this handle. Both the text and the number of a fragment have to
    // notice that the bank is gone.
    VM_Free(src);
    VM_StrSplit_FragStr(0, dest);
    EXPECT_EQ(text(dest), "");
    EXPECT_EQ(VM_StrSplit_FragValL(0), 0);
}

// Banks released behind the split's back are made anew, and the host's banks
// that take their handles (and likely their memory) are left alone.
TEST_F(Split, WorkBanksComeBackAfterFreeAll) {
    // Makes sure the split has its work banks before everything is released; otherwise the next
    // step would have nothing of its own to lose.
    ASSERT_EQ(VM_StrSplit(str("1,2,3"), str(",")), 3);
    VM_FreeALLBanks();
    std::vector<int32_t> mine;
    for (int i = 0; i < 8; ++i) {
        mine.push_back(VM_Alloc(i % 2 ? 8192 : 1024));
        // The fill marks the host's banks. A split or replace still writing through its old
        // handles would leave other bytes behind.
        VM_FillBank(mine.back(), 0, VM_BankSize(mine.back()), 0x5A);
    }
    std::string line;
    // 2000 fields are enough to make the remade lists grow as well.
    for (int i = 0; i < 2000; ++i) line += std::to_string(i) + ",";
    const int32_t src = str(line);
    ASSERT_EQ(VM_StrSplit(src, str(",")), 2000);
    EXPECT_EQ(VM_StrSplit_FragValL(1999), 1999);
    // The result is thrown away; the call is here because replacing keeps a match list that also
    // has to be made anew.
    VM_StrReplace(src, str(","), str(""), 1, 0, 0, str(""));
    // Samples one byte in 97 of each bank, which is enough to notice an overwritten stretch.
    for (int32_t h : mine)
        for (int32_t i = 0; i < VM_BankSize(h); i += 97) ASSERT_EQ(VM_PeekByte(h, i), 0x5A) << h;
}

}  // namespace
