// The stand-in window table: what a host keeps in step with a real window,
// and what the window commands see of it.
#include <climits>
#include <string>
#include <vector>

#include "helpers.h"
#include "quorb_vm.h"

namespace quorb::standin::test {
namespace {

using platform::WindowSystem;

// Each test resets the table on both sides, because some tests need exact numbers: one expects
// window_count() to be 2, another fills the table to exactly max_windows. Windows left over from
// another test would break both.
class StandinWindows : public ::testing::Test {
protected:
    void SetUp() override { reset_windows(); }
    void TearDown() override { reset_windows(); }
    static const WindowSystem &system() { return *quorb_standin_window_system(); }
    // The first call has no buffer and only asks for the length; the second reads into a buffer
    // one char larger, for the closing zero. Pass live handles only: an unknown one answers -1,
    // which would make the buffer empty.
    static std::string title(int32_t w) {
        std::vector<char> text(window_title(w, nullptr, 0) + 1);
        window_title(w, text.data(), static_cast<int32_t>(text.size()));
        return text.data();
    }
};

TEST_F(StandinWindows, NewWindowsAreShownNormallyWithDistinctHandles) {
    const int32_t a = create_window(10, 20, 300, 200, "a", 0x400000);
    // A negative position, a size of zero and a null title are all accepted; the null title reads
    // back as an empty one.
    const int32_t b = create_window(-5, -6, 0, 0, nullptr, 0);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    WindowPlacement p{};
    ASSERT_TRUE(window_placement(a, &p));
    EXPECT_EQ(p.length, 44u);
    EXPECT_EQ(p.show_command, 1u);
    EXPECT_EQ(p.normal.left, 10);
    EXPECT_EQ(p.normal.top, 20);
    // The placement holds edges, not sizes: 10 + 300 = 310 and 20 + 200 = 220.
    EXPECT_EQ(p.normal.right, 310);
    EXPECT_EQ(p.normal.bottom, 220);
    EXPECT_EQ(title(a), "a");
    EXPECT_EQ(title(b), "");
    EXPECT_EQ(system().instance(a), 0x400000);
    EXPECT_EQ(system().instance(b), 0);
    EXPECT_EQ(window_count(), 2);

    // A handle is never given out again.
    ASSERT_TRUE(destroy_window(a));
    EXPECT_FALSE(window_exists(a));
    EXPECT_FALSE(destroy_window(a));
    const int32_t c = create_window(0, 0, 1, 1, "c", 0);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    // A negative width or height is refused with handle 0, unlike the zero size accepted for b.
    EXPECT_EQ(create_window(0, 0, -1, 5, "bad", 0), 0);
    EXPECT_EQ(create_window(0, 0, 5, -1, "bad", 0), 0);
}

TEST_F(StandinWindows, TheTableHoldsAFixedNumberOfWindows) {
    std::vector<int32_t> made;
    for (int i = 0; i < max_windows; ++i) made.push_back(create_window(i, i, 10, 10, "w", 0));
    for (int32_t h : made) EXPECT_NE(h, 0);
    EXPECT_EQ(create_window(0, 0, 10, 10, "one too many", 0), 0);
    // The limit counts live windows, not windows ever made, so destroying one makes room for
    // another. Index 7 needs max_windows to be at least 8.
    ASSERT_TRUE(destroy_window(made[7]));
    EXPECT_NE(create_window(0, 0, 10, 10, "fits again", 0), 0);
}

TEST_F(StandinWindows, UnknownWindowsAnswerFalseOrZero) {
    const int32_t gone = create_window(0, 0, 10, 10, "gone", 0);
    destroy_window(gone);
    WindowPlacement p{};
    // The text starts as "x" so that the first pass shows a failed title read still writing an
    // empty string.
    char text[8] = "x";
    // These are the value a failed creation returns, a negative number, a handle that was once
    // valid, and one that was never handed out.
    for (int32_t h : {0, -1, gone, INT_MAX}) {
        EXPECT_FALSE(window_placement(h, &p));
        EXPECT_EQ(window_title(h, text, 8), -1);
        EXPECT_EQ(text[0], 0);
        EXPECT_FALSE(set_window_rect(h, 0, 0, 1, 1));
        EXPECT_FALSE(set_window_title(h, "t"));
        // The 8 bytes of text are fewer than the 44 of the placement alone, so the handle has to
        // be refused before anything is written.
        EXPECT_FALSE(fill_window_record(text, h));
        EXPECT_FALSE(system().get_placement(h, &p));
        EXPECT_FALSE(system().set_placement(h, &p));
        EXPECT_FALSE(system().move(h, 1, 1));
        EXPECT_FALSE(system().resize(h, 1, 1));
        EXPECT_EQ(system().get_title(h, text, 8), -1);
        EXPECT_FALSE(system().set_title(h, "t"));
        EXPECT_EQ(system().instance(h), 0);
        EXPECT_EQ(window_changes(h), 0);
    }
}

TEST_F(StandinWindows, TitlesAreKeptWholeAndReadCut) {
    const std::string long_title(5000, 'q');
    const int32_t w = create_window(0, 0, 10, 10, long_title.c_str(), 0);
    EXPECT_EQ(window_title(w, nullptr, 0), 5000);
    char text[6];
    // window_title() answers the full length whatever the room, so a caller can tell that the text
    // was cut: room for 6 gives five letters and the zero, but the answer is 5000.
    EXPECT_EQ(window_title(w, text, 6), 5000);
    EXPECT_EQ(std::string(text), "qqqqq");
    // The command side answers the number of chars copied instead, here 5.
    EXPECT_EQ(system().get_title(w, text, 6), 5);
    EXPECT_EQ(std::string(text), "qqqqq");
    EXPECT_EQ(system().get_title(w, text, 0), -1) << "no room, not even for the zero";
}

TEST_F(StandinWindows, CommandsMoveSizeAndTellTheHost) {
    struct Heard {
        int32_t window;
        WindowChange change;
    };
    std::vector<Heard> heard;
    // The lambda captures nothing, so it can serve as a plain function pointer, and it reaches the
    // vector through the context pointer. The vector has to stay alive for as long as the listener
    // is set.
    set_window_listener(
        [](void *context, int32_t window, WindowChange change) {
            static_cast<std::vector<Heard> *>(context)->push_back({window, change});
        },
        &heard);
    const int32_t w = create_window(100, 100, 400, 300, "t", 0);
    ASSERT_TRUE(system().move(w, 50, 60));
    ASSERT_TRUE(system().resize(w, 200, 100));
    ASSERT_TRUE(system().resize(w, -3, 20));  // no negative sizes
    ASSERT_TRUE(system().set_title(w, "new"));
    WindowPlacement p{};
    ASSERT_TRUE(window_placement(w, &p));
    EXPECT_EQ(p.normal.left, 50);
    EXPECT_EQ(p.normal.top, 60);
    // The width of -3 became 0 while the height of 20 was taken, measured from the moved corner:
    // right is 50 + 0 and bottom is 60 + 20 = 80.
    EXPECT_EQ(p.normal.right, 50);
    EXPECT_EQ(p.normal.bottom, 80);
    p.show_command = 3;
    p.normal = {1, 2, 3, 4};
    p.length = 999;
    ASSERT_TRUE(system().set_placement(w, &p));
    ASSERT_TRUE(window_placement(w, &p));
    EXPECT_EQ(p.length, 44u) << "the length is the record's own";
    EXPECT_EQ(p.show_command, 3u);
    EXPECT_EQ(p.normal.right, 3);
    EXPECT_EQ(title(w), "new");
    // The five reports are one move, two resizes, the title and the placement, in that order,
    // which is why index 3 is the title and 4 the placement. Creating the window was not reported,
    // although the listener was already set.
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard[3].change, WindowChange::Title);
    EXPECT_EQ(heard[4].change, WindowChange::Placement);
    for (const Heard &h : heard) EXPECT_EQ(h.window, w);
    EXPECT_EQ(window_changes(w), 5);

