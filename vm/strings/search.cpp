// Searching, replacing, delimiters and splitting. Replacement and splitting
// keep their lists in process-wide work banks; the split fragments stay
// available until the next split.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "quorb_vm.h"
#include "strings/number_text.h"
#include "strings/string_bank.h"
#include "strings/work_bank.h"

namespace quorb::strings {
namespace {

constexpr int32_t kMaxMatches = 65536;
constexpr int32_t kMaxDelimiters = 65536;

struct Fragment {
    const uint8_t *first;  // inside the source string's characters
    int32_t length;
};
static_assert(sizeof(Fragment) == 8, "fragment entries are two words");

struct SearchState {
    WorkBank matches;     // 0-based match positions of the current replacement
    WorkBank delimiters;  // delimiter positions of the current split, then the length
    WorkBank fragments;   // Fragment entries of the current split
    int32_t fragment_count;
    int32_t source;                // the string split last
    const uint8_t *source_chars;   // its characters when it was split
};
SearchState g_search{};

// One more 32-bit entry in a work list, growing it to twice its size plus 40
// bytes when the entry (and one more after it) would not fit.
int32_t *list_room(WorkBank &w, int32_t entries) {
    banks::Bank *b = work_find(w);
    const int64_t need = (static_cast<int64_t>(entries) + 1) * 4;
    if (b && need > b->size) {
        const int64_t grown = std::max<int64_t>(static_cast<int64_t>(b->size) * 2 + 40, need);
        if (grown > INT32_MAX || !(b = work_grow(w, static_cast<int32_t>(grown)))) return nullptr;
    }
    return b ? reinterpret_cast<int32_t *>(b->memory) : nullptr;
}

// Fragment table with room for entry k, doubling its entries when full.
Fragment *fragment_room(int32_t k) {
    banks::Bank *b = work_find(g_search.fragments);
    if (b && (static_cast<int64_t>(k) + 1) * 8 > b->size) {
        const int64_t grown = std::max<int64_t>(static_cast<int64_t>(b->size) * 2, 8);
        if (grown > INT32_MAX || !(b = work_grow(g_search.fragments, static_cast<int32_t>(grown)))) return nullptr;
    }
    return b ? reinterpret_cast<Fragment *>(b->memory) : nullptr;
}

// 0-based position of the first match of find[0, nf) in text[from, n), or -1.
int32_t find_exact(const uint8_t *text, int32_t n, int32_t from, const uint8_t *find, int32_t nf) {
    const uint8_t *end = text + n - nf + 1;  // one past the last place a match can start
    for (const uint8_t *p = text + from; p < end;) {
        p = static_cast<const uint8_t *>(std::memchr(p, find[0], static_cast<size_t>(end - p)));
        if (!p) return -1;
        if (std::memcmp(p + 1, find + 1, static_cast<size_t>(nf - 1)) == 0) return static_cast<int32_t>(p - text);
        ++p;
    }
    return -1;
}

int32_t find_nocase(const uint8_t *text, int32_t n, int32_t from, const uint8_t *find, int32_t nf) {
    const uint8_t *up = banks::case_table();
    for (int32_t p = from; p <= n - nf; ++p) {
        int32_t i = 0;
        while (i < nf && up[text[p + i]] == up[find[i]]) ++i;
        if (i == nf) return p;
    }
    return -1;
}

int32_t find_from(const uint8_t *text, int32_t n, int32_t from, const uint8_t *find, int32_t nf, bool nocase) {
    if (from > n - nf) return -1;
    return nocase ? find_nocase(text, n, from, find, nf) : find_exact(text, n, from, find, nf);
}

// The Instring search: 1-based start (below 1 reads as 1), 1-based result or 0.
int32_t instring(int32_t src, int32_t find, int32_t start, bool nocase) {
    start = std::max(start, 1);
    const int32_t len = length(src), nf = length(find);
    if (len == 0 || start > len || nf == 0 || nf > len) return 0;
    const int32_t p = find_from(chars(src), len, start - 1, chars(find), nf, nocase);
    return p < 0 ? 0 : p + 1;
}

// Bytes of a character set.
struct ByteSet {
    bool has[256] = {};
    explicit ByteSet(const uint8_t *c, int32_t n) {
        for (int32_t i = 0; i < n; ++i) has[c[i]] = true;
    }
};

bool is_blank(uint8_t c) { return c == ' ' || c == '\t'; }

// The characters of fragment k while its source is still as it was split;
// null (and length 0) otherwise.
const uint8_t *fragment(int32_t k, int32_t &n) {
    n = 0;
    const SearchState &s = g_search;
    if (k < 0 || k >= s.fragment_count) return nullptr;
    const banks::Bank *table = work_find(s.fragments);
    const uint8_t *c = chars(s.source);
    if (!table || !c || c != s.source_chars) return nullptr;
    const Fragment f = reinterpret_cast<const Fragment *>(table->memory)[k];
    if (f.length <= 0 || f.first - c + f.length > length(s.source)) return nullptr;
    n = f.length;
    return f.first;
}

// Fragment k copied into the conversion work string: its characters, or null.
const uint8_t *fragment_text(int32_t k, int32_t &n) {
    const uint8_t *f = fragment(k, n);
    const int32_t work = f ? conversion_text(f, n, 128) : 0;
    if (!work) return n = 0, nullptr;
    return chars(work);
}

}  // namespace
}  // namespace quorb::strings

