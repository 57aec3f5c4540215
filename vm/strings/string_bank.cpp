// String banks: creation, measuring, resizing and copying of the language's
// strings, and the exports built directly on them.
#include "strings/string_bank.h"

#include <algorithm>
#include <cstring>

#include "quorb_vm.h"

namespace quorb::strings {
namespace {

using banks::Bank;

// A bank size for capacity characters, or -1 when it does not fit 32 bits.
int32_t bank_size(int64_t capacity, bool with_length) {
    // The sum is done in 64 bits so that a capacity near INT32_MAX shows up as too large instead
    // of wrapping. Capacity 10 gives 15 bytes for a counted string and 11 for type 3; a negative
    // capacity counts as 0.
    const int64_t size = std::max<int64_t>(capacity, 0) + (with_length ? kCountedOverhead : 1);
    return size > INT32_MAX ? -1 : static_cast<int32_t>(size);
}

}  // namespace

int32_t measure_text(const Bank *b) {
    // The search stops at the bank's end, so a text without a zero byte measures as the full bank
    // size.
    const void *end = std::memchr(b->memory, 0, static_cast<size_t>(b->size));
    return end ? static_cast<int32_t>(static_cast<const uint8_t *>(end) - b->memory) : b->size;
}

int32_t capacity(int32_t h) {
    const Bank *b = banks::find(h);
    if (!b) return 0;
    if (!is_string_type(b->type)) return b->size;
    // A 20-byte bank reports 15 for type 1 but 20 for type 3, one more than room_of gives, so
    // writers must go by room_of.
    return counted(b) ? std::max(b->size - kCountedOverhead, 0) : b->size;
}

int32_t set_length_of(Bank *b, int32_t n) {
    if (counted(b)) {
        if (b->size < kCountedOverhead) return 0;
        // With n at most size - 5, the zero byte below lands at index size - 1 at the latest.
        n = std::clamp(n, 0, room_of(b));
        std::memcpy(b->memory, &n, sizeof n);
        b->memory[kLengthField + n] = 0;
        return n;
    }
    // A host's type-3 string may fill its whole bank; the zero byte then
    // has no place and the bank's end terminates it.
    n = std::clamp(n, 0, b->size);
    if (n < b->size) b->memory[n] = 0;
    return n;
}

bool resize(int32_t h, int32_t capacity) {
    const Bank *b = find(h);
    if (!b) return false;
    const int32_t size = bank_size(capacity, counted(b));
    // The length is taken before the bank changes, because a shrunken type-3 bank may have lost
    // its zero byte. Cutting a type-1 string of 20 characters to capacity 8 leaves a 13-byte bank,
    // length 8 and the zero byte at index 12.
    const int32_t kept = length_of(b);
    if (size < 0 || !banks::resize(h, size)) return false;
    set_length(h, std::min(kept, room(h)));
    return true;
}

bool reserve(int32_t h, int32_t n, int32_t slack) {
    // room is 0 for a non-string too, so an n of 0 would pass for any handle without the is_string
    // test.
    if (room(h) >= n) return is_string(h);
    const int64_t want = static_cast<int64_t>(n) + slack;
    return want <= INT32_MAX && resize(h, static_cast<int32_t>(want));
}

int32_t create(int32_t capacity) {
    const int32_t size = bank_size(capacity, true);
    return size < 0 ? 0 : banks::allocate_or_zero(size, banks::kString, 0);
}

int32_t create_from(const uint8_t *text, int32_t n, int32_t capacity) {
    // Taking the larger value lets a caller pass a capacity below n. With n of 0 or less, text is
    // never read and may be null.
    const int32_t h = create(std::max(capacity, n));
    if (h && n > 0) {
        std::memcpy(chars(h), text, static_cast<size_t>(n));
        set_length(h, n);
    }
    return h;
}

int32_t copy_out(int32_t h, int32_t start, int32_t count, void *dest) {
    const Bank *b = find(h);
    if (!b || !dest || count <= 0) return 0;
    const int32_t len = length_of(b);
    if (start < 0 || start >= len) return 0;
    // Since start is below len, the subtraction cannot overflow. With length 10, start 7 and count
    // 5, 3 characters are copied.
    const int32_t n = std::min(count, len - start);
    std::memmove(dest, chars_of(b) + start, static_cast<size_t>(n));
    return n;
}

int32_t assign(int32_t dest, const uint8_t *text, int32_t n, int32_t slack) {
    if (!is_string(dest)) return -1;
    n = std::max(n, 0);
    if (!reserve(dest, n, slack)) return -1;
    // memmove, because text may overlap dest's characters when no growth was needed.
    if (n > 0) std::memmove(chars(dest), text, static_cast<size_t>(n));
    return set_length(dest, n);
}

}  // namespace quorb::strings

