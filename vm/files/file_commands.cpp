// The language's file commands: opening and closing channels, positions, and
// typed reads and writes at the current position or at an explicit offset.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "files/channel.h"
#include "quorb_vm.h"
#include "strings/number_text.h"
#include "strings/string_bank.h"
#include "strings/work_bank.h"

namespace quorb::files {
namespace {

namespace str = quorb::strings;

constexpr int32_t kLineBlock = 48;

struct FilesState {
    str::WorkBank line;  // lines read for their values, or for no string
};
FilesState g_files{};

// A string's text as a file name: exactly its characters, zero-terminated.
// A name holding a zero byte names no file.
class FileName {
public:
    explicit FileName(int32_t h) {
        const int32_t n = str::length(h);
        const uint8_t *c = str::chars(h);
        if (n == 0 || std::memchr(c, 0, static_cast<size_t>(n))) return;
        p_ = n < static_cast<int32_t>(sizeof local_) ? local_ : static_cast<char *>(std::malloc(n + 1u));
        if (!p_) return;
        std::memcpy(p_, c, static_cast<size_t>(n));
        p_[n] = 0;
    }
    ~FileName() {
        if (p_ != local_) std::free(p_);
    }
    FileName(const FileName &) = delete;
    FileName &operator=(const FileName &) = delete;
    const char *get() const { return p_; }

private:
    char local_[260];
    char *p_ = nullptr;
};

// Runs a transfer at pos (then back to where the channel was) or, for a
// negative pos, at the current position.
template <typename F>
auto at(int32_t ch, int32_t pos, F &&transfer) {
    if (pos < 0) return transfer();
    const int32_t saved = tell(ch);
    seek(ch, pos);
    auto result = transfer();
    seek(ch, saved);
    return result;
}

// The string a reader fills: h, or the work string when h is not a string
// (the text is then read and dropped).
int32_t target(int32_t h) {
    if (str::is_string(h)) return h;
    return str::work_string(g_files.line, 256);
}

uint32_t read_le(int32_t ch, int32_t pos, int bytes) {
    uint8_t b[4] = {};
    at(ch, pos, [&] { return read(ch, b, bytes); });
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

void write_le(int32_t ch, int32_t pos, uint32_t v, int bytes) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    at(ch, pos, [&] { return write(ch, b, bytes); });
}

// The capacity a line of len characters leaves a string of capacity room
// when it is read in 48-byte blocks: before each block, if len + 48 >=
// capacity, 96 more.
int64_t line_capacity(int64_t room, int64_t len) {
    for (int64_t done = 0; done <= len; done += kLineBlock)
        if (done + kLineBlock >= room) room += 2 * kLineBlock;
    return room;
}

// The capacity a text of len characters leaves a string of capacity room
// when it is read a byte at a time, doubling whenever the string is full.
int64_t doubled_capacity(int64_t room, int64_t len) {
    while (room < len) room = std::max(room * 2, room + 1);
    return room;
}

// Grows a side buffer to hold n bytes (doubling).
bool side_room(uint8_t *&buf, int64_t &cap, int64_t n) {
    if (n <= cap) return true;
    const int64_t want = std::max(n, cap * 2);
    if (want > INT32_MAX) return false;
    auto *p = static_cast<uint8_t *>(std::realloc(buf, static_cast<size_t>(want)));
    if (!p) return false;
    buf = p;
    cap = want;
    return true;
}

// Takes bytes up to stop (taken too, not stored) or the end of the file into
// t: into t's characters while they fit, then into a side buffer, and t is
// resized once, to the capacity its growth rule gives for the whole text.
// Returns whether stop was met.
bool collect(int32_t ch, int32_t t, uint8_t stop, int64_t (*capacity_for)(int64_t, int64_t)) {
    const int32_t room = str::room(t);
    int32_t len = 0;
    uint8_t *side = nullptr;
    int64_t side_cap = 0, side_len = 0;
    bool met = false, ok = true;
    for (int32_t n; ok && !met;) {
        const uint8_t *p = peek(ch, n);
        if (n == 0) break;
        const auto *at = static_cast<const uint8_t *>(std::memchr(p, stop, static_cast<size_t>(n)));
        const int32_t take = at ? static_cast<int32_t>(at - p) : n;
        met = at != nullptr;
        if (!side && len + take <= room) {
            std::memcpy(str::chars(t) + len, p, static_cast<size_t>(take));
            len += take;
        } else if (!side && len < room) {
            const int32_t fits = room - len;
            std::memcpy(str::chars(t) + len, p, static_cast<size_t>(fits));
            len = room;
            ok = side_room(side, side_cap, take - fits);
            if (ok) std::memcpy(side, p + fits, static_cast<size_t>(take - fits)), side_len = take - fits;
        } else {
            ok = side_room(side, side_cap, side_len + take);
            if (ok) std::memcpy(side + side_len, p, static_cast<size_t>(take)), side_len += take;
        }
        if (ok) consume(ch, take + (met ? 1 : 0));
    }
    str::set_length(t, len);  // a resize keeps only the stored length
    const int64_t total = len + side_len;
    const int64_t cap = std::min<int64_t>(capacity_for(room, total), INT32_MAX - 16);
    if (cap != room && str::resize(t, static_cast<int32_t>(cap)) && side && str::room(t) >= total) {
        std::memcpy(str::chars(t) + len, side, static_cast<size_t>(side_len));
        len = static_cast<int32_t>(total);
    }
    std::free(side);
    str::set_length(t, len);
    return met;
}

// Skips the byte after a line's carriage return, whatever it is.
void skip_byte(int32_t ch) {
    int32_t n;
    peek(ch, n);
    consume(ch, 1);
}

// The current line into t: the characters up to the first 13 (which, with
// the byte after it, is consumed but not stored) or the end of the file.
void read_line(int32_t ch, int32_t t) {
    if (eof_flag(ch)) str::set_length(t, 0);
    else if (collect(ch, t, 13, line_capacity)) skip_byte(ch);
    clear_eof_flag(ch);
}

// The value of the next line, read through the work string.
int32_t read_value_line(int32_t ch, int32_t pos) {
    const int32_t t = str::work_string(g_files.line, 256);
    if (!t) return 0;
    at(ch, pos, [&] { return read_line(ch, t), 0; });
    str::work_note(g_files.line);
    return t;
}

}  // namespace
}  // namespace quorb::files

