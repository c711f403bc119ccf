/*
 * Builds a fresh game world around each test and takes it down again, and supplies the text from
 * which tests load their paths. Global state is reset on both sides, because the world manager,
 * project data, wreck manager and constructor table outlive a single test. Spawned objects are
 * made through the object manager, and their handles are passed to the landscape, which answers
 * ground and proximity queries about them. Path text goes from the builders through the block
 * parser to the path manager, which the tests then question directly.
 */
#pragma once
// A small level for the paths, followers and wrecks: an object manager with the game-object
// factory (movers, tree-clump stand-ins and wrecks through its per-type constructors), unit,
// component, effect and model managers of the stand-in kind, and a landscape whose ground is
// the world manager's AI height map and whose near-object query tries every object it was
// told of and every wreck placed.
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "GameObjects/CollisionSphere.h"
#include "support/TestResourceManager.h"
#include "support/PlainComponent.h"
#include "support/PlainWreck.h"
#include "GameObjects/PhysicsObjectResourceManager.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "ai/AIMap.h"
#include "ai/PathFollower.h"
#include "ai/PathMgr.h"
#include "ai/AnimalTypes.h"
#include "ai/WorldMgr.h"
#include "ai/Animal.h"
#include "utility/vectormath.h"
#include "ai/WreckMgr.h"
#include "global/ProjectData.h"
#include "GameObjects/InertGameObject.h"
#include "support/RecordingEffect.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"
#include "utility/blockFile.h"
#include "support/NullTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace path_world {

// The top byte selects the resource manager and the low 24 bits the kind within it: UNIT is kind 1
// of the manager built with 0x02000000, and GENERIC_STATIC is kind 0 of the one with 0x04000000.
constexpr std::uint32_t MOVER = 0x01000001;
constexpr std::uint32_t TREE_CLUMP = 0x01000003;
constexpr std::uint32_t UNIT = 0x02000001;  // an infantry unit
constexpr std::uint32_t GENERIC_STATIC = 0x04000000;

// An object that stands where the test puts it; it records what the follower's end modes
// ask of it.
class Mover : public PlainComponent, public CHoldingUnit {
 public:
  explicit Mover(std::uint32_t typeId) : PlainComponent(typeId) {}
  const char* getTypeName() const override { return "Mover"; }
  // Always succeeds and copies the position out, so a test moves the object simply by assigning
  // the field.
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  // Gives out a pointer to the member itself, not a copy: it is valid only as long as this object
  // lives, and later changes to the orientation show through it.
  bool getOrientation(const Matrix3x3** out) override {
    *out = &orientation;
    return true;
  }
  bool isStatic() override { return motionless; }
  void die(void*) override { ++deaths; }
  bool hasOwner() override { return ownerSet; }
  // Only takes note of the call. The object stays alive, so a test can still read the counters
  // afterwards.
  void destroy(bool immediate) override {
    ++destroys;
    destroyFlag = immediate ? 1 : 0;
  }

  Vector3 position{0.0f, 0.0f, 0.0f};
  Matrix3x3 orientation;
  bool motionless = false;
  bool ownerSet = false;
  int deaths = 0;
  int destroys = 0;
  // Stays -1 until destroy is called, then holds the last argument as 0 or 1, so a call with false
  // can be told from no call.
  std::int32_t destroyFlag = -1;
};

// The wreck kind the factory makes in these tests: a sphere of radius 8 around its position.
class TestWreck : public testing_support::PlainWreck {
 public:
  static constexpr float RADIUS = 8.0f;
  // The sphere is given the address of the wreck's position, so it moves with the wreck without
  // being updated.
  TestWreck() { d_pCollisionObject = &sphere; }
  // Members are destroyed before the base class destructor runs, so the pointer is cleared first;
  // otherwise the base would be left with the address of a sphere that is gone.
  ~TestWreck() override { d_pCollisionObject = nullptr; }
  CCollisionSphere sphere{&d_position, RADIUS};
};

// Builds the object in memory the caller provides, so the size registered along with this function
// must be that of the class it constructs.
inline CGameObject* constructMover(void* block, std::uint32_t typeId) { return new (block) Mover(typeId); }
inline CGameObject* constructWreck(void* block, std::uint32_t) { return new (block) TestWreck; }
// Allocates the object itself, unlike the constructors above, as the test resource managers'
// factories are given no block.
inline CResource* makeMover(std::uint32_t typeId) { return new Mover(typeId); }

