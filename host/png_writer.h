// Writes a picture of the display as a PNG file.
#pragma once

#include <string>

#include "display.h"

namespace quorb::host {

// False with a message when the file cannot be written.
bool write_png(const std::string &path, const Picture &picture, std::string &error);

}  // namespace quorb::host
