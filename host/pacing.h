// The frame clock: FRAME waits here for the next frame at the rate the
// program set, and the rate it gets is measured over the last second.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

namespace quorb::host {

class Pacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int32_t kDefaultRate = 60, kMaxRate = 1000;

    Pacer() : start_(Clock::now()), next_(start_) {}

    // Frames a second, 1 to kMaxRate; 0 or less: no waiting at all.
    void set_rate(int32_t rate);
    int32_t rate() const { return rate_; }
    // Waits until the next frame is due. A frame that comes late starts the
    // schedule again from now rather than hurrying the ones after it.
    void wait();
    // Counts a frame without waiting (runs that are not paced).
    void count();
    // Frames shown in the last second (in the first second: the rate so far).
    int32_t measured() const;
    // Milliseconds since the pacer was made.
    int64_t millis() const;
    // Sleeps for ms milliseconds.
    static void sleep(int32_t ms);

private:
    void stamp(Clock::time_point now);

    int32_t rate_ = kDefaultRate;
    Clock::time_point start_, next_;
    std::deque<Clock::time_point> shown_;  // the frames of the last second
};

}  // namespace quorb::host
