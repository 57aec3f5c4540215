// String editing: cutting, trimming, repeating, padding, inserting, reversing
// and letter case. Every command writes into the destination string its
// caller names; none makes a bank.
#include <algorithm>
#include <cstring>

#include "quorb_vm.h"
#include "strings/string_bank.h"
#include "strings/work_bank.h"

namespace str = quorb::strings;

namespace {

void make_empty(int32_t dest) { str::set_length(dest, 0); }

// dest gets count characters of src from 0-based position from. When dest's
// length is below count it is first resized to count + slack. dest may be src.
void part(int32_t src, int32_t dest, int32_t from, int32_t count, int32_t slack) {
    if (!str::is_string(dest)) return;
    if (count <= 0) return make_empty(dest);
    if (str::length(dest) < count) str::resize(dest, count + slack);
    if (str::room(dest) < count) return;
    // memmove is needed because dest may be src, where the ranges can overlap. Both pointers are
    // fetched after the resize, not before it.
    std::memmove(str::chars(dest), str::chars(src) + from, static_cast<size_t>(count));
    str::set_length(dest, count);
}

// Makes room for n characters, growing to n + 16 when the capacity is short.
bool room_for(int32_t dest, int64_t n) {
    // The limit keeps need + 16 within int32_t; the 64-bit parameter lets callers pass products
    // and sums before they are checked.
    if (n > INT32_MAX - 16) return false;
    const auto need = static_cast<int32_t>(n);
    return str::room(dest) >= need || str::resize(dest, need + 16);
}

// Membership of the bytes of a character set.
struct ByteSet {
    bool has[256] = {};
    bool empty = true;
    explicit ByteSet(int32_t h) {
        const uint8_t *c = str::chars(h);
        for (int32_t i = 0, n = str::length(h); i < n; ++i) has[c[i]] = true, empty = false;
    }
};

// Copies src to dest, then narrows [first, end) there. For "--ab-" and the set "-", first becomes
// 2 and end 4, so two bytes move to the front. A text made wholly of set bytes ends with length 0,
// since neither loop passes the other's bound.
void trim(int32_t src, const ByteSet &set, int32_t dest, bool left, bool right) {
    VM_CopyStrToStr(dest, src);
    if (set.empty || !str::is_string(dest)) return;
    uint8_t *c = str::chars(dest);
    int32_t first = 0, end = str::length(dest);
    if (left)
        while (first < end && set.has[c[first]]) ++first;
    if (right)
        while (end > first && set.has[c[end - 1]]) --end;
    if (first > 0) std::memmove(c, c + first, static_cast<size_t>(end - first));
    str::set_length(dest, end - first);
}

bool is_lower(uint8_t c) { return c >= 'a' && c <= 'z'; }
bool is_upper(uint8_t c) { return c >= 'A' && c <= 'Z'; }

// Changes the letters a to z only; other bytes, including those above 127, stay as they are. The
// length does not change, so the work is done in place.
void upper(uint8_t *t, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (is_lower(t[i])) t[i] = static_cast<uint8_t>(t[i] - 32);
}

void lower(uint8_t *t, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (is_upper(t[i])) t[i] = static_cast<uint8_t>(t[i] + 32);
}

// Lowers the text, then raises the first letter of each word. Only a space
// ends a word; a word starts at a letter a to z.
void auto_caps(uint8_t *t, int32_t n) {
    // Lowering first lets is_lower recognise a word that began with a capital. "o'NEIL 3rd"
    // becomes "O'neil 3Rd": the apostrophe does not end a word and the digit does not start one.
    lower(t, n);
    bool inside = false;
    for (int32_t i = 0; i < n; ++i) {
        if (inside) {
            inside = t[i] != ' ';
        } else if (is_lower(t[i])) {
            t[i] = static_cast<uint8_t>(t[i] - 32);
            inside = true;
        }
    }
}

void flip(uint8_t *t, int32_t n) { std::reverse(t, t + n); }

// dest becomes a copy of src, then f works on its characters.
void copy_then(int32_t src, int32_t dest, void (*f)(uint8_t *, int32_t)) {
    VM_CopyStrToStr(dest, src);
    if (uint8_t *c = str::chars(dest)) f(c, str::length(dest));
}

// Raw text is changed in place over exactly count bytes; no terminator is looked for, so count
// must not exceed the buffer.
void on_text(char *text, int32_t count, void (*f)(uint8_t *, int32_t)) {
    if (text && count >= 1) f(reinterpret_cast<uint8_t *>(text), count);
}

}  // namespace

QUORB_API(void) VM_StrLeft(int32_t src, int32_t dest, int32_t n) {
    const int32_t len = str::length(src);
    if (n >= len) VM_CopyStrToStr(dest, src);
    else if (n < 1) make_empty(dest);
    else part(src, dest, 0, n, 16);
}

QUORB_API(void) VM_StrRight(int32_t src, int32_t dest, int32_t n) {
    const int32_t len = str::length(src);
    if (n >= len) VM_CopyStrToStr(dest, src);
    else if (n < 1) make_empty(dest);
    else part(src, dest, len - n, n, 16);
}

// A negative count gives an empty result.
QUORB_API(void) VM_StrMid(int32_t src, int32_t dest, int32_t start, int32_t count) {
    const int32_t len = str::length(src);
    if (start > len || count < 0) return make_empty(dest);
    const int32_t p = start < 1 ? 0 : start - 1;
    // The sum is 64-bit since count may be near INT32_MAX. Start 5 and count 10 on 6 characters
    // give p 4 and count 2.
    if (static_cast<int64_t>(p) + count >= len) count = len - p;
    part(src, dest, p, count, 16);
}

