// A compiled program on disk: what `quorb build` writes and `quorb run`
// reads back without the source. The layout is in docs/program-file.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/image.h"

namespace quorb::host {

// The file's first four bytes.
inline constexpr char kProgramMagic[4] = {'Q', 'R', 'B', 'P'};
inline constexpr uint32_t kProgramVersion = 1;

// The container of an image, byte for byte.
std::vector<uint8_t> write_program(const ProgramImage &image);

// True when the bytes start with the container's magic (whatever follows).
bool is_program_file(const uint8_t *data, size_t size);

// Reads a container back. Every count and length is checked against the end
// of the input before anything is taken from it; false with a message (that
// never quotes the input's bytes) when the file is not a sound program.
bool read_program(const uint8_t *data, size_t size, ProgramImage &out, std::string &error);

}  // namespace quorb::host
