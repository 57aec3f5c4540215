// The whole load of a picture file and the last-load record.
#include "imageload/decode/loader.h"

namespace quorb::imageload {

ImageLoadState image_load_state;

namespace {
void record(ImageLoadState &state, const Picture &pic) {
    state.last_load[0] = pic.width;
    state.last_load[1] = pic.height;
    state.last_load[2] = pic.depth;
    state.last_load[3] = pic.palette;
}
}  // namespace

Block load_image(Source &src, int32_t file_size, Memory &mem, ImageLoadState &state) {
    for (int32_t &v : state.last_load) v = 0;
    Picture bmp;
    if (load_bmp(src, mem, bmp)) {
        record(state, bmp);
        return bmp.pixels;
    }
    // The PNG loader starts where the TGA loader left the file.
    Picture tga, png;
    bool have_tga = load_tga(src, mem, tga);
    if (have_tga) record(state, tga);
    if (load_png(src, file_size, mem, state.errors, png)) {
        if (have_tga) mem.release(tga.pixels);  // not handed to anyone: it would leak
        record(state, png);
        return png.pixels;
    }
    return have_tga ? tga.pixels : Block{};
}

int32_t query_last_load(const ImageLoadState &state, int32_t which) {
    return which >= 0 && which < 4 ? state.last_load[which] : 0;
}

}  // namespace quorb::imageload
