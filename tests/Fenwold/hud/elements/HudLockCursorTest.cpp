// A weapon's lock-on cursors on the real HUD: a player weapon locks a target and fires, the
// cursor of the lock goes up on the HUD, and it comes down when the shot that carried the
// lock ends, though the target lives on.
#include "weapons/ElementFlightFixture.h"

#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/hud/Hud.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/hud/HudTargetCursors.h"
#include "global/WorldObjectBuffer.h"
#include "support/NullTree.h"
#include "weapons/ElementTargeting.h"
#include "weapons/WeaponDesc.h"
#include "weapons/WeaponsCreator.h"

#include <type_traits>

namespace element_test::hud_lock_cursor_test {
namespace {

// A landscape that lets the object manager run its step: flat ground at 0, nothing near anything.
class QuietTree : public testing_support::NullTree {
 public:
  float getGroundOffset(const Vector3* point, Vector3*) override { return -point->z; }
};

class HudLockCursorTest : public ElementFlightTest {
 protected:
  void SetUp() override {
    ElementFlightTest::SetUp();
    resetHudModule();
    getProjData()->setTree(&tree);
    CGameLogic* logic = getProjData()->getGameLogic();
    const std::uint32_t* refs[1] = {&logic->players[0].vadadHandle};
    testing_support::AssertCapture quiet;  // no hud.ini here
    HudLevelInit(1, refs);
    resetWeaponStagger();
  }
  void TearDown() override {
    for (WeaponDesc* w : weapons) {
      w->~WeaponDesc();
      freeWeaponDesc(w);
    }
    weapons.clear();
    objects->releaseAllObjects();
    HudFree();
    resetHudModule();
    getProjData()->setTree(nullptr);
    ElementFlightTest::TearDown();
  }

  // A player weapon whose one element locks on to one object and fires a shot that homes on it
  // and ends at it: a projectile, or a beam whose burst outlasts its hit.
  template <typename Kind>
  WeaponDesc* lockOnWeapon() {
    auto* w = new (allocateWeaponDesc(sizeof(WeaponDesc))) WeaponDesc;
    weapons.push_back(w);
    Kind* e = nullptr;
    if constexpr (std::is_same_v<Kind, Element_PROJECTILE>) {
      e = makeProjectile(2000.0f);
    } else {
      e = makeDefinition<Element_INSTANT, InstantController>();
      e->BurstDuration = 200;
      e->CollisionDuration = 100;
      e->CollisionLength = 1000.0f;
    }
    auto* lockOn = new GameObjectTargeting;
    lockOn->numberOfTargets = 1;
    lockOn->hitDetectionRadius = 30.0f;
    lockOn->setMaxRange(20000.0f);
    delete e->controller->targeting;
    e->controller->targeting = lockOn;
    e->TotalMagazines = e->spareMagazines = 2;
    e->ShotsPerMagazine = 3;
    e->RecoilTime = 100000;  // one burst in this test
    if (!e->createShotRecords()) return nullptr;
    e->reload(false);
    w->elements[0] = e;
    return w;
  }

  // Whether any HUD cursor set holds the object.
  static bool onHud(std::uint32_t handle) {
    for (const HudCursorSet& set : hudAt(0)->targetCursors.sets)
      for (const HudCursorEntry& e : set.entries)
        if (e.handle == handle) return true;
    return false;
  }

  // Frames of the weapon with the trigger held until it has fired, then steps of the world
  // until no shot is left; true when the cursor was up while a shot flew.
  bool lockFireAndLand(WeaponDesc* w, Body* target) {
    CWorldObjectBuffer radar;
    const Vector3 mount(100.0f, 100.0f, 100.0f);
    radar.addEntry({target->getResourceHandle(), static_cast<std::int32_t>((target->position - mount).lengthSquared())});
    WeaponElementDef* e = w->elements[0];
    ElementTargeting* lockOn = e->getTargeting();
    for (int frame = 0; frame < 50 && lockOn->getNumAimedAtObjects() == 0; ++frame) {
      Vector3 aim = target->position;
      w->aimAndUpdate(mount, aim, 0.0f, 0.0f, STEP_MS, &radar);
    }
    for (int frame = 0; frame < 20 && e->shotsLeft == 3; ++frame) {
      e->trigger.press();
      Vector3 aim = target->position;
      w->aimAndUpdate(mount, aim, 0.0f, 0.0f, STEP_MS, &radar);
    }
    if (e->shotsLeft == 3) return false;
    bool shownInFlight = false;
    for (int step = 0; step < 200 && e->referenceCount > 1; ++step) {
      shownInFlight |= onHud(target->getResourceHandle());
      objects->update();
    }
    return shownInFlight && e->referenceCount == 1;
  }

  QuietTree tree;
  std::vector<WeaponDesc*> weapons;
};

TEST_F(HudLockCursorTest, TheLockCursorLeavesTheHudWhenTheShotEndsOnASurvivingTarget) {
  struct Case {
    const char* name;
    WeaponDesc* (HudLockCursorTest::*make)();
  } cases[] = {
      {"projectile", &HudLockCursorTest::lockOnWeapon<Element_PROJECTILE>},
      {"beam", &HudLockCursorTest::lockOnWeapon<Element_INSTANT>},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Body* target = spawn(0x02000004, Vector3(900.0f, 100.0f, 100.0f), 0);
    ASSERT_NE(target, nullptr);
    target->d_enabled = true;
    target->sphere.radius = 20.0f;
    WeaponDesc* w = (this->*c.make)();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(lockFireAndLand(w, target));
    EXPECT_TRUE(live(target->getResourceHandle()));
    EXPECT_FALSE(onHud(target->getResourceHandle()));
  }
}

}  // namespace
}  // namespace element_test::hud_lock_cursor_test
