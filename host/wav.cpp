/*
 * Turns RIFF/WAVE bytes into interleaved signed 16-bit samples. load_wav_file reads a whole file
 * into memory and hands it to parse_wav, which walks the chunks with a Reader, fills a Format
 * through read_format and converts the first data chunk it meets. The format chunk has to come
 * before the data chunk, since its fields decide how the sample bytes are read. A failure travels
 * up as false with a phrase in why, and load_wav_file puts the file's name in front of it.
 */
#include "wav.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace quorb::host {
namespace {

// A reader over the input that never reads past its end.
class Reader {
public:
    Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    size_t left() const { return size_ - at_; }
    bool u16(uint16_t &v) {
        if (left() < 2) return false;
        // Low byte first: 0x44 0xAC gives 0xAC44, 44100.
        v = static_cast<uint16_t>(data_[at_] | data_[at_ + 1] << 8);
        at_ += 2;
        return true;
    }
    bool u32(uint32_t &v) {
        if (left() < 4) return false;
        // Each byte is widened to unsigned before its shift, since a byte of 0x80 or more shifted
        // by 24 would not fit a signed int.
        v = static_cast<uint32_t>(data_[at_]) | static_cast<uint32_t>(data_[at_ + 1]) << 8 |
            static_cast<uint32_t>(data_[at_ + 2]) << 16 | static_cast<uint32_t>(data_[at_ + 3]) << 24;
        at_ += 4;
        return true;
    }
    // The added zero byte lets callers compare the four characters with strcmp.
    bool tag(char (&t)[5]) {
        if (left() < 4) return false;
        std::memcpy(t, data_ + at_, 4);
        t[4] = 0;
        at_ += 4;
        return true;
    }
    bool skip(size_t n) {
        if (left() < n) return false;
        at_ += n;
        return true;
    }
    const uint8_t *here() const { return data_ + at_; }

private:
    const uint8_t *data_;
    size_t size_;
    // Never passes size_, because each method checks left() before it advances; otherwise the
    // subtraction in left() would wrap.
    size_t at_ = 0;
};

// The format chunk's fields that matter.
struct Format {
    uint16_t tag = 0, channels = 0, block_align = 0, bits = 0;
    uint32_t rate = 0;
};

constexpr uint16_t kPcm = 1, kExtensible = 0xFFFE;

// Takes the Reader by value, so the caller's position does not move. On failure f may be partly
// filled.
bool read_format(Reader chunk, uint32_t size, Format &f, std::string &why) {
    // Read only to get past it to the fields behind; its value is not checked.
    uint32_t byte_rate = 0;
    if (size < 16 || !chunk.u16(f.tag) || !chunk.u16(f.channels) || !chunk.u32(f.rate) || !chunk.u32(byte_rate) ||
        !chunk.u16(f.block_align) || !chunk.u16(f.bits)) {
        why = "its format chunk is too short";
        return false;
    }
    if (f.tag == kExtensible) {
        // cbSize, valid bits, channel mask, then the sub-format GUID whose
        // first two bytes are the format tag.
        uint16_t extra = 0, valid = 0, sub = 0;
        uint32_t mask = 0;
        // 40 is the 16 basic bytes, the 2 of cbSize and the 22 it must at least announce.
        if (size < 40 || !chunk.u16(extra) || extra < 22 || !chunk.u16(valid) || !chunk.u32(mask) ||
            !chunk.u16(sub)) {
            why = "its extensible format chunk is too short";
            return false;
        }
        // From here the extensible form passes the same checks as the plain one.
        f.tag = sub;
    }
    if (f.tag != kPcm) {
        why = "its samples are not PCM (format " + std::to_string(f.tag) + ")";
        return false;
    }
    if (f.channels != 1 && f.channels != 2) {
        why = "it has " + std::to_string(f.channels) + " channels (1 or 2 are read)";
        return false;
    }
    if (f.bits != 8 && f.bits != 16) {
        why = "it has " + std::to_string(f.bits) + "-bit samples (8 or 16 are read)";
        return false;
    }
    if (f.rate < kMinWavRate || f.rate > kMaxWavRate) {
        why = "its rate " + std::to_string(f.rate) + " is outside 1 to 1000000 frames a second";
        return false;
    }
    // 16-bit stereo needs 2 * (16 / 8) = 4. Once this holds, block_align is 1, 2 or 4, so
    // parse_wav can divide by it.
    if (f.block_align != f.channels * (f.bits / 8)) {
        why = "its block size " + std::to_string(f.block_align) + " does not fit its channels and bits";
        return false;
    }
    return true;
}

}  // namespace

