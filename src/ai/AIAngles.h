#pragma once
// Angle helpers the senses and the turret share. Angles are radians; a full turn is the
// float 6.2831855.
#include "utility/vectormath.h"

constexpr float AI_TWO_PI = 6.2831855f;

// out = a . b, summed z first.
void dot3(const Vector3& a, const Vector3& b, float& out);
// Into [0, 2 pi]: a value of exactly 2 pi stays.
void wrapAngle(float& angle);
// x within the arc from lo to hi (counter-clockwise, through 0 when lo > hi), 1e-6 of slack.
bool isAngleBetween(float x, float lo, float hi);
