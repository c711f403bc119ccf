// Tree clumps: loading a level's clumps, their collision shapes, contacts and shots along the
// damage chain, burning, and the timed actions (falls against scipy's Slerp, dying, burning).
#include "GameClumpFixture.h"

#include "support/AssertCapture.h"

#include <cstdarg>

#include "GameObjects/BlockFileResourceManager.h"

#include "R3Adudez/Model.h"
#include "utility/blockFile.h"
#include "utility/intersection.h"
#include "ai/AnimalTypes.h"
#include "ai/WorldMgr.h"

#include <cmath>
#include <cstdio>

namespace game_clump_test {

using testing_support::AssertCapture;

namespace {

TEST_F(GameClumpLoad, OneNamedObjectPerClumpWithTheTypesTeamsHitPointsAndShapes) {
  AssertCapture asserts;
  ASSERT_TRUE(load());
  EXPECT_EQ(getGameClumpObjects()->getNumItems(), 5u);
  EXPECT_EQ(CGameClump::s_maxBurning, 24);

  CGameClump* trees = clumpOfType(TREES);
  CGameClump* props = clumpOfType(PROPS);
  CGameClump* ghost = clumpOfType(GHOST);
  ASSERT_TRUE(trees && props && ghost && clumpOfType(PLAIN));
  EXPECT_STREQ(trees->getTypeName(), "TreeClump");
  EXPECT_EQ(trees->GetType(), 0x1000003u);

  // Team 9 is no team: reported and 2.
  EXPECT_TRUE(asserts.sawMessage("Invalid team for clump"));
  EXPECT_EQ(props->d_team, 2);
  EXPECT_EQ(trees->d_team, 3);
  // 150.6 starts at 150; the ghost type's missing value becomes 200 in the type record.
  for (std::uint32_t i = 0; i < 2; ++i) EXPECT_EQ(props->d_pElements[i].hitPoints, 150);
  EXPECT_EQ(trees->d_pElements[2].hitPoints, 200);
  EXPECT_FLOAT_EQ(ghost->getClumpType()->hitPoints, 200.0f);

  EXPECT_TRUE(trees->d_enabled);
  EXPECT_FLOAT_EQ(trees->mass, 500.0f);
  EXPECT_FLOAT_EQ(trees->energyToDamage, 0.4f);
  EXPECT_FLOAT_EQ(trees->damageThreshold, 0.0f);
  EXPECT_FALSE(trees->isMovable());
  EXPECT_TRUE(trees->isStatic());
  EXPECT_EQ(trees->getRenderKey(), TREES);
  EXPECT_EQ(props->getRenderKey(), PROPS);
  Vector3 at;
  ASSERT_TRUE(trees->GetCurrentPosition(at));
  EXPECT_FLOAT_EQ(at.x, trees->d_pClump->d_pClump->centre.x);

  // Trees keep their upright rotation; only trees have tree elements.
  ASSERT_NE(trees->d_pTreeElements, nullptr);
  EXPECT_EQ(props->d_pTreeElements, nullptr);
  EXPECT_FALSE(trees->d_pTreeElements[0].fallen);

  // Without collision data every element is a sphere around its state model's centre,
  // scaled by the collision fudge; one leaf per element with the element's index.
  ASSERT_EQ(trees->d_pCollisionObject->getType(), CCollisionObject::COLLISION_HIERARCHY);
  ASSERT_EQ(leavesOf(trees).size(), 3u);
  const CModel* model = instanceOf(trees, 1)->GetModel();
  for (std::uint32_t i = 0; i < 3; ++i) {
    ASSERT_NE(leafOf(trees, i), nullptr);
    auto* sphere = dynamic_cast<CCollisionSphere*>(leafOf(trees, i)->d_pMyCollObj);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->position, &trees->d_pElements[i].collisionCentre);
    EXPECT_FLOAT_EQ(sphere->radius, model->radius);
    const Vector3 expected = instanceOf(trees, i)->transform.translation + model->centre;
    EXPECT_FLOAT_EQ(centreOf(trees, i).x, expected.x);
    EXPECT_FLOAT_EQ(centreOf(trees, i).z, expected.z);
  }
  // The spheres stay in the collision manager's slots; the clump gives them back.
  for (std::uint32_t i = 0; i < 3; ++i) {
    CResource* resource = nullptr;
    std::uint32_t handle = leafOf(trees, i)->d_pMyCollObj->getResourceHandle();
    EXPECT_TRUE(objects->acquireResource(handle, &resource));
    EXPECT_EQ(resource, leafOf(trees, i)->d_pMyCollObj);
  }

