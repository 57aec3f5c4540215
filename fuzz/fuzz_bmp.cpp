// The BMP loader reading through a source over the input.
#include "fuzz_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::CappedMemory mem;
    quorb::imageload::MemorySource src(data, size);
    quorb::imageload::Picture pic;
    if (quorb::imageload::load_bmp(src, mem, pic)) {
        if (pic.width <= 0 || pic.height <= 0 || !pic.pixels.data) __builtin_trap();
        mem.release(pic.pixels);
    } else if (src.tell() != 0) {
        __builtin_trap();  // the position goes back on failure
    }
    mem.check();
    return 0;
}
