#pragma once
// The landscape's extent record, measured from an import, and the 10-bit height grid
// every stored height lies on.
#include <cstdint>

class CLandImport;

struct CLandValidate {
  std::uint32_t numTiles = 0;  // along one side of the square map
  std::int32_t maxX = 0, minX = 0, maxY = 0, minY = 0;
  float maxZ = 0.0f, minZ = 0.0f;  // before the heights were lowered
  std::uint32_t mapLength = 0;     // maxX - minX, world units
  std::uint8_t zero[12] = {};

  // Measures the import, reports what is wrong with it, then lowers (when its lowest
  // height is above 0.1) and quantises every vertex height.
  void validate(CLandImport& import);
};

static_assert(sizeof(CLandValidate) == 44, "extent record is stored verbatim");

// The grid height nearest z: code s = floor(z * 0.2044 - 511 + 0.5) in -511..510.
float quantizeHeight(float z);
// Asserts that z lies on the height grid.
void checkHeightOnGrid(float z);
// The representative value of code s, in (-1, 1).
float heightRepValue(std::int32_t s);
