#pragma once
// Tree clumps made by the object manager from game.cgn (clump_writer.py game): type 0 three
// trees, type 1 two burnable props (hit points 150.6, team 9), type 2 a ghost, type 3 two
// plain props, type 4 two burnable elements of object type 2 (spheres, no damage); states numbered as the level's TREES keys by default (normal 0, trunk 1, shot
// once 2, shot twice 3, burnt 4, burnt trunk 5), every state after the first with an effect
// named after it. Other objects meet the clumps through collision spheres of their own.
#include "ClumpFixture.h"

#include "GameObjects/GameClump.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionHierarchy.h"
#include "GameObjects/CollisionSphere.h"
#include "support/TestResourceManager.h"
#include "platform/crt/Crt.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

// An object that runs into clumps and records the clumps' call backs.
class Bumper : public CInertGameObject {
 public:
  Bumper(std::uint32_t typeId, const Vector3& at) : CInertGameObject(typeId), position(at), sphere(&position, 1.0f) {
    d_pCollisionObject = &sphere;
  }
  ~Bumper() override { d_pCollisionObject = nullptr; }
  const char* getTypeName() const override { return "Bumper"; }
  void onCollision(CGameObject* other, const Vector3&, const Vector3&, LList*) override { calledBackBy.push_back(other); }

  Vector3 position;
  CCollisionSphere sphere;
  std::vector<CGameObject*> calledBackBy;
};

// A fired weapon element with a sphere: its own projectile definition carries the Incendiary
// value and the team rule (the shot's team is one no clump of game.cgn has, unless a test
// sets it).
class Shot : public WeaponElement {
 public:
  explicit Shot(const Vector3& at, std::int32_t hitPoints = 0, float incendiaryValue = 0.0f)
      : position(at), sphere(&position, 1.0f) {
    kind = new (kindBlock) Element_PROJECTILE;
    kind->damage.Incendiary = incendiaryValue;
    definition = kind;
    contactDamage = hitPoints;
    d_team = 5;
    d_pCollisionObject = &sphere;
  }
  ~Shot() override {
    d_pCollisionObject = nullptr;
    definition = nullptr;
    kind->~Element_PROJECTILE();
  }
  Vector3 position;
  CCollisionSphere sphere;
  alignas(Element_PROJECTILE) unsigned char kindBlock[sizeof(Element_PROJECTILE)];
  Element_PROJECTILE* kind;
};

class GameClumpTest : public ClumpTest {
 protected:
  static constexpr std::uint32_t TREES = 0, PROPS = 1, GHOST = 2, PLAIN = 3, EMBERS = 4;
  static constexpr std::uint32_t NORMAL = 0, TRUNK = 1, SHOT_ONCE = 2, SHOT_TWICE = 3, BURNT = 4, BURNT_TRUNK = 5;
  // Effect type ids of the states' effects (state s has id EFFECT_OF_STATE + s).
  static constexpr std::uint32_t EFFECT_OF_STATE = 0x05000001;

  void SetUp() override {
    ClumpTest::SetUp();
    resetGameClumpModule();
    crt::srand(1);
    sample = new CTestResourceManager(0x01000000, 64, false);
    sample->addKind("TreeClump", 3, CGameClump::factory);
    ASSERT_TRUE(objects->registerResourceManager(sample));
    // The collision limits file of the level lives in the scratch folder.
    getProjData()->setCurrentLevelPath((dir.path() + "/").c_str());
    getProjData()->setCurrentMission("clumps");
    writeCollisionLimits();
    collision = new CCollisionObjectResourceManager;
    ASSERT_TRUE(objects->registerResourceManager(collision));
    getProjData()->setTime(10000);
  }

  void TearDown() override {
    others.clear();
    resetGameClumpModule();
    ClumpTest::TearDown();
  }

  // Fixtures that need small collision pools write the level's limits file here.
  virtual void writeCollisionLimits() {}

  bool writeGame() { return writeLevelFile("game"); }

  bool load(bool highDetail = false) { return loadGameClumps("data\\clumps\\game.cgn", highDetail); }