// Drops the first n characters. An n equal to the length leaves a count of 0, which part turns
// into an empty string, while an n outside 1 to len copies src whole.
QUORB_API(void) VM_StrCutLeft(int32_t src, int32_t dest, int32_t n) {
    const int32_t len = str::length(src);
    if (n < 1 || n > len) VM_CopyStrToStr(dest, src);
    else part(src, dest, n, len - n, 0);
}

QUORB_API(void) VM_StrCutRight(int32_t src, int32_t dest, int32_t n) {
    const int32_t len = str::length(src);
    if (n < 1 || n > len) VM_CopyStrToStr(dest, src);
    else part(src, dest, 0, n - 1, 16);
}

// The set is gathered before trim writes dest, so set and dest may be the same string.
QUORB_API(void) VM_StrTrimLeft(int32_t src, int32_t set, int32_t dest) { trim(src, ByteSet(set), dest, true, false); }

QUORB_API(void) VM_StrTrimRight(int32_t src, int32_t set, int32_t dest) { trim(src, ByteSet(set), dest, false, true); }

QUORB_API(void) VM_StrTrim(int32_t src, int32_t set, int32_t dest) { trim(src, ByteSet(set), dest, true, true); }

QUORB_API(void) VM_StrMake(int32_t src, int32_t count, int32_t dest) {
    if (!str::is_string(dest)) return;
    const int32_t len = str::length(src);
    if (count < 1 || len == 0) return make_empty(dest);
    const int64_t total = static_cast<int64_t>(count) * len;
    if (!room_for(dest, total)) return;
    uint8_t *c = str::chars(dest);
    if (dest != src) std::memcpy(c, str::chars(src), static_cast<size_t>(len));
    // Doubling copies from dest's own start: src may be dest.
    for (int64_t done = len; done < total;) {
        // n never exceeds done, so source and target do not overlap. With len 3 and total 15 the
        // filled part grows 3, 6, 12, 15.
        const int64_t n = std::min(done, total - done);
        std::memcpy(c + done, c, static_cast<size_t>(n));
        done += n;
    }
    str::set_length(dest, static_cast<int32_t>(total));
}

// Copies src with ins after each run of every characters; counter says how much of the first run
// counts as already passed. With "123456", every 2 and ins "-", counter 0 gives "12-34-56-" and
// counter 1 gives "1-23-45-6". When every reaches the length, src is copied without inserts.
QUORB_API(void) VM_StrPad(int32_t src, int32_t ins, int32_t counter, int32_t every, int32_t dest) {
    if (!str::is_string(dest)) return;
    const int32_t len = str::length(src);
    every = std::max(every, 1);
    if (every >= len) {
        VM_CopyStrToStr(dest, src);
        return;
    }
    // Both operands are taken before dest is resized or written, since either may be dest.
    const str::Aside s(src, dest), in(ins, dest);
    if (!s.ok() || !in.ok()) return;
    // phase is 64-bit so that stepping a counter of INT32_MAX does not overflow.
    int64_t phase = counter, inserts = 0;
    for (int32_t i = 0; i < len; ++i)
        if (++phase >= every) ++inserts, phase = 0;
    const int64_t total = len + inserts * in.size();
    if (!room_for(dest, total)) return;
    uint8_t *d = str::chars(dest);
    // This pass must step phase exactly as the counting pass did, or the writes would not match
    // the measured total.
    phase = counter;
    for (int32_t i = 0; i < len; ++i) {
        *d++ = s.data()[i];
        if (++phase >= every) {
            if (in.size() > 0) std::memcpy(d, in.data(), static_cast<size_t>(in.size()));
            d += in.size();
            phase = 0;
        }
    }
    str::set_length(dest, static_cast<int32_t>(total));
}

// pos is the number of src characters ahead of ins, held to 0 through len: "XY" into "abcd" at 2
// gives "abXYcd", and at 99 it is appended.
QUORB_API(void) VM_StrInsert(int32_t src, int32_t ins, int32_t pos, int32_t dest) {
    if (!str::is_string(dest)) return;
    if (str::length(ins) == 0) {
        VM_CopyStrToStr(dest, src);
        return;
    }
    const str::Aside s(src, dest), in(ins, dest);
    if (!s.ok() || !in.ok()) return;
    const int32_t len = s.size(), b = in.size();
    pos = std::clamp(pos, 0, len);
    if (!room_for(dest, static_cast<int64_t>(len) + b)) return;
    uint8_t *d = str::chars(dest);
    if (pos > 0) std::memmove(d, s.data(), static_cast<size_t>(pos));
    std::memcpy(d + pos, in.data(), static_cast<size_t>(b));
    if (len > pos) std::memcpy(d + pos + b, s.data() + pos, static_cast<size_t>(len - pos));
    str::set_length(dest, len + b);
}

QUORB_API(void) VM_StrFlip(int32_t src, int32_t dest) { copy_then(src, dest, flip); }
QUORB_API(void) VM_StrUpper(int32_t src, int32_t dest) { copy_then(src, dest, upper); }
QUORB_API(void) VM_StrLower(int32_t src, int32_t dest) { copy_then(src, dest, lower); }
QUORB_API(void) VM_StrAutoCaps(int32_t src, int32_t dest) { copy_then(src, dest, auto_caps); }

QUORB_API(void) VM_StrUpperPtr(char *text, int32_t count) { on_text(text, count, upper); }
QUORB_API(void) VM_StrLowerPtr(char *text, int32_t count) { on_text(text, count, lower); }
QUORB_API(void) VM_StrAutoCapsPtr(char *text, int32_t count) { on_text(text, count, auto_caps); }
QUORB_API(void) VM_StrFlipPtr(char *text, int32_t count) { on_text(text, count, flip); }
