// Arbitrary text as a level's "class_super_path" block, read by the path manager. Every path
// kept has at least two waypoints and answers getPath; a follower then walks each one for a
// few steps, and an unknown name gives no path.
#include "FuzzLevel.h"
#include "ai/PathFollower.h"
#include "ai/PathMgr.h"
#include "utility/blockFile.h"
#include "ai/WorldMgr.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  std::string text(reinterpret_cast<const char*>(data), size);
  char* cursor = text.data();
  CBlock* block = nullptr;
  if (!parseBlock(&cursor, &block, 0, 8) || !block) return 0;
  std::unique_ptr<CBlock> owned(block);
  fuzz_level::Level level;
  CPathMgr* paths = getWorldMgr()->getPathMgr();
  paths->loadPaths(block);
  std::uint32_t handle = 0;
  level.manager->createObjectOfTypeWithHandle(&handle, 0x01000001, 0);
  CResource* resource = nullptr;
  level.manager->acquireResource(handle, &resource);
  auto* mover = static_cast<fuzz_level::Mover*>(static_cast<CGameObject*>(resource));
  for (std::uint32_t i = 0; i < paths->getNumPaths(); ++i) {
    const CPath* path = paths->getPath(static_cast<std::int32_t>(i));
    if (!path || path->numWaypoints < 2) std::abort();
    paths->addPathUser(static_cast<std::int32_t>(i), handle);
    CPathFollower follower(mover);
    follower.followPath(static_cast<std::int32_t>(i), 0, -1);
    for (int step = 0; step < 8 && follower.isPathActive(); ++step) {
      getWorldMgr()->setFrameCount(static_cast<std::uint32_t>(step + 1));
      follower.update();
      mover->position += follower.d_desiredDirection * 10.0f;
    }
    paths->isNearUsedPath(path->pWaypoints[0].position, 5.0f);
  }
  if (paths->getNumPaths() > 0 && paths->getPathIndex("no such path name, longer than 32 characters") != -1)
    std::abort();
  return 0;
}