namespace str = quorb::strings;

namespace {

// Space and tab, the characters a file name is trimmed of.
bool is_blank(uint8_t c) { return c == ' ' || c == '\t'; }

// dest = a followed by b, with dest distinct from both and room enough.
void join_into(int32_t dest, int32_t a, int32_t la, int32_t b, int32_t lb) {
    uint8_t *d = str::chars(dest);
    // The zero-length tests also keep memcpy away from the null that chars returns for a
    // non-string.
    if (la > 0) std::memcpy(d, str::chars(a), static_cast<size_t>(la));
    if (lb > 0) std::memcpy(d + la, str::chars(b), static_cast<size_t>(lb));
    str::set_length(dest, la + lb);
}

}  // namespace

QUORB_API(int32_t) VM_NewQuorbStr(int32_t capacity) { return str::create(capacity); }

QUORB_API(int32_t) VM_NewStrFromPtr(const char *text) {
    // An empty text gives handle 0, not an empty string.
    if (!text || !*text) return 0;
    const size_t n = std::strlen(text);
    if (n > static_cast<size_t>(INT32_MAX)) return 0;
    const auto len = static_cast<int32_t>(n);
    return str::create_from(reinterpret_cast<const uint8_t *>(text), len, len);
}

QUORB_API(int32_t) VM_StrLen(int32_t h) { return str::length(h); }

QUORB_API(int32_t) VM_StrLenNullTerm(const char *text) {
    return text ? static_cast<int32_t>(std::strlen(text)) : 0;
}

QUORB_API(int32_t) VM_StrBufferSize(int32_t h) { return str::capacity(h); }

QUORB_API(void) VM_ResizeStr(int32_t h, int32_t capacity) { str::resize(h, capacity); }

// The caller's length is stored after clamping; the characters are not scanned to find it.
QUORB_API(int32_t) VM_StrRefreshLen(int32_t h, int32_t length) { return str::set_length(h, length); }

QUORB_API(int32_t) VM_NullStr(int32_t h) { return str::set_length(h, 0); }

QUORB_API(char *) VM_StrPtr(int32_t h) {
    const quorb::banks::Bank *b = str::find(h);
    // This is the start of the bank, so for counted strings it points at the length field;
    // VM_StrFirstChrPtr skips those 4 bytes.
    return b ? reinterpret_cast<char *>(b->memory) : nullptr;
}

QUORB_API(char *) VM_StrFirstChrPtr(int32_t h) {
    // A counted bank too small for its length field and zero byte holds no
    // character: its "first character" would lie past the bank.
    const quorb::banks::Bank *b = str::find(h);
    if (b && str::counted(b) && b->size < str::kCountedOverhead) return nullptr;
    return reinterpret_cast<char *>(str::chars(h));
}

QUORB_API(void) VM_StrCopyChrsToPtr(int32_t h, int32_t start, int32_t count, void *dest) {
    str::copy_out(h, start, count, dest);
}

QUORB_API(void) VM_StrMoveChrsToPtr(int32_t h, int32_t start, int32_t count, void *dest) {
    str::copy_out(h, start, count, dest);
}

QUORB_API(int32_t) VM_CopyStrToStr(int32_t dest, int32_t src) {
    if (dest == src || !str::is_string(dest)) return 0;
    const int32_t s = str::length(src);
    const int32_t n = str::assign(dest, str::chars(src), s, 16);
    // A failed assign leaves dest as it was, so its old length is reported. A src that is not a
    // string has length 0 and empties dest.
    return n < 0 ? str::length(dest) : n;
}

QUORB_API(int32_t) VM_CloneStr(int32_t h) {
    if (!str::is_string(h)) return 0;
    const int32_t len = str::length(h);
    return str::create_from(str::chars(h), len, len);
}

QUORB_API(int32_t) VM_CloneFileNameStr(int32_t h) {
    if (!str::is_string(h)) return 0;
    const int32_t len = str::length(h);
    const uint8_t *c = str::chars(h);
    int32_t first = 0, end = len;
    while (first < end && is_blank(c[first])) ++first;
    while (end > first && is_blank(c[end - 1])) --end;
    // The untrimmed length stays as capacity: a name of 8 characters with 3 blanks around it
    // becomes 5 characters with room for 8. A name of blanks alone gives an empty string.
    return str::create_from(c + first, end - first, len);
}

