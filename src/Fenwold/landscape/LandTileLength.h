#pragma once
// The level's tile length: the landscape's grid of square tiles, T whole world units a side,
// and its reciprocal. The world manager sets both from the level key "tilelength" before it
// builds or loads the landscape; tile coordinates are world coordinates divided by T.
#include <cstdint>

constexpr std::int32_t DEFAULT_TILE_LENGTH = 100;

extern std::int32_t g_tileLength;      // T, default 100
extern float g_tileLengthReciprocal;   // 1 / T, default 0.01

// Sets both; a length below 1 is reported and ignored.
void setTileLength(std::int32_t length);
// Back to 100 and 0.01 (test fixtures).
void resetTileLength();
