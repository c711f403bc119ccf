#pragma once
// How a pad's raw axis position and hat directions become the values a
// DirectInput device reports.
#include "platform/win32/Win32Types.h"

#include <cstdint>

namespace platform::dinput {

struct AxisShape {
  LONG min = 0;             // DIPROP_RANGE
  LONG max = 0xFFFF;
  DWORD deadZone = 0;       // DIPROP_DEADZONE, 0..10000 of the way from centre to either end
  DWORD saturation = 10000; // DIPROP_SATURATION, same scale
};

// A raw position (kAxisRawMin..kAxisRawMax) inside the dead zone reports the
// centre of the range, one beyond the saturation reports the end, and the
// span between them is stretched linearly over the whole half-range.
LONG shapeAxis(std::int32_t raw, const AxisShape& shape);

// Hat direction bits to a point-of-view value: hundredths of a degree
// clockwise from north, 0xFFFFFFFF when centred (or when opposite directions
// are held together).
DWORD povFromHat(std::int32_t directions);

}  // namespace platform::dinput
