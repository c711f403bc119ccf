/*
 * Fills the material table of an import: addMaterial appends a path once, and addTexture adds
 * names to an entry chosen by index. Paths are compared whole, and both tables have a fixed size.
 */
#include "Fenwold/landscape/LandImport.h"

#include "utility/Assert.h"
#include "utility/Log.h"

#include <cstdio>
#include <cstring>

CLandImport::CLandImport() { std::memset(materials, 0, sizeof materials); }

std::uint32_t CLandImport::findMaterial(const char* fileName) const {
  for (std::uint32_t m = 0; m < numMaterials; ++m)
    if (std::strcmp(materials[m].fileName, fileName) == 0) return m;
  return numMaterials;
}

bool CLandImport::addMaterial(const char* fileName) {
  if (findMaterial(fileName) < numMaterials) return false;
  if (numMaterials >= MAX_LAND_MATERIALS) {
    debugPrintf(8, "\ntoo many land materials, at most %u: %s", MAX_LAND_MATERIALS, fileName);
    ASSERT_TEXT(false, "numMaterials < MAX_LAND_MATERIALS");
    return false;
  }
  LandMaterial& m = materials[numMaterials++];
  // load sets numMaterials to 0 without clearing the array, so a reused slot may hold an earlier
  // import's names. Clearing it resets totalNames and zeroes the bytes after each name, which are
  // stored in the file as they are.
  std::memset(&m, 0, sizeof m);
  std::snprintf(m.fileName, sizeof m.fileName, "%s", fileName);
  return true;
}

bool CLandImport::addTexture(std::uint32_t material, const char* path) {
  ASSERT(material < numMaterials);
  if (material >= numMaterials) return false;
  LandMaterial& m = materials[material];
  for (std::uint32_t t = 0; t < m.totalNames; ++t)
    if (std::strcmp(m.textures[t], path) == 0) return false;
  if (m.totalNames >= MAX_TEXTURES) {
    debugPrintf(8, "\ntoo many textures in land material %s", m.fileName);
    ASSERT_TEXT(false, "totalNames < MAX_TEXTURES");
    return false;
  }
  std::snprintf(m.textures[m.totalNames++], TEMP_TEXT_LENGTH, "%s", path);
  return true;
}
