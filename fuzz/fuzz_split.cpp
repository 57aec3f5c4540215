// Search, replace and split on random strings, delimiters and positions,
// each result held to a plain model of the rule.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <vector>

#include "fuzz_library.h"

namespace {

using fuzzing::new_text;
using fuzzing::text_of;

// Only ASCII a to z change, so bytes of 128 and above compare exactly even when case is ignored.
uint8_t fold(uint8_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// The caller must ensure that p + f.size() does not exceed s.size(), as nothing here checks it;
// the loop bound in instring does.
bool same_at(const std::string &s, size_t p, const std::string &f, bool nocase) {
    for (size_t i = 0; i < f.size(); ++i) {
        const auto a = static_cast<uint8_t>(s[p + i]), b = static_cast<uint8_t>(f[i]);
        if (nocase ? fold(a) != fold(b) : a != b) return false;
    }
    return true;
}

// 1-based position of find in src at or after start, 0 if none.
int32_t instring(const std::string &src, const std::string &find, int32_t start, bool nocase) {
    if (start < 1) start = 1;
    const auto L = static_cast<int64_t>(src.size()), F = static_cast<int64_t>(find.size());
    // An empty find counts as no match, which also spares replace a match that would not move it
    // forward.
    if (L == 0 || start > L || F == 0 || F > L) return 0;
    // The last start tried still leaves room for all of find: with L = 5 and F = 2, p stops at 4.
    for (int64_t p = start; p <= L - F + 1; ++p)
        if (same_at(src, static_cast<size_t>(p - 1), find, nocase)) return static_cast<int32_t>(p);
    return 0;
}

std::string replace(const std::string &src, const std::string &find, const std::string &repl, int32_t start,
                    bool nocase, bool first_only) {
    if (start < 1) start = 1;
    // A start past the end gives an empty result, not an unchanged copy of src.
    if (src.empty() || start > static_cast<int64_t>(src.size())) return {};
    std::string out;
    // Counting from 0 rather than from start keeps the text ahead of start in the result.
    size_t from = 0;
    int matches = 0;
    for (int32_t p = start; matches < 65536;) {
        const int32_t at = instring(src, find, p, nocase);
        if (at == 0) break;
        out += src.substr(from, static_cast<size_t>(at - 1) - from) + repl;
        from = static_cast<size_t>(at - 1) + find.size();
        // The search resumes after the match in src, so inserted text is never searched and
        // matches do not overlap: "aa" in "aaa" matches at 1, p becomes 3, and the last "a" is
        // copied as it is.
        p = static_cast<int32_t>(from) + 1;
        ++matches;
        if (first_only) break;
    }
    return out + src.substr(from);
}

std::vector<std::string> split(const std::string &src, const std::string &delims) {
    std::vector<std::string> out;
    if (src.empty() || delims.empty()) return out;
    size_t begin = 0;
    int found = 0;
    for (size_t i = 0; i <= src.size(); ++i) {
        // The end of src closes the last piece. After 65536 delimiters no more cuts are made, so
        // the rest stays one piece, delimiters included.
        const bool cut = i == src.size() || (found < 65536 && delims.find(src[i]) != std::string::npos);
        if (!cut) continue;
        if (i < src.size()) ++found;
        std::string piece = src.substr(begin, i - begin);
        const size_t a = piece.find_first_not_of(" \t"), b = piece.find_last_not_of(" \t");
        // Pieces that are empty or only spaces and tabs are dropped: "a, ,b" cut at "," gives "a"
        // and "b".
        if (a != std::string::npos) out.push_back(piece.substr(a, b - a + 1));
        begin = i + 1;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::open_vm();
    FuzzedDataProvider in(data, size);
    const int32_t start = in.ConsumeIntegralInRange<int32_t>(-3, 70);
    const int32_t pos = in.ConsumeIntegralInRange<int32_t>(0, 70);
    const bool nocase = in.ConsumeBool(), first_only = in.ConsumeBool();
    const std::string find = in.ConsumeRandomLengthString(8);
    const std::string repl = in.ConsumeRandomLengthString(8);
    const std::string delims = in.ConsumeRandomLengthString(6);
    // This takes all the input that is left, so it has to come after the other draws.
    const std::string src = in.ConsumeRemainingBytesAsString();

    const int32_t hs = new_text(src), hf = new_text(find), hr = new_text(repl), hd = new_text(delims);
    const int32_t out = VM_NewQuorbStr(0);

    FUZZ_EXPECT_EQ(VM_StrInstring(hs, hf, start, nocase), instring(src, find, start, nocase));
    // The earlier form never finds a match that starts at the last character.
    const bool past = std::max(start, 1) >= static_cast<int64_t>(src.size());
    // The model's search is case-sensitive here, whatever nocase holds.
    FUZZ_EXPECT_EQ(VM_StrInstringOLD(hs, hf, start, 1), past ? 0 : instring(src, find, start, false));

    VM_StrReplace(hs, hf, hr, start, nocase, first_only, out);
    FUZZ_EXPECT(text_of(out) == replace(src, find, repl, start, nocase, first_only));

    // Delimiter search: 0-based, -1 for none.
    int32_t expect_next = -1;
    if (!delims.empty())
        for (size_t i = static_cast<size_t>(pos); i < src.size(); ++i)
            if (delims.find(src[i]) != std::string::npos) {
                expect_next = static_cast<int32_t>(i);
                break;
            }
    FUZZ_EXPECT_EQ(VM_StrFindNextDelimiter(hs, hd, pos), expect_next);

    const std::vector<std::string> parts = split(src, delims);
    // The fragment calls below take only an index, so they depend on this split having run first.
    FUZZ_EXPECT_EQ(VM_StrSplit(hs, hd), parts.size());
    for (size_t k = 0; k < parts.size(); ++k) {
        VM_StrSplit_FragStr(static_cast<int32_t>(k), out);
        FUZZ_EXPECT(text_of(out) == parts[k]);
        const int32_t value = VM_StrSplit_FragValL(static_cast<int32_t>(k));
        FUZZ_EXPECT(value == VM_StrValL(out));
        const float f = VM_StrSplit_FragValF(static_cast<int32_t>(k)), g = VM_StrValF(out);
        // NaN differs from itself, so two NaN results are accepted as equal.
        FUZZ_EXPECT(f == g || (f != f && g != g));
    }

    for (int32_t h : {hs, hf, hr, hd, out}) VM_Free(h);
    return 0;
}
