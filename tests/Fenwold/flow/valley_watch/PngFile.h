#pragma once
// A picture kept as a PNG (8-bit RGB, no interlace): the watch's pictures are looked at in an
// image viewer, where the screenshots' TGA files are not shown, and squeezed they take a
// tenth of the room.
#include "support/TgaPixels.h"

#include <string>

namespace valley_watch {

// False when the file cannot be written whole.
bool writePng(const std::string& path, const testing_support::TgaPixels& picture);

}  // namespace valley_watch
