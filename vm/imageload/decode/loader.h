// The picture loaders: BMP, TGA and PNG into packed pixel blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imageload/decode/input.h"

namespace quorb::imageload {

// Memory handed out for a picture (a bank in the library): id names it to
// its owner, data is zero-filled, null when it could not be had.
struct Block {
    int32_t id = 0;
    uint8_t *data = nullptr;
};

// Where loaders get the memory they hand back (and the file copy of PNG).
class Memory {
public:
    virtual Block acquire(uint32_t size) = 0;
    virtual void release(const Block &block) = 0;

protected:
    ~Memory() = default;
};

// Largest block a loader asks for: sizes are signed 32-bit in the bank table.
constexpr uint64_t kMaxBlock = 0x7FFFFFFF;

// A loaded picture: rows top first, packed. Depth 32: 4-byte words
// 0x??RRGGBB; 24: bytes red, green, blue; 15: the file's 16-bit words.
struct Picture {
    Block pixels;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    int32_t palette = 0;  // BMP palette images only
};

// Why PNG decoding failed, in the order met; a 65th entry is dropped.
enum PngError : int32_t {
    kPngSignature = 1,
    kPngStoredLength = 3,
    kPngHeader = 4,        // a header value that is not read
    kPngData = 5,          // bad or short compressed data, a bad filter type
    kPngTooLarge = 6,      // does not fit in 32 bits or in memory
    kPngChunks = 7,        // no header, a second header, image data missing, no palette
    kPngPaletteIndex = 8,  // a pixel names an entry past the palette
};

struct ErrorList {
    static constexpr int kCapacity = 64;
    int32_t count = 0;
    int32_t codes[kCapacity] = {};
    void clear() { count = 0; }
    void add(int32_t code) {
        if (count < kCapacity) codes[count++] = code;
    }
};

// The subsystem's process-wide state: the last-load record (width, height,
// depth, palette size) and the PNG error list.
struct ImageLoadState {
    int32_t last_load[4] = {};
    ErrorList errors;
};
extern ImageLoadState image_load_state;

// Each loader starts at the source's current position. On failure it puts
// the position back, releases what it acquired and returns false.
bool load_bmp(Source &src, Memory &mem, Picture &pic);
bool load_tga(Source &src, Memory &mem, Picture &pic);
// Reads up to file_size bytes from the current position into a block and
// decodes them.
bool load_png(Source &src, int32_t file_size, Memory &mem, ErrorList &errors, Picture &pic);
// Decodes a PNG file held in memory.
bool decode_png(const uint8_t *data, size_t size, Memory &mem, ErrorList &errors, Picture &pic);

// The whole load of a file open at position 0: BMP, else TGA and PNG (the
// PNG result winning). Sets the state's last-load record.
Block load_image(Source &src, int32_t file_size, Memory &mem, ImageLoadState &state);
int32_t query_last_load(const ImageLoadState &state, int32_t which);

}  // namespace quorb::imageload
