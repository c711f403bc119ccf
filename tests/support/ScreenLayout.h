#pragma once
// Checks of a screen's layout as it was drawn: the boxes of its texts (from the drawing code's
// own queries) must lie inside the window and keep clear of each other; and the device set to
// another display size the way the video options change it.
#include "D3DCore8/D3DCore.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

struct DisplaySize {
  std::uint32_t width, height;
};

inline const DisplaySize LAYOUT_SIZES[] = {{640, 480}, {1024, 768}, {1920, 1080}};

// "640x480": the size's part of a parameterised case's name.
inline std::string sizeName(const DisplaySize& size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The current device changed to full screen at width x height (32-bit), so that a screenshot
// (the front buffer) is the whole picture at any size; false when the adapter has no such mode.
inline bool changeDisplaySize(const DisplaySize& size) {
  const std::int32_t mode = D3DCore.FindMode(0, 0, size.width, size.height);
  if (mode < 0) return false;
  const std::int32_t format = D3DCore.FindModeDepth(0, 0, mode, 32);
  if (format < 0) return false;
  D3DCore.FullScreen = 1;
  D3DCore.PresentParams.Windowed = FALSE;
  D3DCore.PresentParams.FullScreen_RefreshRateInHz = 60;
  D3DCore.ChangeDisplayMode(0, 0, mode, format, 0);
  return D3DCore.GetScreenWidth() == size.width && D3DCore.GetScreenHeight() == size.height;
}

struct DrawnBox {
  std::string name;
  float left, top, right, bottom;
};

inline std::string describe(const DrawnBox& b) {
  std::ostringstream out;
  out << '"' << b.name << "\" (" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
  return out.str();
}

// Boxes that reach outside the width x height window (less than a pixel of rounding allowed:
// a full-screen picture's edges lie half a pixel out).
inline std::vector<std::string> outsideWindow(const std::vector<DrawnBox>& boxes, float width, float height) {
  std::vector<std::string> faults;
  for (const DrawnBox& b : boxes)
    if (b.left < -0.9f || b.top < -0.9f || b.right > width + 0.9f || b.bottom > height + 0.9f)
      faults.push_back(describe(b) + " leaves the window");
  return faults;
}

// Pairs of boxes that share more than a pixel's sliver.
inline std::vector<std::string> overlapping(const std::vector<DrawnBox>& boxes) {
  std::vector<std::string> faults;
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const DrawnBox &a = boxes[i], &b = boxes[j];
      const float w = std::min(a.right, b.right) - std::max(a.left, b.left);
      const float h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
      if (w > 1.0f && h > 1.0f) faults.push_back(describe(a) + " overlaps " + describe(b));
    }
  return faults;
}

}  // namespace testing_support