namespace str = quorb::strings;

QUORB_API(int32_t) VM_StrInstring(int32_t src, int32_t find, int32_t start, int32_t nocase) {
    return str::instring(src, find, start, nocase != 0);
}

// The earlier form: exact case, and nothing is found from the last character on.
QUORB_API(int32_t) VM_StrInstringOLD(int32_t src, int32_t find, int32_t start, int32_t) {
    return std::max(start, 1) >= str::length(src) ? 0 : str::instring(src, find, start, false);
}

QUORB_API(void) VM_StrReplace(int32_t src, int32_t find, int32_t repl, int32_t start, int32_t nocase,
                              int32_t first_only, int32_t dest) {
    namespace qs = quorb::strings;
    if (!str::is_string(dest)) return;
    start = std::max(start, 1);
    const int32_t len = str::length(src), nf = str::length(find);
    if (len == 0 || start > len) return (void)str::set_length(dest, 0);
    if (nf == 0 || nf > len) return (void)VM_CopyStrToStr(dest, src);
    // Every match first, so that the result is measured and built in one pass.
    qs::SearchState &s = qs::g_search;
    if (!qs::work_plain(s.matches, 1024)) return;
    const uint8_t *text = str::chars(src), *pattern = str::chars(find);
    int32_t *list = qs::list_room(s.matches, 0);
    int32_t count = 0;
    for (int32_t p = start - 1; count < qs::kMaxMatches;) {
        p = qs::find_from(text, len, p, pattern, nf, nocase != 0);
        if (p < 0) break;
        if (!(list = qs::list_room(s.matches, count))) return;
        list[count++] = p;
        p += nf;
        if (first_only == 1) break;
    }
    if (count == 0) return (void)VM_CopyStrToStr(dest, src);
    const qs::Aside from(src, dest), with(repl, dest);
    if (!from.ok() || !with.ok()) return;
    const int32_t nr = with.size();
    const int64_t total = len + static_cast<int64_t>(nr - nf) * count;
    if (total > INT32_MAX - 16) return;
    if (str::room(dest) < total && !str::resize(dest, static_cast<int32_t>(total) + 16)) return;
    uint8_t *d = str::chars(dest);
    int32_t copied = 0;  // characters of src taken so far
    for (int32_t i = 0; i < count; ++i) {
        const int32_t gap = list[i] - copied;
        std::memcpy(d, from.data() + copied, static_cast<size_t>(gap));
        d += gap;
        if (nr > 0) std::memcpy(d, with.data(), static_cast<size_t>(nr));
        d += nr;
        copied = list[i] + nf;
    }
    std::memcpy(d, from.data() + copied, static_cast<size_t>(len - copied));
    str::set_length(dest, static_cast<int32_t>(total));
}

