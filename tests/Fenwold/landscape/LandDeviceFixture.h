#pragma once
// The material system on the headless device with two-choice land materials
// data\materials\ground<N>.mtl, a level path for the ground clouds, the list-node pool,
// and a tree built, saved and loaded from a synthetic grid.
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/landscape/LandFatal.h"
#include "Fenwold/landscape/LandTileLength.h"
#include "Fenwold/landscape/Tree.h"
#include "LandMeshes.h"
#include "MatCoreFixture.h"
#include "R3Adudez/SceneCore.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "utility/LList.h"

#include <memory>
#include <stdexcept>
#include <string>

class LandDeviceTest : public MatCoreTest {
 protected:
  void SetUp() override {
    MatCoreTest::SetUp();
    if (!pElementMem) initListElementPool();
    resetTileLength();
    resetFELink();
    resetWorldMgr();
    // The level's visibility settings, which a level load would make.
    getWorldMgr()->d_pVisMgr = new CVisMgr;
    ResetSceneState();
    getProjData()->setCurrentLevelPath("data\\levels\\test\\");
    setMatCoreFatalHandler([](const char* text) { throw std::runtime_error(text); });
    for (std::uint32_t m = 0; m < 4; ++m) writeLandMaterial(m);
    writeGroundClouds();
  }

  void TearDown() override {
    loaded.reset();
    setLandDrawObserver(nullptr);
    land::setFatalHandler(nullptr);
    setMatCoreFatalHandler(nullptr);
    resetFELink();
    resetWorldMgr();
    ResetSceneState();
    D3DCore.ClearMBlocks();
    MatCoreTest::TearDown();
  }

  // The level's two ground-cloud pictures, which every land display list names: a level has
  // them, and searching every texture folder for them again for each of thousands of display
  // leaves would take most of a large map's load.
  void writeGroundClouds() {
    std::string tga(18, '\0');
    tga[2] = 2;  // true colour
    tga[12] = tga[14] = 4;  // 4 x 4
    tga[16] = 24;
    tga += std::string(4 * 4 * 3, '\x60');
    dir.writeFile("data/levels/test/extras/groundclouds.tga", tga);
    dir.writeFile("data/levels/test/extras/groundclouds2.tga", tga);
  }

  // Choice 0 and choice 1 of land material m: vertex colour and two texture sets.
  void writeLandMaterial(std::uint32_t m) {
    const std::string one = "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyz|diffuse|tex2\n"
                            "[pass]\nstages 1\nsetrenderstate alphablendenable false\n[end]\n[end]\n";
    const std::string two = "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyz|diffuse|tex2\n"
                             "[pass]\nstages 1\nsetrenderstate alphablendenable true\n[end]\n[end]\n";
    const std::string n = std::to_string(m);
    dir.writeFile("data/materials/ground" + n + "a.mtl", one);
    dir.writeFile("data/materials/ground" + n + "b.mtl", two);
    dir.writeFile("data/materials/ground" + n + ".mtl", "[multimaterial]\nmaterials 2\nmaterial ground" + n +
                                                            "a.mtl\nmaterial ground" + n + "b.mtl\n[end]\n");
  }

  // Builds the grid into a tree as a rebuild does and saves it to name.
  void saveGrid(const landtest::Grid& g, const char* name) {
    CTree builder;
    builder.d_pTImp = std::make_unique<CLandImport>();
    landtest::fillGrid(*builder.d_pTImp, g);
    builder.getLandValidate()->validate(*builder.d_pTImp);
    builder.d_pLTree = std::make_unique<CLandTree>();
    ASSERT_TRUE(builder.d_pLTree->build(builder.getLandValidate(), builder.d_pTImp.get()));
    ASSERT_TRUE(builder.save(name));
    buildLeaves.clear();
    for (std::uint32_t i = 0; i < builder.d_pLTree->d_tDefs.numLeaves; ++i) {
      const CLandTree::BuildLeaf& b = builder.d_pLTree->leaves()[i];
      buildLeaves.push_back({b.childLeafIdxs[0], b.childLeafIdxs[1], b.childLeafIdxs[2], b.childLeafIdxs[3], b.parent,
                             b.x, b.y, b.size, b.volumeHeight, b.radius, b.maxZ,
                             !b.displayList.Empty() && i < builder.d_pLTree->d_tDefs.leavesAfterDisplayPass});
    }
  }

  CTree& loadFile(const char* name) {
    loaded = std::make_unique<CTree>();
    EXPECT_TRUE(loaded->load(name));
    return *loaded;
  }

  // Looking straight down from height h over (x, y).
  static void lookDown(float x, float y, float h) {
    SetProjection(10.0f, 1000000.0f, 8.0f, 6.0f);
    Matrix3x3 R;
    const float rows[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    for (int i = 0; i < 9; ++i) R.M[i] = rows[i];
    SetCameraPositionOrientation(Vector3(x, y, h), R);
  }

  struct BuildLeafRecord {
    std::uint16_t c0, c1, c2, c3, parent, x, y, size, volumeHeight;
    float radius, maxZ;
    bool display;
  };
  std::vector<BuildLeafRecord> buildLeaves;
  std::unique_ptr<CTree> loaded;
};
