#pragma once
// The running level seen from high above, looking down with north at the top: one
// extra pass of the in-game frame that runs no logic step, drawn through player 0's god
// camera placed for it, and written by the frame's own screenshot. The game camera's state,
// the view's projection, the land fog and the HUD are put back after it, so the world goes
// on as if the picture had not been taken.
#include "utility/vectormath.h"

#include <string>

namespace valley_watch {

struct TopView {
  std::string name;
  float centreX = 0.0f, centreY = 0.0f;  // the ground point in the middle of the picture
  float groundZ = 0.0f;                  // its height
  float eyeZ = 0.0f;                     // the eye's height in world units
  float halfHeight = 0.5f;               // tan of half the view's vertical angle
  // Radians from straight down towards the north: the eye stands south of the middle, and
  // what stands above the ground shows its height.
  float tilt = 0.0f;

  Vector3 eye() const;
  Vector3 forward() const;  // the view's rows: forward, left, up (the picture's top)
  Vector3 left() const;
  Vector3 up() const;
};

// Where a world point lands in a width x height picture of the view, in pixels from the top
// left; false when it is not below the eye.
bool pictureSpot(const TopView& view, const Vector3& point, int width, int height, float* x, float* y);

// Draws the view through one pass of the frame; the screenshot it wrote ("" and a reason in
// `why` when the pass ran a logic step, drew nothing or the god camera is missing).
std::string takeTopView(const TopView& view, std::string* why);

}  // namespace valley_watch
