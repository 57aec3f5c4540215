// The channel table and the buffered transfers every file command uses.
#include "files/channel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quorb::files {
namespace {

// Files are reached through numbers that find turns into table entries, so a caller holds no
// pointer into the table, which may move when it grows. open takes a slot from free_slot and
// builds the number; close wipes the slot but leaves it a new generation. Reads drain the
// lookahead before touching the stream, while writes, seeks and stream first give unread lookahead
// back. turn keeps the stream's switches between reading and writing legal.
constexpr int32_t kMaxSlots = 0xFFFF;
// 15 bits, so that the generation shifted left by 16 leaves the number positive; find refuses zero
// and negative numbers.
constexpr uint16_t kMaxGeneration = 0x7FFF;

enum class Last : uint8_t { kNone, kRead, kWrite };

struct Channel {
    std::FILE *file;  // null while the slot is free
    uint16_t generation;
    // kNone after a seek, when either direction may come next.
    Last last;         // the direction of the last transfer on the stream
    bool eof;          // a read at the current position came up short
    // The stream stands at ahead_end, so the channel's own position is ahead_end - ahead_pos bytes
    // before it.
    int32_t ahead_pos, ahead_end;  // lookahead: bytes taken from the stream, not yet read
    uint8_t ahead[4096];
};

struct ChannelTable {
    Channel *slots;
    int32_t count;
};
ChannelTable g_channels{};

// 0x00020003 means slot index 2, generation 2. The file test is needed as well, since a closed
// slot already carries the generation its next channel will get. The pointer holds only until
// free_slot grows the table.
Channel *find(int32_t channel) {
    if (channel <= 0) return nullptr;
    const int32_t slot = (channel & 0xFFFF) - 1;
    const auto generation = static_cast<uint16_t>(channel >> 16);
    if (slot < 0 || slot >= g_channels.count) return nullptr;
    Channel &c = g_channels.slots[slot];
    return c.file && c.generation == generation ? &c : nullptr;
}

int32_t ahead_of(const Channel &c) { return c.ahead_end - c.ahead_pos; }

// The stream's position is the channel's again: lookahead handed back.
void give_back(Channel &c) {
    if (ahead_of(c) > 0) {
        // With 4096 bytes taken from the start of a file and 100 of them read, ftell gives 4096,
        // 3996 are unread, and the stream goes back to 100.
        const long at = std::ftell(c.file) - ahead_of(c);
        std::fseek(c.file, at, SEEK_SET);
        c.last = Last::kNone;
    }
    c.ahead_pos = c.ahead_end = 0;
}

// A stream switching between reading and writing needs a seek in between.
void turn(Channel &c, Last to) {
    // Without this a write would land after the lookahead block. Callers turning to kRead have
    // already used the lookahead up.
    if (to == Last::kWrite) give_back(c);
    if (c.last != Last::kNone && c.last != to) std::fseek(c.file, 0, SEEK_CUR);
    c.last = to;
}

int32_t free_slot() {
    for (int32_t i = 0; i < g_channels.count; ++i)
        if (!g_channels.slots[i].file) return i;
    if (g_channels.count >= kMaxSlots) return -1;
    // 16, 32, 64 and so on; 32768 doubles to 65536 and is cut to 65535, the largest slot the low
    // 16 bits can hold.
    const int32_t n = g_channels.count ? std::min(g_channels.count * 2, kMaxSlots) : 16;
    auto *slots = static_cast<Channel *>(std::realloc(g_channels.slots, static_cast<size_t>(n) * sizeof(Channel)));
    if (!slots) return -1;
    // Zeroed slots have a null file, which marks them free, and generation 0, which open turns
    // into 1.
    std::memset(slots + g_channels.count, 0, static_cast<size_t>(n - g_channels.count) * sizeof(Channel));
    g_channels.slots = slots;
    const int32_t first = g_channels.count;
    g_channels.count = n;
    return first;
}

}  // namespace

int32_t open(const char *name, const char *mode) {
    if (!name || !*name) return 0;
    const int32_t slot = free_slot();
    if (slot < 0) return 0;
    std::FILE *f = std::fopen(name, mode);
    if (!f) return 0;
    Channel &c = g_channels.slots[slot];
    const uint16_t generation = c.generation ? c.generation : 1;
    c = Channel{};
    c.file = f;
    c.generation = generation;
    return static_cast<int32_t>(generation) << 16 | (slot + 1);
}

bool close(int32_t channel) {
    Channel *c = find(channel);
    if (!c) return false;
    std::fclose(c->file);
    // Wraps from 32767 to 1, skipping 0.
    const uint16_t next = c->generation >= kMaxGeneration ? 1 : static_cast<uint16_t>(c->generation + 1);
    *c = Channel{};
    c->generation = next;
    return true;
}

