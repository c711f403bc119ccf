// Landscape files of arbitrary bytes through CTree::load on the headless device, over two
// existing land materials: every input either loads or stops with a landscape-data (or
// material) fatal stop, which returns here instead of ending the process. Every landscape
// that loads then files a few objects and answers the near-queries about them.
#include "Fenwold/landscape/LandFatal.h"
#include "Fenwold/landscape/Tree.h"
#include "ai/Senses.h"
#include "Fenwold/landscape/TreeObjectsFixture.h"
#include "GameManagement/GameObjectManager.h"
#include "MatCoreFuzz.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/LList.h"
#include "utility/Log.h"

#include <cstdlib>
#include <memory>
#include <vector>
#include <string>

namespace {

const char* const GROUND =
    "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyz|diffuse|tex2\n[pass]\n"
    "stages 1\nsetrenderstate alphablendenable false\n[end]\n[end]\n";

void ignoreStop(const char*) {}

// An 8 x 8 tile landscape, two triangles a tile, written as a seed.
void writeSeed(const char* path) {
  CTree builder;
  builder.d_pTImp = std::make_unique<CLandImport>();
  CLandImport& imp = *builder.d_pTImp;
  imp.addMaterial("data\\materials\\ground0.mtl");
  imp.addMaterial("data\\materials\\ground1.mtl");
  for (std::uint32_t j = 0; j <= 8; ++j)
    for (std::uint32_t i = 0; i <= 8; ++i) {
      CLandImport::Vert v{};
      v.x = static_cast<std::int32_t>(i * 100);
      v.y = static_cast<std::int32_t>(j * 100);
      v.z = static_cast<float>(i * 31 + j * 17);
      v.alpha = 1.0f;
      v.uv[0][0] = static_cast<float>(i);
      imp.pVertices.push_back(v);
    }
  imp.numVertices = 81;
  for (std::uint32_t j = 0; j < 8; ++j)
    for (std::uint32_t i = 0; i < 8; ++i) {
      const std::uint32_t a = j * 9 + i, tris[2][3] = {{a, a + 1, a + 10}, {a, a + 10, a + 9}};
      for (const auto& t : tris) {
        CLandImport::Face f{};
        for (int k = 0; k < 3; ++k) f.local[k] = f.global[k] = t[k];
        f.material = i < 4 ? 0 : 1;
        imp.pFaces.push_back(f);
      }
    }
  imp.numFaces = 128;
  builder.getLandValidate()->validate(imp);
  builder.d_pLTree = std::make_unique<CLandTree>();
  if (!builder.d_pLTree->build(builder.getLandValidate(), &imp) || !builder.save(path)) std::abort();
}

bool keepWalking(std::uint32_t, std::int32_t, Vector3, void* context) {
  return ++*static_cast<int*>(context) < 64;
}

class CountingSenses : public CSensesBase {
 public:
  bool notice(std::uint32_t, std::uint32_t, const Vector3*) override { return ++seen < 64; }
  int seen = 0;
};

// Objects inside, on the border of and outside the root's square, moving and placed, big
// and small, filed in the loaded tree and asked about one another.
void queryNear(CTree& tree) {
  using tree_objects_test::SphereObject;
  CLeaf* root = tree.getLeaf(0);
  if (!root) return;
  const float L = tree.getTileLength();
  const float x0 = root->x * L, y0 = root->y * L, side = root->size * L;
  const float at[] = {-0.5f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.5f};
  const float radii[] = {0.0f, 1.0f, 0.5f * L, 3.0f * L, 60000.0f};
  auto manager = std::make_unique<CGameObjectManager>();
  std::vector<std::unique_ptr<SphereObject>> objects;
  std::uint32_t n = 0;
  for (float fx : at) {
    for (float fy : at) {
      const bool placed = (n % 3) == 0;
      auto o = std::make_unique<SphereObject>(placed ? 0x04000000u : 0x01000001u,
                                              Vector3(x0 + fx * side, y0 + fy * side, 0.0f), radii[n % 5], placed);
      o->setResourceHandle(0x01000000u | ++n);
      if (placed) {
        if (!tree.addStaticObject(manager.get(), o.get())) tree.addStaticObjectToRoot(manager.get(), o.get());
      } else {
        tree.updateDynamicObject(manager.get(), o.get());
      }
      objects.push_back(std::move(o));
    }
  }
  for (std::size_t i = 0; i < objects.size(); i += 5) {
    SphereObject* o = objects[i].get();
    int count = 0;
    tree.forEachObjectNear(manager.get(), o, radii[i % 5], &keepWalking, &count);
    CountingSenses senses;
    if (o->d_leafIndex != 0xFFFF) tree.forEachObjectNearObject(manager.get(), o, radii[i % 5], &senses);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  matcore_fuzz::start(true);
  matcore_fuzz::writeText("data/materials/ground0.mtl", GROUND);
  matcore_fuzz::writeText("data/materials/ground1.mtl", GROUND);
  initListElementPool();
  setAssertionsFatal(false);
  keepLogInMemory(true);
  debugMask = 0;
  land::setFatalHandler(&ignoreStop);
  getProjData()->setCurrentLevelPath("data\\levels\\fuzz\\");
  if (const char* seed = std::getenv("QUARNEL_LAND_SEED")) writeSeed(seed);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return -1;
  if (!fuzz_support::writeInput("land.FEZ", data, size)) return 0;
  try {
    CTree tree;
    if (tree.load("land.FEZ")) queryNear(tree);
  } catch (const matcore_fuzz::FatalStop&) {
    // A material stop: the program would have ended here.
  }
  return 0;
}
