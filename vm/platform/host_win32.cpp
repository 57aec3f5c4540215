/*
 * Answers the same host queries through the Win32 API, and reads the instance that owns a window.
 * The folder functions empty the buffer first, so an early failure leaves a valid empty string.
 */
#include <windows.h>
#include <direct.h>
#include <shlobj.h>

#include <climits>
#include <cstring>

#include "platform/platform.h"

namespace quorb::platform {

uint32_t tick_count() { return GetTickCount(); }

int32_t temp_folder(char *out, int32_t size) {
    if (!out || size < 1) return 0;
    out[0] = 0;
    const DWORD n = GetTempPathA(static_cast<DWORD>(size), out);
    // On success GetTempPathA returns the length without the zero; when the buffer is too small,
    // it returns the size needed. A result of size or more therefore means that the path did not
    // fit.
    if (n == 0 || n >= static_cast<DWORD>(size)) {
        out[0] = 0;
        return 0;
    }
    return static_cast<int32_t>(n);
}

int32_t application_data_folder(char *out, int32_t size) {
    if (!out || size < 1) return 0;
    out[0] = 0;
    char path[MAX_PATH + 1] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path)) || !path[0]) return 0;
    size_t n = std::strlen(path);
    const bool slash = path[n - 1] == '\\' || path[n - 1] == '/';
    // Ten characters without a separator need size 12: 10 + 1 >= 11 is refused.
    if (n + (slash ? 0 : 1) >= static_cast<size_t>(size)) return 0;
    std::memcpy(out, path, n);
    if (!slash) out[n++] = '\\';
    out[n] = 0;
    return static_cast<int32_t>(n);
}

int32_t available_physical_memory() {
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    return status.dwAvailPhys > INT32_MAX ? INT32_MAX : static_cast<int32_t>(status.dwAvailPhys);
}

bool change_directory(const char *path) { return path && _chdir(path) == 0; }

int32_t window_instance(int32_t window) {
    if (window == 0) return 0;
    return static_cast<int32_t>(GetWindowLongA(reinterpret_cast<HWND>(static_cast<intptr_t>(window)), GWL_HINSTANCE));
}

}  // namespace quorb::platform
