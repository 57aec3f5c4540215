// The host's window record and mouse record (banks the program reaches with
// the WINDOW and MOUSE instructions), kept in step with the real window when
// there is one: its placement and title, its close button, the mouse; and
// the keyboard: keys down, presses since the last frame, keys and characters
// queued for the program.
#pragma once

#include <cstdint>
#include <deque>

#include "presenter.h"
#include "quorb_vm.h"

namespace quorb::host {

class Devices {
public:
    Devices() = default;
    ~Devices() { close(); }
    Devices(const Devices &) = delete;
    Devices &operator=(const Devices &) = delete;

    // Needs an open memory manager. The window record names a stand-in window
    // of the screen's size until a real window is attached; the mouse record
    // reads a stand-in mouse that the host feeds. False when a bank cannot be
    // made.
    bool open(int32_t width, int32_t height, const char *title);
    // Releases the stand-in window and mouse. The banks go with the host's
    // VM_FreeALLBanks.
    void close();
    // A new screen size: the mouse's limits (its position kept inside) and
    // the stand-in window's size.
    void resize(int32_t width, int32_t height);

    int32_t window() const { return window_; }
    int32_t mouse() const { return mouse_; }
    int32_t close_requests() const;

    // The real window takes over: its handle goes into the window record
    // where the system has its own, and window commands reach it. detach
    // before it goes.
    void attach(Presenter &presenter);
    void detach() { presenter_ = nullptr; }
    // One frame's input. The mouse record's device moves the program's
    // pointer onto the system's while the pointer is over the picture; the
    // keyboard state goes to the VM (a key pressed and released within the
    // frame reads as down for that frame).
    void feed(const Input &input);

    // 1 while key k (a DirectInput key code) is down, else 0.
    int32_t key_down(int32_t k) const;
    // How often key k went down in the last frame's input.
    int32_t key_hits(int32_t k) const;
    // The next key pressed / character typed, in order; 0 when none is
    // waiting. Each queue keeps the latest kQueue.
    int32_t next_key();
    int32_t next_char();
    void flush_keys();
    static constexpr size_t kQueue = 256;

private:
    QuorbWindowRecord *window_record() const;
    QuorbMouseRecord *mouse_record() const;
    static void window_changed(void *self, int32_t window, int32_t change);

    int32_t window_ = 0, mouse_ = 0;
    int32_t standin_window_ = 0;
    dx::IDirectInputDevice *standin_mouse_ = nullptr;
    Presenter *presenter_ = nullptr;
    uint8_t down_[256] = {};
    uint8_t hits_[256] = {};
    std::deque<uint8_t> key_queue_, char_queue_;
};

}  // namespace quorb::host