  // The ghost: a point at the clump's centre, not collidable, no elements.
  ASSERT_NE(ghost->d_pCollisionObject, nullptr);
  EXPECT_EQ(ghost->d_pCollisionObject->getType(), CCollisionObject::COLLISION_POINT);
  EXPECT_FALSE(ghost->d_collisionFlags.d_collidable);
  EXPECT_EQ(ghost->d_pElements, nullptr);
  EXPECT_EQ(ghost->saveState(), nullptr);

  reload(true);
  EXPECT_EQ(CGameClump::s_maxBurning, 64);
}

TEST_F(GameClumpLoad, ModelsWithCollisionChunksGiveTheirOwnShapeHungOnTheInstance) {
#if defined(QUARNEL_COLLISION_MODELS)
  // The merged model now carries a sphere chunk of its own (id 1: 30 units, 50 above its origin).
  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_COLLISION_MODELS + " clump " + dir.path();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  getWorldMgr()->d_trees.collisionsizefudge = 2.0f;
  ASSERT_TRUE(load());
  CGameClump* trees = clumpOfType(TREES);
  for (std::uint32_t i = 0; i < 3; ++i) {
    ASSERT_NE(leafOf(trees, i), nullptr);
    auto* sphere = dynamic_cast<CCollisionSphere*>(leafOf(trees, i)->d_pMyCollObj);
    ASSERT_NE(sphere, nullptr);
    CModelInst* inst = instanceOf(trees, i);
    EXPECT_EQ(sphere->position, &inst->transform.translation);
    EXPECT_EQ(sphere->orientation, &inst->transform.rotation);
    EXPECT_FLOAT_EQ(sphere->radius, 30.0f);
    EXPECT_FLOAT_EQ(sphere->offset.z, 50.0f);
    EXPECT_FLOAT_EQ(centreOf(trees, i).x, inst->transform.translation.x);
    EXPECT_FLOAT_EQ(centreOf(trees, i).z, inst->transform.translation.z);
  }
  // Object type 2 takes spheres whatever its model holds, scaled by the fudge.
  CGameClump* embers = clumpOfType(EMBERS);
  auto* sphere = dynamic_cast<CCollisionSphere*>(leafOf(embers, 0)->d_pMyCollObj);
  ASSERT_NE(sphere, nullptr);
  EXPECT_FLOAT_EQ(sphere->radius, 2.0f * instanceOf(embers, 0)->GetModel()->radius);
#else
  GTEST_SKIP() << "no Python to write the models";
#endif
}

// A level whose collision limits leave room for few spheres.
class GameClumpSmallPools : public GameClumpLoad {
 protected:
  static constexpr std::uint32_t SPHERES = 24;
  void writeCollisionLimits() override {
    CBlock block;
    block.addInt("max_collision_spheres", SPHERES);
    ASSERT_TRUE(writeBlockToFile((dir.path() + "/collision_init_clumps.txt").c_str(), &block, true));
  }
};

TEST_F(GameClumpSmallPools, AClumpWhoseSphereCannotBeMadeStaysOutOfCollisionsAndTheTree) {
  // The burnables of object type 2, made last, take two element spheres and the bounding
  // sphere of their tree; the spheres before them are the other clumps' (elements and trees).
  ASSERT_EQ(CCollisionObjectResourceManager::maxCollisionSpheres(), SPHERES);
  ASSERT_TRUE(load());
  ASSERT_GE(collision->getNumCollisionSpheres(), 3u);
  const std::uint32_t takenBefore = collision->getNumCollisionSpheres() - 3;
  ASSERT_LT(takenBefore + 2, SPHERES);
  const auto clear = [&] {
    if (CClumpManager* m = getGameClumpManager()) m->releaseEffects();
    objects->releaseAllObjects();
    resetGameClumpModule();
  };
  clear();
  // The element spheres went back with their clumps; the four trees' bounding spheres stay
  // until the collision manager goes.
  ASSERT_EQ(collision->getNumCollisionSpheres(), 4u);
  const struct {
    const char* name;
    std::uint32_t prefilled;
  } cases[] = {
      {"the first sphere fails", SPHERES - takenBefore},
      {"the second fails, the first is given back", SPHERES - takenBefore - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    std::vector<std::uint32_t> taken;
    while (collision->getNumCollisionSpheres() < c.prefilled) {
      std::uint32_t h = 0;
      ASSERT_TRUE(objects->instantiateByTypeId(0x81000000, CCollisionObject::COLLISION_SPHERE, &h));
      taken.push_back(h);
    }
    AssertCapture asserts;
    ASSERT_TRUE(load());
    CGameClump* embers = clumpOfType(EMBERS);
    ASSERT_NE(embers, nullptr);
    EXPECT_TRUE(asserts.sawMessage("Failed to instantiate collision sphere for clump elem"));
    EXPECT_EQ(embers->d_pCollisionObject, nullptr);
    EXPECT_FALSE(embers->d_collisionFlags.d_collidable);
    EXPECT_FALSE(embers->isActiveKind());
    EXPECT_EQ(collision->getNumCollisionSpheres(), c.prefilled + takenBefore);  // no burnable's sphere kept
    EXPECT_NE(clumpOfType(TREES)->d_pCollisionObject, nullptr);
    // The object manager's steps leave it alone: nothing files or tests a missing shape.
    objects->update();
    objects->update();
    EXPECT_EQ(embers->d_leafIndex, 0xFFFF);
    EXPECT_TRUE(embers->d_enabled);
    // Hits on it find nothing to touch.
    auto shot = std::make_unique<Shot>(Vector3(300.0f, 600.0f, 250.0f), 60);
    embers->onContact(shot.get());
    embers->onCollision(shot.get(), Vector3(), Vector3(), nullptr);
    EXPECT_EQ(embers->d_pElements[0].hitPoints, 100);
    for (std::uint32_t h : taken) EXPECT_TRUE(objects->releaseResource(h));
  }
}

// One scripted step against element 0 of a clump.
struct Step {
  enum Kind { SHOOT, BURN, BUMP, END_BURNING } kind;
  std::int32_t amount = 0;
  std::uint32_t otherType = 0x03000001;
};

struct HitCase {
  const char* name;
  std::uint32_t type;
  std::vector<Step> steps;
  std::uint32_t state;
  std::int32_t hitPoints;
  std::vector<std::uint32_t> effects;  // states whose effects were spawned, in order
  bool shapeOn;
  std::uint8_t action;
  std::int32_t burningBefore = 0;
  bool damageOff = false;
  bool upright = false;  // the trunk of a tree stands upright
};

TEST_F(GameClumpLoad, ScriptedContactsAndShots) {
  using S = Step;
  constexpr std::uint8_t NONE = CGameClumpElement::ACTION_NONE, BURNING = CGameClumpElement::ACTION_BURNING,
                         FALLING = CGameClumpElement::ACTION_FALLING, DYING = CGameClumpElement::ACTION_DYING;
  const HitCase cases[] = {
      {"200 shot for 60: shot once (140 is not below 100)", TREES, {{S::SHOOT, 60}}, SHOT_ONCE, 140, {SHOT_ONCE}, true,
       NONE},
      {"shot again for 60: shot twice, no intermediate effect", TREES, {{S::SHOOT, 60}, {S::SHOOT, 60}}, SHOT_TWICE,
       80, {SHOT_ONCE, SHOT_TWICE}, true, NONE},
      {"a first shot for 250 spawns both intermediate effects and ends in trunk", TREES, {{S::SHOOT, 250}}, TRUNK, -50,
       {SHOT_ONCE, SHOT_TWICE, TRUNK}, false, NONE, 0, false, true},
      {"exactly half is still shot once", TREES, {{S::SHOOT, 100}}, SHOT_ONCE, 100, {SHOT_ONCE}, true, NONE},
      {"a shot that changes nothing ends at once", TREES, {{S::SHOOT, 10}, {S::SHOOT, 10}}, SHOT_ONCE, 180,
       {SHOT_ONCE}, true, NONE},
      {"damage switch off: no hit points lost", TREES, {{S::SHOOT, 60}, {S::SHOOT, 500}}, SHOT_ONCE, 200, {SHOT_ONCE},
       true, NONE, 0, true},
      {"incendiary shot sets a burnable element on fire", PROPS, {{S::BURN}}, BURNT, 150, {BURNT}, false, BURNING},
      {"with 24 burning an incendiary shot turns it burnt at once", PROPS, {{S::BURN}}, BURNT, 150, {BURNT}, true, NONE,
       24},
      {"a burnt element with hit points left ignores a plain shot", PROPS, {{S::BURN}, {S::SHOOT, 60}}, BURNT, 90,
       {BURNT}, true, NONE, 24},
      {"a burning element takes no damage", PROPS, {{S::BURN}, {S::SHOOT, 60}}, BURNT, 150, {BURNT}, false, BURNING},
      {"burnt out, then shot to nothing: burnt trunk", PROPS, {{S::BURN}, {S::END_BURNING}, {S::SHOOT, 60}},
       BURNT_TRUNK, -59, {BURNT, BURNT_TRUNK}, false, NONE},
      {"an incendiary shot on a burnt element is a plain shot", PROPS, {{S::BURN}, {S::END_BURNING}, {S::BURN}},
       BURNT_TRUNK, -49, {BURNT, BURNT_TRUNK}, false, NONE},
      {"object type 2: a plain shot only switches the shape off", EMBERS, {{S::SHOOT, 60}}, NORMAL, 100, {}, false,
       NONE},
      {"object type 2: an incendiary shot burns", EMBERS, {{S::BURN}}, BURNT, 100, {BURNT}, false, BURNING},
      {"no fire weapon flag: an incendiary shot only damages", PLAIN, {{S::BURN}}, SHOT_ONCE, 150, {SHOT_ONCE}, true,
       NONE},
      {"a vehicle flattens a prop and its shape goes at once", PLAIN, {{S::BUMP}}, TRUNK, 0, {TRUNK}, false, NONE},
      {"a burnt prop run into becomes a burnt trunk", PROPS, {{S::BURN}, {S::END_BURNING}, {S::BUMP}}, BURNT_TRUNK, 0,
       {BURNT, BURNT_TRUNK}, false, NONE},
      {"the player machine leaves a dying element solid", PLAIN, {{S::BUMP, 0, ANIMAL_VADAD}}, TRUNK, 0, {TRUNK}, true,
       DYING},
      {"people on foot pass through", PLAIN, {{S::BUMP, 0, ANIMAL_BLOKE_ISC}}, NORMAL, 200, {}, true, NONE},
      {"a tree run into falls with the effect of state 1", TREES, {{S::BUMP}}, NORMAL, 200, {TRUNK}, false, FALLING},
  };
  for (const HitCase& c : cases) {
    SCOPED_TRACE(c.name);
    reload();
    getWorldMgr()->d_damageEnabled = !c.damageOff;
    CGameClump::s_numBurning = c.burningBefore;
    CGameClump* clump = clumpOfType(c.type);
    ASSERT_NE(clump, nullptr);
    if (c.upright) instanceOf(clump, 0)->transform.rotation.setRotationZ(0.7f);
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case Step::SHOOT:
          shoot(clump, 0, s.amount);
          break;
        case Step::BURN:
          shoot(clump, 0, 50, 1.0f);
          break;
        case Step::BUMP:
          bump(clump, 0, s.otherType);
          break;
        case Step::END_BURNING:
          advance(2001);
          clump->updateActions();
          break;
      }
    }
    EXPECT_EQ(stateOf(clump, 0), c.state);
    EXPECT_EQ(clump->d_pElements[0].hitPoints, c.hitPoints);
    EXPECT_EQ(spawnedStates(), c.effects);
    EXPECT_EQ(shapeOn(clump, 0), c.shapeOn);
    EXPECT_EQ(clump->d_pElements[0].action, c.action);
    if (c.upright) {
      for (int k = 0; k < 9; ++k) EXPECT_EQ(instanceOf(clump, 0)->transform.rotation.M[k], Matrix3x3().M[k]);
    }
    // The other elements are untouched.
    EXPECT_EQ(stateOf(clump, 1), NORMAL);
  }
  getWorldMgr()->d_damageEnabled = true;
}

