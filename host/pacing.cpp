#include "pacing.h"

#include <thread>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace quorb::host {
namespace {

using Clock = Pacer::Clock;

// Sleeps until t: the system's sleep for all but the last stretch, which is
// waited out by yielding, since a sleep may overrun by a tick of the
// system's timer.
void wait_until(Clock::time_point t) {
#if defined(_WIN32)
    static const bool fine_timer = timeBeginPeriod(1) == 0;  // 1 ms sleeps, for the whole run
    (void)fine_timer;
    constexpr auto margin = std::chrono::microseconds(2000);
#else
    constexpr auto margin = std::chrono::microseconds(500);
#endif
    auto now = Clock::now();
    if (t - now > margin) std::this_thread::sleep_for(t - now - margin);
    while (Clock::now() < t) std::this_thread::yield();
}

}  // namespace

void Pacer::set_rate(int32_t rate) {
    rate_ = rate <= 0 ? 0 : rate > kMaxRate ? kMaxRate : rate;
    next_ = Clock::now();
}

void Pacer::wait() {
    if (rate_ <= 0) return count();
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate_));
    next_ += period;
    auto now = Clock::now();
    if (next_ > now) {
        wait_until(next_);
        now = Clock::now();
    } else if (now - next_ > period) {
        next_ = now;  // late by a whole frame: start again
    }
    stamp(now);
}

void Pacer::count() { stamp(Clock::now()); }

void Pacer::stamp(Clock::time_point now) {
    shown_.push_back(now);
    while (shown_.size() > 1 && now - shown_.front() > std::chrono::seconds(1)) shown_.pop_front();
}

int32_t Pacer::measured() const {
    if (shown_.size() < 2) return 0;
    const double span = std::chrono::duration<double>(shown_.back() - shown_.front()).count();
    return span > 0 ? static_cast<int32_t>((shown_.size() - 1) / span + 0.5) : 0;
}

int64_t Pacer::millis() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
}

void Pacer::sleep(int32_t ms) {
    if (ms > 0) wait_until(Clock::now() + std::chrono::milliseconds(ms));
}

}  // namespace quorb::host
