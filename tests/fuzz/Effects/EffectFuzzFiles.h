#pragma once
// What the effect fuzz targets share: the one material and texture their inputs may name
// (the render core stops the program on files it cannot open), and the instance names of
// an input's blocks, read apart from the effect manager.
#include "MatCoreFuzz.h"
#include "support/SmallTga.h"
#include "utility/LList.h"
#include "utility/blockFile.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace effects_fuzz {

// One pass, one textured stage, vertex colours: the trails' and particles' vertex format.
inline const char* const kMaterial =
    "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\n"
    "fvf xyz|diffuse|tex1\ntextureformat 0 8888 565\n[pass]\nstages 1\nsetrenderstate alphablendenable false\n"
    "settexture 0 0\n[end]\n[end]\n";

// data\materials\trail.mtl and Textures\streak.tga, below the working folder.
inline void writeEffectFiles() {
  std::system("mkdir -p data/materials Textures");
  matcore_fuzz::writeText("data/materials/trail.mtl", kMaterial);
  matcore_fuzz::writeText("Textures/streak.tga", testing_support::smallTga());
}

// True when the block names a texture other than the one written.
inline bool namesOtherTextures(const CBlock* block) {
  char texture[MAX_PARAMETER_VALUE_LENGTH + 1];
  if (!block->parseString("texture", texture, sizeof(texture))) return false;
  return std::string(texture) != "streak.tga";
}

// The instancename of every block of the file into names; false when a block names a
// texture that does not exist.
inline bool readInstanceNames(const char* file, std::vector<std::string>* names) {
  bool usable = true;
  SimpleList<CBlock*> blocks;
  if (loadBlockFile(file, blocks, 64)) {
    char name[MAX_PARAMETER_VALUE_LENGTH + 1];
    for (auto* node = blocks.head; node; node = node->next) {
      if (node->value->parseString("instancename", name, sizeof(name))) names->emplace_back(name);
      if (namesOtherTextures(node->value)) usable = false;
    }
  }
  blocks.deleteAllItems();
  return usable;
}

}  // namespace effects_fuzz