class Landscape : public testing_support::NullTree {
 public:
  // Measured from the point to the ground, so it is negative above ground: height 0 and a point at
  // z = 5 give -5. It goes through getGroundHeight and therefore counts as a ground query too.
  float getGroundOffset(const Vector3* point, Vector3* normal) override {
    return getGroundHeight(point, 0, normal) - point->z;
  }
  float getGroundHeight(const Vector3* point, std::uint32_t, Vector3* normal) override {
    ++groundQueries;
    CAIMap* map = getWorldMgr()->getAIMap();
    // Without a map the height is flatHeight and the normal is left unwritten, so a test that
    // needs normals has to install a map first.
    return map ? map->getGroundHeight(point->x, point->y, normal) : flatHeight;
  }
  // Tries every known handle by brute force. Distance is taken between positions, without regard
  // to size, and the asking object is not left out: if its own handle is listed, it is reported at
  // distance 0.
  void forEachObjectNear(CGameObjectManager* manager, CGameObject* object, float radius,
                         ObjectNearCallback callback, void* context) override {
    Vector3 centre;
    object->GetCurrentPosition(centre);
    // A copy, so that a callback which spawns objects or changes the wreck lists does not disturb
    // the loop.
    std::vector<std::uint32_t> all = handles;
    if (CWreckMgr* wrecks = CWreckMgr::Instance())
      for (std::uint32_t p = 0; p < CWreckMgr::MAX_WRECK_PRIORITIES; ++p)
        all.insert(all.end(), wrecks->getWrecks(p).begin(), wrecks->getWrecks(p).end());
    for (std::uint32_t handle : all) {
      CResource* resource = nullptr;
      std::uint32_t h = handle;
      // Handles are not removed from the list when their objects are deleted, so dead ones have to
      // be passed over here.
      if (!manager->acquireResource(h, &resource) || !resource) continue;
      Vector3 p;
      static_cast<CGameObject*>(resource)->GetCurrentPosition(p);
      const Vector3 d = p - centre;
      // An object exactly at the radius still counts: at distance 10 and radius 10, 100 > 100 is
      // false.
      if (d.lengthSquared() > radius * radius) continue;
      // The callback gets the squared distance cut to a whole number, and the offset pointing from
      // the asking object to the one found. Returning false ends the query.
      if (!callback(handle, static_cast<std::int32_t>(d.lengthSquared()), d, context)) return;
    }
  }

  std::vector<std::uint32_t> handles;  // objects the near-query knows besides the wrecks
  float flatHeight = 0.0f;
  std::uint32_t groundQueries = 0;
};

class PathWorld : public ::testing::Test {
 protected:
  void SetUp() override { build(); }
  void TearDown() override { tearDown(); }

  void build() {
    // The pool is made once and then shared by all tests in the process; build makes it only if
    // there is none yet.
    if (!pElementMem) initListElementPool();
    resetProjData();
    resetWorldMgr();
    CWreckMgr::destroyInstance();
    CWreckMgr::resetDefaults();
    CSampleObjectResourceManager::resetConstructors();
    // Each constructor is registered with the size of its class. If a different class is to be
    // built for a type, size and function have to change together.
    CSampleObjectResourceManager::setConstructor(MOVER, sizeof(Mover), constructMover);
    CSampleObjectResourceManager::setConstructor(TREE_CLUMP, sizeof(Mover), constructMover);
    CSampleObjectResourceManager::setConstructor(CWreckMgr::WRECK_TYPE_ID, sizeof(TestWreck), constructWreck);
    manager = new CGameObjectManager;
    auto* collision = new CTestResourceManager(0x81000000, 4, true);
    collision->addKind("CollisionFiniteRay", 3, nullptr);
    models = new CTestResourceManager(0x83000000, 4, false);
    models->setRuntimeFactory(makeMover);
    units = new CTestResourceManager(0x02000000, 64, false);
    // Units, machines and components are all made as Movers, which lets spawn handle their types
    // in the same way as MOVER.
    units->addKind("Unit", UNIT & 0xffffff, makeMover);
    units->addKind("Machine", ANIMAL_VADAD & 0xffffff, makeMover);
    components = new CTestResourceManager(0x04000000, 64, false);
    components->addKind("GenericStatic", 0, makeMover);
    effects = new CTestResourceManager(0x05000000, 64, true);
    effects->addKind("wrecksmoke", 1, testing_support::RecordingEffect::factory);
    effects->addKind("fadingcorpse", 2, testing_support::RecordingEffect::factory);
    effects->addKind("gibs", 3, testing_support::RecordingEffect::factory);
    // All managers are registered before the object manager initialises them. A failed ASSERT
    // leaves only build, so what follows in it is then not done.
    for (CResourceManager* m : std::initializer_list<CResourceManager*>{
             new CSampleObjectResourceManager, new CPhysicsObjectResourceManager, collision, models, units,
             components, effects})
      ASSERT_TRUE(manager->registerResourceManager(m));
    manager->initialiseResourceManagers();
    getProjData()->setTree(&landscape);
  }
  void tearDown() {
    // The order matters: the wreck manager goes while the object manager still exists, and all
    // objects are released before the object manager is deleted.
    CWreckMgr::destroyInstance();
    CWreckMgr::resetDefaults();
    manager->releaseAllObjects();
    delete manager;
    manager = nullptr;
    CSampleObjectResourceManager::resetConstructors();
    // Project data was given the address of the landscape, a member of this fixture, so it is
    // reset before the fixture is destroyed.
    resetProjData();
    resetWorldMgr();
  }

