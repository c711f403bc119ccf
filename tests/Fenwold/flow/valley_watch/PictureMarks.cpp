/*
 * Paints each mark straight into the picture's pixels in list order, so where two rings overlap
 * the later mark's colour stays.
 */
#include "PictureMarks.h"

#include <cmath>
#include <cstdlib>

namespace valley_watch {

void drawMarks(testing_support::TgaPixels& picture, const std::vector<Mark>& marks) {
  constexpr int OUTER = 6, INNER = 4;
  for (const Mark& m : marks) {
    const int cx = static_cast<int>(std::lround(m.x)), cy = static_cast<int>(std::lround(m.y));
    for (int dy = -OUTER; dy <= OUTER; ++dy)
      for (int dx = -OUTER; dx <= OUTER; ++dx) {
        // Skips the 9 by 9 middle, so the unit under the mark stays visible.
        if (std::abs(dx) <= INNER && std::abs(dy) <= INNER) continue;
        const int x = cx + dx, y = cy + dy;
        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) continue;
        picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = m.colour;
      }
  }
}

}  // namespace valley_watch