TEST_F(GameClumpLoad, BurningFiresTheTypesWeaponAndEndsWithOneHitPointAndTheShapeBack) {
  ASSERT_TRUE(load());
  CGameClump* props = clumpOfType(PROPS);
  Weapon* fire = props->getClumpType()->pFireWeapon;
  ASSERT_NE(fire, nullptr);
  const WeaponElementDef* element = giveElement(fire);
  shoot(props, 1, 0, 2.5f);
  EXPECT_EQ(CGameClump::s_numBurning, 1);
  // Element 0 was triggered once from the prop toward a point above it, and the weapon ran
  // four 33 ms updates: pressed, then released and idle.
  const Vector3 p = instanceOf(props, 1)->transform.translation;
  EXPECT_FLOAT_EQ(fire->launchPosition.x, p.x);
  EXPECT_FLOAT_EQ(fire->launchPosition.z, p.z);
  Vector3 aim;
  element->getTargeting()->getTargetPosition(aim);
  EXPECT_FLOAT_EQ(aim.x, p.x + 0.1f);
  EXPECT_FLOAT_EQ(aim.y, p.y + 0.1f);
  EXPECT_FLOAT_EQ(aim.z, p.z + 10.0f);
  EXPECT_EQ(element->targetHandle, 0u);
  EXPECT_EQ(element->trigger.lastPressTime, 0u);
  EXPECT_EQ(element->trigger.runningTime, 132u);
  EXPECT_EQ(element->trigger.buttonPhase, ElementTrigger::IDLE);

  advance(2000);  // not more than 2000 ms yet
  props->updateActions();
  EXPECT_EQ(props->d_pElements[1].action, CGameClumpElement::ACTION_BURNING);
  advance(1);
  props->updateActions();
  EXPECT_EQ(props->d_pElements[1].action, CGameClumpElement::ACTION_NONE);
  EXPECT_EQ(props->d_pElements[1].hitPoints, 1);
  EXPECT_EQ(CGameClump::s_numBurning, 0);
  EXPECT_TRUE(shapeOn(props, 1));
  EXPECT_EQ(props->d_actionList.getNumItems(), 0u);

  // An element with no hit points left (flattened under the player machine, still solid)
  // cannot burn: it turns burnt without fire.
  bump(props, 0, ANIMAL_VADAD);
  ASSERT_EQ(stateOf(props, 0), TRUNK);
  shoot(props, 0, 0, 1.0f);
  EXPECT_EQ(stateOf(props, 0), BURNT);
  EXPECT_EQ(element->trigger.runningTime, 132u);  // no second fire
  EXPECT_EQ(CGameClump::s_numBurning, 0);
}

