// PNG decoding of a whole file in memory.
#include "fuzz_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::CappedMemory mem;
    quorb::imageload::ErrorList errors;
    quorb::imageload::Picture pic;
    if (quorb::imageload::decode_png(data, size, mem, errors, pic)) {
        if (pic.width <= 0 || pic.height <= 0 || !pic.pixels.data || errors.count) __builtin_trap();
        mem.release(pic.pixels);
    } else if (errors.count == 0) {
        __builtin_trap();  // a failure always says why
    }
    mem.check();
    return 0;
}
