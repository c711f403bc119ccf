// Arbitrary bytes as a level's collision limits file. Whatever the file holds, the manager
// built from it has every pool limit between 1 and 1,000,000 and a slot table of their sum,
// makes and releases shapes, and after its first update the file it wrote reads back
// complete: the next manager built from it needs no rewrite.
#include "FuzzScratch.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionSphere.h"
#include "global/ProjectData.h"
#include "utility/LList.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

void checkLimits() {
  using M = CCollisionObjectResourceManager;
  for (std::uint32_t limit : {M::maxCollisionObjects(), M::maxCollisionSpheres(), M::maxCollisionHierarchies()})
    check(limit >= 1 && limit <= M::LARGEST_LIMIT);
  check(M::maxCollisionSlots() == M::maxCollisionObjects() + M::maxCollisionSpheres() + M::maxCollisionHierarchies());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (!pElementMem) initListElementPool();
  getProjData()->setCurrentLevelPath("");
  getProjData()->setCurrentMission("fuzz");
  check(fuzz_support::writeInput("collision_init_fuzz.txt", data, size));

  auto* manager = new CCollisionObjectResourceManager;
  checkLimits();
  std::uint32_t sphere = 0, ray = 0;
  check(manager->instantiateResource(CCollisionObject::COLLISION_SPHERE, &sphere, 1));
  check(manager->instantiateResource(CCollisionObject::COLLISION_FINITE_RAY, &ray, 1));
  manager->update(nullptr);
  check(!manager->limitsNeedWriting());
  check(manager->releaseResource(sphere) && manager->releaseResource(ray));
  delete manager;

  // What was kept or rewritten is a complete file now.
  manager = new CCollisionObjectResourceManager;
  checkLimits();
  check(!manager->limitsNeedWriting());
  delete manager;
  resetProjData();
  return 0;
}
