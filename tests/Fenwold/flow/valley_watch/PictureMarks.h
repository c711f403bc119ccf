#pragma once
// Rings drawn on a copy of a picture round the spots where units stand, coloured by what
// they are doing: from high above a soldier is a pixel or two, and the watcher needs to
// find it.
#include "support/TgaPixels.h"

#include <vector>

namespace valley_watch {

struct Mark {
  float x = 0.0f, y = 0.0f;  // pixels from the top left
  testing_support::Rgb colour;
};

// The marks' colours.
inline constexpr testing_support::Rgb FOLLOWING{40, 255, 40};   // in the path follower state
inline constexpr testing_support::Rgb OFF_ROUTE{255, 40, 40};   // in the path error state
inline constexpr testing_support::Rgb FIGHTING{255, 150, 0};    // sees or hears an enemy, or fires
inline constexpr testing_support::Rgb OTHER{255, 255, 60};      // any other state (herd, wait, ...)
inline constexpr testing_support::Rgb DEAD{255, 0, 255};
inline constexpr testing_support::Rgb MACHINE{60, 200, 255};    // the player's machine

// A square ring of radius 6 (two pixels thick) round each mark, clipped to the picture.
void drawMarks(testing_support::TgaPixels& picture, const std::vector<Mark>& marks);

}  // namespace valley_watch
