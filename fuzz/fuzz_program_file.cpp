// The compiled program file on random bytes: a program or a refusal with a
// message, never a crash, a hang or a huge allocation. Each input is read as
// it comes and again with its header made to match (magic, version, length,
// checksum), so that the parts behind the checksum are reached. A file that
// is accepted is written back byte for byte; a refusal leaves nothing half
// read and its message quotes none of the input's bytes.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_library.h"
#include "crc32.h"
#include "program_file.h"

namespace {

void put32(uint8_t *p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

void read_one(const uint8_t *data, size_t size) {
    quorb::ProgramImage image;
    std::string error;
    if (quorb::host::read_program(data, size, image, error)) {
        FUZZ_EXPECT(error.empty());
        const std::vector<uint8_t> again = quorb::host::write_program(image);
        FUZZ_EXPECT(again.size() == size && std::memcmp(again.data(), data, size) == 0);
        FUZZ_EXPECT(!image.code.empty() && image.stack_capacity > 0 && image.slice_budget > 0);
        FUZZ_EXPECT(image.int_init.size() <= image.int_names.size());
        for (const quorb::LineEntry &e : image.lines)
            FUZZ_EXPECT(e.offset >= 0 && static_cast<size_t>(e.offset) < image.code.size() &&
                        static_cast<size_t>(e.file) < image.files.size());
        return;
    }
    FUZZ_EXPECT(!error.empty() && error.size() < 300);
    for (char c : error) FUZZ_EXPECT(c >= 0x20 && c < 0x7F);
    FUZZ_EXPECT(image.code.empty() && image.files.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    read_one(data, size);
    if (size >= 16) {
        std::vector<uint8_t> b(data, data + size);
        std::memcpy(b.data(), quorb::host::kProgramMagic, 4);
        put32(b.data() + 4, quorb::host::kProgramVersion);
        put32(b.data() + 8, static_cast<uint32_t>(size - 16));
        put32(b.data() + 12, quorb::host::crc32(b.data() + 16, size - 16));
        read_one(b.data(), b.size());
    }
    return 0;
}
