/*
 * Records what a run receives from outside, as tagged little-endian entries behind a header, and
 * plays it back in the same order. Each Recorder method builds one entry in entry_ and hands it to
 * the file through commit(). Replay::load() parses and checks the whole recording up front;
 * frame(), clock() and stop() then take entries one by one through the shared position next_. The
 * header holds a hash of the program, so a recording is only replayed against the program it came
 * from. Writer and loader must agree on every field, with kVersion to tell layouts apart.
 */
#include "replay.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace quorb::host {
namespace {

constexpr char kMagic[8] = {'Q', 'U', 'O', 'R', 'B', 'R', 'E', 'C'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeader = 8 + 4 + 8;

// FRAME flags.
constexpr uint8_t kPointerIn = 1, kMoved = 2, kLost = 4;

// The 64-bit FNV-1a hash: each byte is mixed in before the multiplication, so the order of the
// bytes matters.
struct Fnv {
    uint64_t h = 0xcbf29ce484222325ull;
    void bytes(const void *p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t *>(p)[i]) * 0x100000001b3ull;
    }
    void word(uint32_t v) {
        // Split by shifts, so the hash is the same whatever the machine's byte order.
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        bytes(b, 4);
    }
};

// Little-endian reads over the loaded bytes; any read past the end marks
// the reader failed.
struct Reader {
    const std::string &data;
    size_t at = 0;
    bool failed = false;
    bool has(size_t n) {
        // at never passes the end, so the subtraction cannot wrap. Once failed is set it stays
        // set, and later reads give 0 without moving.
        if (data.size() - at < n) failed = true;
        return !failed;
    }
    uint8_t u8() { return has(1) ? static_cast<uint8_t>(data[at++]) : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{u8()} << (8 * i);
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
};

}  // namespace

// Covers the code, the initial values, the stack capacity and the slice budget. Variable names,
// source files and the line table are left out, so programs that differ only there share their
// recordings.
uint64_t program_hash(const ProgramImage &image) {
    Fnv f;
    f.word(static_cast<uint32_t>(image.code.size()));
    for (int32_t w : image.code) f.word(static_cast<uint32_t>(w));
    f.word(static_cast<uint32_t>(image.int_init.size()));
    for (int32_t v : image.int_init) f.word(static_cast<uint32_t>(v));
    f.word(static_cast<uint32_t>(image.float_init.size()));
    for (float v : image.float_init) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        f.word(bits);
    }
    f.word(static_cast<uint32_t>(image.string_init.size()));
    for (const std::string &s : image.string_init) {
        // The length goes in before the bytes, so that "ab", "c" and "a", "bc" do not feed the
        // hash the same data.
        f.word(static_cast<uint32_t>(s.size()));
        f.bytes(s.data(), s.size());
    }
    f.word(static_cast<uint32_t>(image.stack_capacity));
    f.word(static_cast<uint32_t>(image.slice_budget));
    return f.h;
}

bool Recorder::open(const std::string &path, uint64_t hash, std::string &why) {
    finish();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        why = path + ": cannot write the recording: " + std::strerror(errno);
        return false;
    }
    failed_ = false;
    put(kMagic, sizeof kMagic);
    i32(static_cast<int32_t>(kVersion));
    // The hash goes out as two halves, low half first; load() joins them in the same order.
    i32(static_cast<int32_t>(hash));
    i32(static_cast<int32_t>(hash >> 32));
    commit();
    if (failed_) {
        why = path + ": cannot write the recording";
        finish();
        return false;
    }
    return true;
}

// Only gathers bytes in memory; nothing reaches the file before commit().
void Recorder::put(const void *data, size_t n) { entry_.append(static_cast<const char *>(data), n); }

// Each entry goes to the file whole, at once: a run that dies leaves a
// recording of whole entries.
void Recorder::commit() {
    // The flush hands the entry to the system at once instead of leaving it in the buffer. A
    // failure is only noted in failed_, so the run goes on and finish() returns false.
    if (file_ && (std::fwrite(entry_.data(), 1, entry_.size(), file_) != entry_.size() || std::fflush(file_) != 0))
        failed_ = true;
    entry_.clear();
}

void Recorder::i32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    put(b, 4);
}

void Recorder::frame(const Input &in) {
    // Without an open file this does nothing, so callers need not ask whether a recording is on.
    if (!file_) return;
    u8(static_cast<uint8_t>(Record::FRAME));
    u8(static_cast<uint8_t>((in.pointer_in ? kPointerIn : 0) | (in.moved ? kMoved : 0) | (in.lost ? kLost : 0)));
    i32(in.pointer_x);
    i32(in.pointer_y);
    i32(in.move_wheel);
    uint8_t buttons = 0;
    for (int k = 0; k < 4; ++k)
        if (in.buttons[k]) buttons = static_cast<uint8_t>(buttons | (1u << k));
    u8(buttons);
    i32(in.close_requests);
    // The rectangle is there only when the moved flag is set, and load() must decide by the same
    // flag or every later field would shift.
    if (in.moved) {
        i32(in.x);
        i32(in.y);
        i32(in.width);
        i32(in.height);
    }
    // Counts beyond 16 bits cannot come from one frame of a person; cut.
    const size_t keys = in.keys.size() < 0xFFFF ? in.keys.size() : 0xFFFF;
    // Low byte first: 300 keys are stored as 2C 01.
    u8(static_cast<uint8_t>(keys));
    u8(static_cast<uint8_t>(keys >> 8));
    for (size_t i = 0; i < keys; ++i) {
        u8(in.keys[i].code);
        u8(in.keys[i].down ? 1 : 0);
    }
    const size_t typed = in.typed.size() < 0xFFFF ? in.typed.size() : 0xFFFF;
    u8(static_cast<uint8_t>(typed));
    u8(static_cast<uint8_t>(typed >> 8));
    put(in.typed.data(), typed);
    commit();
}

