/*
 * Converts raw pad readings into DirectInput values by arithmetic alone, keeping no state between
 * calls. Axes are scaled to a signed fraction, shaped by distance from the centre and mapped to
 * the range; hats are reduced to two signs that pick an angle.
 */
#include "platform/dinput/AxisShaping.h"

#include "platform/dinput/InputBackend.h"

#include <cmath>

namespace platform::dinput {

LONG shapeAxis(std::int32_t raw, const AxisShape& shape) {
  // Position as -1..1 about the centre of the raw span.
  const double span = static_cast<double>(kAxisRawMax) - kAxisRawMin;
  double position = 2.0 * (static_cast<double>(raw) - kAxisRawMin) / span - 1.0;
  if (position < -1.0) position = -1.0;
  if (position > 1.0) position = 1.0;

  const double distance = std::fabs(position);
  const double deadZone = shape.deadZone / 10000.0;
  const double saturation = shape.saturation / 10000.0;
  double reach;
  if (distance <= deadZone) {
    reach = 0.0;
  } else if (distance >= saturation || saturation <= deadZone) {
    reach = 1.0;
  } else {
    // With a dead zone of 2000 and a saturation of 8000, a distance of 0.5 gives 0.3 / 0.6 = 0.5.
    // The branches above have taken saturation <= deadZone, so the divisor is positive.
    reach = (distance - deadZone) / (saturation - deadZone);
  }

  const double centre = (static_cast<double>(shape.min) + shape.max) / 2.0;
  const double half = (static_cast<double>(shape.max) - shape.min) / 2.0;
  // For the default range the centre is 32767.5, which rounds to 32768.
  double value = centre + (position < 0 ? -reach : reach) * half;
  value = std::round(value);
  if (value < shape.min) value = shape.min;
  if (value > shape.max) value = shape.max;
  return static_cast<LONG>(value);
}

DWORD povFromHat(std::int32_t directions) {
  const bool up = (directions & kHatUp) != 0;
  const bool down = (directions & kHatDown) != 0;
  const bool left = (directions & kHatLeft) != 0;
  const bool right = (directions & kHatRight) != 0;
  // Opposite directions cancel per axis, so up, down and right together still report 9000.
  const int vertical = (up == down) ? 0 : (up ? 1 : -1);
  const int horizontal = (left == right) ? 0 : (right ? 1 : -1);
  if (vertical == 0 && horizontal == 0) return 0xFFFFFFFFu;
  if (horizontal == 0) return vertical > 0 ? 0 : 18000;
  if (vertical == 0) return horizontal > 0 ? 9000 : 27000;
  if (vertical > 0) return horizontal > 0 ? 4500 : 31500;
  return horizontal > 0 ? 13500 : 22500;
}

}  // namespace platform::dinput
