// String banks: layout, measuring, resizing, copying and concatenation.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "quorb_vm.h"
#include "string_fixture.h"

namespace {

// Gives these tests a suite name of their own while keeping the helpers of StringTest;
// EveryStringType builds on it as well.
class Strings : public StringTest {};

TEST_F(Strings, NewStringLayout) {
    const int32_t h = VM_NewQuorbStr(10);
    EXPECT_EQ(VM_BankType(h), 1);
    // Four bytes of length field, 10 characters and one zero byte. The capacity counts only the
    // characters.
    EXPECT_EQ(VM_BankSize(h), 15);
    EXPECT_EQ(VM_StrLen(h), 0);
    EXPECT_EQ(VM_StrBufferSize(h), 10);
    EXPECT_EQ(VM_StrFirstChrPtr(h), VM_StrPtr(h) + 4);
    // A negative capacity counts as 0, which leaves the 5 bytes of overhead.
    const int32_t empty = VM_NewQuorbStr(-3);
    EXPECT_EQ(VM_BankSize(empty), 5);
    EXPECT_EQ(VM_StrBufferSize(empty), 0);
    EXPECT_EQ(VM_StrLen(empty), 0);
}

TEST_F(Strings, FromText) {
    EXPECT_EQ(VM_NewStrFromPtr(""), 0);
    EXPECT_EQ(VM_NewStrFromPtr(nullptr), 0);
    // Empty and null text must not leave a bank behind, not just return 0.
    EXPECT_EQ(VM_UsedBankQuantity(), 0);
    const int32_t h = VM_NewStrFromPtr("hello");
    EXPECT_EQ(text(h), "hello");
    EXPECT_EQ(VM_StrBufferSize(h), 5);
    EXPECT_TRUE(terminated(h));
    EXPECT_EQ(VM_StrLenNullTerm("four"), 4);
    EXPECT_EQ(VM_StrLenNullTerm(""), 0);
}

// String banks made by the host too small for the length field and the zero
// byte: no first character to point at (it would lie past the bank).
TEST_F(Strings, CountedBanksTooSmallForTheirFieldsHaveNoCharacters) {
    for (int32_t type : {1, 2})
        for (int32_t size : {0, 1, 4, 5}) {
            // Allocates by raw byte size, so unlike VM_NewQuorbStr nothing ensures that the fields
            // fit.
            const int32_t h = VM_TypedAlloc(size, type, 0);
            ASSERT_GT(h, 0);
            EXPECT_EQ(VM_StrLen(h), 0) << type << ", " << size;
            // At size 4 the length field fits but the zero byte does not, so there is still no
            // pointer. Size 5 is the smallest that has one, and it points at the zero byte.
            if (size < 5) EXPECT_EQ(VM_StrFirstChrPtr(h), nullptr) << type << ", " << size;
            else EXPECT_EQ(VM_StrFirstChrPtr(h), static_cast<char *>(VM_BankPtr(h)) + 4) << type;
            VM_Free(h);
        }
}

TEST_F(Strings, NonStringsReadAsEmpty) {
    const int32_t src = VM_NewStrFromPtr("abc");
    const int32_t plain = VM_Alloc(12);
    const int32_t freed = VM_NewStrFromPtr("gone");
    VM_Free(freed);
    // Besides 0 and a bank of another type, the list has a negative handle, a released one and two
    // beyond the table, so the range check and the type check are both needed.
    for (int32_t h : {0, -1, plain, freed, 100, INT_MAX}) {
        EXPECT_EQ(VM_StrLen(h), 0) << h;
        EXPECT_EQ(VM_StrPtr(h), nullptr) << h;
        EXPECT_EQ(VM_StrFirstChrPtr(h), nullptr) << h;
        EXPECT_EQ(VM_StrRefreshLen(h, 3), 0) << h;
        // Returns nothing, so its effect is judged after the loop, where plain must still have 12
        // bytes.
        VM_ResizeStr(h, 40);
        EXPECT_EQ(VM_CloneStr(h), 0) << h;
        EXPECT_EQ(VM_CloneFileNameStr(h), 0) << h;
        EXPECT_EQ(VM_CopyStrToStr(h, plain), 0) << h;
        EXPECT_EQ(VM_CopyStrToStr(h, src), 0) << h;
        VM_AddStrings(h, src, src);
        EXPECT_EQ(VM_PeekMemToStr(h, "xyz", 3), 0) << h;
    }
    // Only src and plain are left: no failed clone made a bank, and the freed handle did not come
    // back to life.
    EXPECT_EQ(VM_UsedBankQuantity(), 2);
    // The capacity of any other bank is its size; its bytes are untouched.
    EXPECT_EQ(VM_StrBufferSize(plain), 12);
    EXPECT_EQ(VM_BankSize(plain), 12);
    EXPECT_EQ(static_cast<char *>(VM_BankPtr(plain))[0], 0);
    EXPECT_EQ(VM_StrBufferSize(0), 0);
}

// Strings whose fields a host filled in badly are read within their bank.
TEST_F(Strings, MalformedHostStringsStayInsideTheirBank) {
    const int32_t big = host_str(2, "abc");
    int32_t huge = 1000;
    // The length field is the first four bytes of the bank. It is overwritten directly to get a
    // value that the string functions would not store.
    std::memcpy(VM_StrPtr(big), &huge, 4);
    // A stored length beyond the capacity is cut down to it, and the negative one below reads as
    // 0.
    EXPECT_EQ(VM_StrLen(big), VM_StrBufferSize(big));
    const int32_t neg = host_str(1, "abc");
    int32_t minus = -7;
    std::memcpy(VM_StrPtr(neg), &minus, 4);
    EXPECT_EQ(VM_StrLen(neg), 0);
    // Two bytes cannot hold the four-byte length field, so it must not be read at all.
    const int32_t tiny = VM_TypedAlloc(2, 1, 0);
    EXPECT_EQ(VM_StrLen(tiny), 0);
    EXPECT_EQ(VM_StrBufferSize(tiny), 0);
    EXPECT_EQ(VM_StrRefreshLen(tiny, 1), 0);
    // Without a zero byte, a type-3 string ends with its bank.
    const int32_t full = VM_TypedAlloc(4, 3, 0);
    std::memcpy(VM_StrPtr(full), "wxyz", 4);
    EXPECT_EQ(VM_StrLen(full), 4);
    // Type 3 has no length field; its length is where the first zero byte stands. The request for
    // 9 is limited to the 4 bytes of the bank.
    EXPECT_EQ(VM_StrRefreshLen(full, 9), 4);
    EXPECT_EQ(text(full), "wxyz");
}

TEST_F(Strings, RefreshLength) {
    const int32_t h = VM_NewStrFromPtr("hello");
    // Sets the length to 2 and puts a zero byte after it, so the rest of "hello" is cut off.
    EXPECT_EQ(VM_StrRefreshLen(h, 2), 2);
    EXPECT_EQ(text(h), "he");
    EXPECT_TRUE(terminated(h));
    EXPECT_EQ(VM_NullStr(h), 0);
    EXPECT_EQ(VM_StrLen(h), 0);
    const int32_t t3 = host_str(3, "hello");
    // For type 3 the only way to set a length is to write the zero byte at that place.
    EXPECT_EQ(VM_StrRefreshLen(t3, 3), 3);
    EXPECT_EQ(VM_StrLen(t3), 3);
    // The capacity of type 3 is the whole bank including the zero byte, while types 1 and 2 leave
    // out their 5 bytes of overhead.
    EXPECT_EQ(VM_StrBufferSize(t3), VM_BankSize(t3));
}

TEST_F(Strings, ResizeByType) {
    const int32_t h = VM_NewStrFromPtr("hello");
    VM_ResizeStr(h, 20);
    EXPECT_EQ(VM_BankSize(h), 25);
    EXPECT_EQ(VM_StrBufferSize(h), 20);
    EXPECT_EQ(text(h), "hello");
    // Shrinking below the length cuts the string to the new capacity.
    VM_ResizeStr(h, 3);
    EXPECT_EQ(VM_StrBufferSize(h), 3);
    EXPECT_EQ(text(h), "hel");
    EXPECT_TRUE(terminated(h));
    VM_ResizeStr(h, -2);
    EXPECT_EQ(VM_StrBufferSize(h), 0);
    EXPECT_EQ(VM_StrLen(h), 0);

    const int32_t t3 = host_str(3, "hello");
    VM_ResizeStr(t3, 8);
    // Only the zero byte is added for type 3: 8 + 1, against 20 + 5 above.
    EXPECT_EQ(VM_BankSize(t3), 9);
    EXPECT_EQ(text(t3), "hello");
    VM_ResizeStr(t3, 2);
    EXPECT_EQ(VM_BankSize(t3), 3);
    EXPECT_EQ(text(t3), "he");

    // A size that does not fit leaves the string as it was.
    const int32_t keep = VM_NewStrFromPtr("keep");
    // Adding the overhead to INT_MAX does not fit in 32 bits, so the request has to be refused
    // before the bank is touched.
    VM_ResizeStr(keep, INT_MAX);
    EXPECT_EQ(VM_BankSize(keep), 9);
    EXPECT_EQ(text(keep), "keep");
}

// What a string held before a resize is what it holds after, as far as it fits.
TEST_F(Strings, ResizeKeepsWhatTheStringHeld) {
    const int32_t full = VM_TypedAlloc(4, 3, 0);
    std::memcpy(VM_StrPtr(full), "wxyz", 4);
    VM_ResizeStr(full, 10);
    EXPECT_EQ(text(full), "wxyz");
    // The bank was full and had no zero byte; the larger one has to end the text right after its
    // four characters.
    EXPECT_EQ(VM_StrPtr(full)[4], 0);
    const int32_t tiny = VM_TypedAlloc(2, 2, 0);
    // These two bytes are only part of a length field. Kept as the low bytes of the new one, they
    // would read as 263 on a little-endian machine instead of 0.
    std::memcpy(VM_StrPtr(tiny), "\x07\x01", 2);
    VM_ResizeStr(tiny, 10);
    EXPECT_EQ(VM_StrBufferSize(tiny), 10);
    EXPECT_EQ(VM_StrLen(tiny), 0);
    EXPECT_TRUE(terminated(tiny));
}

// Reading a string's own characters back into it, when it has to grow.
TEST_F(Strings, PeekFromItsOwnBank) {
    const int32_t h = VM_NewStrFromPtr("abcdef");
    // A count of 0 measures up to the zero byte, giving "bcdef". Source and target overlap by one
    // character, so the copy must allow for that.
    EXPECT_EQ(VM_PeekMemToStr(h, VM_StrFirstChrPtr(h) + 1, 0), 5);
    EXPECT_EQ(text(h), "bcdef");
    EXPECT_EQ(VM_StrBufferSize(h), 6);
    // Copies six bytes, the zero byte among them. The capacity of 6 is not greater than the count,
    // so the bank grows to 6 + 16 while the source pointer still points into the old one.
    EXPECT_EQ(VM_PeekMemToStr(h, VM_StrFirstChrPtr(h), 6), 6);
    EXPECT_EQ(VM_StrBufferSize(h), 22);
    EXPECT_EQ(text(h), std::string("bcdef\0", 6));
}

TEST_F(Strings, FailedCreationKeepsNoHandle) {
    EXPECT_EQ(VM_NewQuorbStr(INT_MAX), 0);
    EXPECT_EQ(VM_UsedBankQuantity(), 0);
    // The first handle is still free, so the failed attempt did not use one up.
    EXPECT_EQ(VM_Alloc(1), 1);
}

// Every operation that copies characters copies those of all three types.
class EveryStringType : public Strings, public ::testing::WithParamInterface<int32_t> {};

TEST_P(EveryStringType, CopyCharactersOut) {
    const int32_t h = host_str(GetParam(), "abcdef");
    char out[8];
    // The filler shows where writing stopped, since these copies add no zero byte of their own.
    std::memset(out, '#', sizeof out);
    // Offset 2 counts from 0, so "cde" is copied. Below, a count of 10 from offset 4 is limited to
    // the two characters left.
    VM_StrCopyChrsToPtr(h, 2, 3, out);
    EXPECT_EQ(std::string(out, 4), "cde#");
    std::memset(out, '#', sizeof out);
    VM_StrMoveChrsToPtr(h, 4, 10, out);
    EXPECT_EQ(std::string(out, 3), "ef#");
    std::memset(out, '#', sizeof out);
    // An offset at the end, a negative offset and a negative count all write nothing; the one
    // check after them covers all three.
    VM_StrCopyChrsToPtr(h, 6, 1, out);
    VM_StrCopyChrsToPtr(h, -1, 3, out);
    VM_StrMoveChrsToPtr(h, 0, -1, out);
    EXPECT_EQ(out[0], '#');
}

TEST_P(EveryStringType, CopyCloneCombine) {
    const int32_t src = host_str(GetParam(), "source");
    const int32_t dest = VM_NewQuorbStr(2);
    EXPECT_EQ(VM_CopyStrToStr(dest, src), 6);
    EXPECT_EQ(text(dest), "source");
    // dest had room for 2, so it is resized to 6 + 16.
    EXPECT_EQ(VM_StrBufferSize(dest), 22);

    const int32_t clone = VM_CloneStr(src);
    // A clone is of type 1 whatever the source was, and its capacity is exactly the text, without
    // the 16 extra that VM_CombineStrs adds.
    EXPECT_EQ(VM_BankType(clone), 1);
    EXPECT_EQ(text(clone), "source");
    EXPECT_EQ(VM_StrBufferSize(clone), 6);

    const int32_t both = VM_CombineStrs(src, src);
    EXPECT_EQ(text(both), "sourcesource");
    EXPECT_EQ(VM_StrBufferSize(both), 28);
    EXPECT_TRUE(terminated(both));
}

TEST_P(EveryStringType, Concatenate) {
    const int32_t a = host_str(GetParam(), "ab");
    const int32_t b = host_str(GetParam(), "cd");
    const int32_t dest = VM_NewQuorbStr(0);
    VM_AddStrings(dest, a, b);
    EXPECT_EQ(text(dest), "abcd");
    VM_AddStrings(a, a, b);
    EXPECT_EQ(text(a), "abcd");
    // dest is the second source here. Its old "cd" has to be saved until "abcd" stands in front of
    // it.
    VM_AddStrings(b, dest, b);
    EXPECT_EQ(text(b), "abcdcd");
    VM_AddStrings(dest, dest, dest);
    EXPECT_EQ(text(dest), "abcdabcd");
}

TEST_P(EveryStringType, PokeToMemory) {
    const int32_t h = host_str(GetParam(), "hello");
    char out[12];
    std::memset(out, '#', sizeof out);
    // A positive count copies that many characters and no zero byte.
    VM_PokeStrToMem(h, out, 3);
    EXPECT_EQ(std::string(out, 4), "hel#");
    std::memset(out, '#', sizeof out);
    // A count of 0 stands for the whole text and, unlike a positive count, writes the zero byte
    // too.
    VM_PokeStrToMem(h, out, 0);
    EXPECT_EQ(std::string(out, 7), std::string("hello\0#", 7));
    std::memset(out, '#', sizeof out);
    // The count is limited to the five characters there are, again without a zero byte.
    VM_PokeStrToMem(h, out, 10);
    EXPECT_EQ(std::string(out, 6), "hello#");
    std::memset(out, '#', sizeof out);
    VM_PokeStrToMem(h, out, -1);
    VM_PokeStrToMem(0, out, 0);
    EXPECT_EQ(out[0], '#');
}

TEST_P(EveryStringType, PeekFromMemory) {
    const int32_t h = host_str(GetParam(), "12345", 0);
    // Read from the bank rather than written as a number, because the capacity is counted
    // differently for type 3.
    const int32_t cap = VM_StrBufferSize(h);
    EXPECT_EQ(VM_PeekMemToStr(h, "abc", 0), 3);
    EXPECT_EQ(text(h), "abc");
    EXPECT_EQ(VM_StrBufferSize(h), cap);
    EXPECT_EQ(VM_PeekMemToStr(h, "vwxyzq", 6), 6);
    EXPECT_EQ(text(h), "vwxyzq");
    // A null pointer leaves the old text in place instead of emptying the string.
    EXPECT_EQ(VM_PeekMemToStr(h, nullptr, 3), 0);
    EXPECT_EQ(text(h), "vwxyzq");
}

INSTANTIATE_TEST_SUITE_P(Types, EveryStringType, ::testing::Values(1, 2, 3));

TEST_F(Strings, PeekGrowsWhenTheCapacityIsNotGreater) {
    const int32_t h = VM_NewQuorbStr(5);
    // With an explicit count zero bytes are ordinary characters. The 5 characters would just fit
    // the capacity of 5, but it has to be greater, so the bank grows to 5 + 16.
    EXPECT_EQ(VM_PeekMemToStr(h, "a\0b\0c", 5), 5);
    EXPECT_EQ(VM_StrBufferSize(h), 21);
    EXPECT_EQ(text(h), std::string("a\0b\0c", 5));
    EXPECT_EQ(VM_PeekMemToStr(0, "abc", 3), 0);
    EXPECT_EQ(VM_PeekMemToStr(h, "abc", -1), 0);
}

TEST_F(Strings, CopySameHandleChangesNothing) {
    const int32_t h = VM_NewStrFromPtr("same");
    // The result 0 here means that nothing was copied, and the text stays. In the next call it is
    // also 0, but a missing source does empty dest.
    EXPECT_EQ(VM_CopyStrToStr(h, h), 0);
    EXPECT_EQ(text(h), "same");
    EXPECT_EQ(VM_CopyStrToStr(h, 0), 0);
    EXPECT_EQ(VM_StrLen(h), 0);
    EXPECT_TRUE(terminated(h));
}

TEST_F(Strings, CloneFileName) {
    const int32_t h = VM_NewStrFromPtr(" \t data/level 1.map\t  ");
    const int32_t c = VM_CloneFileNameStr(h);
    EXPECT_EQ(text(c), "data/level 1.map");
    // The clone keeps the capacity of the untrimmed text, although only the trimmed part is in it.
    EXPECT_EQ(VM_StrBufferSize(c), VM_StrLen(h));
    EXPECT_EQ(text(h), " \t data/level 1.map\t  ");
    const int32_t blank = VM_CloneFileNameStr(VM_NewStrFromPtr(" \t "));
    // A name of nothing but blanks still gives a valid, empty string, so the handle alone does not
    // tell whether a name is left.
    EXPECT_NE(blank, 0);
    EXPECT_EQ(VM_StrLen(blank), 0);
    // The trim keeps no bank of its own.
    const int32_t used = VM_UsedBankQuantity();
    VM_Free(VM_CloneFileNameStr(h));
    EXPECT_EQ(VM_UsedBankQuantity(), used);
}

TEST_F(Strings, CombineEmptyGivesNoBank) {
    const int32_t e1 = VM_NewQuorbStr(4), e2 = VM_NewQuorbStr(4);
    EXPECT_EQ(VM_CombineStrs(e1, e2), 0);
    EXPECT_EQ(VM_CombineStrs(0, 0), 0);
    EXPECT_EQ(VM_UsedBankQuantity(), 2);
    const int32_t one = VM_CombineStrs(0, VM_NewStrFromPtr("x"));
    EXPECT_EQ(text(one), "x");
    // One character plus the 16 spare; a missing first source counts as empty.
    EXPECT_EQ(VM_StrBufferSize(one), 17);
}

TEST_F(Strings, AddGrowsByHalfBetween32And100000) {
    struct Case {
        int32_t dest_capacity, la, lb, capacity_after;
    };
    // t is the combined length, and the growth is half of it, kept between 32 and 100000. For 80
    // and 40, t is 120 and the new capacity 120 + 60 = 180. For two of 150000, half would be
    // 150000, so 100000 is added to 300000.
    const Case cases[] = {
        {10, 6, 4, 42},                 // t = 10, not below the capacity: + 32
        {11, 6, 4, 11},                 // fits: no resize
        {100, 80, 40, 180},             // + t / 2
        {10, 150000, 150000, 400000},   // + 100000 at most
    };
    for (const Case &c : cases) {
        // dest is created empty, so only its capacity can decide whether it is resized.
        const int32_t d = VM_NewQuorbStr(c.dest_capacity);
        const int32_t a = VM_NewStrFromPtr(std::string(static_cast<size_t>(c.la), 'a').c_str());
        const int32_t b = VM_NewStrFromPtr(std::string(static_cast<size_t>(c.lb), 'b').c_str());
        VM_AddStrings(d, a, b);
        EXPECT_EQ(VM_StrBufferSize(d), c.capacity_after) << c.la << "+" << c.lb;
        EXPECT_EQ(VM_StrLen(d), c.la + c.lb);
        EXPECT_EQ(text(d), std::string(static_cast<size_t>(c.la), 'a') + std::string(static_cast<size_t>(c.lb), 'b'));
        EXPECT_TRUE(terminated(d));
    }
}

TEST_F(Strings, AddByAliasing) {
    const int32_t d = VM_NewStrFromPtr("ab");
    // dest is both sources and has room for only two characters, so it must grow without losing
    // the "ab" it is still to read twice.
    VM_AddStrings(d, d, d);
    EXPECT_EQ(text(d), "abab");

    // dest = b: dest takes over a freshly combined bank; the helper bank is
    // released and dest keeps its handle, count and place in the table.
    const int32_t a = VM_NewStrFromPtr("x");
    const int32_t yz = host_str(3, "yz");
    // Raises the count from 0 to 1, so that a count lost in the takeover can be told from one that
    // was kept.
    VM_IncBankRef(yz);
    const int32_t used = VM_UsedBankQuantity();
    VM_AddStrings(yz, a, yz);
    EXPECT_EQ(text(yz), "xyz");
    // dest was of type 3 and now has the type of the combined bank; callers that relied on the old
    // layout have to look again.
    EXPECT_EQ(VM_BankType(yz), 1);
    EXPECT_EQ(VM_BankRef(yz), 1);
    EXPECT_EQ(VM_UsedBankQuantity(), used);
    // yz was the newest handle, so getting the one after it shows that the helper's handle is free
    // again.
    EXPECT_EQ(VM_Alloc(1), yz + 1);

    // Two empty sources empty dest; one empty source copies the other.
    const int32_t e = VM_NewQuorbStr(0);
    const int32_t dest = VM_NewStrFromPtr("old");
    VM_AddStrings(dest, e, a);
    EXPECT_EQ(text(dest), "x");
    // An empty string and a missing one count alike, and dest must lose its old text even with
    // nothing to copy.
    VM_AddStrings(dest, e, 0);
    EXPECT_EQ(VM_StrLen(dest), 0);
    VM_AddStrings(0, a, a);
}

}  // namespace