bool parse_wav(const uint8_t *data, size_t size, SoundData &out, std::string &why) {
    out = SoundData{};
    Reader r(data, size);
    char tag[5];
    uint32_t riff_size = 0;
    // riff_size is read but not used; the walk is bounded by the real input size.
    if (!r.tag(tag) || std::strcmp(tag, "RIFF") != 0 || !r.u32(riff_size) || !r.tag(tag) ||
        std::strcmp(tag, "WAVE") != 0) {
        why = "not a WAV file (no RIFF WAVE header)";
        return false;
    }
    Format f;
    bool have_format = false;
    for (;;) {
        uint32_t chunk_size = 0;
        if (r.left() == 0) {
            why = have_format ? "it has no data chunk" : "it has no format chunk";
            return false;
        }
        if (!r.tag(tag) || !r.u32(chunk_size)) {
            why = "a chunk header runs past the end of the file";
            return false;
        }
        // Past this check the chunk lies wholly in the input, so the sample loops and the skip
        // below stay inside it.
        if (chunk_size > r.left()) {
            why = std::string("its '") + tag + "' chunk runs past the end of the file";
            return false;
        }
        Reader chunk(r.here(), chunk_size);
        if (std::strcmp(tag, "fmt ") == 0) {
            if (have_format) {
                why = "it has two format chunks";
                return false;
            }
            if (!read_format(chunk, chunk_size, f, why)) return false;
            have_format = true;
        } else if (std::strcmp(tag, "data") == 0) {
            if (!have_format) {
                why = "its data chunk comes before the format chunk";
                return false;
            }
            // A trailing partial frame is dropped: 10 bytes at block size 4 make 2 frames.
            size_t frames = chunk_size / f.block_align;
            if (frames == 0) {
                why = "it has no samples";
                return false;
            }
            // Filled apart from out, so out stays empty if the allocation fails.
            SoundData s;
            s.rate = static_cast<int32_t>(f.rate);
            s.channels = f.channels;
            const size_t count = frames * f.channels;
            try {
                s.samples.resize(count);
            } catch (const std::bad_alloc &) {
                why = "there is not enough memory for its samples";
                return false;
            }
            const uint8_t *p = r.here();
            if (f.bits == 8) {
                // 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
                for (size_t i = 0; i < count; ++i) s.samples[i] = static_cast<int16_t>((p[i] - 128) * 256);
            } else {
                for (size_t i = 0; i < count; ++i)
                    s.samples[i] = static_cast<int16_t>(static_cast<uint16_t>(p[2 * i] | p[2 * i + 1] << 8));
            }
            out = std::move(s);
            return true;
        }
        // Other chunks are skipped; an odd size has a pad byte (which a
        // file may leave off at its very end).
        r.skip(chunk_size);
        // With the pad byte left off, this skip fails harmlessly and the next pass finds nothing
        // left.
        if (chunk_size & 1) r.skip(1);
    }
}

bool load_wav_file(const std::string &path, SoundData &out, std::string &why) {
    // Cleared here as well, since the failures below return before parse_wav runs.
    out = SoundData{};
    // Sounds beyond this are refused rather than read into memory.
    constexpr long kMaxFile = 256L << 20;
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) {
        why = "cannot open the sound file " + path;
        return false;
    }
    std::vector<uint8_t> bytes;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(file) : -1;
    ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok && size > kMaxFile) {
        std::fclose(file);
        why = "the sound file " + path + " is larger than 256 MiB";
        return false;
    }
    if (ok) {
        try {
            bytes.resize(static_cast<size_t>(size));
        } catch (const std::bad_alloc &) {
            std::fclose(file);
            why = "there is not enough memory to read the sound file " + path;
            return false;
        }
        // An empty file skips the read and goes on to parse_wav, which refuses it for lacking a
        // header.
        ok = size == 0 || std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    if (!ok) {
        why = "cannot read the sound file " + path;
        return false;
    }
    std::string reason;
    if (!parse_wav(bytes.data(), bytes.size(), out, reason)) {
        why = "the sound file " + path + " cannot be played: " + reason;
        return false;
    }
    return true;
}

}  // namespace quorb::host
