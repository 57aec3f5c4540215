/*
 * Turns a program image into a self-checking byte container and back. Writing builds the body
 * first, because the header in front of it carries the body's length and CRC. Reading checks the
 * header before it parses the body, then takes the fields in exactly the order they were written,
 * and at last checks that the values fit together. The body has no tags, so write_program() and
 * read_program() must change in step, and kProgramVersion with them.
 */
#include "program_file.h"

#include <cstring>

#include "crc32.h"

namespace quorb::host {
namespace {

// Four fields of four bytes each; the body starts right behind them.
constexpr size_t kHeaderSize = 16;  // magic, version, body length, body CRC

// Collects little-endian fields in memory. Counts and text lengths are written as 32-bit numbers
// in front of what they count.
class Writer {
public:
    void u32(uint32_t v) {
        // Low byte first whatever the machine: 0x01020304 becomes 04 03 02 01.
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f32(float v) {
        uint32_t bits;
        // Copies the bit pattern, so the value comes back exactly, with no rounding through text.
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void text(const std::string &s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    void texts(const std::vector<std::string> &list) {
        u32(static_cast<uint32_t>(list.size()));
        for (const std::string &s : list) text(s);
    }
    std::vector<uint8_t> bytes;
};

// Reads the body front to back. Each take checks what is left first; the
// first failure sticks and names the part being read.
class Reader {
public:
    // Keeps only a pointer into the caller's bytes, which must outlive the reader.
    Reader(const uint8_t *p, size_t n) : p_(p), left_(n) {}

    bool ok() const { return error_.empty(); }
    const std::string &error() const { return error_; }
    size_t left() const { return left_; }

    void fail(const std::string &what) {
        // Later failures are usually a result of the first, so the first message is kept. An empty
        // message means no failure, so what must not be empty.
        if (error_.empty()) error_ = what;
    }
    uint32_t u32(const char *what) {
        // After a failure the reads give 0 and take nothing, so callers may read several fields in
        // a row and look at ok() afterwards.
        if (!ok()) return 0;
        if (left_ < 4) {
            fail(std::string("the file ends inside ") + what);
            return 0;
        }
        uint32_t v = static_cast<uint32_t>(p_[0]) | static_cast<uint32_t>(p_[1]) << 8 |
                     static_cast<uint32_t>(p_[2]) << 16 | static_cast<uint32_t>(p_[3]) << 24;
        p_ += 4;
        left_ -= 4;
        return v;
    }
    int32_t i32(const char *what) { return static_cast<int32_t>(u32(what)); }
    float f32(const char *what) {
        uint32_t bits = u32(what);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // A count of items of at least `each` bytes: more than what is left
    // cannot be right, and is refused before anything is allocated.
    size_t count(const char *what, size_t each) {
        uint32_t n = u32(what);
        // Dividing what is left avoids the overflow that n * each could have. With 20 bytes left
        // and entries of 12, one entry is allowed and a count of 2 is refused.
        if (ok() && n > left_ / each) {
            fail(std::string("the count of ") + what + " (" + std::to_string(n) + ") runs past the end of the file");
            return 0;
        }
        return ok() ? n : 0;
    }
    std::string text(const char *what) {
        uint32_t n = u32(what);
        if (!ok()) return {};
        if (n > left_) {
            fail(std::string("a text of ") + what + " runs past the end of the file");
            return {};
        }
        std::string s(reinterpret_cast<const char *>(p_), n);
        p_ += n;
        left_ -= n;
        return s;
    }
    void texts(const char *what, std::vector<std::string> &out) {
        // Even an empty text takes the 4 bytes of its length, so 4 is the least size of an item.
        size_t n = count(what, 4);
        out.clear();
        for (size_t i = 0; i < n && ok(); ++i) out.push_back(text(what));
    }

private:
    const uint8_t *p_;
    size_t left_;
    std::string error_;
};

uint32_t le32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// What the runner relies on, checked once the parts are read.
std::string check(const ProgramImage &m) {
    // Integer and float variables may have fewer initial values than names, but strings need at
    // least one value for each name; extra string values are allowed.
    if (m.code.empty()) return "the program has no code";
    if (m.stack_capacity < 1) return "the stack capacity is not positive";
    if (m.slice_budget < 1) return "the slice budget is not positive";
    if (m.int_init.size() > m.int_names.size()) return "more integer initial values than integer variables";
    if (m.float_init.size() > m.float_names.size()) return "more float initial values than float variables";
    if (m.string_init.size() < m.string_names.size()) return "fewer string initial values than string variables";
    // Starting from 0 also refuses a negative first offset. Equal offsets may follow each other,
    // as only a step back is an error, and an empty table passes.
    int32_t last = 0;
    for (const LineEntry &e : m.lines) {
        if (e.offset < last || e.offset >= static_cast<int32_t>(m.code.size()))
            return "the line table's offsets are out of order or past the code";
        if (e.file < 0 || static_cast<size_t>(e.file) >= m.files.size())
            return "the line table names a source file the program does not list";
        if (e.line < 1) return "the line table holds a line number below 1";
        last = e.offset;
    }
    return {};
}

}  // namespace

std::vector<uint8_t> write_program(const ProgramImage &m) {
    Writer body;
    body.i32(m.stack_capacity);
    body.i32(m.slice_budget);
    body.u32(static_cast<uint32_t>(m.code.size()));
    for (int32_t w : m.code) body.i32(w);
    body.texts(m.int_names);
    body.u32(static_cast<uint32_t>(m.int_init.size()));
    for (int32_t v : m.int_init) body.i32(v);
    body.texts(m.float_names);
    body.u32(static_cast<uint32_t>(m.float_init.size()));
    for (float v : m.float_init) body.f32(v);
    body.texts(m.string_names);
    body.texts(m.string_init);
    body.texts(m.files);
    body.u32(static_cast<uint32_t>(m.lines.size()));
    for (const LineEntry &e : m.lines) {
        body.i32(e.offset);
        body.i32(e.file);
        body.i32(e.line);
    }

    Writer file;
    // The four parts here must stay in this order and add up to kHeaderSize; read_program() finds
    // them at offsets 0, 4, 8 and 12.
    file.bytes.assign(kProgramMagic, kProgramMagic + 4);
    file.u32(kProgramVersion);
    file.u32(static_cast<uint32_t>(body.bytes.size()));
    file.u32(crc32(body.bytes.data(), body.bytes.size()));
    file.bytes.insert(file.bytes.end(), body.bytes.begin(), body.bytes.end());
    return file.bytes;
}

bool is_program_file(const uint8_t *data, size_t size) {
    return size >= 4 && std::memcmp(data, kProgramMagic, 4) == 0;
}

bool read_program(const uint8_t *data, size_t size, ProgramImage &out, std::string &error) {
    // Cleared first, so a caller never sees an older program in out after a failure.
    out = ProgramImage{};
    if (!is_program_file(data, size)) {
        error = "not a compiled program (no QRBP magic at its start)";
        return false;
    }
    // The reads at offsets 4, 8 and 12 and the subtraction of kHeaderSize below all depend on this
    // check.
    if (size < kHeaderSize) {
        error = "the file ends inside the header";
        return false;
    }
    uint32_t version = le32(data + 4);
    // Tested before the length and the CRC, so that a file of another version gets the message
    // that tells the user to build it again.
    if (version != kProgramVersion) {
        error = "a compiled program of version " + std::to_string(version) + "; this runner reads version " +
                std::to_string(kProgramVersion) + " (build it again from its source)";
        return false;
    }
    uint32_t length = le32(data + 8);
    // The length must match exactly. A file of 100 bytes has to say 84 here.
    if (length != size - kHeaderSize) {
        error = "the file is " + std::to_string(size) + " bytes but its header says " +
                std::to_string(static_cast<uint64_t>(length) + kHeaderSize) + " (cut short or with bytes added)";
        return false;
    }
    const uint8_t *body = data + kHeaderSize;
    // The CRC covers the body only; each header field in front of it has a check of its own.
    if (crc32(body, length) != le32(data + 12)) {
        error = "the file is damaged (its checksum does not match its contents)";
        return false;
    }

    // Filled aside and moved to out at the very end, so a failure halfway leaves out empty.
    ProgramImage m;
    Reader r(body, length);
    m.stack_capacity = r.i32("the stack capacity");
    m.slice_budget = r.i32("the slice budget");
    // A failed count gives 0, so the reserve and the loop below do nothing. A good one is bounded
    // by the bytes left, which also bounds the memory reserved.
    size_t n = r.count("code words", 4);
    m.code.reserve(n);
    for (size_t i = 0; i < n && r.ok(); ++i) m.code.push_back(r.i32("the code"));
    r.texts("integer variable names", m.int_names);
    n = r.count("integer initial values", 4);
    for (size_t i = 0; i < n && r.ok(); ++i) m.int_init.push_back(r.i32("the integer initial values"));
    r.texts("float variable names", m.float_names);
    n = r.count("float initial values", 4);
    for (size_t i = 0; i < n && r.ok(); ++i) m.float_init.push_back(r.f32("the float initial values"));
    r.texts("string variable names", m.string_names);
    r.texts("string initial values", m.string_init);
    r.texts("source file names", m.files);
    // Each entry is three 32-bit numbers, hence 12 bytes.
    n = r.count("line table entries", 12);
    for (size_t i = 0; i < n && r.ok(); ++i) {
        LineEntry e;
        e.offset = r.i32("the line table");
        e.file = r.i32("the line table");
        e.line = r.i32("the line table");
        m.lines.push_back(e);
    }
    // Bytes left over mean that the counts do not describe the whole body, even though its CRC is
    // right.
    if (r.ok() && r.left() != 0) r.fail(std::to_string(r.left()) + " bytes follow the line table");
    // check() runs only on an image that was read whole; otherwise the reader's message is the one
    // passed on.
    std::string bad = r.ok() ? check(m) : r.error();
    if (!bad.empty()) {
        error = bad;
        return false;
    }
    out = std::move(m);
    return true;
}

}  // namespace quorb::host
