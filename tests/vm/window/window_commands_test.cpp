// The window commands on this build's windows, checked against the window
// system's own view of them.
#include <climits>

#include "window_fixture.h"

namespace quorb::window::test {
namespace {

// The record is inspected after the getters have run, so the checks on its rectangle and length
// also prove that a getter copied the window system's placement into it. The fixture's window
// spans 100, 80 to 500, 380, which gives the 400 by 300 read below.
TEST_F(WindowTest, ReadsThePlacementIntoTheRecordBeforeAnswering) {
    const Rect r = windows_.normal(window_);
    EXPECT_EQ(Quorb_GetWindowX(record_), r.left);
    EXPECT_EQ(Quorb_GetWindowY(record_), r.top);
    EXPECT_EQ(Quorb_GetWindowWidth(record_), r.right - r.left);
    EXPECT_EQ(Quorb_GetWindowHeight(record_), r.bottom - r.top);
    EXPECT_EQ(Quorb_GetWindowHandle(record_), window_);
    EXPECT_EQ(stored(record_), r);
    // 44 bytes is the size of the Win32 WINDOWPLACEMENT layout: length, flags, show command, two
    // points and a rectangle, eleven 32-bit fields in all.
    EXPECT_EQ(rec(record_)->placement.length, 44u);
    EXPECT_EQ(rec(record_)->placement.show_command, 1u);  // shown normally
    EXPECT_EQ(Quorb_GetWindowWidth(record_), 400);
    EXPECT_EQ(Quorb_GetWindowHeight(record_), 300);
    // The debug block shows the window and the placement last read.
    EXPECT_EQ(Quorb_WindowDebug(0), window_);
    // From slot 1 on, the debug block follows the placement field by field. The length is field 0
    // and lands in slot 1, while the left edge is field 7 and lands in slot 8.
    EXPECT_EQ(Quorb_WindowDebug(1), 44);
    EXPECT_EQ(Quorb_WindowDebug(8), r.left);
    EXPECT_EQ(Quorb_WindowDebug(9), r.top);
    EXPECT_EQ(Quorb_WindowDebug(10), r.right);
    EXPECT_EQ(Quorb_WindowDebug(11), r.bottom);
}

// The cases share one window and build on each other, so their order matters: a move must keep the
// size left by the step before, and a resize must keep the position.
TEST_F(WindowTest, PositionAndSizeKeepTheOtherHalf) {
    struct Case {
        bool move;
        // Taken as x and y when move is set, otherwise as width and height.
        int32_t a, b;
        Rect want;
    };
    // Starting from 100, 80 with size 400 by 300, the first move gives 150 + 400 = 550 and 120 +
    // 300 = 420. The resize then gives 150 + 320 = 470 and 120 + 240 = 360. The negative x is not
    // clamped: -40 + 320 = 280.
    const Case cases[] = {
        {true, 150, 120, {150, 120, 550, 420}},
        {false, 320, 240, {150, 120, 470, 360}},
        {true, -40, 5, {-40, 5, 280, 245}},  // off the screen's left edge
        {false, 401, 301, {-40, 5, 361, 306}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.move ? Quorb_PositionWindow(record_, c.a, c.b) : Quorb_SizeWindow(record_, c.a, c.b), 1);
        EXPECT_EQ(windows_.rect(window_), c.want) << (c.move ? "move " : "size ") << c.a << ", " << c.b;
        EXPECT_EQ(windows_.normal(window_), c.want);
        EXPECT_EQ(stored(record_), c.want) << "the record is refreshed afterwards";
    }
}

// The odd size 641 by 481 tells two roundings apart. On a 1024 wide area, halving each term gives
// 512 - 320 = 192, whereas halving the difference would give 383 / 2 = 191.
TEST_F(WindowTest, CentresOnTheFullScreenAreaWithTruncatingHalves) {
    int32_t sw = 0, sh = 0;
    windows_.full_screen(&sw, &sh);
    // The area must be larger than the window, or the expected corner would not lie inside it.
    ASSERT_GT(sw, 641);
    ASSERT_GT(sh, 481);
    ASSERT_EQ(Quorb_SizeWindow(record_, 641, 481), 1);
    ASSERT_EQ(Quorb_CenterWindow(record_), 1);
    // Right and bottom are built from the corner plus the full size, so centring may not lose the
    // odd pixel. An area of 1024 by 768 gives 192, 144, 833, 625.
    const Rect want{sw / 2 - 320, sh / 2 - 240, sw / 2 - 320 + 641, sh / 2 - 240 + 481};
    EXPECT_EQ(windows_.rect(window_), want);
    EXPECT_EQ(stored(record_), want);
    // The area depends on the machine running the test, so the literal results are checked only
    // where they apply.
    if (sw == 1024) {
        EXPECT_EQ(Quorb_GetWindowX(record_), 192);  // 512 - 320
    }
    if (sh == 768) {
        EXPECT_EQ(Quorb_GetWindowY(record_), 144);  // 384 - 240
    }
}

TEST_F(WindowTest, FullScreenSetsTheNormalRectangleAndKeepsTheShowState) {
    int32_t sw = 0, sh = 0;
    windows_.full_screen(&sw, &sh);
    ASSERT_EQ(Quorb_FullScreenWindow(record_), 1);
    EXPECT_EQ(windows_.normal(window_), (Rect{0, 0, sw, sh}));
    EXPECT_EQ(stored(record_), (Rect{0, 0, sw, sh}));
    // Still 1, so the command fills the area by changing the normal rectangle and does not
    // maximise the window.
    EXPECT_EQ(rec(record_)->placement.show_command, 1u);
    EXPECT_EQ(Quorb_GetWindowWidth(record_), sw);
    EXPECT_EQ(Quorb_GetWindowHeight(record_), sh);
}

// Requests are counted, not flagged: two raised before any read must give two answers of 1. The
// count then rests at 0, and a further read does not take it below that.
TEST_F(WindowTest, CloseRequestsAreTakenOneAtATime) {
    si::raise_close_request(VM_BankPtr(record_));
    si::raise_close_request(VM_BankPtr(record_));
    EXPECT_EQ(rec(record_)->close_requests, 2);
    EXPECT_EQ(Quorb_GetWindowClose(record_), 1);
    EXPECT_EQ(Quorb_GetWindowClose(record_), 1);
    EXPECT_EQ(Quorb_GetWindowClose(record_), 0);
    EXPECT_EQ(rec(record_)->close_requests, 0);
    rec(record_)->close_requests = -3;  // a host's stray value is no request
    EXPECT_EQ(Quorb_GetWindowClose(record_), 0);
    EXPECT_EQ(rec(record_)->close_requests, -3);
}

TEST_F(WindowTest, TitlesGoBothWays) {
    const int32_t s = string_of("A Quorb program");
    ASSERT_EQ(Quorb_SetWindowTitle(record_, s), 1);
    EXPECT_EQ(windows_.title(window_), "A Quorb program");

    windows_.set_title(window_, "set by the user");
    // A capacity of 4 is too small for the 15 characters read next, so the read has to enlarge the
    // string.
    const int32_t out = string_of("", 1, 4);
    EXPECT_EQ(Quorb_GetWindowTitle(record_, out), 15);
    EXPECT_EQ(text_of(out), "set by the user");
    EXPECT_GE(VM_StrBufferSize(out), 1024) << "the string grows to take any title";

    // A host's zero-terminated string that fills its bank still ends where
    // its bank ends.
    const int32_t full = VM_TypedAlloc(5, 3, 0);
    std::memcpy(VM_BankPtr(full), "abcde", 5);
    ASSERT_EQ(Quorb_SetWindowTitle(record_, full), 1);
    EXPECT_EQ(windows_.title(window_), "abcde");

    // Reading into a zero-terminated string.
    const int32_t text = VM_TypedAlloc(3, 3, 0);
    // The bank has 3 bytes and the title 5 characters, so this kind of string must grow as well,
    // to at least 1023 characters and a terminator.
    EXPECT_EQ(Quorb_GetWindowTitle(record_, text), 5);
    EXPECT_EQ(text_of(text), "abcde");
    EXPECT_GE(VM_StrBufferSize(text), 1024);

    const int32_t empty = string_of("");
    ASSERT_EQ(Quorb_SetWindowTitle(record_, empty), 1);
    EXPECT_EQ(windows_.title(window_), "");
    // The string still holds the earlier title here, so a length of 0 shows that an empty title
    // replaces old text instead of leaving it.
    EXPECT_EQ(Quorb_GetWindowTitle(record_, out), 0);
    EXPECT_EQ(VM_StrLen(out), 0);
}

TEST_F(WindowTest, LongTitlesReadAsTheirFirst1023Characters) {
    std::string title;
    for (int i = 0; i < 1500; ++i) title += static_cast<char>('a' + i % 26);
    const int32_t s = string_of(title);
    ASSERT_EQ(Quorb_SetWindowTitle(record_, s), 1);
    // The window holds all 1500 characters, so the cut to 1023 below comes from reading the title,
    // not from setting it.
    ASSERT_EQ(windows_.title(window_), title);
    for (int32_t capacity : {0, 1023, 1024, 4000}) {
        // The capacity is raised to at least 3 because the string starts out holding "old".
        const int32_t out = string_of("old", 1, capacity < 3 ? 3 : capacity);
        EXPECT_EQ(Quorb_GetWindowTitle(record_, out), 1023) << capacity;
        EXPECT_EQ(text_of(out), title.substr(0, 1023)) << capacity;
        // Growth stops at 1024 and nothing shrinks: 1023 becomes 1024, while 1024 and 4000 stay as
        // they are.
        EXPECT_EQ(VM_StrBufferSize(out), capacity < 1024 ? 1024 : capacity) << capacity;
    }
}

// These commands take the window's handle, not a record. Position keeps the 400 by 300 size, so 33
// + 400 = 433 and 44 + 300 = 344. Shape takes x, y, width and height, so 60 + 500 = 560 and 70 +
// 260 = 330.
TEST_F(WindowTest, RawHandlesMoveAndShapeTheWindow) {
    EXPECT_EQ(Quorb_PositionHWND(window_, 33, 44), 1);
    EXPECT_EQ(windows_.rect(window_), (Rect{33, 44, 433, 344}));
    EXPECT_EQ(Quorb_GetHWNDX(window_), 33);
    EXPECT_EQ(Quorb_GetHWNDY(window_), 44);
    EXPECT_EQ(Quorb_ShapeHWND(window_, 60, 70, 500, 260), 1);
    EXPECT_EQ(windows_.rect(window_), (Rect{60, 70, 560, 330}));
    EXPECT_EQ(windows_.normal(window_), (Rect{60, 70, 560, 330}));
    EXPECT_EQ(Quorb_GetHWNDX(window_), 60);
    EXPECT_EQ(Quorb_GetHWNDY(window_), 70);
    // The record follows the window on its next use.
    EXPECT_EQ(Quorb_GetWindowWidth(record_), 500);
    EXPECT_EQ(stored(record_), (Rect{60, 70, 560, 330}));
}

// The calls alternate between two records, so a placement carried over from the other window would
// show up as a wrong position or size.
TEST_F(WindowTest, TwoWindowsKeepTheirOwnPlacements) {
    const int32_t other = windows_.make(500, 400, 200, 150, "second");
    ASSERT_NE(other, 0);
    const int32_t w2 = record_for(other);
    ASSERT_EQ(Quorb_PositionWindow(record_, 10, 20), 1);
    ASSERT_EQ(Quorb_SizeWindow(w2, 210, 160), 1);
    EXPECT_EQ(windows_.rect(window_), (Rect{10, 20, 410, 320}));
    EXPECT_EQ(windows_.rect(other), (Rect{500, 400, 710, 560}));
    EXPECT_EQ(Quorb_GetWindowX(w2), 500);
    EXPECT_EQ(Quorb_GetWindowX(record_), 10);
}

// ---- Bad handles -------------------------------------------------------------

// Every command with a record argument, as one call answering an integer.
struct Command {
    const char *name;
    // Takes the record handle and a string handle; the string matters only to the two title
    // commands. The lambdas in the table capture nothing, which lets them convert to this plain
    // function pointer.
    int32_t (*call)(int32_t w, int32_t s);
};

// The position 1, 2 and the size 150 by 120 differ from the fixture window's own, so a command
// that wrongly went ahead would change its rectangle.
const Command kRecordCommands[] = {
    {"PositionWindow", [](int32_t w, int32_t) { return Quorb_PositionWindow(w, 1, 2); }},
    {"SizeWindow", [](int32_t w, int32_t) { return Quorb_SizeWindow(w, 150, 120); }},
    {"CenterWindow", [](int32_t w, int32_t) { return Quorb_CenterWindow(w); }},
    {"FullScreenWindow", [](int32_t w, int32_t) { return Quorb_FullScreenWindow(w); }},
    {"GetWindowX", [](int32_t w, int32_t) { return Quorb_GetWindowX(w); }},
    {"GetWindowY", [](int32_t w, int32_t) { return Quorb_GetWindowY(w); }},
    {"GetWindowWidth", [](int32_t w, int32_t) { return Quorb_GetWindowWidth(w); }},
    {"GetWindowHeight", [](int32_t w, int32_t) { return Quorb_GetWindowHeight(w); }},
    {"GetWindowHandle", [](int32_t w, int32_t) { return Quorb_GetWindowHandle(w); }},
    {"GetWindowClose", [](int32_t w, int32_t) { return Quorb_GetWindowClose(w); }},
    {"GetWindowTitle", [](int32_t w, int32_t s) { return Quorb_GetWindowTitle(w, s); }},
    {"SetWindowTitle", [](int32_t w, int32_t s) { return Quorb_SetWindowTitle(w, s); }},
};

TEST_F(WindowTest, BadRecordsAnswerZeroAndTouchNothing) {
    const Rect before = windows_.rect(window_);
    const std::string title_before = windows_.title(window_);
    // A bank one byte short of a record, naming the real window, with a
    // pending close request.
    const int32_t small = VM_Alloc(sizeof(QuorbWindowRecord) - 1);
    ASSERT_GT(small, 0);
    auto *small_mem = static_cast<uint8_t *>(VM_BankPtr(small));
    // Offset 8 holds the record's window handle. With the real window named there, a command that
    // failed to reject the short bank would act on that window and be noticed.
    std::memcpy(small_mem + 8, &window_, 4);
    small_mem[156] = 1;
    // Copied before the calls and compared afterwards, so that a refreshed placement or a consumed
    // close request in the short bank is caught.
    std::vector<uint8_t> small_bytes(small_mem, small_mem + sizeof(QuorbWindowRecord) - 1);
    // The text differs from the window's title, so a stray read or write of the title shows on one
    // side or the other. The capacity of 2000 exceeds the 1024 a title read asks for, so no growth
    // is needed.
    const int32_t s = string_of("new title", 1, 2000);
    const int32_t freed = record_for(window_);
    VM_Free(freed);  // (nothing allocated after this, so the handle stays free)
    const int32_t handles[] = {0, -1, INT_MIN, 64, 1 << 20, freed, small};
    for (const Command &c : kRecordCommands)
        for (int32_t h : handles) {
            EXPECT_EQ(c.call(h, s), 0) << c.name << "(" << h << ")";
        }
    EXPECT_EQ(windows_.rect(window_), before);
    EXPECT_EQ(windows_.title(window_), title_before);
    EXPECT_EQ(text_of(s), "new title");
    EXPECT_EQ(std::vector<uint8_t>(small_mem, small_mem + small_bytes.size()), small_bytes);
    // Confirms that the handle was not reused during the loop, so the freed case really tested a
    // dead bank.
    EXPECT_EQ(VM_BankExist(freed), 0);
}

TEST_F(WindowTest, TitleCommandsIgnoreWhatIsNoString) {
    const int32_t plain = VM_Alloc(64);
    // The bytes imitate a string, a little-endian length of 5 followed by its text, but the bank
    // was allocated without a string type. The commands must go by the type and not by the
    // contents.
    std::memcpy(VM_BankPtr(plain), "\x05\0\0\0hello", 9);
    for (int32_t s : {0, -2, 1 << 20, plain, record_}) {
        EXPECT_EQ(Quorb_SetWindowTitle(record_, s), 0) << s;
        EXPECT_EQ(Quorb_GetWindowTitle(record_, s), 0) << s;
    }
    EXPECT_EQ(windows_.title(window_), "first title");
    // An unchanged size shows that the title read did not enlarge the bank before refusing it.
    EXPECT_EQ(VM_BankSize(plain), 64);
    EXPECT_EQ(std::memcmp(VM_BankPtr(plain), "\x05\0\0\0hello", 9), 0);
}

// A record whose window cannot be read (handle 0, as a host without a
// window keeps one, or a window gone): the getters answer from the placement
// the record holds, its length field set as on every refresh; the commands
// that change or read the window answer 0 and leave the record's rectangle.
TEST_F(WindowTest, RecordsOfWindowsThatCannotBeReadAnswerFromTheRecord) {
    const int32_t gone = windows_.make(10, 10, 200, 100, "gone");
    ASSERT_NE(gone, 0);
    // Destroying a real window yields a handle that was once valid, a different case from handle
    // 0.
    windows_.destroy(gone);
    ASSERT_FALSE(windows_.exists(gone));
    const int32_t s = string_of("kept", 1, 10);
    // The width is 99 - (-77) = 176 and the height 7 - 12 = -5; the getters return the plain
    // difference, even when it is negative.
    const Rect kept{-77, 12, 99, 7};  // right of the left edge, above the top: sizes 176 and -5
    for (int32_t window : {0, gone}) {
        const int32_t w = record_for(window);
        QuorbWindowPlacement &p = rec(w)->placement;
        // Cleared so that the 44 checked after the first getter can only have been stored by that
        // getter.
        p.length = 0;
        p.show_command = 3;
        p.left = kept.left;
        p.top = kept.top;
        p.right = kept.right;
        p.bottom = kept.bottom;
        EXPECT_EQ(Quorb_GetWindowX(w), -77) << window;
        EXPECT_EQ(rec(w)->placement.length, 44u) << "refreshing stores the length first";
        EXPECT_EQ(Quorb_GetWindowY(w), 12) << window;
        EXPECT_EQ(Quorb_GetWindowWidth(w), 176) << window;
        EXPECT_EQ(Quorb_GetWindowHeight(w), -5) << window;
        EXPECT_EQ(Quorb_GetWindowHandle(w), window);
        for (const Command &c : kRecordCommands) {
            const std::string name = c.name;
            // Searching backwards from position 0 makes this a prefix test. It skips the getters
            // that answer from the record, already checked above, and leaves the commands expected
            // to answer 0.
            if (name.rfind("GetWindow", 0) == 0 && name != "GetWindowClose" && name != "GetWindowTitle") continue;
            EXPECT_EQ(c.call(w, s), 0) << c.name << " on window " << window;
        }
        EXPECT_EQ(text_of(s), "kept") << "no title read";
        // Still 10, not 1024: the string is not enlarged when there is no title to read.
        EXPECT_EQ(VM_StrBufferSize(s), 10);
        EXPECT_EQ(stored(w), kept) << window;
        EXPECT_EQ(rec(w)->placement.show_command, 3u);
        // The host moves its placement; the getters follow the record.
        rec(w)->placement.left = 5;
        rec(w)->placement.right = 8;
        EXPECT_EQ(Quorb_GetWindowX(w), 5);
        EXPECT_EQ(Quorb_GetWindowWidth(w), 3);
    }
    // This is the fixture window's starting rectangle, which the moves and resizes tried on the
    // unreadable windows must not reach.
    EXPECT_EQ(windows_.rect(window_), (Rect{100, 80, 500, 380})) << "no other window touched";
}

TEST_F(WindowTest, RawHandlesOfNoWindowAnswerZero) {
    const int32_t gone = windows_.make(10, 10, 200, 100, "gone");
    windows_.destroy(gone);
    const Rect before = windows_.rect(window_);
    // Covers no handle, a negative one, a destroyed window and a number that matches no window.
    for (int32_t h : {0, -1, gone, 0x7FFFFFF0}) {
        EXPECT_EQ(Quorb_PositionHWND(h, 5, 5), 0) << h;
        EXPECT_EQ(Quorb_GetHWNDX(h), 0) << h;
        EXPECT_EQ(Quorb_GetHWNDY(h), 0) << h;
        EXPECT_EQ(Quorb_ShapeHWND(h, 5, 5, 100, 100), 0) << h;
    }
    EXPECT_EQ(windows_.rect(window_), before);
}

#if !defined(_WIN32)
// A stand-in window belongs to the instance it was made with; windows made
// without one, and unknown windows, to the host program.
TEST_F(WindowTest, InstancesOfStandInWindows) {
    const int32_t owned = si::create_window(0, 0, 10, 10, "owned", 0x12340000);
    ASSERT_NE(owned, 0);
    EXPECT_EQ(Quorb_GetHinstance(owned), 0x12340000);
    EXPECT_EQ(VM_GethInstance(owned), 0x12340000);
    EXPECT_NE(Quorb_GetHinstance(window_), 0);
    // A window made without an instance and an unknown handle give the same non-zero answer;
    // handle 0 is the exception and gives 0.
    EXPECT_EQ(Quorb_GetHinstance(window_), Quorb_GetHinstance(0x7FFFFFF0));
    EXPECT_EQ(Quorb_GetHinstance(0), 0);
}

// The table the commands work on is the one the host keeps.
TEST_F(WindowTest, CommandsChangeTheHostsTable) {
    const int32_t before = si::window_changes(window_);
    ASSERT_EQ(Quorb_PositionWindow(record_, 1, 2), 1);
    ASSERT_EQ(Quorb_SetWindowTitle(record_, string_of("x")), 1);
    // One change for the move and one for the title: refreshing the record does not count as a
    // change to the window.
    EXPECT_EQ(si::window_changes(window_), before + 2);
    EXPECT_EQ(Quorb_GetWindowX(record_), 1);
    // The arguments are edges, not a size, so the height read below is 70 - 50 = 20. The getters
    // must fetch these values anew, since the record still holds the position set by the command.
    ASSERT_TRUE(si::set_window_rect(window_, 40, 50, 60, 70));  // the user moved it
    EXPECT_EQ(Quorb_GetWindowX(record_), 40);
    EXPECT_EQ(Quorb_GetWindowHeight(record_), 20);
}
#endif

}  // namespace
}  // namespace quorb::window::test
