// Recordings of a run: each frame's input and every clock reading the
// program made, in the order it made them, so that a replay gives the
// program exactly what it saw. The file format is in docs/replay.md.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "compiler/image.h"
#include "presenter.h"

namespace quorb::host {

// FNV-1a (64 bits) over everything of the image the run depends on: the
// code, the initial values, the strings, the stack and slice sizes.
uint64_t program_hash(const ProgramImage &image);

// What a recording holds, in order.
enum class Record : uint8_t {
    FRAME = 1,  // the input one FRAME handed over
    CLOCK = 2,  // a reading of the millisecond timer or the frame rate
    STOP = 3,   // the runner ended the run at the user's request (after the FRAME before it)
    END = 4,    // the run ended here
};

class Recorder {
public:
    Recorder() = default;
    ~Recorder() { finish(); }
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    // Creates the file and writes its header; false with why when it cannot.
    bool open(const std::string &path, uint64_t hash, std::string &why);
    bool is_open() const { return file_ != nullptr; }
    void frame(const Input &input);
    void clock(uint8_t which, int32_t value);
    void stop();
    // Writes the end mark and closes the file; false when any write failed.
    bool finish();

private:
    void put(const void *data, size_t n);
    void commit();
    void u8(uint8_t v) { put(&v, 1); }
    void i32(int32_t v);

    std::FILE *file_ = nullptr;
    std::string entry_;  // the entry being written
    bool failed_ = false;
};

// A recording read whole and checked before the run starts.
class Replay {
public:
    // False with why when the file cannot be read, is no recording, is
    // broken, or was recorded from another program. A recording cut off
    // after a whole entry (its run died) is taken as far as it goes.
    bool load(const std::string &path, uint64_t hash, std::string &why);
    bool is_open() const { return loaded_; }

    // The next entry's kind; END when the recording is used up.
    Record peek() const;
    // Take the next entry, which must be of the kind named; false when it is
    // another (the program did not do what it did when it was recorded).
    bool frame(Input &out);
    bool clock(uint8_t which, int32_t &value);
    bool stop();
    int64_t frames_read() const { return frames_; }
    // The recording has no end mark: its run ended without finishing it.
    bool cut() const { return cut_; }

private:
    struct Entry {
        Record kind;
        Input input;      // FRAME
        uint8_t which;    // CLOCK
        int32_t value;
    };
    std::vector<Entry> entries_;
    size_t next_ = 0;
    int64_t frames_ = 0;
    bool loaded_ = false;
    bool cut_ = false;
};

// Readings the clock records tell apart.
constexpr uint8_t kClockMillis = 1, kClockFrameRate = 2;

}  // namespace quorb::host
