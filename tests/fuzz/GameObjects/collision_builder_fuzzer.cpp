// Arbitrary bytes as the collision chunks of a model: records {u8 holder (0 the model, 1 the
// root element, 2 its child), u8 id, u16 size, size bytes}; the first byte chooses how many
// animation nodes the model has (0 to 3). Whatever the chunks hold, the builder makes a simple
// hierarchy or refuses, the single-shape maker a shape or nothing, and releasing what was
// made gives every pool slot back.
#include "FuzzScratch.h"
#include "GameObjects/CollisionHierarchyBuilder.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionSimpleHierarchy.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelExtensionChunks.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/LList.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

void check(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

const char kLimits[] = "{\n max_collision_spheres 64\n max_collision_objects 64\n max_collision_hierarchies 16\n}\n";

struct TChunk {
  std::uint32_t id;
  std::vector<std::uint8_t> data;
};

CModelExtensionChunks* chunkSet(const std::vector<TChunk>& chunks) {
  if (chunks.empty()) return nullptr;
  auto* set = new CModelExtensionChunks;
  set->pExtensionChunks = new TModelExtensionChunk[chunks.size()];
  set->numExtensionChunks = static_cast<std::uint32_t>(chunks.size());
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    TModelExtensionChunk& c = set->pExtensionChunks[i];
    c.id = chunks[i].id;
    c.size = static_cast<std::uint32_t>(chunks[i].data.size());
    // Exactly the chunk's bytes, so that a read past them is caught.
    c.pData = new std::uint8_t[c.size ? c.size : 1];
    if (c.size) std::memcpy(c.pData, chunks[i].data.data(), c.size);
  }
  return set;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Refused chunks are reported through assertions: reports, not faults, here.
  setAssertionsFatal(false);
  fuzz_support::enterScratchFolder();
  if (!pElementMem) initListElementPool();
  if (size < 1) return 0;
  getProjData()->setCurrentLevelPath("");
  getProjData()->setCurrentMission("fuzz");
  check(fuzz_support::writeInput("collision_init_fuzz.txt", reinterpret_cast<const std::uint8_t*>(kLimits),
                                 sizeof kLimits - 1));
  std::vector<TChunk> held[3];
  for (std::size_t at = 1; at + 4 <= size;) {
    const std::uint8_t holder = data[at] % 3;
    const std::uint32_t id = data[at + 1] % 4;
    const std::size_t length = std::min<std::size_t>(data[at + 2] | data[at + 3] << 8, size - at - 4);
    held[holder].push_back({id, std::vector<std::uint8_t>(data + at + 4, data + at + 4 + length)});
    at += 4 + length;
  }

  check(ModelManager::Init());
  CModel* model = CreateModel();
  CModelElement* root = CreateModelElement();
  CModelElement* child = CreateModelElement();
  check(model && root && child);
  model->numAnimNodes = data[0] % 4;
  root->firstChild = child;
  child->parent = root;
  if (model->numAnimNodes > 0) root->animNodeId = 0;
  if (model->numAnimNodes > 1) child->animNodeId = 1;
  model->SetLodModel(0, root, 1.0f);
  CModelExtensionChunks* sets[3] = {chunkSet(held[0]), chunkSet(held[1]), chunkSet(held[2])};
  if (sets[0]) model->SetExtensionChunks(sets[0]);
  if (sets[1]) root->SetExtensionChunks(sets[1]);
  if (sets[2]) child->SetExtensionChunks(sets[2]);
  CModelInst* inst = CreateModelInst(model);
  check(inst != nullptr);

  auto* manager = new CCollisionObjectResourceManager;
  for (int round = 0; round < 2; ++round) {  // the second instance meets the hull cache
    CCollisionSimpleHierarchy* h = nullptr;
    if (buildCollisionHierarchy(inst, &h, nullptr, nullptr)) {
      check(h != nullptr && h->pRootCollisionObject != nullptr);
      Vector3 owner(1.0f, 2.0f, 3.0f);
      h->setTransform(&owner, &getProjData()->m3Ident);
      h->updateWorldTransform();
      check(manager->releaseResource(h->getResourceHandle()));
    }
    CCollisionObject* shape = nullptr;
    Vector3 position(0.0f, 0.0f, 0.0f);
    if (createCollisionObjectForModel(inst, &shape, &position, &getProjData()->m3Ident, 0)) {
      check(shape != nullptr);
      shape->updateWorldTransform();
      check(manager->releaseResource(shape->getResourceHandle()));
    }
    check(manager->getNumCollisionObjects() == 0 && manager->getNumCollisionSpheres() == 0);
  }
  delete manager;
  DestroyModelInst(inst);
  DestroyModel(model, true);  // its holders release the chunk sets
  resetModelManager();
  resetProjData();
  return 0;
}