namespace fl = quorb::files;
namespace str = quorb::strings;

QUORB_API(int32_t) VM_FileOpen(int32_t name) { return fl::open(fl::FileName(name).get(), "rb+"); }
QUORB_API(int32_t) VM_FileRead(int32_t name) { return fl::open(fl::FileName(name).get(), "rb"); }
QUORB_API(int32_t) VM_FileWrite(int32_t name) { return fl::open(fl::FileName(name).get(), "wb"); }

QUORB_API(int32_t) VM_FileClose(int32_t file) { return fl::close(file) ? 1 : 0; }

QUORB_API(int32_t) VM_FileEOF(int32_t file) { return fl::at_end(file) ? 1 : 0; }

QUORB_API(int32_t) VM_FilePos(int32_t file) { return fl::tell(file); }

QUORB_API(void) VM_FileSetPos(int32_t file, int32_t offset) { fl::seek(file, offset); }

QUORB_API(int32_t) VM_FileSize(int32_t name) {
    const int32_t ch = fl::open(fl::FileName(name).get(), "rb");
    if (!ch) return 0;
    std::FILE *f = fl::stream(ch);
    const long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : 0;
    fl::close(ch);
    return size < 0 ? 0 : static_cast<int32_t>(size);
}

QUORB_API(int32_t) VM_FileExist(int32_t name) {
    const fl::FileName n(name);
    if (!n.get()) return 0;
    std::FILE *f = std::fopen(n.get(), "r");
    if (!f) return 0;
    std::fclose(f);
    return 1;
}

QUORB_API(int32_t) VM_FileReadB(int32_t file, int32_t pos) {
    return fl::is_open(file) ? static_cast<int32_t>(fl::read_le(file, pos, 1)) : 0;
}

QUORB_API(int32_t) VM_FileReadW(int32_t file, int32_t pos) {
    return fl::is_open(file) ? static_cast<int32_t>(fl::read_le(file, pos, 2)) : 0;
}

QUORB_API(int32_t) VM_FileReadL(int32_t file, int32_t pos) {
    return fl::is_open(file) ? static_cast<int32_t>(fl::read_le(file, pos, 4)) : 0;
}

