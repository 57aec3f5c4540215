// Host services: current directory, folders, the millisecond timer, window
// instances and free memory, all through the platform layer.
#include <algorithm>

#include "platform/platform.h"
#include "quorb_vm.h"
#include "strings/string_bank.h"

namespace qp = quorb::platform;
namespace str = quorb::strings;

QUORB_API(int32_t) VM_CHDIR(const char *path) {
    if (path) qp::change_directory(path);
    return 0;
}

QUORB_API(void) VM_FileTempFolder(int32_t h) {
    if (!str::is_string(h)) return;
    if (str::room(h) < 1024) str::resize(h, 1024);
    // The characters and the zero byte after them: room + 1 bytes.
    const int32_t n = qp::temp_folder(reinterpret_cast<char *>(str::chars(h)), std::min(1000, str::room(h) + 1));
    str::set_length(h, n);
}

// h becomes the per-user application data folder, with a trailing separator;
// empty when the system names none.
QUORB_API(void) VM_FileApplicationDataFolder(int32_t h) {
    if (!str::is_string(h)) return;
    if (str::room(h) < 32) str::resize(h, 32);
    char path[1000];
    const int32_t n = qp::application_data_folder(path, sizeof path);
    str::assign(h, reinterpret_cast<const uint8_t *>(path), n, 16);
}

QUORB_API(int32_t) Timer() { return static_cast<int32_t>(qp::tick_count()); }

QUORB_API(int32_t) VM_GethInstance(int32_t window) { return qp::window_instance(window); }

QUORB_API(int32_t) Quorb_GetHinstance(int32_t window) { return window ? qp::window_instance(window) : 0; }

QUORB_API(int32_t) Quorb_AvailSysMem() { return qp::available_physical_memory(); }
