// A fault in a run (a raw poke at a bad address, which the libraries trust)
// is caught and reported with where the program was: its code offset and,
// through the line table, its source file and line. The process then ends
// with the crash status; nothing of the run is trusted after a fault.
#pragma once

#include <cstdint>
#include <string>

#include "compiler/image.h"

namespace quorb::host {

// Where the run is: written by the runner as it goes, read by the fault
// handler. The offset is that of the host instruction being carried out,
// or of the start of the VM slice running (in_slice 1).
struct RunSpot {
    volatile int32_t offset = -1;
    volatile int32_t in_slice = 0;
};
inline RunSpot g_run_spot;
inline RunSpot &run_spot() { return g_run_spot; }
// Two stores, once per slice and per host instruction.
inline void run_spot_at(int32_t offset, int32_t in_slice) {
    g_run_spot.offset = offset;
    g_run_spot.in_slice = in_slice;
}

inline constexpr int kCrashStatus = 3;

// Installs the handlers (POSIX signals for memory, bus, arithmetic and
// illegal-instruction faults on a stack of their own; on Windows the
// unhandled-exception filter) for the guard's life. Only one at a time.
class CrashGuard {
public:
    // The image must outlive the guard; name is the program as the user gave it.
    CrashGuard(const ProgramImage &image, const std::string &name);
    ~CrashGuard();
    CrashGuard(const CrashGuard &) = delete;
    CrashGuard &operator=(const CrashGuard &) = delete;
};

// The report's text for a fault of the given kind at a faulting address,
// with the spot and image of the guard: "NAME:LINE: crashed: ..." (used by
// the handlers; it only formats into buf, so a handler may call it).
// Returns the length written.
size_t format_crash(char *buf, size_t size, const char *what, uintptr_t address, bool has_address);

}  // namespace quorb::host
