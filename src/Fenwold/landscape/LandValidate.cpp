/*
 * Measures a landscape import's extents, reports faults in its grid, and moves every vertex height
 * onto a 10-bit height grid. validate makes two passes: the first gathers extremes, and the second
 * rewrites each z through quantizeHeight, so it needs the final minZ. heightRepValue turns a code
 * into a fraction, and checkHeightOnGrid inverts that mapping to prove a height lies on the grid.
 */
#include "Fenwold/landscape/LandValidate.h"

#include "Fenwold/landscape/LandImport.h"
#include "Fenwold/landscape/LandTileLength.h"
#include "utility/Assert.h"
#include "utility/Log.h"

#include <cmath>

float heightRepValue(std::int32_t s) {
  // Negative codes sit half a step lower, so code -1 and code 0 are half a step apart.
  if (s >= 0) return static_cast<float>(s) / 511.0f;
  // Code -1 gives -1/1022 and code -511 gives -510.5/511, so the result stays above -1.
  return static_cast<float>(s + 1) / 511.0f - 1.0f / 1022.0f;
}

float quantizeHeight(float z) {
  // Height 1000 gives floor(204.4 - 510.5) = -307, which comes back as about 1000.49; height 0
  // gives -511 and comes back as about 2.45.
  const std::int32_t s = static_cast<std::int32_t>(std::floor(z * 0.2044f - 511.0f + 0.5f));
  ASSERT_TEXT(s >= -511 && s <= 510, "StoreValue >= -511 && StoreValue <= 510");
  const float rep = heightRepValue(s);
  ASSERT_TEXT(rep > -1.0f && rep < 1.0f, "RepValue > -1.0f && RepValue < 1.0f");
  const float result = (rep + 1.0f) * 2500.0f;
  ASSERT_TEXT(result >= 0.0f, "Result >= 0");
  return result;
}

void checkHeightOnGrid(float z) {
  const float rep = (z - 2500.0f) * 0.0004f;
  ASSERT_TEXT(rep >= -1.0f && rep < 1.0f, "RepValue >= -1.0f && RepValue < 1.0f");
  // The negative branch undoes the half step of heightRepValue: -1/1022 becomes exactly -1.
  const float w = rep >= 0.0f ? rep * 511.0f : (rep + 1.0f / 1022.0f) * 511.0f - 1.0f;
  const float zz = std::floor(w + 0.5f);
  ASSERT_TEXT(std::fabs(w - zz) <= 0.0001f, "fabs(z - zz) <= 0.0001");
}

void CLandValidate::validate(CLandImport& import) {
  debugPrintf(8, "\nCLandValidate::validate");
  const std::int32_t T = g_tileLength;
  maxX = maxY = -2147483647;
  minX = minY = 2147483647;
  maxZ = -3.4028235e38f;
  minZ = 3.4028235e38f;
  for (std::uint32_t i = 0; i < import.numVertices; ++i) {
    const CLandImport::Vert& v = import.pVertices[i];
    if (v.x > maxX) maxX = v.x;
    if (v.x < minX) minX = v.x;
    if (v.y > maxY) maxY = v.y;
    if (v.y < minY) minY = v.y;
    if (v.z > maxZ) maxZ = v.z;
    if (v.z < minZ) minZ = v.z;
    if (v.x % T != 0 || v.y % T != 0) {
      debugPrintf(8, "\nvertex does not align with tile x%i y%i", v.x, v.y);
      ASSERT_TEXT(false, "vertex does not align with tile");
    }
  }
  // Subtracting in 64 bits keeps far-apart extremes from overflowing a signed 32-bit value.
  mapLength = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxX) - minX);
  if (mapLength % static_cast<std::uint32_t>(T) != 0) {
    debugPrintf(8, "\nbad map length %i", static_cast<std::int32_t>(mapLength));
    ASSERT_TEXT(false, "bad map length");
  }
  numTiles = mapLength / static_cast<std::uint32_t>(T);
  if (numTiles % 2 != 0) {
    debugPrintf(8, "\nmap should be power of 2 %i", static_cast<std::int32_t>(numTiles));
    ASSERT_TEXT(false, "map should be power of 2");
  }
  if (minX != 0 || minY != 0 || minZ < -0.1f) {
    debugPrintf(8, "\nmap should be wholey positive minX %i, minY %i, minZ %f", minX, minY,
                static_cast<double>(minZ));
    ASSERT_TEXT(false, "map should be wholey positive");
  }
  // A raised map is shifted so its lowest vertex takes code -511.
  const bool lower = minZ > 0.1f;
  for (std::uint32_t i = 0; i < import.numVertices; ++i) {
    float& z = import.pVertices[i].z;
    if (lower) {
      z = quantizeHeight(z - minZ);
      checkHeightOnGrid(z);
    } else {
      z = quantizeHeight(z);
    }
  }
}
