/*
 * Opens a DirectDraw screen, wraps it in a VM screen record and moves pixels between that record
 * and the host: picture files into images, the display out to RGB rows. open has to succeed before
 * the rest has a surface to work on. Drawing goes to the VM's current surface, so load_image
 * switches it for its copy and then puts it back. Reading goes through the record's lock, which
 * snapshot and read take only when it is not held already.
 */
#include "display.h"

#include <algorithm>
#include <cstring>

#include "pixel_format.h"
#include "quorb_vm.h"

namespace quorb::host {
namespace {

// One row of pixels of format F to red, green, blue triples.
template <int32_t F>
void row_to_rgb(const uint8_t *src, uint8_t *dst, int32_t width) {
    constexpr int bytes = olvane::FormatTraits<F>::bytes;
    for (int32_t x = 0; x < width; ++x, src += bytes, dst += 3) {
        // The colour comes back as 0xRRGGBB whatever F is, so 0xFF8000 is stored as 255, 128, 0. A
        // fourth byte is dropped here.
        uint32_t c = olvane::read_back<F>(src);
        dst[0] = static_cast<uint8_t>(c >> 16);
        dst[1] = static_cast<uint8_t>(c >> 8);
        dst[2] = static_cast<uint8_t>(c);
    }
}

using RowReader = void (*)(const uint8_t *, uint8_t *, int32_t);
// Indexed by pixel format code, so the order must follow codes 1 to 5. Code 0 is no format, and
// snapshot checks the range before it indexes.
constexpr RowReader kRowReaders[] = {nullptr,
                                     row_to_rgb<olvane::PIXFMT_565>,
                                     row_to_rgb<olvane::PIXFMT_555>,
                                     row_to_rgb<olvane::PIXFMT_RGB24>,
                                     row_to_rgb<olvane::PIXFMT_XRGB>,
                                     row_to_rgb<olvane::PIXFMT_ARGB>};

}  // namespace

bool Display::open(bool system, int32_t width, int32_t height, int32_t format) {
    // The old screen goes before the arguments are checked: a failed open leaves no screen, not
    // the previous one.
    close();
    if (!olvane::valid_format(format) || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return false;
    // DirectDraw knows one 32-bit layout: ARGB is XRGB with the top bytes kept.
    const int32_t surface_format = format == olvane::PIXFMT_ARGB ? olvane::PIXFMT_XRGB : format;
    system_ = system && open_system_screen(width, height, surface_format, objects_);
    if (!system_ && !standin::open_screen(surface_format, width, height, &objects_)) return false;
    screen_ = VM_TypedAlloc(static_cast<int32_t>(sizeof(QuorbScreenRecord)), 8, 0);
    if (screen_ <= 0 || !VM_BankExist(screen_) || !standin::fill_screen_record(VM_BankPtr(screen_), objects_)) {
        close();
        return false;
    }
    auto *record = static_cast<QuorbScreenRecord *>(VM_BankPtr(screen_));
    if (record->lock.format != surface_format) {  // the system gave another format
        close();
        return false;
    }
    // Only after the check above does the record take the requested code. For ARGB the surface was
    // made as 4 and the record now says 5, which is the reader snapshot will choose.
    record->lock.format = format;
    width_ = width;
    height_ = height;
    format_ = format;
    Quorb_SetCurrentSurface(screen_);
    return true;
}

void Display::close() {
    Quorb_SetCurrentSurface(0);
    // Calls Quorb_ImageDelete directly, because delete_image erases from images_ and would break
    // this loop.
    for (int32_t image : images_) Quorb_ImageDelete(image);
    images_.clear();
    if (screen_ > 0) {
        // The VM would otherwise keep drawing into released objects.
        Quorb_UnLockSurface(screen_);
        VM_Free(screen_);
    }
    screen_ = 0;
    width_ = height_ = format_ = 0;
    if (system_) close_system_screen(objects_);
    else if (objects_.ddraw) standin::close_screen(&objects_);
    system_ = false;
}

int32_t Display::create_image(int32_t width, int32_t height, int32_t type) {
    int32_t image = Quorb_ImageCreate(screen_, width, height, Quorb_SurfaceDepth(screen_), type);
    if (image > 0) images_.push_back(image);
    return image;
}

int32_t Display::load_image(int32_t file_name) {
    const int32_t pixels = VM_Image_Load(file_name);
    if (pixels <= 0) return 0;
    // These queries describe the last load, so they must come before another picture is loaded.
    const int32_t width = VM_Image_QueryLastLoad(0), height = VM_Image_QueryLastLoad(1);
    const int32_t depth = VM_Image_QueryLastLoad(2);
    const int32_t image = create_image(width, height, 2);
    if (image > 0) {
        Quorb_ImageMaskColour(image, kMaskColour);
        const int32_t current = Quorb_GetCurrentSurface();
        Quorb_SetCurrentSurface(image);
        const auto *p = static_cast<const uint8_t *>(VM_BankPtr(pixels));
        // The fourth byte of a 32-bit picture is its alpha where a file has
        // one; a picture whose fourth bytes are all 0 has none.
        bool alpha = false;
        if (depth == 32)
            for (int64_t i = 0; i < int64_t{width} * height && !alpha; ++i) alpha = p[i * 4 + 3] != 0;
        // The loaded rows are packed without padding: p simply runs on from one row into the next.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint32_t c;
                if (depth == 32) {
                    std::memcpy(&c, p, 4);
                    p += 4;
                    // With alpha in use, 127 becomes the mask colour and 128 keeps its own colour.
                    // Either way the top byte is cleared.
                    c = alpha && (c >> 24) < 128 ? kMaskColour : c & 0xFFFFFF;
                } else if (depth == 24) {
                    c = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
                    p += 3;
                } else {  // 15: 5-5-5 words
                    uint32_t w = p[0] | (uint32_t{p[1]} << 8);
                    p += 2;
                    // Widens 0 to 31 onto 0 to 255, rounding down: 31 gives 255 and 16 gives 131.
                    c = (((w >> 10) & 31) * 255 / 31) << 16 | (((w >> 5) & 31) * 255 / 31) << 8 | (w & 31) * 255 / 31;
                }
                Quorb_Dot(x, y, static_cast<int32_t>(c), 0);
            }
        Quorb_SetCurrentSurface(current);
    }
    VM_Free(pixels);
    return image;
}

int32_t Display::delete_image(int32_t image) {
    auto it = std::find(images_.begin(), images_.end(), image);
    if (it == images_.end()) return 0;  // not one of ours (or deleted already)
    // Forgotten before it is deleted, so that close does not delete it a second time.
    images_.erase(it);
    return Quorb_ImageDelete(image);
}

bool Display::read(const std::function<void(const uint8_t *, int32_t, int32_t)> &use) const {
    QuorbLockRecord *lock = screen_ > 0 ? Quorb_GetLockBufferPtr(screen_) : nullptr;
    if (!lock) return false;
    // A lock the program already holds is used as it is and left in place; only a lock taken here
    // is released.
    bool locked_here = !lock->locked;
    if (locked_here && !Quorb_LockSurface(screen_)) return false;
    use(lock->pixels, lock->pitch, lock->format);
    if (locked_here) Quorb_UnLockSurface(screen_);
    return true;
}

bool Display::snapshot(Picture &out) const {
    QuorbLockRecord *lock = Quorb_GetLockBufferPtr(screen_);
    if (!lock) return false;
    const int32_t format = lock->format;
    if (format < 1 || format > 5) return false;
    bool locked_here = !lock->locked;
    if (locked_here && !Quorb_LockSurface(screen_)) return false;
    out.width = Quorb_SurfaceWidth(screen_);
    out.height = Quorb_SurfaceHeight(screen_);
    out.rgb.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3, 0);
    const RowReader read_row = kRowReaders[format];
    // Source rows start pitch bytes apart, output rows width * 3: at 640 wide, row 1 goes to byte
    // 1920.
    for (int32_t y = 0; y < out.height; ++y)
        read_row(lock->pixels + static_cast<ptrdiff_t>(y) * lock->pitch,
                 out.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width) * 3, out.width);
    if (locked_here) Quorb_UnLockSurface(screen_);
    return true;
}

}  // namespace quorb::host
