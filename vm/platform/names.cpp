// Spelling rules that map Windows module and export names onto ELF ones.
#include "platform/platform.h"

#include <cstring>

namespace quorb::platform {

namespace {

bool copy_into(char *out, int size, const char *a, int a_len, const char *b) {
    int b_len = static_cast<int>(std::strlen(b));
    if (size <= 0 || a_len + b_len >= size) {
        if (size > 0) out[0] = 0;
        return false;
    }
    std::memcpy(out, a, a_len);
    std::memcpy(out + a_len, b, b_len + 1);
    return true;
}

bool ends_with_dll(const char *s, int len) {
    if (len < 4) return false;
    const char *e = s + len - 4;
    return e[0] == '.' && (e[1] | 0x20) == 'd' && (e[2] | 0x20) == 'l' && (e[3] | 0x20) == 'l';
}

}  // namespace

bool posix_module_name(const char *file_name, char *out, int size) {
    int len = static_cast<int>(std::strlen(file_name));
    if (!ends_with_dll(file_name, len)) return copy_into(out, size, file_name, len, "");
    // Keep any folder part; the base name gets "lib" in front and ".so" for ".dll".
    const char *slash = std::strrchr(file_name, '/');
    int dir_len = slash ? static_cast<int>(slash - file_name) + 1 : 0;
    int base_len = len - dir_len - 4;
    if (size <= 0 || dir_len + 3 + base_len + 3 >= size) {
        if (size > 0) out[0] = 0;
        return false;
    }
    char *p = out;
    std::memcpy(p, file_name, dir_len), p += dir_len;
    std::memcpy(p, "lib", 3), p += 3;
    std::memcpy(p, file_name + dir_len, base_len), p += base_len;
    std::memcpy(p, ".so", 4);
    return true;
}

bool posix_symbol_name(const char *name, char *out, int size) {
    int len = static_cast<int>(std::strlen(name));
    if (!copy_into(out, size, name, len, "")) return false;
    // "_X@N" with N all digits becomes "_X$N".
    const char *at = std::strrchr(name, '@');
    if (name[0] != '_' || !at || at == name + 1 || at[1] == 0) return true;
    for (const char *d = at + 1; *d; ++d)
        if (*d < '0' || *d > '9') return true;
    out[at - name] = '$';
    return true;
}

}  // namespace quorb::platform