void Recorder::clock(uint8_t which, int32_t value) {
    if (!file_) return;
    u8(static_cast<uint8_t>(Record::CLOCK));
    u8(which);
    i32(value);
    commit();
}

void Recorder::stop() {
    if (!file_) return;
    u8(static_cast<uint8_t>(Record::STOP));
    commit();
}

bool Recorder::finish() {
    if (!file_) return true;
    // The end mark tells load() that the run finished; without it the recording counts as cut.
    u8(static_cast<uint8_t>(Record::END));
    commit();
    bool ok = !failed_ && std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
}

bool Replay::load(const std::string &path, uint64_t hash, std::string &why) {
    // Everything from an earlier load is reset first, and loaded_ turns true only after the last
    // check.
    loaded_ = false;
    cut_ = false;
    entries_.clear();
    next_ = 0;
    frames_ = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        why = path + ": cannot open the recording";
        return false;
    }
    const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The size check covers the whole header, so the version and the hash can be read below
    // without a test of their own.
    if (data.size() < kHeader || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0) {
        why = path + ": not a recording of a run (it does not start with QUORBREC)";
        return false;
    }
    Reader r{data, sizeof kMagic};
    if (uint32_t version = r.u32(); version != kVersion) {
        why = path + ": a recording of version " + std::to_string(version) + "; this runner reads version " +
              std::to_string(kVersion);
        return false;
    }
    uint64_t recorded = r.u32();
    recorded |= uint64_t{r.u32()} << 32;
    if (recorded != hash) {
        why = path + ": recorded from another program (or another version of this one)";
        return false;
    }
    bool ended = false;
    while (!r.failed && !ended && r.at < data.size()) {
        // Kept for the error message, which names the byte where the broken entry begins.
        const size_t start = r.at;
        Entry e{};
        e.kind = static_cast<Record>(r.u8());
        switch (e.kind) {
        case Record::FRAME: {
            Input &in = e.input;
            uint8_t flags = r.u8();
            in.pointer_in = flags & kPointerIn;
            in.moved = flags & kMoved;
            in.lost = flags & kLost;
            in.pointer_x = r.i32();
            in.pointer_y = r.i32();
            in.move_wheel = r.i32();
            uint8_t buttons = r.u8();
            for (int k = 0; k < 4; ++k) in.buttons[k] = buttons & (1u << k) ? 128 : 0;
            in.close_requests = r.i32();
            // Without the flag the rectangle stays at the zeros of a fresh Input.
            if (in.moved) {
                in.x = r.i32();
                in.y = r.i32();
                in.width = r.i32();
                in.height = r.i32();
            }
            uint16_t keys = r.u16();
            // Testing failed in the loop stops a large count in a short file at the first missing
            // byte.
            for (uint16_t i = 0; i < keys && !r.failed; ++i) {
                KeyEvent k;
                k.code = r.u8();
                uint8_t down = r.u8();
                // A value other than 0 or 1 was not written by frame(), so it is taken as damage.
                if (down > 1) r.failed = true;
                k.down = down == 1;
                in.keys.push_back(k);
            }
            uint16_t typed = r.u16();
            // Checked in one step before the copy, so the text is taken whole or not at all.
            if (r.has(typed)) {
                in.typed = data.substr(r.at, typed);
                r.at += typed;
            }
            // Unknown flag bits are refused, since they could mean fields this loader would
            // misread.
            if (flags & ~(kPointerIn | kMoved | kLost)) r.failed = true;
            break;
        }
        case Record::CLOCK:
            e.which = r.u8();
            e.value = r.i32();
            if (e.which != kClockMillis && e.which != kClockFrameRate) r.failed = true;
            break;
        case Record::STOP: break;
        case Record::END: ended = true; break;
        default: r.failed = true;
        }
        // One test serves all kinds of entry, as every read and check above only sets the flag. A
        // half-written entry ends here too: after the 20-byte header, a clock entry takes 6 bytes,
        // so a file of 25 bytes is refused with byte 20 named, while one of 26 loads as cut.
        if (r.failed) {
            why = path + ": broken recording: entry at byte " + std::to_string(start) + " cannot be read";
            return false;
        }
        entries_.push_back(std::move(e));
    }
    // A recording run that died leaves whole entries without the end
    // mark: it replays as far as it goes.
    cut_ = !ended;
    // The loop can leave bytes over only by meeting the end mark, so this is not reached by a cut
    // recording.
    if (r.at != data.size()) {
        why = path + ": broken recording: bytes after its end mark";
        return false;
    }
    loaded_ = true;
    return true;
}

// Past the last entry the answer is END, so a cut recording looks finished to the callers; cut_
// tells the two apart.
Record Replay::peek() const { return next_ < entries_.size() ? entries_[next_].kind : Record::END; }

bool Replay::frame(Input &out) {
    // A mismatch takes nothing: the entry stays next, and the caller can still ask for another
    // kind.
    if (peek() != Record::FRAME) return false;
    out = entries_[next_++].input;
    ++frames_;
    return true;
}

bool Replay::clock(uint8_t which, int32_t &value) {
    // The clock must match as well as the kind, so a run that asks for its clocks in another order
    // than recorded gets false, not a wrong value.
    if (peek() != Record::CLOCK || entries_[next_].which != which) return false;
    value = entries_[next_++].value;
    return true;
}

bool Replay::stop() {
    if (peek() != Record::STOP) return false;
    ++next_;
    return true;
}

}  // namespace quorb::host
