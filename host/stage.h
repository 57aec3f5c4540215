// What the program runs in front of: its screen, the window that shows it,
// the devices, the frame clock, and the recording or replay of the run. The
// runner hands FRAME and the instructions 3600-3699 here.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "devices.h"
#include "display.h"
#include "pacing.h"
#include "presenter.h"
#include "replay.h"
#include "runner.h"

namespace quorb::host {

// The operands of the host instruction being carried out, read and written
// by the VM's value rules.
class Operands {
public:
    virtual ~Operands() = default;
    virtual int32_t integer(int32_t k) const = 0;
    virtual void put_integer(int32_t k, int32_t v) const = 0;
    virtual void put_text(int32_t k, const std::string &text) const = 0;
};

class Stage {
public:
    Stage(const RunOptions &options, std::ostream &out);
    ~Stage();
    Stage(const Stage &) = delete;
    Stage &operator=(const Stage &) = delete;

    // Needs an open memory manager: the default screen, the records, and the
    // recording or replay named in the options. False with why.
    bool open(const ProgramImage &program, std::string &why);

    Display &display() { return display_; }
    Devices &devices() { return devices_; }
    // The window, opened on first use; false for a headless run (and when
    // it cannot open: error() then says why, for a screen the display cannot
    // give).
    bool show();

    // FRAME: the screen to the window, the frame's input to the program, the
    // wait for the next frame.
    void frame();
    // Called after every slice: Ctrl-C, and a window kept answering while
    // the program runs long between frames.
    void between_slices();
    // Input from a script (tests), taken at the next FRAME with the user's.
    void feed(const Input &in) { merge(in); }
    // A device instruction (3600-3699): the number of operands it has, or -1
    // for a code that is none of them.
    int32_t instruction(int32_t code, const Operands &ops);

    // The run is to end: at the user's request (stop_reason says how), or
    // on an error (error()).
    bool stopping() const { return !stop_reason_.empty() || !error_.empty(); }
    const std::string &stop_reason() const { return stop_reason_; }
    bool interrupted() const;
    const std::string &error() const { return error_; }

    // After the run: a still picture (or a run cut short) stays up until the
    // window is closed.
    void hold();
    bool shown() const { return shown_; }
    // Ends the recording; false (with error()) when it could not be written.
    bool finish();

private:
    void deliver(Input &in);
    void take(const Input &in);
    void merge(const Input &in);
    void user_stop(const char *reason);
    int32_t clock(uint8_t which, int32_t live);
    void open_screen(int32_t width, int32_t height, int32_t format, int32_t mode);
    bool window_usable() const { return window_ && !window_lost_; }
    void drop_window();

    const RunOptions &options_;
    std::ostream &out_;
    Display display_;
    Devices devices_;
    std::unique_ptr<Presenter> window_;
    bool window_failed_ = false, window_lost_ = false, shown_ = false;
    ScreenMode mode_;
    Pacer pacer_;
    Recorder recorder_;
    Replay replay_;
    Input pending_;                 // polled between frames, for the next FRAME
    int64_t last_poll_ = 0, last_status_ = 0;
    int64_t close_since_ = -1;      // when a close request began to wait for the program
    std::string stop_reason_, error_;
};

}  // namespace quorb::host
