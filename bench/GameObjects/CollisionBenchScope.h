#pragma once
// A collision manager of a benchmark's own: the level path points at a scratch folder of
// that name, where the manager looks for its limits file (written first when given), and
// the project data is reset when the scope ends.
#include "GameObjects/CollisionObjectResourceManager.h"
#include "global/ProjectData.h"
#include "utility/blockFile.h"

#include <cstdint>
#include <filesystem>
#include <string>

struct CollisionBenchScope {
  explicit CollisionBenchScope(const char* folderName, CBlock* limits = nullptr) {
    const auto folder = std::filesystem::temp_directory_path() / folderName;
    std::filesystem::create_directories(folder);
    getProjData()->setCurrentLevelPath((folder.string() + "/").c_str());
    getProjData()->setCurrentMission("bench");
    if (limits) writeBlockToFile((folder.string() + "/collision_init_bench.txt").c_str(), limits, true);
    manager = new CCollisionObjectResourceManager;
  }
  ~CollisionBenchScope() {
    delete manager;
    resetProjData();
  }
  CollisionBenchScope(const CollisionBenchScope&) = delete;
  CollisionBenchScope& operator=(const CollisionBenchScope&) = delete;

  // A new shape of the manager's pools.
  template <typename Shape>
  Shape* make(std::uint32_t type) {
    std::uint32_t handle = 0;
    CResource* resource = nullptr;
    manager->instantiateResource(type, &handle, 1);
    manager->acquireResource(handle, &resource);
    return static_cast<Shape*>(resource);
  }

  CCollisionObjectResourceManager* manager;
};
