/*
 * Stands between the user and the running program: input polled from the window gathers in
 * pending_, and each frame() passes it to the recorder and the devices, or puts a replay's
 * recorded frame in its place. open() has to succeed before the first frame. Nothing here ends the
 * run directly: a reason goes into stop_reason_ or error_, and the caller finds it through
 * stopping(). close_since_ holds the time a close request began to wait, or -1, so that a program
 * that ignores it can still be stopped.
 */
#include "stage.h"

#include <csignal>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace quorb::host {
namespace {

// Ctrl-C: noted here, acted on by the run between slices.
volatile std::sig_atomic_t g_interrupts = 0;

#if defined(_WIN32)
// The system calls this on a thread of its own; TRUE keeps its default handler from ending the
// process.
BOOL WINAPI on_console(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    g_interrupts = g_interrupts + 1;
    return TRUE;
}
#endif

extern "C" void on_interrupt(int) { g_interrupts = g_interrupts + 1; }

// How often the window is asked for input while the program runs between
// frames, and how long a close request waits for the program.
constexpr int64_t kPollEvery = 50, kCloseWait = 1000;

}  // namespace

Stage::Stage(const RunOptions &options, std::ostream &out) : options_(options), out_(out) {
    // The count belongs to the process, so a Ctrl-C from an earlier run would otherwise stop this
    // one at once.
    g_interrupts = 0;
#if defined(_WIN32)
    SetConsoleCtrlHandler(on_console, TRUE);
#endif
    std::signal(SIGINT, on_interrupt);
}

Stage::~Stage() {
    drop_window();
    std::signal(SIGINT, SIG_DFL);
#if defined(_WIN32)
    SetConsoleCtrlHandler(on_console, FALSE);
#endif
}

bool Stage::interrupted() const { return g_interrupts > 0; }

bool Stage::open(const ProgramImage &program, std::string &why) {
    // A window shows the system's own DirectDraw where there is one.
    if (!display_.open(options_.windowed)) {
        why = "cannot open the screen";
        return false;
    }
    if (!devices_.open(display_.width(), display_.height(), options_.title.c_str())) {
        why = "cannot make the window and mouse records";
        return false;
    }
    // The replay is loaded first, so one that fails to load leaves the recording file unopened.
    if (!options_.replay.empty() && !replay_.load(options_.replay, program_hash(program), why)) return false;
    if (!options_.record.empty() && !recorder_.open(options_.record, program_hash(program), why)) return false;
    return true;
}

void Stage::drop_window() {
    // The devices were attached to the window, so they let go before it is destroyed.
    devices_.detach();
    window_.reset();
}

bool Stage::show() {
    if (!options_.windowed || window_lost_) return false;
    // A failed window is not tried again at every frame. A screen that does not fit is an error
    // that ends the run; other failures only print a note.
    if (!window_ && !window_failed_) {
        std::string why;
        bool unfit = false;
        window_ = open_window(display_, options_.title, mode_, why, unfit);
        if (!window_) {
            window_failed_ = true;
            if (unfit) error_ = why;
            else out_ << "-- no window (" << why << "): running headless" << std::endl;
        } else {
            devices_.attach(*window_);
            shown_ = true;
        }
    }
    return window_usable();
}

// Several polls may come before one FRAME, so events add up while the pointer and window position
// take the latest value. A button seen as 128 in one poll and 0 in the next stays 128, so a short
// click is not lost.
void Stage::merge(const Input &in) {
    pending_.pointer_in = in.pointer_in;
    if (in.pointer_in) {
        pending_.pointer_x = in.pointer_x;
        pending_.pointer_y = in.pointer_y;
    }
    pending_.move_wheel += in.move_wheel;
    for (int k = 0; k < 4; ++k) pending_.buttons[k] |= in.buttons[k];
    pending_.keys.insert(pending_.keys.end(), in.keys.begin(), in.keys.end());
    pending_.typed += in.typed;
    pending_.close_requests += in.close_requests;
    if (in.moved) {
        pending_.moved = true;
        pending_.x = in.x;
        pending_.y = in.y;
        pending_.width = in.width;
        pending_.height = in.height;
    }
    pending_.lost = pending_.lost || in.lost;
    // A replay's program sees the recorded close requests only: the user's
    // own ends the replay.
    if (in.close_requests && replay_.is_open()) user_stop("the window was closed");
    // A close request the program is already sitting on, asked again: the
    // user means it.
    if (in.close_requests && close_since_ >= 0 && !replay_.is_open()) user_stop("the window was closed");
    // Set after the test above, so a first request only starts the wait and a second one ends the
    // run. Later requests do not restart it.
    if (in.close_requests && close_since_ < 0) close_since_ = pacer_.millis();
    if (in.lost) {
        window_lost_ = true;
        if (!replay_.is_open()) user_stop("the window was closed");
    }
}