TEST_F(GameClumpLoad, FireWeaponsAreReadFromTheirWeaponsFile) {
  ASSERT_TRUE(objects->registerResourceManager(new CBlockFileResourceManager));
  dir.writeFile("fire.wpn",
                "Weapon\n{\nName clumpfire\nElementOne\n{\nElement_PROJECTILE\n{\nOnExpire\n{\n}\n"
                "Controller_LINEAR\n{\nInitSpeed 50.0\n}\nTargeting_SETDIRECTION\n{\nMaxRange 100.0\nMinRange 0.0\n}\n"
                "Damage\n{\nMaxDamageValue 1.0\nIncendiary 2.0\n}\n}\nRecoilTime 100\nReloadTime 100\n"
                "TotalMagazines 1\nShotsPerMagazine 5\nAccuracy 1.0\nFireDelay 0\nNumberElementsPerShot 1\n"
                "DelayIntervalStart 0\nDelayIntervalEnd 0\n}\n}\n");
  ASSERT_TRUE(load());
  Weapon* fire = clumpOfType(PROPS)->getClumpType()->pFireWeapon;
  ASSERT_NE(fire, nullptr);
  EXPECT_STREQ(fire->name, "clumpfire");
  ASSERT_EQ(fire->getNumElements(), 1);
  EXPECT_FLOAT_EQ(fire->elements[0]->damage.Incendiary, 2.0f);
  EXPECT_EQ(fire->infiniteAmmo, 1);
}

