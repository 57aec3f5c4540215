// Writes a picture of the display as a PNG file.
#pragma once

#include <string>

#include "display.h"

namespace quorb::host {

// Whether this build of the host can write PNG files at all.
bool png_output_available();

// False with a message when the file cannot be written (or PNG output is
// not built in).
bool write_png(const std::string &path, const Picture &picture, std::string &error);

}  // namespace quorb::host
