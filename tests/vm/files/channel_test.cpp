// Channels: opening, closing, stale numbers, positions, typed transfers.
#include <cstring>
#include <string>
#include <vector>

#include "file_fixture.h"

namespace {

// One path goes from missing to written to emptied. The checks on the missing file have to come
// first, because VM_FileWrite creates it. VM_FileExist is asked after both open attempts, so it
// also shows that neither of them made the file.
TEST_F(FileTest, OpenModes) {
    const int32_t missing = str(path("missing.bin"));
    EXPECT_EQ(VM_FileOpen(missing), 0);
    EXPECT_EQ(VM_FileRead(missing), 0);
    EXPECT_EQ(VM_FileExist(missing), 0);
    EXPECT_EQ(VM_FileSize(missing), 0);
    const int32_t w = VM_FileWrite(missing);
    ASSERT_NE(w, 0);
    VM_FileWriteL(w, -1, 7);
    EXPECT_EQ(VM_FileClose(w), 1);
    EXPECT_EQ(VM_FileExist(missing), 1);
    EXPECT_EQ(VM_FileSize(missing), 4);
    // Writing again empties the file.
    VM_FileClose(VM_FileWrite(missing));
    EXPECT_EQ(VM_FileSize(missing), 0);
    // Names are used as given: no trimming, no handle, nothing after a zero byte.
    make_file("name", "x");
    EXPECT_EQ(VM_FileExist(str(" " + path("name"))), 0);
    EXPECT_EQ(VM_FileRead(0), 0);
    EXPECT_EQ(VM_FileSize(0), 0);
    EXPECT_EQ(VM_FileExist(VM_Alloc(8)), 0);
    // The part before the zero byte names a file that exists, so finding it would mean the name
    // had been cut there.
    const int32_t zero_inside = str(path("name") + std::string(1, '\0') + "junk");
    EXPECT_EQ(VM_FileExist(zero_inside), 0);
    EXPECT_EQ(VM_FileRead(zero_inside), 0);
}

TEST_F(FileTest, ClosedAndStaleChannelsAreRefused) {
    make_file("a", "AAAA");
    make_file("b", "BBBB");
    const int32_t a = open_update("a");
    ASSERT_NE(a, 0);
    EXPECT_EQ(VM_FileClose(a), 1);
    const int32_t b = open_update("b");  // may reuse a's slot
    ASSERT_NE(b, 0);
    // Even if the slot is reused the number must differ, or the closed number a would reach file
    // b.
    EXPECT_NE(b, a);
    for (int32_t stale : {a, 0, -1, a + 1, 0x7FFFFFFF}) {
        EXPECT_EQ(VM_FileReadB(stale, -1), 0);
        EXPECT_EQ(VM_FileReadL(stale, 0), 0);
        EXPECT_EQ(VM_FilePos(stale), 0);
        EXPECT_EQ(VM_FileEOF(stale), 0);
        // These two calls are checked through b: a write let through would turn BBBB into !!!!,
        // and a move would leave b's position at 3 instead of 0.
        VM_FileWriteL(stale, 0, 0x21212121);
        VM_FileSetPos(stale, 3);
        EXPECT_EQ(VM_FileWriteMem(stale, -1, "zz", &"zz"[2]), 0);
        EXPECT_EQ(VM_FileReadMem(stale, -1, std::vector<char>(8).data(), 4), 0);
        EXPECT_EQ(VM_FileClose(stale), 0);
    }
    EXPECT_EQ(VM_FilePos(b), 0);
    EXPECT_EQ(VM_FileReadL(b, -1), 0x42424242);
    VM_FileClose(b);
    EXPECT_EQ(contents("b"), "BBBB");
}

TEST_F(FileTest, ManyChannelsAtOnce) {
    std::vector<int32_t> open;
    for (int i = 0; i < 40; ++i) {
        // Each file holds a character of its own, from '0' (48) to 'W' (87), so a channel mixed up
        // with another reads a wrong value.
        make_file("f" + std::to_string(i), std::string(1, static_cast<char>('0' + i)));
        open.push_back(open_read("f" + std::to_string(i)));
        ASSERT_NE(open.back(), 0);
    }
    for (int i = 0; i < 40; ++i) EXPECT_EQ(VM_FileReadB(open[i], -1), '0' + i);
    for (int32_t ch : open) EXPECT_EQ(VM_FileClose(ch), 1);
}

TEST_F(FileTest, TypedWritesAreLittleEndian) {
    const int32_t ch = VM_FileWrite(str(path("t.bin")));
    VM_FileWriteW(ch, -1, 300);
    VM_FileWriteW(ch, -1, -1);
    VM_FileWriteB(ch, -1, 0x1FF);
    VM_FileWriteL(ch, -1, -2);
    // The float starts at 2 + 2 + 1 + 4 = 9, the offset that the explicit write below replaces.
    VM_FileWriteF(ch, -1, 1.0f);
    VM_FileWriteL(ch, 9, 0x04030201);  // over the float, the position stays
    EXPECT_EQ(VM_FilePos(ch), 13);
    VM_FileClose(ch);
    const std::string expected("\x2C\x01\xFF\xFF\xFF\xFE\xFF\xFF\xFF\x01\x02\x03\x04", 13);
    EXPECT_EQ(contents("t.bin"), expected);
}

TEST_F(FileTest, TypedReadsAtTheCurrentOrAnExplicitPosition) {
    // The length is given because the data holds zero bytes. Offsets 4 to 7 are 0xBFC00000, the
    // float -1.5, and offsets 8 and 9 the word 0xFFFE, read as unsigned.
    make_file("r.bin", std::string("\x01\x02\x03\x04\x00\x00\xC0\xBF\xFE\xFF", 10));
    const int32_t ch = open_read("r.bin");
    EXPECT_EQ(VM_FileReadL(ch, 0), 67305985);
    EXPECT_EQ(VM_FilePos(ch), 0);
    EXPECT_EQ(VM_FileReadB(ch, -1), 1);
    EXPECT_EQ(VM_FileReadW(ch, -1), 0x0302);
    EXPECT_EQ(VM_FilePos(ch), 3);
    EXPECT_FLOAT_EQ(VM_FileReadF(ch, 4), -1.5f);
    EXPECT_EQ(VM_FileReadW(ch, 8), 0xFFFE);
    EXPECT_EQ(VM_FilePos(ch), 3);
    // Past the end the missing bytes read as 0.
    EXPECT_EQ(VM_FileReadL(ch, 8), 0xFFFE);
    EXPECT_EQ(VM_FileReadL(ch, 50), 0);
    VM_FileSetPos(ch, 9);
    EXPECT_EQ(VM_FileEOF(ch), 0);
    VM_FileSetPos(ch, -4);  // refused: the position stays
    EXPECT_EQ(VM_FilePos(ch), 9);
    // Only the byte FF at offset 9 is left; the missing high byte counts as 0, and the channel is
    // then at its end.
    EXPECT_EQ(VM_FileReadW(ch, -1), 0xFF);
    EXPECT_EQ(VM_FileEOF(ch), 1);
    EXPECT_EQ(VM_FileReadB(ch, -1), 0);
    VM_FileClose(ch);
}

TEST_F(FileTest, CharacterRuns) {
    const int32_t ch = VM_FileWrite(str(path("c.bin")));
    const int32_t abc = str("abc");
    // A count above the length writes just the three characters, a count of 0 the whole text and a
    // zero byte, and a smaller count a prefix. VM_FileWriteStr adds a carriage return and line
    // feed, also for handle 0: 3 + 4 + 2 + 5 + 2 = 16 bytes.
    VM_FileWriteCHR(ch, -1, abc, 5);
    VM_FileWriteCHR(ch, -1, abc, 0);
    VM_FileWriteCHR(ch, -1, abc, 2);
    VM_FileWriteStr(ch, -1, abc);
    VM_FileWriteStr(ch, -1, 0);
    VM_FileClose(ch);
    EXPECT_EQ(contents("c.bin"), std::string("abcabc\0ababc\r\n\r\n", 16));

    const int32_t in = open_read("c.bin"), h = VM_NewQuorbStr(0);
    VM_FileReadCHR(in, 3, h, 0);
    EXPECT_EQ(std::string(VM_StrFirstChrPtr(h), VM_StrLen(h)), "abc");
    VM_FileReadCHR(in, -1, h, 4);
    EXPECT_EQ(text(h), "abca");
    EXPECT_EQ(VM_StrBufferSize(h), 20);  // count >= capacity: count + 16
    VM_FileReadCHR(in, 14, h, 8);  // fewer at the end of the file
    EXPECT_EQ(text(h), "\r\n");
    // Only the read at -1 moved the channel, by its four characters; the reads at 3 and 14 left it
    // alone.
    EXPECT_EQ(VM_FilePos(in), 4);
    VM_FileReadCHR(in, 7, h, 0);  // no zero byte before the end
    EXPECT_EQ(text(h), "ababc\r\n\r\n");
    VM_FileClose(in);
}

TEST_F(FileTest, MemoryBlocks) {
    make_file("m.bin", "0123456789");
    const int32_t ch = open_update("m.bin");
    char buf[16];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(VM_FileReadMem(ch, 6, buf, 10), 4);
    EXPECT_EQ(std::string(buf, 5), "6789#");
    EXPECT_EQ(VM_FileReadMem(ch, -1, buf, 3), 3);
    EXPECT_EQ(VM_FilePos(ch), 3);
    EXPECT_EQ(VM_FileReadMem(ch, -1, nullptr, 3), 0);
    EXPECT_EQ(VM_FileReadMem(ch, -1, buf, 0), 0);
    const char *block = "ABCDEF";
    EXPECT_EQ(VM_FileWriteMem(ch, -1, block, block + 2), 1);
    // Four bytes at offset 8 run two past the old end of 10, so the file grows to 12.
    EXPECT_EQ(VM_FileWriteMem(ch, 8, block + 2, block + 6), 1);
    // An end before the start, or a null start, is an empty block: the call reports 1 but writes
    // nothing, and the position stays at 5.
    EXPECT_EQ(VM_FileWriteMem(ch, -1, block + 4, block + 1), 1);
    EXPECT_EQ(VM_FileWriteMem(ch, -1, nullptr, block), 1);
    EXPECT_EQ(VM_FilePos(ch), 5);
    VM_FileClose(ch);
    EXPECT_EQ(contents("m.bin"), "012AB567CDEF");
}

// Reading and writing one channel in turn: every write lands at the position
// the reads left, whatever the stream has read ahead.
TEST_F(FileTest, ReadsAndWritesInTurn) {
    make_file("u.txt", "AB\r\nCD\r\nEF\r\n");
    const int32_t ch = open_update("u.txt"), h = str("");
    VM_FileReadStr(ch, -1, h);
    EXPECT_EQ(VM_FilePos(ch), 4);
    // The X replaces the C at offset 4, so the next line read starts at 5 and gives D, ending at
    // 8. There gh and its line end take four bytes, up to 12.
    VM_FileWriteB(ch, -1, 'X');
    EXPECT_EQ(VM_FilePos(ch), 5);
    VM_FileReadStr(ch, -1, h);
    EXPECT_EQ(text(h), "D");
    VM_FileWriteStr(ch, -1, str("gh"));
    EXPECT_EQ(VM_FilePos(ch), 12);
    EXPECT_EQ(VM_FileEOF(ch), 1);
    VM_FileWriteB(ch, -1, '!');
    VM_FileSetPos(ch, 0);
    EXPECT_EQ(VM_FileReadB(ch, -1), 'A');
    VM_FileClose(ch);
    EXPECT_EQ(contents("u.txt"), "AB\r\nXD\r\ngh\r\n!");
}

TEST_F(FileTest, EndOfFileOfAWrittenFile) {
    const int32_t ch = VM_FileWrite(str(path("w.bin")));
    EXPECT_EQ(VM_FileEOF(ch), 1);
    VM_FileWriteL(ch, -1, 5);
    EXPECT_EQ(VM_FileEOF(ch), 1);
    VM_FileSetPos(ch, 2);
    EXPECT_EQ(VM_FileEOF(ch), 0);
    EXPECT_EQ(VM_FilePos(ch), 2);
    // A move past the four bytes written is not refused: that would have left the channel at 2,
    // where VM_FileEOF gives 0.
    VM_FileSetPos(ch, 9);
    EXPECT_EQ(VM_FileEOF(ch), 1);
    VM_FileClose(ch);
}

}  // namespace

namespace {

TEST_F(FileTest, FloatsRoundTrip) {
    const int32_t ch = VM_FileWrite(str(path("f.bin")));
    // The largest finite float and the smallest denormal must come back unchanged, so the values
    // are compared exactly and not within a tolerance.
    for (float v : {0.0f, -1.5f, 3.4028235e38f, 1.0e-45f}) VM_FileWriteF(ch, -1, v);
    VM_FileClose(ch);
    const int32_t in = open_read("f.bin");
    for (float v : {0.0f, -1.5f, 3.4028235e38f, 1.0e-45f}) EXPECT_EQ(VM_FileReadF(in, -1), v);
    VM_FileClose(in);
}

}  // namespace