// A fired element made by its own initialise (a beam of radius 5 through the prop's centre,
// its definition's Incendiary 2) sets a burnable prop on fire through its damage record.
bool initialiseElement(WeaponElement* element, std::uint32_t owner, ...) {
  std::va_list args;
  va_start(args, owner);
  const bool accepted = element->initialise(owner, &args);
  va_end(args);
  return accepted;
}

TEST_F(GameClumpLoad, AFiredElementsIncendiaryDamageSetsAPropOnFire) {
  ASSERT_TRUE(load());  // the weapon pools are the ones the clumps' fire weapons use
  auto* beam = new Element_INSTANT;
  beam->controller = new InstantController;
  beam->collisionPrimitive = WeaponElementDef::PRIMITIVE_CYLINDER;
  beam->CollisionRadius = 5.0f;
  beam->CollisionLength = 50.0f;
  beam->BurstDuration = 100;
  beam->damage.Incendiary = 2.0f;
  beam->damage.ImpactDamage = 10.0f;
  beam->CanHurtTeam = 1;  // the props are of the team an ownerless element takes
  CGameClump* props = clumpOfType(PROPS);
  Vector3 launch = centreOf(props, 0) - Vector3(25.0f, 0.0f, 0.0f), direction(1.0f, 0.0f, 0.0f), angles, offset;
  float launcher = 0.0f, shot = 0.0f;
  {
    WeaponElement element;
    testing_support::AssertCapture asserts;  // the beam has no model to show
    ASSERT_TRUE(initialiseElement(&element, 0, beam, &launch, &direction, &angles, &offset, &launcher, &shot));
    ASSERT_NE(element.d_pCollisionObject, nullptr);
    EXPECT_TRUE(element.canDamage(props->getResourceHandle()));
    props->onContact(&element);
    EXPECT_EQ(props->d_pElements[0].action, CGameClumpElement::ACTION_BURNING);
    EXPECT_EQ(stateOf(props, 0), BURNT);
  }
  beam->release();
}