QUORB_API(float) VM_FileReadF(int32_t file, int32_t pos) {
    const uint32_t bits = fl::is_open(file) ? fl::read_le(file, pos, 4) : 0;
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

QUORB_API(void) VM_FileReadStr(int32_t file, int32_t pos, int32_t h) {
    const int32_t t = fl::is_open(file) ? fl::target(h) : 0;
    if (!t) return;
    fl::at(file, pos, [&] { return fl::read_line(file, t), 0; });
    if (t != h) str::work_note(fl::g_files.line);
}

QUORB_API(void) VM_FileReadStr_OLD(int32_t file, int32_t pos, int32_t h) {
    const int32_t t = fl::is_open(file) ? fl::target(h) : 0;
    if (!t) return;
    fl::at(file, pos, [&] {
        // The line feed after the carriage return is read and dropped.
        if (fl::collect(file, t, 13, fl::doubled_capacity)) fl::skip_byte(file);
        return 0;
    });
    if (t != h) str::work_note(fl::g_files.line);
}

QUORB_API(void) VM_FileReadCHR(int32_t file, int32_t pos, int32_t h, int32_t count) {
    const int32_t t = fl::is_open(file) ? fl::target(h) : 0;
    if (!t) return;
    fl::at(file, pos, [&] {
        if (count < 1) return fl::collect(file, t, 0, fl::doubled_capacity), 0;
        if (count >= str::room(t) && (count > INT32_MAX - 16 || !str::resize(t, count + 16))) return 0;
        return str::set_length(t, fl::read(file, str::chars(t), count));
    });
    if (t != h) str::work_note(fl::g_files.line);
}

QUORB_API(int32_t) VM_FileReadMem(int32_t file, int32_t pos, void *dest, int32_t count) {
    if (!fl::is_open(file) || !dest || count < 1) return 0;
    return fl::at(file, pos, [&] { return fl::read(file, dest, count); });
}

QUORB_API(int32_t) VM_FileReadValueL(int32_t file, int32_t pos) {
    const int32_t t = fl::is_open(file) ? fl::read_value_line(file, pos) : 0;
    return t ? str::value_l(str::chars(t), str::length(t)) : 0;
}

QUORB_API(float) VM_FileReadValueF(int32_t file, int32_t pos) {
    const int32_t t = fl::is_open(file) ? fl::read_value_line(file, pos) : 0;
    return t ? str::value_f(str::chars(t), str::length(t)) : 0.0f;
}

QUORB_API(void) VM_FileWriteB(int32_t file, int32_t pos, int32_t value) {
    fl::write_le(file, pos, static_cast<uint32_t>(value), 1);
}

QUORB_API(void) VM_FileWriteW(int32_t file, int32_t pos, int32_t value) {
    fl::write_le(file, pos, static_cast<uint32_t>(value), 2);
}

QUORB_API(void) VM_FileWriteL(int32_t file, int32_t pos, int32_t value) {
    fl::write_le(file, pos, static_cast<uint32_t>(value), 4);
}

QUORB_API(void) VM_FileWriteF(int32_t file, int32_t pos, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    fl::write_le(file, pos, bits, 4);
}

QUORB_API(void) VM_FileWriteStr(int32_t file, int32_t pos, int32_t h) {
    if (!fl::is_open(file)) return;
    fl::at(file, pos, [&] {
        static constexpr uint8_t kLineEnd[2] = {13, 10};
        fl::write(file, str::chars(h), str::length(h));
        return fl::write(file, kLineEnd, 2);
    });
}

QUORB_API(void) VM_FileWriteCHR(int32_t file, int32_t pos, int32_t h, int32_t count) {
    if (!fl::is_open(file)) return;
    fl::at(file, pos, [&] {
        const int32_t len = str::length(h);
        if (count >= 1) return fl::write(file, str::chars(h), std::min(count, len));
        static constexpr uint8_t kZero = 0;
        fl::write(file, str::chars(h), len);
        return fl::write(file, &kZero, 1);
    });
}

QUORB_API(int32_t) VM_FileWriteMem(int32_t file, int32_t pos, const void *start, const void *end) {
    if (!fl::is_open(file)) return 0;
    if (!start || !end || end <= start) return 1;
    const auto *a = static_cast<const uint8_t *>(start), *b = static_cast<const uint8_t *>(end);
    const int64_t n = b - a;
    fl::at(file, pos, [&] { return fl::write(file, a, static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX))); });
    return 1;
}
