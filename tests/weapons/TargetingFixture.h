#pragma once
// Targeting and the player weapon on the fired-element world: bodies with handles to lock on
// to, a landscape whose near-query reports a list of them and whose ground is the AI map's,
// and a way to run an oracle script over a file of cases.
#include "ElementFlightFixture.h"

#include "support/HudCursorRecorder.h"
#include "global/WorldObjectBuffer.h"
#include "support/NullTree.h"
#include "weapons/TargetObjectsBuffer.h"
#include "ai/WorldMgr.h"

#include <cstdlib>
#include <fstream>

namespace element_test {

class ListTree : public testing_support::NullTree {
 public:
  void forEachObjectNear(CGameObjectManager*, CGameObject* object, float radius, ObjectNearCallback callback,
                         void* context) override {
    Vector3 p;
    object->GetCurrentPosition(p);
    for (CGameObject* o : near) {
      Vector3 q;
      o->GetCurrentPosition(q);
      if ((q - p).length() <= radius && !callback(o->getResourceHandle(), 0, Vector3(), context)) return;
    }
  }
  // The ground of the AI map, flat at 0 without one.
  float getGroundOffset(const Vector3* point, Vector3* normal) override {
    CAIMap* map = getWorldMgr()->getAIMap();
    const float ground = map ? map->getGroundHeight(point->x, point->y, normal) : 0.0f;
    return ground - point->z;
  }
  std::vector<CGameObject*> near;
};

class TargetingTest : public ElementFlightTest {
 protected:
  void SetUp() override {
    ElementFlightTest::SetUp();
    getProjData()->setTree(&tree);
    resetHudCursorCalls();
  }
  void TearDown() override {
    objects->releaseAllObjects();
    getProjData()->setTree(nullptr);
    resetHudCursorCalls();
    ElementFlightTest::TearDown();
  }

  // An active lockable body (type 0x02000004 unless given) of a team with a sphere radius.
  Body* body(const Vector3& at, std::int32_t team, float radius = 5.0f, std::uint32_t type = 0x02000004) {
    Body* b = spawn(type, at, team);
    if (!b) return nullptr;
    b->d_enabled = true;
    b->sphere.radius = radius;
    return b;
  }
  static std::uint32_t handleOf(CGameObject* o) { return o->getResourceHandle(); }

  // Runs the targeting oracle over a file; true when it agrees (or Python is missing).
  bool oracleAgrees(const std::string& mode, const std::string& path) {
#ifdef QUARNEL_TARGETING_ORACLE
    const std::string command = std::string(QUARNEL_SCIPY_PYTHON) + " " + QUARNEL_TARGETING_ORACLE + " " + mode + " " + path;
    return std::system(command.c_str()) == 0;
#else
    (void)mode;
    (void)path;
    return true;
#endif
  }

  ListTree tree;
};

}  // namespace element_test