TEST_F(GameClumpLoad, HandledHitsCallTheOtherBackAndRecordTheContactPair) {
  ASSERT_TRUE(load());
  CGameClump* plain = clumpOfType(PLAIN);
  Bumper* truck = bump(plain, 1, 0x03000001);
  EXPECT_EQ(truck->calledBackBy, std::vector<CGameObject*>{plain});
  EXPECT_EQ(currentContactPair.first, plain);
  EXPECT_EQ(currentContactPair.second, truck);
  // Missing the clump: nothing at all.
  Bumper* far = bump(plain, 1, 0x03000001, Vector3(0.0f, 50.0f, 0.0f));
  EXPECT_TRUE(far->calledBackBy.empty());
  // A weapon element that may not hurt the clump is just something running into it.
  auto friendly = std::make_unique<Shot>(centreOf(plain, 0), 60);
  friendly->d_team = plain->d_team;
  plain->onContact(friendly.get());
  EXPECT_EQ(stateOf(plain, 0), TRUNK);
  EXPECT_EQ(plain->d_pElements[0].hitPoints, 0);
  // onCollision: the same dispatch without a test (all touched leaves of the last one).
  CGameClump* trees = clumpOfType(TREES);
  Bumper* tank = bump(trees, 2, 0x03000001);
  ASSERT_EQ(trees->d_pElements[2].action, CGameClumpElement::ACTION_FALLING);
  EXPECT_EQ(tank->calledBackBy.size(), 1u);
  // Already fallen: knocking it again handles nothing and calls nobody back.
  Bumper* again = bump(trees, 2, 0x03000001);
  EXPECT_TRUE(again->calledBackBy.empty());
}

TEST_F(GameClumpLoad, TheDyingElementRestartsItsSecondOnEveryContactOfThePlayerMachine) {
  ASSERT_TRUE(load());
  CGameClump* plain = clumpOfType(PLAIN);
  bump(plain, 0, ANIMAL_VADAD);
  ASSERT_EQ(plain->d_pElements[0].action, CGameClumpElement::ACTION_DYING);
  for (int i = 0; i < 3; ++i) {
    advance(900);
    plain->updateActions();
    EXPECT_TRUE(shapeOn(plain, 0)) << i;
    bump(plain, 0, ANIMAL_VADAD);  // still in contact
    EXPECT_EQ(plain->d_pElements[0].actionTime, getProjData()->getTime());
  }
  advance(1000);  // actionTime + 1000 is not less than now
  plain->updateActions();
  EXPECT_TRUE(shapeOn(plain, 0));
  advance(1);
  plain->updateActions();
  EXPECT_FALSE(shapeOn(plain, 0));
  EXPECT_EQ(plain->d_pElements[0].action, CGameClumpElement::ACTION_NONE);
}

// The rotation matrix scipy's Slerp gives between two quaternions at t.
bool slerpReference(const Quaternion& a, const Quaternion& b, float t, float out[9]) {
#if defined(QUARNEL_SCIPY_PYTHON) && defined(QUARNEL_SLERP_ORACLE)
  char command[768];
  std::snprintf(command, sizeof command, "%s %s %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g", QUARNEL_SCIPY_PYTHON,
                QUARNEL_SLERP_ORACLE, a.x, a.y, a.z, a.w, b.x, b.y, b.z, b.w, t);
  FILE* pipe = popen(command, "r");
  if (!pipe) return false;
  int got = 0;
  for (int i = 0; i < 9; ++i) got += std::fscanf(pipe, "%f", &out[i]);
  pclose(pipe);
  return got == 9;
#else
  (void)a, (void)b, (void)t, (void)out;
  return false;
#endif
}