QUORB_API(int32_t) VM_StrFindNextDelimiter(int32_t src, int32_t delims, int32_t pos) {
    const int32_t len = str::length(src), nd = str::length(delims);
    pos = std::max(pos, 0);
    if (nd == 0 || len == 0 || pos >= len) return -1;
    const quorb::strings::ByteSet set(str::chars(delims), nd);
    const uint8_t *c = str::chars(src);
    for (int32_t i = pos; i < len; ++i)
        if (set.has[c[i]]) return i;
    return -1;
}

QUORB_API(int32_t) VM_StrSplit(int32_t src, int32_t delims) {
    namespace qs = quorb::strings;
    qs::SearchState &s = qs::g_search;
    s.fragment_count = 0;
    s.source = src;
    s.source_chars = str::chars(src);
    const int32_t len = str::length(src), nd = str::length(delims);
    if (len == 0 || nd == 0) return 0;
    if (!qs::work_plain(s.delimiters, 1024) || !qs::work_plain(s.fragments, 8192)) return 0;
    const qs::ByteSet set(str::chars(delims), nd);
    const uint8_t *c = s.source_chars;
    // Delimiter positions, then the length as the closing entry.
    int32_t *list = qs::list_room(s.delimiters, 0);
    int32_t room = static_cast<int32_t>(qs::work_find(s.delimiters)->size / 4) - 1;
    int32_t count = 0;
    const int single = nd == 1 ? str::chars(delims)[0] : -1;  // one delimiter: the library's byte search
    for (int32_t i = 0; i < len && count < qs::kMaxDelimiters; ++i) {
        if (single >= 0) {
            const auto *d = static_cast<const uint8_t *>(std::memchr(c + i, single, static_cast<size_t>(len - i)));
            if (!d) break;
            i = static_cast<int32_t>(d - c);
        } else if (!set.has[c[i]]) {
            continue;
        }
        if (count >= room) {
            if (!(list = qs::list_room(s.delimiters, count))) return 0;
            room = static_cast<int32_t>(qs::work_find(s.delimiters)->size / 4) - 1;
        }
        list[count++] = i;
    }
    if (!(list = qs::list_room(s.delimiters, count))) return 0;
    list[count] = len;
    // Every non-empty stretch between delimiters, trimmed of spaces and tabs.
    qs::Fragment *table = qs::fragment_room(0);
    int32_t capacity = static_cast<int32_t>(qs::work_find(s.fragments)->size / 8);
    int32_t k = 0;
    for (int32_t e = 0, first = 0; e <= count; first = list[e++] + 1) {
        int32_t a = first, b = list[e];
        while (a < b && qs::is_blank(c[a])) ++a;
        while (b > a && qs::is_blank(c[b - 1])) --b;
        if (a == b) continue;
        if (k >= capacity) {
            if (!(table = qs::fragment_room(k))) break;
            capacity = static_cast<int32_t>(qs::work_find(s.fragments)->size / 8);
        }
        table[k++] = qs::Fragment{c + a, b - a};
    }
    s.fragment_count = k;
    return k;
}

QUORB_API(void) VM_StrSplit_FragStr(int32_t k, int32_t dest) {
    if (!str::is_string(dest)) return;
    int32_t n;
    const uint8_t *f = quorb::strings::fragment(k, n);
    if (!f) return (void)str::set_length(dest, 0);
    if (dest != quorb::strings::g_search.source) {
        VM_PeekMemToStr(dest, f, n);
        return;
    }
    // The fragment lies in dest itself: it moves to the front, no resize needed.
    std::memmove(str::chars(dest), f, static_cast<size_t>(n));
    str::set_length(dest, n);
}

QUORB_API(int32_t) VM_StrSplit_FragValL(int32_t k) {
    int32_t n;
    const uint8_t *t = quorb::strings::fragment_text(k, n);
    return quorb::strings::value_l(t, n);
}

QUORB_API(float) VM_StrSplit_FragValF(int32_t k) {
    int32_t n;
    const uint8_t *t = quorb::strings::fragment_text(k, n);
    return quorb::strings::value_f(t, n);
}
