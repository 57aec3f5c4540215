// Windows for the window commands to work on, and an independent look at
// them: on Windows real windows read back through the system's own calls, on
// POSIX the stand-in window table read back through its own API.
#pragma once

#if defined(_WIN32)
#  include <windows.h>
#endif

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quorb_vm.h"
#include "standin/standin.h"

namespace quorb::window::test {

namespace si = quorb::standin;

struct Rect {
    int32_t left, top, right, bottom;
    bool operator==(const Rect &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const Rect &r) {
    return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// The window system of this build.
class Windows {
public:
#if defined(_WIN32)
    static constexpr const char *kClass = "QuorbWindowTest";
    Windows() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClass;
        RegisterClassA(&wc);  // fails harmlessly when already registered
    }
    // A shown, normal window whose rectangle is the given one. (Popup windows:
    // on a display without a window manager, Wine waits for one to answer
    // about framed windows.)
    int32_t make(int32_t x, int32_t y, int32_t width, int32_t height, const char *title) {
        HWND h = CreateWindowExA(0, kClass, title, WS_POPUP, x, y, width, height, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        if (!h) return 0;
        ShowWindow(h, SW_SHOWNOACTIVATE);
        pump();
        made_.push_back(h);
        return handle(h);
    }
    void destroy(int32_t w) {
        DestroyWindow(hwnd(w));
        pump();
    }
    ~Windows() {
        for (HWND h : made_)
            if (IsWindow(h)) DestroyWindow(h);
        pump();
    }
    Rect normal(int32_t w) {
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        EXPECT_TRUE(GetWindowPlacement(hwnd(w), &wp));
        const RECT &r = wp.rcNormalPosition;
        return {r.left, r.top, r.right, r.bottom};
    }
    // Where the window is now.
    Rect rect(int32_t w) {
        RECT r{};
        EXPECT_TRUE(GetWindowRect(hwnd(w), &r));
        return {r.left, r.top, r.right, r.bottom};
    }
    std::string title(int32_t w) {
        std::vector<char> text(GetWindowTextLengthA(hwnd(w)) + 1);
        GetWindowTextA(hwnd(w), text.data(), static_cast<int>(text.size()));
        return text.data();
    }
    void set_title(int32_t w, const std::string &t) { ASSERT_TRUE(SetWindowTextA(hwnd(w), t.c_str())); }
    void full_screen(int32_t *width, int32_t *height) {
        *width = GetSystemMetrics(SM_CXFULLSCREEN);
        *height = GetSystemMetrics(SM_CYFULLSCREEN);
    }
    bool exists(int32_t w) { return IsWindow(hwnd(w)); }

    static HWND hwnd(int32_t w) { return reinterpret_cast<HWND>(static_cast<intptr_t>(w)); }
    static int32_t handle(HWND h) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(h)); }
    static void pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }

private:
    std::vector<HWND> made_;
#else
    Windows() { si::reset_windows(); }
    ~Windows() { si::reset_windows(); }
    int32_t make(int32_t x, int32_t y, int32_t width, int32_t height, const char *title) {
        return si::create_window(x, y, width, height, title, 0);
    }
    void destroy(int32_t w) { EXPECT_TRUE(si::destroy_window(w)); }
    Rect normal(int32_t w) {
        si::WindowPlacement p{};
        EXPECT_TRUE(si::window_placement(w, &p));
        return {p.normal.left, p.normal.top, p.normal.right, p.normal.bottom};
    }
    Rect rect(int32_t w) { return normal(w); }
    std::string title(int32_t w) {
        const int32_t n = si::window_title(w, nullptr, 0);
        EXPECT_GE(n, 0);
        std::vector<char> text(n + 1);
        si::window_title(w, text.data(), n + 1);
        return text.data();
    }
    void set_title(int32_t w, const std::string &t) { ASSERT_TRUE(si::set_window_title(w, t.c_str())); }
    // The test's own choice of display: 1024 x 768.
    void full_screen(int32_t *width, int32_t *height) {
        si::set_full_screen_size(1024, 768);
        si::full_screen_size(width, height);
    }
    bool exists(int32_t w) { return si::window_exists(w); }
#endif
};

// An open memory manager, a window and a record for it.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        VM_OpenMemoryManager(64);  // the bank table works whether or not graphics bound
        window_ = windows_.make(100, 80, 400, 300, "first title");
        ASSERT_NE(window_, 0);
        record_ = record_for(window_);
        ASSERT_GT(record_, 0);
    }
    void TearDown() override {
        VM_FreeALLBanks();
        VM_CloseMemoryManager();
    }

    // A window record bank (larger than needed: the host may keep more).
    int32_t record_for(int32_t window, int32_t size = 200) {
        const int32_t w = VM_Alloc(size);
        if (w <= 0) return 0;
        rec(w)->window = window;
        return w;
    }
    static QuorbWindowRecord *rec(int32_t w) { return static_cast<QuorbWindowRecord *>(VM_BankPtr(w)); }
    static Rect stored(int32_t w) {
        const QuorbWindowPlacement &p = rec(w)->placement;
        return {p.left, p.top, p.right, p.bottom};
    }

    // A string bank of the given type holding text.
    static int32_t string_of(const std::string &text, int32_t type = 1, int32_t capacity = -1) {
        const int32_t cap = capacity < 0 ? static_cast<int32_t>(text.size()) : capacity;
        const int32_t h = VM_TypedAlloc(cap + (type == 3 ? 1 : 5), type, 0);
        if (h <= 0) return 0;
        auto *mem = static_cast<uint8_t *>(VM_BankPtr(h));
        const auto n = static_cast<int32_t>(text.size());
        if (type == 3) {
            std::memcpy(mem, text.data(), text.size());
        } else {
            std::memcpy(mem, &n, 4);
            std::memcpy(mem + 4, text.data(), text.size());
        }
        return h;
    }
    static std::string text_of(int32_t s) {
        auto *mem = static_cast<const char *>(VM_BankPtr(s));
        const int32_t n = VM_StrLen(s);
        return VM_BankType(s) == 3 ? std::string(mem, n) : std::string(mem + 4, n);
    }

    Windows windows_;
    int32_t window_ = 0, record_ = 0;
};

}  // namespace quorb::window::test