void Stage::user_stop(const char *reason) {
    if (stop_reason_.empty()) stop_reason_ = reason;
}

void Stage::between_slices() {
    if (interrupted()) user_stop("interrupted");
    if (!window_usable()) return;
    const int64_t now = pacer_.millis();
    if (now - last_poll_ < kPollEvery) return;
    last_poll_ = now;
    merge(window_->poll());
    // No request is left in the devices or in pending_, so the program has taken it and the wait
    // is over.
    if (close_since_ >= 0 && devices_.close_requests() == 0 && pending_.close_requests == 0) close_since_ = -1;
    // A request noted at 5000 ms still waits at 6000 and stops the run from 6001 on.
    if (close_since_ >= 0 && now - close_since_ > kCloseWait && !replay_.is_open())
        user_stop("the window was closed");
}

void Stage::take(const Input &in) {
    devices_.feed(in);
    if (devices_.close_requests() == 0) close_since_ = -1;
}

void Stage::frame() {
    const bool windowed = show();
    if (windowed) {
        window_->present(display_);
        merge(window_->poll());
    }
    Input in = std::move(pending_);
    // Moving leaves plain numbers such as the wheel and the buttons in place; without a fresh
    // Input they would count again in the next frame.
    pending_ = Input{};
    if (replay_.is_open()) {
        // The user's own input is not the program's while a replay runs.
        if (!replay_.frame(in)) {
            // Running out at an END record is a normal stop; any other record here is a mismatch.
            // With 41 frames read, the message names frame 42.
            if (replay_.peek() == Record::END)
                user_stop(replay_.cut() ? "the replay ended (the recording was cut off)" : "the replay ended");
            else error_ = "the replay does not match the program: at frame " + std::to_string(replay_.frames_read() + 1) +
                          " the recording has no frame";
            return;
        }
    }
    recorder_.frame(in);
    take(in);
    if (replay_.is_open() && replay_.stop()) user_stop("the window was closed");
    // The program has had a second to take the close request.
    if (!replay_.is_open() && close_since_ >= 0 && devices_.close_requests() > 0 &&
        pacer_.millis() - close_since_ > kCloseWait)
        user_stop("the window was closed");
    if (windowed) {
        pacer_.wait();
        // Read after the wait, so that between_slices() does not poll again straight away.
        last_poll_ = pacer_.millis();
        if (options_.show_rate && last_poll_ - last_status_ >= 1000) {
            last_status_ = last_poll_;
            window_->status(std::to_string(pacer_.measured()) + " fps");
        }
    } else {
        pacer_.count();  // headless runs do not wait
    }
}

void Stage::hold() {
    // A program that drew without a FRAME gets its window here. A run already stopped by the user
    // or an error is not held.
    if (!show() || stopping()) return;
    out_ << "-- shown in a window; close it to quit" << std::endl;
    window_->present(display_);
    for (;;) {
        Input in = window_->poll();
        // Input goes straight to the devices, past merge(): the program has ended, so a close
        // request takes effect at once.
        devices_.feed(in);
        if (interrupted()) user_stop("interrupted");
        if (in.close_requests || in.lost || interrupted()) break;
        Pacer::sleep(1000 / Pacer::kDefaultRate);
        window_->present(display_);
    }
}

bool Stage::finish() {
    // The user's stop goes to the recorder before the recording is finished.
    if (!stop_reason_.empty()) recorder_.stop();
    if (!recorder_.finish() && error_.empty()) {
        error_ = options_.record + ": the recording could not be written whole";
        return false;
    }
    return true;
}

// Gives the program the recorded reading during a replay and the live one otherwise, and records
// whichever it got. On a mismatch the 0 is only a filler, as error_ stops the run.
int32_t Stage::clock(uint8_t which, int32_t live) {
    int32_t value = live;
    if (replay_.is_open() && !replay_.clock(which, value)) {
        error_ = std::string("the replay does not match the program: it reads the ") +
                 (which == kClockMillis ? "timer" : "frame rate") + " after frame " +
                 std::to_string(replay_.frames_read()) + ", where the recording does not";
        return 0;
    }
    recorder_.clock(which, value);
    return value;
}

}  // namespace quorb::host