    // What the host reports of its own window is not told back to it.
    ASSERT_TRUE(set_window_rect(w, 7, 8, 9, 10));
    ASSERT_TRUE(set_window_title(w, "by the user"));
    ASSERT_TRUE(set_window_placement(w, p));
    EXPECT_EQ(heard.size(), 5u);
    EXPECT_EQ(window_changes(w), 5);
    EXPECT_EQ(title(w), "by the user");

    // Without a listener the change is still counted: window_changes() goes to 6 while heard stays
    // at 5. Removing it also ends calls that would use heard after this test returns.
    set_window_listener(nullptr, &heard);
    ASSERT_TRUE(system().move(w, 0, 0));
    EXPECT_EQ(heard.size(), 5u);
    EXPECT_EQ(window_changes(w), 6);
}

TEST_F(StandinWindows, FullScreenSizeIsTheHostsChoice) {
    int32_t width = 0, height = 0;
    system().full_screen_size(&width, &height);
    EXPECT_EQ(width, default_full_screen_width);
    EXPECT_EQ(height, default_full_screen_height);
    // Each side is treated by itself: the negative height becomes 0 and the width is still taken.
    set_full_screen_size(1280, -4);
    full_screen_size(&width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 0);
}

TEST_F(StandinWindows, RecordsGetTheHandleAndPlacementAndCloseRequests) {
    const int32_t w = create_window(3, 4, 50, 60, "r", 0);
    QuorbWindowRecord record;
    // The fill pattern shows afterwards which words fill_window_record() wrote and which it left
    // alone.
    std::memset(&record, 0xAB, sizeof record);
    ASSERT_TRUE(fill_window_record(&record, w));
    EXPECT_EQ(record.window, w);
    EXPECT_EQ(record.placement.length, 44u);
    EXPECT_EQ(record.placement.left, 3);
    EXPECT_EQ(record.placement.bottom, 64);
    EXPECT_EQ(record.host_0[0], static_cast<int32_t>(0xABABABAB)) << "the host's own words stay";
    EXPECT_EQ(record.host_12, static_cast<int32_t>(0xABABABAB));
    // The counter gets a known start, as the pattern may still be in it. Two requests then make 2,
    // and the null record is ignored.
    record.close_requests = 0;
    raise_close_request(&record);
    raise_close_request(&record);
    raise_close_request(nullptr);
    EXPECT_EQ(record.close_requests, 2);
}

}  // namespace
}  // namespace quorb::standin::test
