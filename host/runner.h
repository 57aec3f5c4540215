// Runs an assembled program the way a host does: budgeted slices of
// VM_Execute, carrying out the host's instructions in between.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "assembler.h"
#include "display.h"
#include "presenter.h"

namespace quorb::host {

struct RunOptions {
    bool trace = false;    // one line per slice
    int32_t frames = 0;    // stop after this many FRAME instructions (0: run to the end)
    // Show the screen in a window, opened at the first FRAME (or at the end,
    // for a program that drew); after the run the window stays until it is
    // closed. Without a display the run goes on headless.
    bool windowed = false;
    std::string title = "Quorb";
    bool show_rate = false;  // the frame rate the program gets, after the window's title
    // Write each frame's input (and every clock reading) to this file; or
    // feed the program the input of such a file instead of the user's.
    std::string record, replay;
    // Stop after this many slices (0: no limit), with an error saying so.
    int64_t slice_limit = 0;
    // Where the program's Input reads from (standard input when null).
    std::istream *input = nullptr;
    // For tests: what the user does in frame n (from 1), fed at its FRAME
    // (headless too) before the program reads it; and each frame's screen,
    // shown to a watcher at its FRAME.
    std::function<Input(int64_t frame)> script;
    std::function<void(int64_t frame, const Display &screen)> watch;
    // Classic programs: the lines Input reads are written to the output, as
    // a screen showed what was typed.
    bool echo_input = false;
};

struct RunReport {
    int64_t slices = 0;
    int64_t cycles = 0;
    int64_t host_instructions = 0;
    int32_t banks_in_use = 0;  // at the end of the run, before the host frees them
    bool graphics_bound = false;  // VM_OpenMemoryManager bound the graphics library
    bool drew = false;            // a drawing instruction ran
    Picture screen;               // the display at the end, when the program drew
    int64_t frames = 0;  // FRAME instructions carried out
    bool shown = false;  // the screen went to a window
    bool ended = false;  // reached END
    // Set when the runner ended the run at the user's request: the window
    // closed (from outside, or a close request the program did not take),
    // Ctrl-C, the end of a replay.
    std::string stopped;
    bool interrupted = false;  // by Ctrl-C
    std::string error;   // set when the run stopped on something the host cannot do
    int32_t error_at = -1;  // the code offset it stopped at
    bool error_shown = false;  // the program's output shows the error already (classic programs)
};

// Brings up the libraries (graphics tables, bank table), opens the display,
// gives every host string a string bank, runs, takes a picture of the display
// when the program drew, and closes everything again. Program output goes
// to out; with trace, one line per slice goes there too.
RunReport run(const Assembly &program, std::ostream &out, const RunOptions &options = {});

// The same run for a host that owns the frame loop (a page's animation
// frames): headless, one frame per step. The display stays readable between
// steps; the report is complete once the run has stopped.
class SteppedRun {
public:
    SteppedRun(const Assembly &program, std::ostream &out, const RunOptions &options = {});
    ~SteppedRun();
    SteppedRun(const SteppedRun &) = delete;
    SteppedRun &operator=(const SteppedRun &) = delete;

    // Feeds what the user did, then runs until the program's next FRAME has
    // been carried out or the run stops. False once it has stopped (ended, or
    // an error in report().error).
    bool step(const Input &input);
    bool running() const;
    const RunReport &report() const;
    const Display &display() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace quorb::host
