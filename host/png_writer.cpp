#include "png_writer.h"

#include <cstdio>

#if QUORB_HOST_PNG
#include <png.h>
#endif

namespace quorb::host {

#if QUORB_HOST_PNG

bool png_output_available() { return true; }

namespace {

// libpng reports errors through a longjmp back into write_png; the message
// is kept for the caller.
void on_error(png_structp png, png_const_charp message) {
    *static_cast<std::string *>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

}  // namespace

bool write_png(const std::string &path, const Picture &picture, std::string &error) {
    if (picture.width <= 0 || picture.height <= 0) {
        error = "empty picture";
        return false;
    }
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot create " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const size_t row_bytes = static_cast<size_t>(picture.width) * 3;
        for (int32_t y = 0; y < picture.height; ++y)
            png_write_row(png, picture.rgb.data() + static_cast<size_t>(y) * row_bytes);
        png_write_end(png, nullptr);
        ok = true;
    } else if (error.empty()) {
        error = "out of memory";
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = "cannot write " + path;
    }
    return ok;
}

#else

bool png_output_available() { return false; }

bool write_png(const std::string &, const Picture &, std::string &error) {
    error = "this build of the host writes no PNG files";
    return false;
}

#endif

}  // namespace quorb::host
