/*
 * Holds the tile length and its reciprocal; both functions write the two together so that
 * multiplying by one agrees with dividing by the other.
 */
#include "Fenwold/landscape/LandTileLength.h"

#include "utility/Assert.h"

std::int32_t g_tileLength = DEFAULT_TILE_LENGTH;
float g_tileLengthReciprocal = 0.01f;

void setTileLength(std::int32_t length) {
  ASSERT(length > 0);
  if (length <= 0) return;  // every landscape step divides by it
  g_tileLength = length;
  g_tileLengthReciprocal = 1.0f / static_cast<float>(length);
}

void resetTileLength() {
  g_tileLength = DEFAULT_TILE_LENGTH;
  g_tileLengthReciprocal = 0.01f;
}
