// The demo host's screen: a stand-in DirectDraw display in a screen record
// (bank type 8), the images the program made for it, and a picture of the
// display taken at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "standin/standin.h"

namespace quorb::host {

// Rows of 8-bit red, green, blue triples, top row first.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

class Display {
public:
    // The screen a program gets until it opens one of its own.
    static constexpr int32_t kWidth = 640, kHeight = 480;
    static constexpr int32_t kFormat = 4;  // 32-bit display: the picture keeps every colour bit
    static constexpr int32_t kMaxSide = 8192;

    Display() = default;
    ~Display() { close(); }
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;

    // Needs an open memory manager. Makes the screen current. With system,
    // the screen is the system's own DirectDraw where the build has one (the
    // stand-in otherwise). False when the objects or the screen bank cannot
    // be made. The format is a pixel format code, 1 to 5 (565, 555, 24-bit,
    // XRGB, ARGB); an ARGB screen is a 32-bit display whose fourth bytes the
    // drawing keeps as alpha.
    bool open(bool system = false, int32_t width = kWidth, int32_t height = kHeight, int32_t format = kFormat);
    // Deletes the images still alive, then releases the stand-in objects.
    // The screen bank itself goes with the host's VM_FreeALLBanks.
    void close();

    int32_t screen() const { return screen_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t format() const { return format_; }
    // The DirectDraw objects behind the screen, and whether they are the
    // system's own.
    const standin::Screen &objects() const { return objects_; }
    bool system() const { return system_; }
    // Quorb_ImageCreate for this screen, at its depth; the display keeps the
    // image to delete it at close. 0 when the image cannot be made.
    int32_t create_image(int32_t width, int32_t height, int32_t type);
    // A picture file through VM_Image_Load, copied into a new FX image:
    // transparent pixels become the mask colour. 0 when the file cannot be
    // read or the image cannot be made.
    int32_t load_image(int32_t file_name);
    static constexpr int32_t kMaskColour = 0xFF00FF;
    // Quorb_ImageDelete; 1 when it was an image.
    int32_t delete_image(int32_t image);

    // The display's pixels as they are now, read under a lock of the display
    // surface. False when it cannot be locked or has a format with no reader.
    bool snapshot(Picture &out) const;
    // The display's pixel rows as they are now, under a lock: use(pixels,
    // pitch, format code). False when it cannot be locked.
    bool read(const std::function<void(const uint8_t *pixels, int32_t pitch, int32_t format)> &use) const;

private:
    standin::Screen objects_{};
    bool system_ = false;
    int32_t screen_ = 0;
    int32_t width_ = 0, height_ = 0, format_ = 0;
    std::vector<int32_t> images_;
};

// The system's DirectDraw 7 with a display surface of the given size and
// pixel format code (builds with DirectDraw only; false elsewhere or when it
// cannot be made), and its release.
bool open_system_screen(int32_t width, int32_t height, int32_t format, standin::Screen &out);
void close_system_screen(standin::Screen &screen);

}  // namespace quorb::host
