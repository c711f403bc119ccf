#pragma once
// Synthetic landscapes filled straight into a CLandImport: a square grid of tiles, two
// triangles a tile, heights and land materials from functions of the tile corner, and
// text dumps of a mesh and of a build tree's collision lists for the Python references.
#include "Fenwold/landscape/LandImport.h"
#include "Fenwold/landscape/LandTree.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace landtest {

struct Grid {
  std::uint32_t tiles = 8;
  std::int32_t tileLength = 100;
  std::function<float(std::uint32_t, std::uint32_t)> height = [](std::uint32_t, std::uint32_t) { return 0.0f; };
  // Land material of a tile's two triangles (index into the names below).
  std::function<std::uint32_t(std::uint32_t, std::uint32_t)> material = [](std::uint32_t, std::uint32_t) {
    return 0u;
  };
  std::uint32_t numMaterials = 1;
  float uvScale = 0.25f;  // first pair: corner in tiles times this
};

inline std::string materialName(std::uint32_t m) { return "data\\materials\\ground" + std::to_string(m) + ".mtl"; }

// One vertex per grid corner; tile (i, j) is split along its (i, j)-(i+1, j+1) diagonal.
inline void fillGrid(CLandImport& imp, const Grid& g) {
  for (std::uint32_t m = 0; m < g.numMaterials; ++m) imp.addMaterial(materialName(m).c_str());
  const std::uint32_t n = g.tiles + 1;
  for (std::uint32_t j = 0; j < n; ++j) {
    for (std::uint32_t i = 0; i < n; ++i) {
      CLandImport::Vert v{};
      v.x = static_cast<std::int32_t>(i) * g.tileLength;
      v.y = static_cast<std::int32_t>(j) * g.tileLength;
      v.z = g.height(i, j);
      v.alpha = 1.0f;
      v.red = static_cast<float>(i % 4) / 4.0f;
      v.green = 0.5f;
      v.blue = static_cast<float>(j % 3) / 3.0f;
      v.uv[0][0] = static_cast<float>(i) * g.uvScale;
      v.uv[0][1] = static_cast<float>(j) * g.uvScale;
      v.uv[1][0] = static_cast<float>(i) / static_cast<float>(g.tiles);
      v.uv[1][1] = static_cast<float>(j) / static_cast<float>(g.tiles);
      v.chunkIndex = j * n + i;
      imp.pVertices.push_back(v);
    }
  }
  imp.numVertices = n * n;
  for (std::uint32_t j = 0; j < g.tiles; ++j) {
    for (std::uint32_t i = 0; i < g.tiles; ++i) {
      const std::uint32_t a = j * n + i, b = a + 1, c = a + n, d = c + 1;
      const std::uint32_t m = g.material(i, j);
      for (const auto& tri : {std::array<std::uint32_t, 3>{a, b, d}, std::array<std::uint32_t, 3>{a, d, c}}) {
        CLandImport::Face f{};
        for (int k = 0; k < 3; ++k) f.local[k] = f.global[k] = tri[k];
        f.material = m;
        imp.pFaces.push_back(f);
      }
    }
  }
  imp.numFaces = static_cast<std::uint32_t>(imp.pFaces.size());
}

// "T <tile length> <tiles>", "V <n>" then x y z u v per vertex, "F <n>" then a b c material.
inline void dumpMesh(const CLandImport& imp, std::int32_t tileLength, std::uint32_t tiles, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f, "T %d %u\nV %u\n", tileLength, tiles, imp.numVertices);
  for (std::uint32_t i = 0; i < imp.numVertices; ++i) {
    const CLandImport::Vert& v = imp.pVertices[i];
    std::fprintf(f, "%d %d %.9g %.9g %.9g\n", v.x, v.y, static_cast<double>(v.z), static_cast<double>(v.uv[0][0]),
                 static_cast<double>(v.uv[0][1]));
  }
  std::fprintf(f, "F %u\n", imp.numFaces);
  for (std::uint32_t i = 0; i < imp.numFaces; ++i) {
    const CLandImport::Face& fc = imp.pFaces[i];
    std::fprintf(f, "%u %u %u %u\n", fc.global[0], fc.global[1], fc.global[2], fc.material);
  }
  std::fclose(f);
}

// One line per leaf: "<index> <display faces...> | <collision faces...>" in list order.
inline void dumpLists(CLandTree& tree, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  for (std::uint32_t i = 0; i < tree.d_tDefs.numLeaves; ++i) {
    CLandTree::BuildLeaf& leaf = tree.leaves()[i];
    std::fprintf(f, "%u", i);
    for (LList* list : {&leaf.displayList, &leaf.collisionList}) {
      if (list == &leaf.collisionList) std::fprintf(f, " |");
      if (list->Empty()) continue;
      list->gotoHead();
      do {
        std::fprintf(f, " %u", static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(list->getCurrentItem())));
      } while (list->gotoNextItem());
    }
    std::fprintf(f, "\n");
  }
  std::fclose(f);
}

}  // namespace landtest