TEST_F(GameClumpLoad, AFallingTreeFollowsTheSlerpForOneSecondThenLiesExactlyFallen) {
  ASSERT_TRUE(load());
  CGameClump* trees = clumpOfType(TREES);
  // Pushed from the west.
  bump(trees, 1, 0x03000001, Vector3(-1.5f, 0.0f, 0.0f));
  ASSERT_EQ(trees->d_pElements[1].action, CGameClumpElement::ACTION_FALLING);
  const CGameClumpTreeElement& tree = trees->d_pTreeElements[1];
  ASSERT_TRUE(tree.fallen);
  const Matrix3x3& rot = instanceOf(trees, 1)->transform.rotation;
  const std::uint32_t start = getProjData()->getTime();
  bool referenced = false;
  for (const std::uint32_t dt : {250u, 500u, 1000u}) {
    SCOPED_TRACE(dt);
    getProjData()->setTime(start + dt);
    trees->updateActions();
    EXPECT_EQ(trees->d_pElements[1].action, CGameClumpElement::ACTION_FALLING);  // 1000 is still interpolated
    float want[9];
    if (!slerpReference(tree.uprightRotation, tree.fallenRotation, static_cast<float>(dt) * 0.001f, want)) continue;
    referenced = true;
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(rot.M[k], want[k], 1e-4f) << k;
  }
  getProjData()->setTime(start + 1001);
  trees->updateActions();
  EXPECT_EQ(trees->d_pElements[1].action, CGameClumpElement::ACTION_NONE);
  Matrix3x3 fallen;
  quaternionToMatrix(tree.fallenRotation, fallen);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(rot.M[k], fallen.M[k]);
  // The up axis (the third row) lies along the push: from the contact point on the element's
  // sphere, toward the bumper's side, to the tree, level on flat ground.
  float r = 0.0f;
  leafOf(trees, 1)->getBoundingRadius(&r);
  const Vector3 point = centreOf(trees, 1) - Vector3(r, 0.0f, 0.0f);
  Vector3 push = instanceOf(trees, 1)->transform.translation - point;
  push.z = 0.0f;
  push = push / std::sqrt(push.lengthSquared());
  EXPECT_NEAR(rot.M[6], push.x, 1e-5f);
  EXPECT_NEAR(rot.M[7], push.y, 1e-5f);
  EXPECT_NEAR(rot.M[8], 0.0f, 1e-5f);
  if (!referenced) GTEST_SKIP() << "no scipy for the reference";
}