bool is_open(int32_t channel) { return find(channel) != nullptr; }

std::FILE *stream(int32_t channel) {
    Channel *c = find(channel);
    if (!c) return nullptr;
    give_back(*c);
    std::fseek(c->file, 0, SEEK_CUR);
    c->last = Last::kNone;
    return c->file;
}

int32_t read(int32_t channel, void *dest, int32_t count) {
    Channel *c = find(channel);
    if (!c || !dest || count <= 0) return 0;
    auto *d = static_cast<uint8_t *>(dest);
    const int32_t taken = std::min(count, ahead_of(*c));
    if (taken > 0) {
        std::memcpy(d, c->ahead + c->ahead_pos, static_cast<size_t>(taken));
        c->ahead_pos += taken;
        if (taken == count) return count;
    }
    turn(*c, Last::kRead);
    const int32_t rest = count - taken;
    // Large remainders go straight to dest: 3000 bytes with 100 in the lookahead are 100 copied
    // and 2900 read directly.
    if (rest >= static_cast<int32_t>(sizeof c->ahead) / 2) {
        const auto got = static_cast<int32_t>(std::fread(d + taken, 1, static_cast<size_t>(rest), c->file));
        if (got < rest) c->eof = true;
        return taken + got;
    }
    // Small reads (lines, single values) come out of the lookahead, filled a
    // block at a time.
    c->ahead_pos = 0;
    c->ahead_end = static_cast<int32_t>(std::fread(c->ahead, 1, sizeof c->ahead, c->file));
    const int32_t got = std::min(rest, c->ahead_end);
    std::memcpy(d + taken, c->ahead, static_cast<size_t>(got));
    c->ahead_pos = got;
    // Reading exactly up to the end leaves the indicator unset; asking for 10 bytes with 4 left
    // sets it and returns 4.
    if (got < rest) c->eof = true;
    return taken + got;
}

const uint8_t *peek(int32_t channel, int32_t &n) {
    n = 0;
    Channel *c = find(channel);
    if (!c) return nullptr;
    if (ahead_of(*c) == 0) {
        turn(*c, Last::kRead);
        c->ahead_pos = 0;
        c->ahead_end = static_cast<int32_t>(std::fread(c->ahead, 1, sizeof c->ahead, c->file));
        if (c->ahead_end == 0) c->eof = true;
    }
    n = ahead_of(*c);
    return c->ahead + c->ahead_pos;
}

void consume(int32_t channel, int32_t n) {
    // Clamped, so taking a byte at the end of the file does nothing.
    if (Channel *c = find(channel)) c->ahead_pos += std::clamp(n, 0, ahead_of(*c));
}

int32_t write(int32_t channel, const void *src, int32_t count) {
    Channel *c = find(channel);
    if (!c || !src || count <= 0) return 0;
    turn(*c, Last::kWrite);
    c->eof = false;
    return static_cast<int32_t>(std::fwrite(src, 1, static_cast<size_t>(count), c->file));
}

int32_t tell(int32_t channel) {
    const Channel *c = find(channel);
    if (!c) return 0;
    const long at = std::ftell(c->file);
    return at < 0 ? 0 : static_cast<int32_t>(at - ahead_of(*c));
}

bool seek(int32_t channel, int32_t offset) {
    Channel *c = find(channel);
    if (!c || offset < 0) return false;
    // Lookahead handed back first, so that a failed seek leaves the position as it was.
    give_back(*c);
    c->last = Last::kNone;
    c->eof = false;
    return std::fseek(c->file, offset, SEEK_SET) == 0;
}

bool eof_flag(int32_t channel) {
    const Channel *c = find(channel);
    return c && c->eof;
}

void clear_eof_flag(int32_t channel) {
    if (Channel *c = find(channel)) c->eof = false;
}

// Unlike peek, this leaves the channel's end-of-file indicator alone.
bool at_end(int32_t channel) {
    Channel *c = find(channel);
    if (!c) return false;
    if (ahead_of(*c) > 0) return false;
    // Whatever can be read next becomes lookahead.
    turn(*c, Last::kRead);
    c->ahead_pos = 0;
    c->ahead_end = static_cast<int32_t>(std::fread(c->ahead, 1, sizeof c->ahead, c->file));
    if (c->ahead_end > 0) return false;
    // Must be sampled before clearerr, which resets it.
    const bool end = std::feof(c->file) != 0;
    std::clearerr(c->file);
    if (end) return true;
    // A stream that cannot be read (opened for writing): compare with the size.
    const long at = std::ftell(c->file);
    std::fseek(c->file, 0, SEEK_END);
    const long size = std::ftell(c->file);
    std::fseek(c->file, at, SEEK_SET);
    c->last = Last::kNone;
    return at >= size;
}

}  // namespace quorb::files
