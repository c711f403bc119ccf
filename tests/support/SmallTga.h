#pragma once
// The smallest texture file the tests need: a 4 x 4 grey 32-bit TGA, stored top first.
#include <string>

namespace testing_support {

inline std::string smallTga() {
  std::string file(18, '\0');
  file[2] = 2;    // uncompressed true colour
  file[12] = 4;   // width
  file[14] = 4;   // height
  file[16] = 32;  // bits a pixel
  file[17] = 8;   // alpha bits
  return file + std::string(4 * 4 * 4, static_cast<char>(200));
}

}  // namespace testing_support
