#pragma once
// A picture test's pixels written as a PNG, for a person to look at what a test saw.
#include "support/TgaPixels.h"

#include <string>

namespace testing_support {

// 8-bit RGB, rows top first; false when the picture is empty or the file cannot be written.
bool writePng(const std::string& path, const TgaPixels& picture);

}  // namespace testing_support
