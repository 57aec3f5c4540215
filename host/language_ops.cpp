/*
 * Carries out the language's run-time instructions one at a time, on the program's code, ints and
 * floats and on VM banks and strings. bind must run first, because the instruction methods read
 * through the pointers it stores. element is a short path for one-dimensional numeric array access
 * and answers -1 when it declines; general decodes the same instruction in full, along with the
 * other opcodes, and reports errors through fail. Success yields the code offset to continue from,
 * failure in general the instruction's own offset. Console column, input fields, spilled values,
 * split count and open channels persist in the object between instructions.
 */
#include "language_ops.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/float_chars.h"
#include "compiler/fold.h"
#include "host_ops.h"
#include "quorb_bytecode.h"

namespace quorb::host {
namespace {

namespace op = quorb::op;
namespace fold = quorb::compiler::fold;

// An array bank: a header, then the elements in row-major order.
struct ArrayHeader {
    int32_t kind;      // 1 integer, 2 float, 3 String (bank handles), 4 record
    int32_t dims;      // 1 to 3
    int32_t count[3];  // elements per dimension (1 for a missing one)
    int32_t size;      // bytes per element
};
static_assert(sizeof(ArrayHeader) == 24, "the array header is six words");
// Element addresses are the bank pointer plus this many bytes plus the element's offset, so it has
// to equal sizeof(ArrayHeader); the assertion above fails the build if the struct changes size.
constexpr int32_t kHeader = 24;
// The cap applies to the elements without the header. 2^30 + 24 still fits an int32_t, so byte
// counts and element offsets can be kept in 32 bits.
constexpr int64_t kMaxArrayBytes = int64_t{1} << 30;

std::string shortest(float f) {
    char buf[32];
    auto r = float_to_chars(buf, buf + sizeof buf, f);
    // The string is built from the range ending at r.ptr, so the buffer needs no terminating zero.
    return std::string(buf, r.ptr);
}

}  // namespace

// Closes the channels the program left open. HOST_CLOSE erases a channel from the set as it closes
// it, so none is closed twice.
LanguageOps::~LanguageOps() {
    for (int32_t ch : channels_) VM_FileClose(ch);
}

// Keeps both pointers without copying what they point to, so the program and the string table must
// outlive their use here. The table turns a string variable's index into its VM string handle. The
// two constant strings are made once here, for the Trim family and Space$.
void LanguageOps::bind(QuorbProgram *program, const std::vector<int32_t> *strings) {
    p_ = program;
    strings_ = strings;
    blanks_ = VM_NewStrFromPtr(" \t");
    space_ = VM_NewStrFromPtr(" ");
}

// Puts the source position in front of the message when the line table has one for this offset, as
// in "game.bas:12: run-time error: ...", and plain "run-time error" otherwise. It returns the
// offset it was given, so a caller can write "return fail(...)" and leave the instruction pointer
// unmoved, which is how a failure shows.
int32_t LanguageOps::fail(int32_t at, std::string &error, const std::string &message) const {
    const LineEntry *e = find_line(image_, at);
    std::string where = "run-time error";
    if (e && e->file >= 0 && static_cast<size_t>(e->file) < image_.files.size())
        where = image_.files[static_cast<size_t>(e->file)] + ":" + std::to_string(e->line) + ": run-time error";
    error = where + ": " + message;
    return at;
}

int32_t LanguageOps::element(int32_t at) const {
    // Read straight from the operand words. Anything else (Strings, errors)
    // takes the general path.
    const int32_t *o = p_->code + at;
    if (o[0] != HOST_AGET && o[0] != HOST_ASET) return -1;
    bool get = o[0] == HOST_AGET;
    // AGET has its destination first, AGET dest, array, index, while ASET is array, index, value.
    // The array pair therefore starts at word 3 or word 1, the index pair follows it, and the
    // value pair is at word 1 or word 5.
    const int32_t *arr = o + (get ? 3 : 1), *idx = arr + 2, *val = get ? o + 1 : o + 5;
    int32_t handle = arr[0] == op::KIND_INT ? p_->ints[arr[1]] : fold::to_int(p_->floats[arr[1]]);
    int32_t i = idx[0] == op::KIND_INT ? p_->ints[idx[1]] : fold::to_int(p_->floats[idx[1]]);
    auto *h = static_cast<ArrayHeader *>(VM_BankPtr(handle));
    // The unsigned comparison rejects negative indexes along with those past the end: -1 becomes
    // 4294967295. Nothing has been written yet at this point, so general can repeat the
    // instruction from the start and produce the proper error text.
    if (!h || static_cast<uint32_t>(i) >= static_cast<uint32_t>(h->count[0]) || val[0] == op::KIND_STRING) return -1;
    char *e = reinterpret_cast<char *>(h) + kHeader + 4 * i;
    char *v = val[0] == op::KIND_INT ? reinterpret_cast<char *>(&p_->ints[val[1]]) : reinterpret_cast<char *>(&p_->floats[val[1]]);
    // The four bytes are copied as they are, with no conversion between integer and float, so the
    // variable's kind has to match the array's element kind.
    if (get) std::memcpy(v, e, 4);
    else std::memcpy(e, v, 4);
    // One opcode word and three operand pairs make seven words.
    return at + 7;
}

// Decodes the instruction at the given offset with the small helpers below and runs it. The result
// is the offset of the next instruction, or of the loop's exit for HOST_FILL; on failure it is the
// same offset, with error set.
int32_t LanguageOps::general(int32_t at, std::string &error) {
    int32_t *code = p_->code;
    int32_t *ints = p_->ints;
    float *floats = p_->floats;
    const int32_t *w = code + at;  // operand k: kind w[1 + 2k], index w[2 + 2k]
    auto kind = [&](int k) { return w[1 + 2 * k]; };
    auto index = [&](int k) { return w[2 + 2 * k]; };
    auto geti = [&](int k) { return kind(k) == op::KIND_INT ? ints[index(k)] : fold::to_int(floats[index(k)]); };
    auto getf = [&](int k) { return kind(k) == op::KIND_INT ? static_cast<float>(ints[index(k)]) : floats[index(k)]; };
    // Results convert to the destination's kind, so an integer result may land in a float
    // variable; putf below does the reverse through fold::to_int.
    auto puti = [&](int k, int32_t v) {
        if (kind(k) == op::KIND_INT) ints[index(k)] = v;
        else floats[index(k)] = static_cast<float>(v);
    };
    auto putf = [&](int k, float v) {
        if (kind(k) == op::KIND_INT) ints[index(k)] = fold::to_int(v);
        else floats[index(k)] = v;
    };
    auto str = [&](int k) { return (*strings_)[static_cast<size_t>(index(k))]; };
    // Offset just past an instruction with n operand pairs: one opcode word plus two words each,
    // so after(3) is at + 7.
    auto after = [&](int n) { return at + 1 + 2 * n; };
    auto set_text = [&](int32_t h, const std::string &t) { VM_PeekMemToStr(h, t.data(), static_cast<int32_t>(t.size())); };
    auto chars = [&](int32_t h, std::string &t) {
        const char *c = VM_StrFirstChrPtr(h);
        int32_t n = c ? VM_StrLen(h) : 0;
        t.assign(c ? c : "", static_cast<size_t>(n > 0 ? n : 0));
    };
    auto write = [&](const std::string &t) {
        out_ << t;
        size_t nl = t.rfind('\n');
        // Keeps the zero-based output column that Tab and the print zones rely on. Without a
        // newline the column grows by the text's length; with one it restarts after the last
        // newline, so "ab\ncd" leaves it at 5 - 2 - 1 = 2.
        column_ = nl == std::string::npos ? column_ + static_cast<int32_t>(t.size()) : static_cast<int32_t>(t.size() - nl - 1);
    };
    auto text_of = [&](int k) -> std::string {
        if (kind(k) == op::KIND_INT) return std::to_string(ints[index(k)]);
        if (kind(k) == op::KIND_STRING) {
            std::string t;
            chars(str(k), t);
            return t;
        }
        return shortest(floats[index(k)]);
    };
    auto channel = [&](int k, int32_t &ch) {
        // The number is stored even when the channel is not open, because the caller's error
        // message names it. Membership in the set means that only channels opened through these
        // instructions are accepted.
        ch = geti(k);
        return channels_.count(ch) > 0;
    };
    // The header of the array whose handle operand k holds, or null.
    auto array = [&](int k) { return static_cast<ArrayHeader *>(VM_BankPtr(geti(k))); };
    // Element offset of the indexes in operands first.. of the array.
    auto element = [&](const ArrayHeader *h, int first, int n, int32_t &offset) -> bool {
        // Row-major order, with the last index running fastest. For bounds (2, 3) the counts are
        // 3, 4 and 1, and index (1, 2) gives (1 * 4 + 2) * 1 + 0 = 6, which with 4-byte elements
        // is offset 24 + 24 = 48. Dimensions beyond n use index 0. On a bad index the error is
        // already set, so callers just return their own offset.
        int64_t linear = 0;
        for (int d = 0; d < 3; ++d) {
            int32_t i = d < n ? geti(first + d) : 0;
            if (i < 0 || i >= h->count[d]) {
                fail(at, error, "index " + std::to_string(i) + " is outside the array's bounds 0 to " +
                                    std::to_string(h->count[d] - 1) + (n > 1 ? " (dimension " + std::to_string(d + 1) + ")" : ""));
                return false;
            }
            linear = linear * h->count[d] + i;
        }
        offset = kHeader + static_cast<int32_t>(linear) * h->size;
        return true;
    };
    // Reads the 4 bytes at base + offset into operand k, by its kind.
    auto load = [&](int k, const char *base) {
        // A String element holds a handle, and 0 means nothing was stored there yet, which reads
        // as the empty string. Otherwise the text is copied, so the variable and the element keep
        // separate strings. Numbers are copied bit for bit.
        if (kind(k) == op::KIND_STRING) {
            int32_t h;
            std::memcpy(&h, base, 4);
            if (h) VM_CopyStrToStr(str(k), h);
            else VM_StrRefreshLen(str(k), 0);
        } else if (kind(k) == op::KIND_INT) {
            std::memcpy(&ints[index(k)], base, 4);
        } else {
            std::memcpy(&floats[index(k)], base, 4);
        }
    };
    // The counterpart of load. A String element gets its own VM string on the first store, and its
    // handle is written into the bank; later stores reuse it. False means that string could not be
    // made.
    auto keep = [&](int k, char *base) -> bool {
        if (kind(k) == op::KIND_STRING) {
            int32_t h;
            std::memcpy(&h, base, 4);
            if (!h) {
                h = VM_NewQuorbStr(0);
                if (!h) return false;
                std::memcpy(base, &h, 4);
            }
            VM_CopyStrToStr(h, str(k));
        } else if (kind(k) == op::KIND_INT) {
            std::memcpy(base, &ints[index(k)], 4);
        } else {
            std::memcpy(base, &floats[index(k)], 4);
        }
        return true;
    };
    // Frees the strings an array bank owns but not the bank itself, so it must run before VM_Free
    // on the bank. Banks of other kinds are left alone, because their words are not string
    // handles.
    auto free_strings = [&](int32_t handle) {
        auto *h = static_cast<ArrayHeader *>(VM_BankPtr(handle));
        if (!h || h->kind != 3) return;
        int32_t n = h->count[0] * h->count[1] * h->count[2];
        auto *e = reinterpret_cast<int32_t *>(reinterpret_cast<char *>(h) + kHeader);
        for (int32_t i = 0; i < n; ++i)
            if (e[i]) VM_Free(e[i]);
    };

    switch (w[0]) {
    case HOST_AGET: {
        const ArrayHeader *h = array(1);
        if (!h) return fail(at, error, "the array is used before its Dim");
        int32_t i = geti(2);
        // As in element, the unsigned test covers negative indexes as well. Strings and the
        // accesses that element declined arrive here.
        if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(h->count[0]))
            return fail(at, error, "index " + std::to_string(i) + " is outside the array's bounds 0 to " + std::to_string(h->count[0] - 1));
        load(0, reinterpret_cast<const char *>(h) + kHeader + 4 * i);
        return after(3);
    }
    case HOST_ASET: {
        auto *h = array(0);
        if (!h) return fail(at, error, "the array is used before its Dim");
        int32_t i = geti(1);
        if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(h->count[0]))
            return fail(at, error, "index " + std::to_string(i) + " is outside the array's bounds 0 to " + std::to_string(h->count[0] - 1));
        if (!keep(2, reinterpret_cast<char *>(h) + kHeader + 4 * i)) return fail(at, error, "out of memory");
        return after(3);
    }
    case HOST_AGET2:
    case HOST_AGET3: {
        int n = w[0] == HOST_AGET2 ? 2 : 3;
        const ArrayHeader *h = array(1);
        if (!h) return fail(at, error, "the array is used before its Dim");
        int32_t off;
        if (!element(h, 2, n, off)) return at;
        load(0, reinterpret_cast<const char *>(h) + off);
        return after(2 + n);
    }
    case HOST_ASET2:
    case HOST_ASET3: {
        int n = w[0] == HOST_ASET2 ? 2 : 3;
        auto *h = array(0);
        if (!h) return fail(at, error, "the array is used before its Dim");
        int32_t off;
        if (!element(h, 1, n, off)) return at;
        if (!keep(1 + n, reinterpret_cast<char *>(h) + off)) return fail(at, error, "out of memory");
        return after(2 + n);
    }
    case HOST_AOFF: {
        const ArrayHeader *h = array(1);
        if (!h) return fail(at, error, "the array is used before its Dim");
        int32_t off;
        if (!element(h, 2, h->dims, off)) return at;
        // The offset counts from the start of the bank, header included, so it suits the
        // bank-relative offsets that MGET and MSET take.
        puti(0, off);
        // The layout always has three index operands, so five pairs are skipped even when the
        // array has fewer dimensions and the rest go unread.
        return after(5);
    }
    case HOST_MGET:
    case HOST_MSET: {
        bool get = w[0] == HOST_MGET;
        int32_t bank = geti(get ? 1 : 0), off = geti(get ? 2 : 1);
        char *base = static_cast<char *>(VM_BankPtr(bank));
        if (!base) return fail(at, error, "a record field is used, but the record was never made (its Dim has not run)");
        // A field is four bytes wide, so the last valid offset is the bank's size less 4: in a
        // 12-byte record, offset 8 passes and 9 fails.
        if (off < 0 || off > VM_BankSize(bank) - 4) return fail(at, error, "a record field lies outside its record");
        if (get) load(0, base + off);
        else if (!keep(2, base + off)) return fail(at, error, "out of memory");
        return after(3);
    }
    // Checks an index against a field's upper bound and yields no value; execution simply goes on
    // when it is in range.
    case HOST_BOUND: {
        int32_t i = geti(0), hi = geti(1);
        if (i < 0 || i > hi)
            return fail(at, error, "index " + std::to_string(i) + " is outside the field's bounds 0 to " + std::to_string(hi));
        return after(2);
    }
    case HOST_DIM:
    case HOST_REDIM: {
        // The operands are the handle variable, the element kind, the element size and three upper
        // bounds. Bounds are inclusive, so (9, 4, -1) with 4-byte elements gives counts 10, 5 and
        // 1, two dimensions and 24 + 50 * 4 = 224 bytes.
        ArrayHeader nh{geti(1), 0, {1, 1, 1}, geti(2)};
        int64_t total = 1;
        bool absent = false;  // the dimensions past the last are given as -1
        for (int d = 0; d < 3; ++d) {
            int32_t b = geti(3 + d);
            if (d > 0 && b == -1 && (absent || nh.dims == d)) {
                absent = true;
                continue;
            }
            if (b < 0) return fail(at, error, "an array bound of " + std::to_string(b) + " (bounds start at 0)");
            nh.count[d] = b + 1;
            nh.dims = d + 1;
            total *= nh.count[d];
            // Tested after each dimension rather than once at the end, so the running product
            // stays well within 64 bits before the next multiplication.
            if (total * nh.size > kMaxArrayBytes) return fail(at, error, "out of memory: the array is too large");
        }
        int32_t bytes = static_cast<int32_t>(kHeader + total * nh.size);
        int32_t old = ints[index(0)];
        auto *oh = static_cast<ArrayHeader *>(VM_BankPtr(old));
        // The new bank is allocated before the old one is released: ReDim needs both for copying,
        // and if the allocation fails the variable still holds its old array.
        int32_t handle = VM_Alloc(bytes);
        auto *h = static_cast<ArrayHeader *>(VM_BankPtr(handle));
        if (!h) return fail(at, error, "out of memory: no room for an array of " + std::to_string(bytes) + " bytes");
        *h = nh;
        if (oh && w[0] == HOST_REDIM && oh->size == nh.size && oh->dims == nh.dims) {
            // ReDim keeps every element whose indexes exist in both shapes.
            char *src = reinterpret_cast<char *>(oh) + kHeader, *dst = reinterpret_cast<char *>(h) + kHeader;
            for (int32_t i = 0; i < oh->count[0]; ++i)
                for (int32_t j = 0; j < oh->count[1]; ++j)
                    for (int32_t k = 0; k < oh->count[2]; ++k) {
                        // The offset has to be worked out separately for each shape. Going from 2
                        // by 3 to 3 by 2, element (1, 1) moves from position 1 * 3 + 1 = 4 to 1 *
                        // 2 + 1 = 3. Elements outside the new shape stay behind in the old bank.
                        char *from = src + ((static_cast<int64_t>(i) * oh->count[1] + j) * oh->count[2] + k) * oh->size;
                        if (i < nh.count[0] && j < nh.count[1] && k < nh.count[2]) {
                            char *to = dst + ((static_cast<int64_t>(i) * nh.count[1] + j) * nh.count[2] + k) * nh.size;
                            std::memcpy(to, from, static_cast<size_t>(nh.size));
                            // Clearing the source hands ownership of a string handle to the new
                            // bank; otherwise free_strings below would free strings the new array
                            // now refers to. Handles of dropped elements remain and are freed
                            // there.
                            std::memset(from, 0, static_cast<size_t>(nh.size));  // the Strings moved over
                        }
                    }
        }
        if (oh) {
            free_strings(old);
            VM_Free(old);
        }
        ints[index(0)] = handle;
        return after(6);
    }
    case HOST_FREE_BANKS: {
        // A recursive procedure's own arrays (kind 1069) and records (1070),
        // freed on the way out before the caller's handles come back.
        const int32_t *list = code + w[1];
        for (int32_t j = 0; j < list[0]; ++j) {
            // The list is a count followed by (kind, variable index) pairs, and the variable is
            // reset to 0 below so that it no longer names a freed bank.
            int32_t &handle = ints[list[2 + 2 * j]];
            if (handle && VM_BankExist(handle)) {
                if (list[1 + 2 * j] == op::KIND_INT) free_strings(handle);
                VM_Free(handle);
            }
            handle = 0;
        }
        // The operand is one word, the list's offset in the code, and not a (kind, index) pair, so
        // the instruction is two words long.
        return at + 2;
    }
    case HOST_NEW_RECORD: {
        int32_t old = ints[index(0)];
        // Running the same Dim again replaces the record, so its former bank is released first.
        if (old && VM_BankExist(old)) VM_Free(old);
        int32_t h = VM_Alloc(geti(1));
        if (!h) return fail(at, error, "out of memory: no room for a record");
        ints[index(0)] = h;
        return after(2);
    }
    case HOST_FILL: {
        // A counted loop that stores one value: array, counter, limit, step,
        // value, exit offset, mode (0: the loop tests JUMP_IF_PAST at its top
        // and adds the step at its bottom; 1: JUMP_IF_GT once, then NEXT).
        // Tests and arithmetic are the VM's; the loop's code follows.
        int32_t c = ints[index(1)], step = geti(3), exit = geti(5);
        const double limit = static_cast<double>(getf(2));
        // Rounds an integer through single precision, as the loop's own float comparison does:
        // 16777217 becomes 16777216.
        auto single = [](int32_t x) { return static_cast<double>(static_cast<float>(x)); };
        ArrayHeader *h = nullptr;
        bool fetched = false;  // the array is looked up at the first store: a loop that does not run needs none
        auto store = [&](int32_t i) -> bool {
            if (!fetched) h = array(0), fetched = true;
            if (!h) {
                fail(at, error, "the array is used before its Dim");
                return false;
            }
            if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(h->count[0])) {
                fail(at, error, "index " + std::to_string(i) + " is outside the array's bounds 0 to " + std::to_string(h->count[0] - 1));
                return false;
            }
            std::memcpy(reinterpret_cast<char *>(h) + kHeader + 4 * i,
                        kind(4) == op::KIND_INT ? static_cast<void *>(&ints[index(4)]) : static_cast<void *>(&floats[index(4)]), 4);
            return true;
        };
        if (geti(6) == 1) {
            // In this mode the step operand is not used: the counter goes up by 1, and the entry
            // test is made once, in single precision, while later tests are integer.
            const int32_t last = geti(2);
            if (single(c) > limit) return exit;
            for (;;) {
                if (!store(c)) {
                    ints[index(1)] = c;
                    return at;
                }
                if (c == INT32_MAX) {
                    // NEXT would wrap round: the loop's own code goes on.
                    ints[index(1)] = INT32_MIN;
                    return after(7);
                }
                if (c + 1 > last) break;
                ++c;
            }
            // The counter keeps the last index stored, unlike the other mode: from 0 to 3 it ends
            // at 3 here, where mode 0 with step 1 leaves 4.
            ints[index(1)] = c;
            return exit;
        }
        // A zero step never ends: the loop's own code runs it, slice by slice.
        if (step == 0) return after(7);
        // Counter and limit below 2^24, a positive step below it: single
        // precision holds every counter the test sees up to the limit, and
        // the first one past it (below 2^25) still rounds past it, so the
        // loop is the integer loop up to floor(limit). When its last index is
        // in bounds, it stores without a test per element.
        if (step > 0 && step < (1 << 24) && c >= 0 && limit < 16777216.0 && static_cast<double>(c) <= limit) {
            const int32_t l = static_cast<int32_t>(std::floor(limit));
            // The last index the loop reaches, which need not be the limit: from 0 to 10 by 3 it
            // is 0 + 10 / 3 * 3 = 9, and the counter is left at 12.
            const int32_t last = c + (l - c) / step * step;
            h = array(0);
            fetched = true;
            // If the array is absent or the last index is out of bounds, the general loop below
            // takes over. It stores the elements that are in range and then fails at the exact
            // index, with the counter set to it.
            if (h && last < h->count[0]) {
                char *e = reinterpret_cast<char *>(h) + kHeader;
                const void *v = kind(4) == op::KIND_INT ? static_cast<void *>(&ints[index(4)]) : static_cast<void *>(&floats[index(4)]);
                int32_t bits;
                std::memcpy(&bits, v, 4);
                for (int32_t i = c; i <= last; i += step) std::memcpy(e + 4 * static_cast<size_t>(i), &bits, 4);
                ints[index(1)] = last + step;
                return exit;
            }
        }
        const double st = single(step);
        for (;;) {
            double cs = single(c);
            // The direction of the test follows the sign of the step, and it comes before the
            // store, so a loop that starts past its limit stores nothing.
            if (st >= 0.0 ? cs > limit : cs < limit) break;
            if (!store(c)) {
                ints[index(1)] = c;
                return at;
            }
            // The sum is formed in 64 bits so that overflow can be seen before it happens in 32.
            int64_t n = static_cast<int64_t>(c) + step;
            if (n != static_cast<int32_t>(n)) {
                ints[index(1)] = fold::add(c, step);  // wraps round, as the loop's own code does
                return after(7);
            }
            c = static_cast<int32_t>(n);
        }
        ints[index(1)] = c;
        return exit;
    }
    case HOST_UBOUND: {
        const ArrayHeader *h = array(1);
        if (!h) return fail(at, error, "the array is used before its Dim");
        int32_t d = geti(2);
        if (d < 1 || d > h->dims) return fail(at, error, "the array has no dimension " + std::to_string(d));
        // Dimensions are numbered from 1, and the stored count is one more than the bound: Dim
        // with 9 stores 10 and yields 9 here.
        puti(0, h->count[d - 1] - 1);
        return after(3);
    }
    case HOST_PRINT_VAL: write(text_of(0)); return after(1);
    case HOST_PRINT_NL: write("\n"); return at + 1;
    case HOST_PRINT_TAB: {
        // Tab columns are numbered from 1, and column_ from 0. At column 3, Tab 10 writes 6
        // spaces; at column 12 it starts a new line, which resets column_ to 0, and writes 9. That
        // reset also keeps the count below from going negative.
        int32_t col = geti(0) - 1;
        if (col < 0) col = 0;
        if (col > 1000) col = 1000;
        if (column_ > col) write("\n");
        write(std::string(static_cast<size_t>(col - column_), ' '));
        return after(1);
    }
    case HOST_PRINT_SPC: {
        int32_t n = geti(0);
        write(std::string(static_cast<size_t>(n < 0 ? 0 : n > 1000 ? 1000 : n), ' '));
        return after(1);
    }
    // Zones are 14 columns wide. Column 5 gets 9 spaces, and a column already on a zone boundary,
    // such as 14, gets a full 14.
    case HOST_PRINT_ZONE: write(std::string(static_cast<size_t>(14 - column_ % 14), ' ')); return at + 1;
    case HOST_INPUT_LINE: {
        // Flushing makes a prompt visible before the program waits for input.
        out_.flush();
        std::string line;
        // The end of input counts as an empty line, which still yields one empty field, so a
        // program does not fail here.
        if (!std::getline(in_, line)) line.clear();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        column_ = 0;
        fields_.clear();
        size_t start = 0;
        for (;;) {
            // Every comma separates, with no treatment of quotes: "a,,b" gives "a", an empty field
            // and "b".
            size_t comma = line.find(',', start);
            fields_.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        field_ = 0;
        return at + 1;
    }
    case HOST_INPUT_ITEM: {
        // Items beyond the fields typed are taken as empty, which gives an empty string or 0.
        // Numbers are read as far as they make sense, so "12abc" gives 12.
        std::string f = field_ < fields_.size() ? fields_[field_] : "";
        ++field_;
        size_t b = f.find_first_not_of(" \t"), e = f.find_last_not_of(" \t");
        f = b == std::string::npos ? "" : f.substr(b, e - b + 1);
        if (kind(0) == op::KIND_STRING) set_text(str(0), f);
        else if (kind(0) == op::KIND_INT) puti(0, static_cast<int32_t>(std::strtol(f.c_str(), nullptr, 10)));
        else putf(0, std::strtof(f.c_str(), nullptr));
        return after(1);
    }
    case HOST_READ_DATA: {
        int32_t table = geti(1), pos = geti(2);
        // The table lies in the code: a count, then a (kind, index) pair for each item. The
        // position is zero-based and lives in operand 2, a variable of the program.
        int32_t count = code[table];
        if (pos < 0 || pos >= count) return fail(at, error, "Read has run out of Data");
        int32_t k = code[table + 1 + 2 * pos], i = code[table + 2 + 2 * pos];
        if (k == op::KIND_STRING) {
            int32_t h = (*strings_)[static_cast<size_t>(i)];
            if (kind(0) == op::KIND_STRING) VM_CopyStrToStr(str(0), h);
            else if (kind(0) == op::KIND_INT) puti(0, VM_StrValL(h));
            else putf(0, VM_StrValF(h));
        } else if (kind(0) == op::KIND_STRING) {
            set_text(str(0), k == op::KIND_INT ? std::to_string(ints[i]) : shortest(floats[i]));
        } else if (k == op::KIND_INT) {
            puti(0, ints[i]);
        } else {
            putf(0, floats[i]);
        }
        // The position advances only once the item has been delivered, so running out of Data
        // leaves it unchanged.
        puti(2, pos + 1);
        return after(3);
    }
    case HOST_FAIL:
        return fail(at, error, geti(0) == 1 ? "runaway recursion: the calls nest too deeply for the VM stack"
                                            : "the program stopped on a run-time error");
    case HOST_POW: putf(0, fold::pow(getf(1), getf(2))); return after(3);
    case HOST_STR_CMP: {
        std::string a, b;
        chars(str(1), a);
        chars(str(2), b);
        puti(0, fold::string_compare(a, b, geti(3)));
        return after(4);
    }
    case HOST_SPILL:
    case HOST_UNSPILL:
    case HOST_CLEAR_STRINGS: {
        // The list is a count and then (kind, variable index) pairs. SPILL pushes the floats and
        // strings it names onto two stacks, and UNSPILL must be given a matching list. Integer
        // entries are passed over.
        const int32_t *list = code + w[1];
        int32_t n = list[0];
        if (w[0] == HOST_SPILL) {
            for (int32_t j = 0; j < n; ++j) {
                int32_t k = list[1 + 2 * j], i = list[2 + 2 * j];
                if (k == op::KIND_FLOAT) {
                    spill_floats_.push_back(floats[i]);
                } else if (k == op::KIND_STRING) {
                    // The string stack grows but does not shrink; only its top index moves, so
                    // later spills reuse the buffers.
                    if (spill_string_top_ == spill_strings_.size()) spill_strings_.emplace_back();
                    chars((*strings_)[static_cast<size_t>(i)], spill_strings_[spill_string_top_++]);
                }
            }
        } else if (w[0] == HOST_UNSPILL) {
            // Runs backwards because the last value pushed comes off first: spilling A then B
            // means restoring B then A.
            for (int32_t j = n - 1; j >= 0; --j) {
                int32_t k = list[1 + 2 * j], i = list[2 + 2 * j];
                if (k == op::KIND_FLOAT && !spill_floats_.empty()) {
                    floats[i] = spill_floats_.back();
                    spill_floats_.pop_back();
                } else if (k == op::KIND_STRING && spill_string_top_ > 0) {
                    set_text((*strings_)[static_cast<size_t>(i)], spill_strings_[--spill_string_top_]);
                }
            }
        } else {
            for (int32_t j = 0; j < n; ++j)
                if (list[1 + 2 * j] == op::KIND_STRING) VM_StrRefreshLen((*strings_)[static_cast<size_t>(list[2 + 2 * j])], 0);
        }
        return at + 2;
    }
    case HOST_CHR: VM_StrCHR(geti(1), str(0)); return after(2);
    case HOST_ASC: puti(0, VM_StrAsc(str(1), 1)); return after(2);
    case HOST_TRIM: VM_StrTrim(str(1), blanks_, str(0)); return after(2);
    case HOST_LTRIM: VM_StrTrimLeft(str(1), blanks_, str(0)); return after(2);
    case HOST_RTRIM: VM_StrTrimRight(str(1), blanks_, str(0)); return after(2);
    case HOST_REPEAT: VM_StrMake(str(2), geti(1), str(0)); return after(3);
    case HOST_SPACE: VM_StrMake(space_, geti(1), str(0)); return after(2);
    case HOST_REPLACE: VM_StrReplace(str(1), str(2), str(3), 1, 0, 0, str(0)); return after(4);
    case HOST_SPLIT:
        // The count is kept so that PART can check its range later; another Split replaces it.
        split_count_ = VM_StrSplit(str(1), str(2));
        puti(0, split_count_);
        return after(3);
    case HOST_PART: {
        int32_t k = geti(1);
        // Parts are numbered from 1 for the program and from 0 for the VM; a number outside the
        // last Split's range gives an empty string.
        if (k >= 1 && k <= split_count_) VM_StrSplit_FragStr(k - 1, str(0));
        else VM_StrRefreshLen(str(0), 0);
        return after(2);
    }
    case HOST_ABS:
        // Goes through fold::sub because a plain minus on INT32_MIN is undefined in C++.
        if (kind(1) == op::KIND_INT) puti(0, ints[index(1)] < 0 ? fold::sub(0, ints[index(1)]) : ints[index(1)]);
        else putf(0, std::fabs(getf(1)));
        return after(2);
    case HOST_SQR: putf(0, std::sqrt(getf(1))); return after(2);
    // Rounds downwards before converting, so -2.5 gives -3, not the -2 that truncation would give.
    case HOST_FLOOR: puti(0, fold::to_int(std::floor(getf(1)))); return after(2);
    case HOST_SGN: {
        float v = getf(1);
        puti(0, v > 0 ? 1 : v < 0 ? -1 : 0);
        return after(2);
    }
    case HOST_OPEN_READ:
    case HOST_OPEN_WRITE:
    case HOST_OPEN_FILE: {
        int32_t name = str(1);
        int32_t ch = w[0] == HOST_OPEN_READ ? VM_FileRead(name) : w[0] == HOST_OPEN_WRITE ? VM_FileWrite(name) : VM_FileOpen(name);
        if (!ch) {
            std::string n;
            chars(name, n);
            return fail(at, error, "cannot open the file '" + n + "'" + (w[0] == HOST_OPEN_WRITE ? " for writing" : ""));
        }
        channels_.insert(ch);
        puti(0, ch);
        return after(2);
    }
    case HOST_FILE_EXISTS: puti(0, VM_FileExist(str(1))); return after(2);
    default: break;
    }
    // The rest take an open channel as their first number.
    int32_t ch = 0;
    // Instructions that return something have their destination first, so the channel is operand 1
    // for them, as in READ_LINE, and operand 0 for the writes and CLOSE.
    int chk = (w[0] == HOST_EOF || w[0] == HOST_READ_LINE || w[0] == HOST_READ_INT || w[0] == HOST_READ_FLOAT ||
               w[0] == HOST_READ_BYTE) ? 1 : 0;
    switch (w[0]) {
    case HOST_CLOSE: case HOST_EOF: case HOST_WRITE_LINE: case HOST_READ_LINE: case HOST_WRITE_INT: case HOST_READ_INT:
    case HOST_WRITE_FLOAT: case HOST_READ_FLOAT: case HOST_WRITE_BYTE: case HOST_READ_BYTE:
        if (!channel(chk, ch)) return fail(at, error, "file channel " + std::to_string(ch) + " is not open");
        break;
    // An opcode that neither the switch above nor the channel list knows stops here, before any
    // channel is used.
    default: return fail(at, error, "unknown instruction " + std::to_string(w[0]));
    }
    switch (w[0]) {
    // Erasing the number makes later use of the channel fail the check above.
    case HOST_CLOSE: VM_FileClose(ch); channels_.erase(ch); return after(1);
    case HOST_EOF: puti(0, VM_FileEOF(ch)); return after(2);
    case HOST_WRITE_LINE: VM_FileWriteStr(ch, -1, str(1)); return after(2);
    case HOST_READ_LINE: VM_FileReadStr(ch, -1, str(0)); return after(2);
    case HOST_WRITE_INT: VM_FileWriteL(ch, -1, geti(1)); return after(2);
    case HOST_READ_INT: puti(0, VM_FileReadL(ch, -1)); return after(2);
    case HOST_WRITE_FLOAT: VM_FileWriteF(ch, -1, getf(1)); return after(2);
    case HOST_READ_FLOAT: putf(0, VM_FileReadF(ch, -1)); return after(2);
    case HOST_WRITE_BYTE: VM_FileWriteB(ch, -1, geti(1)); return after(2);
    case HOST_READ_BYTE: puti(0, VM_FileReadB(ch, -1)); return after(2);
    default: return fail(at, error, "unknown instruction " + std::to_string(w[0]));
    }
}

}  // namespace quorb::host