  // The tree-clump object of clump 0 of a type (objects are made type by type, clump by clump).
  CGameClump* clumpOfType(std::uint32_t type) {
    char name[32];
    std::snprintf(name, sizeof name, "Clump_%03u_000", type);
    for (LListElement* e = getGameClumpObjects()->pHead; e; e = e->next) {
      std::uint32_t handle = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(e->pData));
      CResource* resource = nullptr;
      if (!objects->acquireResource(handle, &resource)) continue;
      auto* clump = dynamic_cast<CGameClump*>(resource);
      if (clump && clump->getInstanceName() && std::strcmp(clump->getInstanceName(), name) == 0) return clump;
    }
    return nullptr;
  }

  static Vector3 centreOf(CGameClump* c, std::uint32_t id) { return c->d_pElements[id].collisionCentre; }
  static std::uint32_t stateOf(CGameClump* c, std::uint32_t id) { return c->d_pClump->getElementState(id); }
  static CModelInst* instanceOf(CGameClump* c, std::uint32_t id) { return c->d_pClump->d_ppModelInst[id]; }
  static CCollisionHierarchy* hierarchyOf(CGameClump* c) {
    return static_cast<CCollisionHierarchy*>(c->d_pCollisionObject);
  }
  // Every leaf of the clump's tree, in tree order.
  static void collectLeaves(CCollisionHierarchy* node, std::vector<CCollisionHierarchy*>* out) {
    for (; node; node = node->d_pSibling) {
      if (node->d_pChild)
        collectLeaves(node->d_pChild, out);
      else
        out->push_back(node);
    }
  }
  static std::vector<CCollisionHierarchy*> leavesOf(CGameClump* c) {
    std::vector<CCollisionHierarchy*> out;
    if (CCollisionHierarchy* root = hierarchyOf(c)) collectLeaves(root->d_pChild, &out);
    return out;
  }
  // The leaf of element id; null when there is none.
  static CCollisionHierarchy* leafOf(CGameClump* c, std::uint32_t id) {
    for (CCollisionHierarchy* leaf : leavesOf(c))
      if (leaf->d_id == id) return leaf;
    return nullptr;
  }
  // The leaf of element id takes part in tests: it and every node above it are on.
  static bool shapeOn(CGameClump* c, std::uint32_t id) {
    CCollisionHierarchy* node = leafOf(c, id);
    if (!node) return false;
    for (; node; node = node->d_pParent)
      if (!node->d_bEnabled) return false;
    return true;
  }

  // A shot at element id of c, handed over by contact.
  void shoot(CGameClump* c, std::uint32_t id, std::int32_t hitPoints, float incendiary = 0.0f) {
    others.push_back(std::make_unique<Shot>(centreOf(c, id), hitPoints, incendiary));
    c->onContact(others.back().get());
  }
  Bumper* bump(CGameClump* c, std::uint32_t id, std::uint32_t type, const Vector3& offset = Vector3()) {
    auto bumper = std::make_unique<Bumper>(type, centreOf(c, id) + offset);
    Bumper* raw = bumper.get();
    others.push_back(std::move(bumper));
    c->onContact(raw);
    return raw;
  }

  // The effects spawned, as state numbers, in the order the ring took them.
  std::vector<std::uint32_t> spawnedStates() {
    std::vector<std::uint32_t> states;
    CClumpManager* m = getGameClumpManager();
    for (std::uint32_t i = 0; m && i < CClumpManager::EFFECT_RING_SIZE; ++i)
      if (CParticleSystemEffect* e = m->getRingSlot(i)) states.push_back(e->getDefinition()->typeId - EFFECT_OF_STATE);
    return states;
  }

  void advance(std::uint32_t ms) { getProjData()->setTime(getProjData()->getTime() + ms); }

  CTestResourceManager* sample = nullptr;
  CCollisionObjectResourceManager* collision = nullptr;
  std::vector<std::unique_ptr<CGameObject>> others;
};

// The same with the files written; skipped without Python.
class GameClumpLoad : public GameClumpTest {
 protected:
  void SetUp() override {
    GameClumpTest::SetUp();
    if (!writeGame()) GTEST_SKIP() << "no Python to write the files";
  }
  // A fresh level: every object released, the module emptied, the file loaded again.
  void reload(bool highDetail = false) {
    if (CClumpManager* m = getGameClumpManager()) m->releaseEffects();
    objects->releaseAllObjects();
    others.clear();
    resetGameClumpModule();
    ASSERT_TRUE(load(highDetail));
  }
};
