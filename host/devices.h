// The host's window record and mouse record (banks the program reaches with
// the WINDOW and MOUSE instructions), kept in step with the real window when
// there is one: its placement and title, its close button, the mouse and the
// function keys.
#pragma once

#include <cstdint>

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
    // reads a stand-in mouse. False when a bank cannot be made.
    bool open(int32_t width, int32_t height, const char *title);
    // Releases the stand-in window and mouse. The banks go with the host's
    // VM_FreeALLBanks.
    void close();

    int32_t window() const { return window_; }
    int32_t mouse() const { return mouse_; }

    // The real window takes over: its handle or device go into the records
    // where the system has its own, and window commands reach it.
    void attach(Presenter &presenter);
    // What the user did: close requests, mouse, function keys, window moves.
    void feed(const Input &input);

private:
    QuorbWindowRecord *window_record() const;
    QuorbMouseRecord *mouse_record() const;
    static void window_changed(void *self, int32_t window, int32_t change);

    int32_t window_ = 0, mouse_ = 0;
    int32_t standin_window_ = 0;
    dx::IDirectInputDevice *standin_mouse_ = nullptr;
    Presenter *presenter_ = nullptr;
};

}  // namespace quorb::host