QUORB_API(int32_t) VM_CombineStrs(int32_t a, int32_t b) {
    const int32_t la = str::length(a), lb = str::length(b);
    const int64_t t = static_cast<int64_t>(la) + lb;
    // Two empty operands give 0 and no new string. The upper limit keeps the 16 spare characters
    // below within 32 bits.
    if (t <= 0 || t > INT32_MAX - 16) return 0;
    const int32_t h = str::create(static_cast<int32_t>(t) + 16);
    if (h) join_into(h, a, la, b, lb);
    return h;
}

QUORB_API(void) VM_AddStrings(int32_t dest, int32_t a, int32_t b) {
    using quorb::banks::Bank;
    Bank *d = str::find(dest);
    if (!d) return;
    const Bank *ba = str::find(a), *bb = str::find(b);
    const int32_t la = ba ? str::length_of(ba) : 0, lb = bb ? str::length_of(bb) : 0;
    const int64_t total = static_cast<int64_t>(la) + lb;
    // Leaves headroom for the largest growth step, so t plus the step cannot overflow further
    // down.
    if (total > INT32_MAX - 100000 - 16) return;
    const auto t = static_cast<int32_t>(total);
    // a in front of dest's own characters: the result is built aside and
    // dest takes over its memory, so dest's own growth would be lost.
    const bool prepend = dest == b && dest != a;
    // Amortised growth: half as much again, 32 to 100000 characters.
    if (!(prepend && la > 0) && str::room_of(d) <= t) {
        // For a total of 40 characters, half would be 20, so the step is 32 and the new capacity
        // 72. When the resize fails, dest keeps its text.
        if (!str::resize(dest, t + std::clamp(t / 2, 32, 100000))) return;
        d = str::find(dest);
    }
    if (prepend) {
        if (la == 0) return;
        const int32_t joined = VM_CombineStrs(a, b);
        if (!joined) return;
        // The slots are looked up by handle here because VM_CombineStrs allocates, which can
        // invalidate d, ba and bb. After the swap, joined holds dest's former bank, and releasing
        // it frees that one.
        quorb::banks::swap(*quorb::banks::slot(dest), *quorb::banks::slot(joined));
        quorb::banks::release(joined);
        return;
    }
    if (dest == a) {
        uint8_t *c = str::chars_of(d);
        // dest = a = b repeats dest's characters after themselves.
        if (lb > 0) std::memcpy(c + la, dest == b ? c : str::chars_of(bb), static_cast<size_t>(lb));
        str::set_length_of(d, t);
    } else if (la > 0 && lb > 0) {
        join_into(dest, a, la, b, lb);
    } else {
        // At most one operand has characters here. If neither has, copying b empties dest.
        VM_CopyStrToStr(dest, la > 0 ? a : b);
    }
}

QUORB_API(int32_t) VM_PeekMemToStr(int32_t h, const void *src, int32_t length) {
    if (!str::is_string(h) || !src || length < 0) return 0;
    // Length 0 asks for src to be measured up to its zero byte, so src must have one in that case.
    if (length == 0) {
        const size_t n = std::strlen(static_cast<const char *>(src));
        if (n > static_cast<size_t>(INT32_MAX)) return 0;
        length = static_cast<int32_t>(n);
    }
    if (str::room(h) <= length) {
        // src may lie in h's own bank, which moves when it grows.
        const quorb::banks::Bank *b = str::find(h);
        const auto at = reinterpret_cast<uintptr_t>(src), base = reinterpret_cast<uintptr_t>(b->memory);
        // The offset within the bank is worked out before the resize, since the old address means
        // nothing once the memory has moved.
        const bool inside = at >= base && at < base + static_cast<uintptr_t>(b->size);
        if (length > INT32_MAX - 16 || !str::resize(h, length + 16)) return 0;
        if (inside) src = str::find(h)->memory + (at - base);
    }
    // src may overlap the characters being written when it lies in h's own bank, hence memmove.
    if (length > 0) std::memmove(str::chars(h), src, static_cast<size_t>(length));
    return str::set_length(h, length);
}

QUORB_API(void) VM_PokeStrToMem(int32_t h, void *dest, int32_t length) {
    if (h == 0 || !dest || length < 0) return;
    const int32_t len = str::length(h);
    auto *d = static_cast<uint8_t *>(dest);
    // A positive length copies at most that many characters and adds no zero byte. Length 0 copies
    // the whole string and terminates it, so dest needs len + 1 bytes; a handle that is not a
    // string then stores just the zero byte.
    if (length > 0) {
        str::copy_out(h, 0, std::min(length, len), d);
    } else {
        str::copy_out(h, 0, len, d);
        d[len] = 0;
    }
}
