/*
 * Packs the picture's pixels into a plain red, green, blue byte array and hands it to libpng's
 * simplified writer, which creates the file.
 */
#include "support/PngFile.h"

#include <png.h>

#include <vector>

namespace testing_support {

bool writePng(const std::string& path, const TgaPixels& picture) {
  if (!picture.ok()) return false;
  std::vector<unsigned char> rgb;
  rgb.reserve(picture.pixels.size() * 3);
  for (const Rgb& p : picture.pixels) rgb.insert(rgb.end(), {p.r, p.g, p.b});
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng the rows are packed without padding, as built above: 15 bytes a
  // row for a width of 5.
  const bool written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return written;
}

}  // namespace testing_support
