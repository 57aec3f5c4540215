/*
 * Turns a fatal fault during a run into one line on standard error and the exit status
 * kCrashStatus. The guard's constructor fills g_crash and installs the handler; while the program
 * runs, the runner keeps the run spot up to date. On a fault the handler has format_crash join the
 * spot with the image's line table, sends the text out through emit and ends the process, so
 * control does not go back to the run. Without a fault the destructor puts the earlier handlers
 * back. g_crash is the one shared state, which is why guards cannot overlap.
 */
#include "crash_guard.h"

#include <cstdio>
#include <cstring>
#include <iostream>

#if defined(_WIN32)
#include <windows.h>
#include <io.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace quorb::host {
namespace {

// The guard's state: what the handler reads.
struct CrashState {
    // Borrowed from the caller, and null while no guard is alive; format_crash then gives no
    // source line.
    const ProgramImage *image = nullptr;
    // Points into name_copy, so it holds only as long as that string is not changed.
    const char *name = nullptr;
    std::string name_copy;
#if defined(_WIN32)
    LPTOP_LEVEL_EXCEPTION_FILTER previous = nullptr;
#else
    // Entry i belongs to kSignals[i]; the constructor and the destructor rely on the same order.
    struct sigaction previous[4];
    stack_t previous_stack{};
    char *stack = nullptr;
#endif
};
CrashState g_crash;

// Appends to a fixed buffer without allocating.
struct Out {
    // n stays below size and buf[n] is the terminator, so text that does not fit is cut off. size
    // must be at least 1.
    char *buf;
    size_t size, n = 0;
    void put(const char *s) {
        while (*s && n + 1 < size) buf[n++] = *s++;
        buf[n] = 0;
    }
    // Collects the digits lowest first, then turns them round. Width pads with zeros: 255 in base
    // 16 with width 8 gives "000000ff", and the default width of 1 makes 0 print as "0". digits
    // has room for 16, enough for bases 10 and 16; width must not exceed that.
    void number(uint32_t v, int base = 10, int width = 1) {
        char digits[16];
        int k = 0;
        while (v || k < width) {
            digits[k++] = "0123456789abcdef"[v % base];
            v /= base;
        }
        char s[17];
        for (int i = 0; i < k; ++i) s[i] = digits[k - 1 - i];
        s[k] = 0;
        put(s);
    }
};

void emit(const char *text, size_t n) {
    std::cout.flush();  // what the program printed before the fault
    std::fflush(stdout);
#if defined(_WIN32)
    // Straight to descriptor 2, past the stdio buffers, as the process ends without flushing them.
    _write(2, text, static_cast<unsigned>(n));
#else
    ssize_t written = write(2, text, n);
    (void)written;
#endif
}

#if defined(_WIN32)
LONG WINAPI on_exception(EXCEPTION_POINTERS *info) {
    const EXCEPTION_RECORD *r = info->ExceptionRecord;
    const char *what = nullptr;
    bool has_address = false;
    uintptr_t address = 0;
    switch (r->ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
        what = "a memory access fault";
        has_address = r->NumberParameters >= 2;
        // For these two exceptions Windows puts the address that was touched in the second
        // parameter; the first tells a read from a write.
        if (has_address) address = static_cast<uintptr_t>(r->ExceptionInformation[1]);
        break;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW: what = "an arithmetic fault (integer division)"; break;
    case EXCEPTION_STACK_OVERFLOW: what = "a stack overflow"; break;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION: what = "an illegal instruction"; break;
    // Other exceptions are not claimed and go on to the system's usual handling.
    default: return EXCEPTION_CONTINUE_SEARCH;
    }
    char buf[1024];
    size_t n = format_crash(buf, sizeof buf, what, address, has_address);
    emit(buf, n);
    TerminateProcess(GetCurrentProcess(), kCrashStatus);
    return EXCEPTION_EXECUTE_HANDLER;
}
#else
constexpr int kSignals[4] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

void on_signal(int sig, siginfo_t *info, void *) {
    const char *what = sig == SIGFPE   ? "an arithmetic fault (SIGFPE)"
                       : sig == SIGILL ? "an illegal instruction (SIGILL)"
                       : sig == SIGBUS ? "a bus error (SIGBUS)"
                                       : "a memory access fault (SIGSEGV)";
    // For SIGFPE and SIGILL si_addr is the address of the instruction, not of data, so it is left
    // out of the report.
    bool has_address = sig == SIGSEGV || sig == SIGBUS;
    char buf[1024];
    size_t n = format_crash(buf, sizeof buf, what, reinterpret_cast<uintptr_t>(info->si_addr), has_address);
    emit(buf, n);
    // Returning would carry out the faulting instruction again. _exit also skips destructors and
    // atexit functions, which could touch the damaged state.
    _exit(kCrashStatus);
}
#endif

}  // namespace