  // A new object of the type at the place, known to the near-query.
  Mover* spawn(std::uint32_t typeId, const Vector3& at, const char* name = nullptr) {
    std::uint32_t handle = 0;
    bool made = false;
    if (name) {
      // The name can only be given through a block, and that route returns no handle, so the
      // handle is looked up by name afterwards.
      CBlock block("Mover");
      block.addString("instancename", name);
      made = manager->createObjectOfTypeFromBlock(typeId, &block, 0) && manager->findHandleByName(name, &handle);
    } else {
      made = manager->createObjectOfTypeWithHandle(&handle, typeId, 0);
    }
    EXPECT_TRUE(made) << std::hex << typeId;
    if (!made) return nullptr;
    CResource* resource = nullptr;
    manager->acquireResource(handle, &resource);
    // The result is used without a check, so spawn may only be asked for types whose factory makes
    // a Mover.
    auto* mover = dynamic_cast<Mover*>(static_cast<CGameObject*>(resource));
    mover->position = at;
    landscape.handles.push_back(handle);
    return mover;
  }
  template <typename T>
  T* acquire(std::uint32_t handle) {
    CResource* resource = nullptr;
    if (!manager->acquireResource(handle, &resource) || !resource) return nullptr;
    // Null also when the object exists but is of another type, so a test can check the type and
    // the handle in one step.
    return dynamic_cast<T*>(resource);
  }

  // Loads the first block of a block file as the level's paths.
  bool loadPathFile(const std::string& file) {
    CBlock* block = nullptr;
    if (!loadFirstBlock(file.c_str(), &block, 16) || !block) return false;
    // The block is freed on return, so the loaded paths must not refer to it afterwards. False
    // means either that no block was read or that loadPaths refused something; in the second case
    // the good paths are loaded all the same.
    std::unique_ptr<CBlock> owned(block);
    return paths()->loadPaths(block);
  }
  // Takes the text by value because the parser is handed a writable pointer into it.
  bool loadPathText(std::string text) {
    char* cursor = text.data();
    CBlock* block = nullptr;
    if (!parseBlock(&cursor, &block, 0, 16) || !block) return false;
    std::unique_ptr<CBlock> owned(block);
    return paths()->loadPaths(block);
  }
  static CPathMgr* paths() { return getWorldMgr()->getPathMgr(); }

