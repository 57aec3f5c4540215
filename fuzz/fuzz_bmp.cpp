// The BMP loader reading through a source over the input.
#include "fuzz_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzzing::fuzz_source_loader(data, size, quorb::imageload::load_bmp);
}