// A full report reads "ball.bas:12: the program crashed: a memory access fault (SIGSEGV) at
// address 0x00000010, in the VM slice from code offset 340". The parts that are not known are left
// out. The length returned does not count the terminator.
size_t format_crash(char *buf, size_t size, const char *what, uintptr_t address, bool has_address) {
    Out o{buf, size};
    const RunSpot &spot = run_spot();
    int32_t offset = spot.offset;
    const LineEntry *e = g_crash.image && offset >= 0 ? find_line(*g_crash.image, offset) : nullptr;
    const char *file = g_crash.name ? g_crash.name : "quorb";
    if (e && e->file >= 0 && static_cast<size_t>(e->file) < g_crash.image->files.size())
        file = g_crash.image->files[static_cast<size_t>(e->file)].c_str();
    o.put(file);
    if (e) {
        o.put(":");
        o.number(static_cast<uint32_t>(e->line));
    }
    o.put(": the program crashed: ");
    o.put(what);
    if (has_address) {
        o.put(" at address 0x");
        o.number(static_cast<uint32_t>(address), 16, 8);
    }
    if (offset >= 0) {
        o.put(spot.in_slice ? ", in the VM slice from code offset " : ", at code offset ");
        o.number(static_cast<uint32_t>(offset));
    }
    o.put("\n");
    return o.n;
}

CrashGuard::CrashGuard(const ProgramImage &image, const std::string &name) {
    g_crash.name_copy = name;
    g_crash.name = g_crash.name_copy.c_str();
    g_crash.image = &image;
    // Clears the position an earlier run left behind; -1 makes format_crash omit the offset until
    // the runner reports one.
    run_spot().offset = -1;
    run_spot().in_slice = 0;
#if defined(_WIN32)
    g_crash.previous = SetUnhandledExceptionFilter(on_exception);
#else
    // A stack of its own, so that a fault from running out of stack is
    // still reported.
    constexpr size_t kStack = 64 * 1024;
    g_crash.stack = new char[kStack];
    stack_t st{};
    st.ss_sp = g_crash.stack;
    st.ss_size = kStack;
    sigaltstack(&st, &g_crash.previous_stack);
    struct sigaction sa{};
    sa.sa_sigaction = on_signal;
    // SA_ONSTACK selects the stack set above, and SA_SIGINFO the three-argument handler.
    // SA_RESETHAND restores the default action on entry, so a second such fault inside the handler
    // ends the process instead of entering it again.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &sa, &g_crash.previous[i]);
#endif
}

CrashGuard::~CrashGuard() {
#if defined(_WIN32)
    SetUnhandledExceptionFilter(g_crash.previous);
#else
    // The order matters: handlers first, then the alternate stack, and only then the memory, so
    // that no signal can be delivered onto a freed stack.
    for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &g_crash.previous[i], nullptr);
    sigaltstack(&g_crash.previous_stack, nullptr);
    delete[] g_crash.stack;
    g_crash.stack = nullptr;
#endif
    g_crash.image = nullptr;
    g_crash.name = nullptr;
}

}  // namespace quorb::host