  // A generated AI height map of width cells with the given height rule, also written as the
  // reference's cells file.
  static void installMap(std::uint32_t width, const std::string& cellsFile, bool flat) {
    auto map = std::make_unique<CAIMap>(width);
    // The stream closes at the end of this function, so the file is complete before a test starts
    // the reference.
    std::ofstream out(cellsFile);
    out << width << " 100\n";
    for (std::uint32_t cy = 0; cy < width; ++cy) {
      for (std::uint32_t cx = 0; cx < width; ++cx) {
        // Heights run from 40 to 199, which leaves the top bit free for the split mark. Cell (1,
        // 1) gets 40 + (37 + 53 + 1) % 160 = 131; since 1 + 2 * 1 is divisible by 3 it is split,
        // and the file holds 131 + 32768 = 32899.
        const auto height = static_cast<std::uint16_t>(flat ? 0 : 40 + (cx * 37 + cy * 53 + cx * cy) % 160);
        const bool split = !flat && (cx + 2 * cy) % 3 == 0;
        map->setCell(cx, cy, height, split);
        out << (height | (split ? 0x8000 : 0)) << (cx + 1 < width ? " " : "\n");
      }
    }
    // Ownership passes to the world manager here, so the map must be filled beforehand.
    getWorldMgr()->setAIMap(std::move(map));
  }

  static bool havePython() {
#ifdef QUARNEL_PATH_PYTHON
    return true;
#else
    return false;
#endif
  }
  // Runs the path reference with a command and this test's folder; its exit code.
  int reference(const char* command, const std::string& folder) {
#ifdef QUARNEL_PATH_PYTHON
    const std::string line =
        std::string(QUARNEL_PATH_PYTHON) + " " + QUARNEL_PATH_REFERENCE + " " + command + " " + folder;
    // Compare the result with 0 only: what std::system returns for other outcomes depends on the
    // platform.
    return std::system(line.c_str());
#else
    (void)command;
    (void)folder;
    return -1;
#endif
  }

  testing_support::ScratchDir scratch;
  Landscape landscape;
  CGameObjectManager* manager = nullptr;
  CTestResourceManager* models = nullptr;
  CTestResourceManager* units = nullptr;
  CTestResourceManager* components = nullptr;
  CTestResourceManager* effects = nullptr;
};

// Block text of one path for tests that build paths in code: waypoints as (x, y, z, radius,
// flag keys set to 1 separated by blanks).
struct TextWaypoint {
  float x, y, z, radius;
  std::string switches;
};
inline std::string pathText(const std::string& name, const std::vector<TextWaypoint>& waypoints,
                            int pathParams = 0, int positiveSteps = 1, const std::string& parent = "SYS_NONE",
                            const std::string& endKeys = "Stop_moving\t0\nStop_turning\t0\nFull_death\t0\n") {
  // The name serves both as block name and as instancename. endKeys is inserted as it stands, so a
  // caller who replaces it must supply all three keys and the final line break.
  std::string t = name + "\n{\ninstancename\t" + name + "\nPosition_Parent\t" + parent +
                  "\nPosition\t0, 0, 0\nOrientation\t0, 0, 0\nGround_Relative_Waypoints\t0\nPositive_steps\t" +
                  std::to_string(positiveSteps) + "\nPath_params\t" + std::to_string(pathParams) +
                  "\n" + endKeys + "Waypoints\n{\nnum_array_items\t" +
                  std::to_string(waypoints.size()) + "\n";
  for (std::size_t j = 0; j < waypoints.size(); ++j) {
    const TextWaypoint& w = waypoints[j];
    char line[256];
    // %g keeps six significant digits, so larger or finer coordinates are rounded: 1234567 is
    // written as 1.23457e+06.
    std::snprintf(line, sizeof line, "Waypoints%zu\n{\nPosition\t%g, %g, %g\nOrientation\t0, 0, 0\nRadius\t%g\n", j,
                  static_cast<double>(w.x), static_cast<double>(w.y), static_cast<double>(w.z),
                  static_cast<double>(w.radius));
    t += line;
    // A switch is found by plain text search, which works because none of these keys is part of
    // another. A new key that contained an older one would turn on both.
    for (const char* key : {"Can_fire", "Slave_all_guns", "Follow_only", "Can_Spawn_air", "Can_Spawn_ground",
                            "Stop_to_spawn"})
      t += std::string(key) + "\t" + (w.switches.find(key) != std::string::npos ? "1" : "0") + "\n";
    t += "Speed\t0\n}\n";
  }
  // Closes the Waypoints block and then the path itself; each waypoint has already closed its own.
  return t + "}\n}\n";
}
inline std::string pathsText(const std::vector<std::string>& paths) {
  // Paths are written in the order given, and that order decides the index under which each is
  // found once loaded.
  std::string t = "class_super_path\n{\n";
  for (const std::string& p : paths) t += p;
  return t + "}\n";
}

}  // namespace path_world
