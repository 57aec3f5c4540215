/*
 * Answers the host queries for clock, folders, memory and current directory with POSIX calls. Both
 * folder functions pick a base from the environment and hand it to put_folder, which alone decides
 * about the separator and the fit. Failure shows as 0 and an empty buffer.
 */
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace quorb::platform {
namespace {

// Copies a folder path and a trailing separator (unless it has one) into out.
int32_t put_folder(char *out, int32_t size, const char *path, const char *tail) {
    if (!out || size < 1) return 0;
    out[0] = 0;
    if (!path || !*path) return 0;
    const size_t n = std::strlen(path), t = std::strlen(tail);
    // The last character of the joined text decides: the tail's if there is one, else the path's.
    // "/tmp" with an empty tail gives total 5, so size 6 holds "/tmp/" and its zero, while size 5
    // returns 0.
    const bool slash = (t ? tail[t - 1] : path[n - 1]) == '/';
    const size_t total = n + t + (slash ? 0 : 1);
    if (total >= static_cast<size_t>(size)) return 0;
    std::memcpy(out, path, n);
    std::memcpy(out + n, tail, t);
    if (!slash) out[n + t] = '/';
    out[total] = 0;
    return static_cast<int32_t>(total);
}

}  // namespace

uint32_t tick_count() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

int32_t temp_folder(char *out, int32_t size) {
    const char *dir = std::getenv("TMPDIR");
    return put_folder(out, size, dir && *dir ? dir : "/tmp/", "");
}

int32_t application_data_folder(char *out, int32_t size) {
    const char *data = std::getenv("XDG_DATA_HOME");
    // Relative values are to be ignored, as the base-directory rules say.
    if (data && data[0] == '/') return put_folder(out, size, data, "");
    const char *home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        // put_folder is not reached here, so the buffer is emptied by hand.
        if (out && size > 0) out[0] = 0;
        return 0;
    }
    return put_folder(out, size, home, home[std::strlen(home) - 1] == '/' ? ".local/share/" : "/.local/share/");
}

int32_t available_physical_memory() {
    const long pages = sysconf(_SC_AVPHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages < 0 || page < 0) return 0;
    // Multiplied in 64 bits, so the cap below sees the full product.
    const uint64_t bytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page);
    return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

bool change_directory(const char *path) { return path && chdir(path) == 0; }

}  // namespace quorb::platform