TEST_F(GameClumpLoad, FallDirections) {
  ASSERT_TRUE(load());
  CGameClump* trees = clumpOfType(TREES);
  const Vector3 p = instanceOf(trees, 0)->transform.translation;
  const struct {
    const char* name;
    Vector3 from;
    Vector3 up;  // where the model's up axis ends
  } cases[] = {
      {"from straight above: toward -y", p + Vector3(0.0f, 0.0f, 30.0f), Vector3(0.0f, -1.0f, 0.0f)},
      {"from less than 0.001 away: toward +x", p + Vector3(0.0f, 0.0005f, 0.0f), Vector3(1.0f, 0.0f, 0.0f)},
      {"from a non-finite point: toward +x", Vector3(NAN, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f)},
      {"from the north-east: toward the south-west", p + Vector3(3.0f, 3.0f, 0.0f),
       Vector3(-0.70710678f, -0.70710678f, 0.0f)},
      {"from below and the south: toward the north, level", p + Vector3(0.0f, -4.0f, -2.0f), Vector3(0.0f, 1.0f, 0.0f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix3x3 m;
    trees->calcFallMatrix(0, c.from, &m);
    EXPECT_NEAR(m.M[6], c.up.x, 1e-5f);
    EXPECT_NEAR(m.M[7], c.up.y, 1e-5f);
    EXPECT_NEAR(m.M[8], c.up.z, 1e-5f);
    // A proper rotation: orthonormal rows, determinant 1.
    const Vector3 x = m.getRow(0), y = m.getRow(1), z = m.getRow(2);
    EXPECT_NEAR(x.dot(y), 0.0f, 1e-5f);
    EXPECT_NEAR(x.cross(y).dot(z), 1.0f, 1e-5f);
  }
  // On a slope the tree lies along the ground.
  const Vector3 slope(0.6f, 0.0f, 0.8f);
  ground.fixedNormal = &slope;
  Matrix3x3 m;
  trees->calcFallMatrix(0, p - Vector3(0.0f, 5.0f, 0.0f), &m);
  EXPECT_NEAR(m.getRow(2).dot(slope), 0.0f, 1e-5f);
  EXPECT_NEAR(m.M[7], 1.0f, 1e-5f);
  ground.fixedNormal = nullptr;
}

TEST_F(GameClumpLoad, ADisabledClumpStopsMidFall) {
  ASSERT_TRUE(load());
  CGameClump* trees = clumpOfType(TREES);
  bump(trees, 0, 0x03000001, Vector3(-1.5f, 0.0f, 0.0f));
  advance(400);
  updateGameClumps();
  const Matrix3x3 mid = instanceOf(trees, 0)->transform.rotation;
  trees->d_enabled = false;
  advance(2000);
  updateGameClumps();
  for (int k = 0; k < 9; ++k) EXPECT_EQ(instanceOf(trees, 0)->transform.rotation.M[k], mid.M[k]);
  EXPECT_EQ(trees->d_pElements[0].action, CGameClumpElement::ACTION_FALLING);
  EXPECT_GT(mid.M[8], 0.1f);  // not yet down
}

// The actions change hit points and collision shapes: they run in the logic step, so that
// a pass that is not drawn leaves the same world. Drawing alone moves nothing on.
TEST_F(GameClumpLoad, ActionsAdvanceInTheLogicStepNotInTheDraw) {
  ASSERT_TRUE(load());
  CGameClump* trees = clumpOfType(TREES);
  bump(trees, 0, 0x03000001, Vector3(-1.5f, 0.0f, 0.0f));
  const Matrix3x3 upright = instanceOf(trees, 0)->transform.rotation;
  advance(5000);
  trees->render();
  for (int k = 0; k < 9; ++k) EXPECT_EQ(instanceOf(trees, 0)->transform.rotation.M[k], upright.M[k]);
  EXPECT_EQ(trees->d_pElements[0].action, CGameClumpElement::ACTION_FALLING);
  updateGameClumps();
  EXPECT_EQ(trees->d_pElements[0].action, CGameClumpElement::ACTION_NONE);
  EXPECT_EQ(trees->d_actionList.pHead, nullptr);
}

TEST_F(GameClumpLoad, ActionListEntriesWithoutAnActionAreReportedAndKept) {
  ASSERT_TRUE(load());
  CGameClump* plain = clumpOfType(PLAIN);
  plain->d_actionList.insertAfterCurrent(nullptr);  // element 0, no action
  plain->d_pElements[1].action = 9;
  plain->d_actionList.insertAfterCurrent(reinterpret_cast<void*>(std::uintptr_t{1}));
  plain->d_actionList.insertAfterCurrent(reinterpret_cast<void*>(std::uintptr_t{77}));  // past the elements
  AssertCapture asserts;
  plain->updateActions();
  EXPECT_TRUE(asserts.sawMessage("Inconsistency in clump action list"));
  EXPECT_TRUE(asserts.sawMessage("Invalid clump action"));
  EXPECT_EQ(plain->d_actionList.getNumItems(), 3u);
}

TEST_F(GameClumpLoad, MissingNamesAndFilesLoadNothing) {
  EXPECT_FALSE(loadGameClumps(nullptr, false));
  EXPECT_FALSE(loadGameClumps("", false));
  EXPECT_EQ(getGameClumpManager(), nullptr);
  AssertCapture asserts;
  EXPECT_FALSE(loadGameClumps("data\\clumps\\none.cgn", false));
  EXPECT_TRUE(asserts.sawMessage("Failed to load clumps file (non-fatal)"));
  EXPECT_EQ(getGameClumpObjects()->getNumItems(), 0u);
  resetGameClumps();  // a manager with no objects: nothing to do
  freeGameClumps();
  EXPECT_EQ(getGameClumpManager(), nullptr);
}

}  // namespace

}  // namespace game_clump_test
