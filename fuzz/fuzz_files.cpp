// The file readers over random file contents: a random script of line,
// character, value and typed reads, at the current position or at an
// explicit offset, each result and the channel's position held to a model of
// the file's bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstring>
#include <vector>

#include "fuzz_library.h"

namespace {

using fuzzing::new_text;
using fuzzing::text_of;

struct Model {
    std::vector<uint8_t> bytes;
    int64_t pos = 0;
    // The channel's end-of-file indicator: set by a short read at the current
    // position, cleared by every move.
    bool eof = false;

    uint8_t at(int64_t i) const { return i >= 0 && i < int64_t(bytes.size()) ? bytes[size_t(i)] : 0; }
    int64_t left(int64_t from) const { return std::max<int64_t>(0, int64_t(bytes.size()) - from); }
    // Little-endian value of n bytes from `from`, missing bytes 0.
    uint32_t value(int64_t from, int n) const {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | at(from + i);
        return v;
    }
    // Text from `from` up to the first byte `stop` (not included) or the end.
    std::string run(int64_t from, uint8_t stop, bool &found) const {
        std::string s;
        found = false;
        for (int64_t i = from; i < int64_t(bytes.size()); ++i) {
            if (bytes[size_t(i)] == stop) {
                found = true;
                break;
            }
            s += char(bytes[size_t(i)]);
        }
        return s;
    }
};

std::string temp_path() {
    const char *dir = std::getenv("TMPDIR");
    std::string path = dir && *dir ? dir : "/tmp";
    if (path.back() != '/') path += '/';
    return path + "quorb_fuzz_files_" + std::to_string(getpid()) + ".bin";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::open_vm();
    // One file per process, removed again at exit.
    static const struct File {
        std::string path = temp_path();
        ~File() { std::remove(path.c_str()); }
    } file;
    const std::string &path = file.path;
    static const int32_t name = new_text(path);

    FuzzedDataProvider in(data, size);
    const size_t steps = in.ConsumeIntegralInRange<size_t>(0, 48);
    const std::vector<uint8_t> script = in.ConsumeBytes<uint8_t>(steps * 3);
    Model m;
    m.bytes = in.ConsumeRemainingBytes<uint8_t>();

    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (!m.bytes.empty()) std::fwrite(m.bytes.data(), 1, m.bytes.size(), f);
    std::fclose(f);

    FUZZ_EXPECT(VM_FileExist(name) == 1);
    FUZZ_EXPECT(VM_FileSize(name) == int32_t(m.bytes.size()));
    const int32_t ch = VM_FileRead(name);
    FUZZ_EXPECT(ch != 0);
    const int32_t h = VM_NewQuorbStr(0), check = VM_NewQuorbStr(0);

    for (size_t s = 0; s + 3 <= script.size(); s += 3) {
        const uint8_t op = script[s] % 14, arg = script[s + 2];
        // Offsets reach a little past the end; a quarter of the steps work at
        // the current position.
        const int32_t pos = script[s + 1] % 4 == 0 ? -1 : int32_t(script[s + 1] % (m.bytes.size() + 9));
        const bool here = pos < 0;
        const int64_t from = here ? m.pos : pos;
        int64_t used = 0;  // bytes consumed at the current position
        bool short_read = false;
        switch (op) {
            case 0:
            case 1:
            case 2:
            case 3: {
                const int n = op == 0 ? 1 : op == 1 ? 2 : 4;
                const uint32_t want = m.value(from, n);
                if (op == 0) FUZZ_EXPECT(VM_FileReadB(ch, pos) == int32_t(want));
                if (op == 1) FUZZ_EXPECT(VM_FileReadW(ch, pos) == int32_t(want));
                if (op == 2) FUZZ_EXPECT(VM_FileReadL(ch, pos) == int32_t(want));
                if (op == 3) {
                    const float got = VM_FileReadF(ch, pos);
                    uint32_t bits;
                    std::memcpy(&bits, &got, 4);
                    FUZZ_EXPECT(bits == want || (got != got && (want & 0x7F800000u) == 0x7F800000u));
                }
                used = std::min<int64_t>(n, m.left(from));
                short_read = used < n;
                break;
            }
            case 4:
            case 5:
            case 6: {  // the line reader, directly and through the value readers
                bool cr = false;
                // A channel already at its end gives an empty line and stays.
                const std::string line = here && m.eof ? std::string() : m.run(from, 13, cr);
                if (op == 4) {
                    VM_FileReadStr(ch, pos, h);
                    FUZZ_EXPECT(text_of(h) == line);
                } else {
                    fuzzing::set_text(check, line);
                    if (op == 5) FUZZ_EXPECT(VM_FileReadValueL(ch, pos) == VM_StrValL(check));
                    if (op == 6) {
                        const float got = VM_FileReadValueF(ch, pos), want = VM_StrValF(check);
                        FUZZ_EXPECT(got == want || (got != got && want != want));
                    }
                }
                // Past the line and the two bytes taken to end it, never past
                // the end of the file.
                if (here && !m.eof) m.pos = from + std::min<int64_t>(int64_t(line.size()) + (cr ? 2 : 0), m.left(from));
                m.eof = false;
                break;
            }
            case 7: {  // the earlier line reader, a byte at a time
                bool cr = false;
                const std::string line = m.run(from, 13, cr);
                VM_FileReadStr_OLD(ch, pos, h);
                FUZZ_EXPECT(text_of(h) == line);
                used = std::min<int64_t>(int64_t(line.size()) + (cr ? 2 : 0), m.left(from));
                short_read = !cr || used < int64_t(line.size()) + 2;
                break;
            }
            case 8: {  // zero-terminated text
                bool zero = false;
                const std::string text = m.run(from, 0, zero);
                VM_FileReadCHR(ch, pos, h, 0);
                FUZZ_EXPECT(text_of(h) == text);
                used = int64_t(text.size()) + (zero ? 1 : 0);
                short_read = !zero;
                break;
            }
            case 9: {  // a fixed count of characters
                const int32_t count = 1 + arg * 3;
                const int64_t n = std::min<int64_t>(count, m.left(from));
                VM_FileReadCHR(ch, pos, h, count);
                std::string want;
                for (int64_t i = 0; i < n; ++i) want += char(m.at(from + i));
                FUZZ_EXPECT(text_of(h) == want);
                used = n;
                short_read = n < count;
                break;
            }
            case 10: {  // raw memory, with guard bytes after the count
                uint8_t block[800];
                std::memset(block, 0xA5, sizeof block);
                const int32_t count = arg * 3;
                const int64_t n = count < 1 ? 0 : std::min<int64_t>(count, m.left(from));
                FUZZ_EXPECT(VM_FileReadMem(ch, pos, block, count) == int32_t(n));
                for (int64_t i = 0; i < n; ++i) FUZZ_EXPECT(block[i] == m.at(from + i));
                for (size_t i = size_t(n); i < sizeof block; ++i) FUZZ_EXPECT(block[i] == 0xA5);
                used = n;
                short_read = count >= 1 && n < count;
                break;
            }
            case 11:
                VM_FileSetPos(ch, arg % (m.bytes.size() + 5));
                m.pos = arg % (m.bytes.size() + 5);
                m.eof = false;
                break;
            case 12:
                FUZZ_EXPECT(VM_FileEOF(ch) == (m.pos >= int64_t(m.bytes.size())));
                break;
            default:
                FUZZ_EXPECT(VM_FileEOF(0) == 0 && VM_FileReadL(0, pos) == 0 && VM_FilePos(0) == 0);
                break;
        }
        if (op <= 3 || (op >= 7 && op <= 10)) {
            if (here) {
                m.pos += used;
                if (short_read) m.eof = true;
            } else {
                m.eof = false;  // moved there and back
            }
        }
        FUZZ_EXPECT_EQ(VM_FilePos(ch), m.pos);
    }

    FUZZ_EXPECT(VM_FileClose(ch) != 0);
    FUZZ_EXPECT(VM_FileReadL(ch, 0) == 0);  // a closed channel reads nothing
    VM_Free(h);
    VM_Free(check);
    return 0;
}
