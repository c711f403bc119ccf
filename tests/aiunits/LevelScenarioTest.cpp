// A small level left to its own brains: a herd of four grazers on a herd route, three allied
// soldiers on a patrol path, two enemy land vehicles and a player machine they can sense, on a
// generated height map, the walkers playing flip animations. 3000 fixed steps with a fixed
// seed; along the way one of each kind is shot dead. Each unit's state-id changes and its
// position every 250 steps must match the recorded trace (level_scenario.trace), every unit
// must stay alive, dying or removed, the enemy count must follow the live enemy vehicles, and
// the same seed must give the same run twice.
//
// After an intended change of the units' behaviour, rerun with
// QUARNEL_RECORD_LEVEL_SCENARIO=1 to rewrite the recorded trace, and read its difference.
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "support/BareVadad.h"
#include "AnimalFixture.h"

#include "Fenwold/flow/GameLogic.h"
#include "support/TestResourceManager.h"
#include "R3Adudez/Model.h"
#include "ai/AIMap.h"
#include "ai/AnimScriptDef.h"
#include "ai/Brain.h"
#include "ai/FlipAnim.h"
#include "ai/HerdRoute.h"
#include "ai/ModelSetHandler.h"
#include "ai/PathFollower.h"
#include "ai/PathMgr.h"
#include "ai/Senses.h"
#include "ai/WorldMgr.h"
#include "support/AssertCapture.h"
#include "support/NullTree.h"
#include "support/RecordingEffect.h"
#include "utility/blockFile.h"
#include "weapons/WeaponElement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace level_scenario_test {

using namespace animal_fixture;

namespace {

// Indices into the manager's definition table: defineLevel fills these slots, and the creation
// code reads type, controller and definition from them.
constexpr std::uint32_t HERD_SLOT = 0, SOLDIER_SLOT = 1, TANK_SLOT = 2, MACHINE_SLOT = 9;
constexpr int STEPS = 3000;
// Counted from step + 1, so the first positions are written at step 249 and the last at 2999,
// twelve rounds in all.
constexpr int POSITION_EVERY = 250;
constexpr std::uint32_t SEED = 4242;

// Flip animations need their model sets to draw, which this level never does, and for the
// figure's bounds: a model of a figure's size without a mesh.
class UndrawnModelSet : public CModelSetHandler {
 public:
  // Takes any model name without opening a file, and gives the figure a bounding sphere of radius
  // 30 whose centre is 25 above the origin.
  bool init(const char*, std::uint32_t) override {
    figure.centre = Vector3(0.0f, 0.0f, 25.0f);
    figure.radius = 30.0f;
    return true;
  }
  std::int32_t render(std::int32_t, float, const TCascadedNode*) override { return 0; }
  CModelInst* setPosition(float, CModelSetHandler*, std::int32_t) override { return nullptr; }
  CModelInst* getModelInst() override { return nullptr; }
  CModel* getModel() override { return &figure; }
  CModel figure;
};
// s_handlerFactory takes a plain function, so the choice of model set goes through this one; SetUp
// installs it and TearDown puts the old one back.
CModelSetHandler* makeUndrawn() { return new UndrawnModelSet; }

// The landscape: the AI height map's ground, every moving object with a collision shape filed
// in one leaf (a herd, which has none, is nowhere), and a near-query that finds them all by
// distance in the order they were filed.
class ScenarioLand : public testing_support::NullTree {
 public:
  // An object keeps the place in filed that it got first, however often it moves. The near-query
  // walks in that order, so the order in which units notice each other, and with it the trace,
  // repeats from run to run.
  bool updateDynamicObject(CGameObjectManager*, CGameObject* object) override {
    if (!object->d_pCollisionObject) return true;
    object->d_leafIndex = 0;
    const std::uint32_t h = object->getResourceHandle();
    if (std::find(filed.begin(), filed.end(), h) == filed.end()) filed.push_back(h);
    return true;
  }
  void removeDynamicObject(CGameObjectManager*, CGameObject* object) override {
    filed.erase(std::remove(filed.begin(), filed.end(), object->getResourceHandle()), filed.end());
    object->d_leafIndex = 0xFFFF;
  }
  float getGroundHeight(const Vector3* point, std::uint32_t, Vector3* normal) override {
    // Before defineLevel has set a map the ground is 0 everywhere, and normal is left as the
    // caller had it.
    CAIMap* map = getWorldMgr()->getAIMap();
    return map ? map->getGroundHeight(point->x, point->y, normal) : 0.0f;
  }
  float getGroundOffset(const Vector3* point, Vector3* normal) override {
    // Positive when the ground is above the point: ground at 89 and a point at 80 give 9.
    return getGroundHeight(point, 0, normal) - point->z;
  }
  void forEachObjectNearObject(CGameObjectManager* manager, CGameObject* object, float radius,
                               CSensesBase* senses) override {
    Vector3 centre;
    if (!object->GetCurrentPosition(centre)) return;
    // The loop runs over a copy, because whatever notice sets off may file or remove objects, and
    // a change to filed itself would invalidate the iteration.
    const std::vector<std::uint32_t> all = filed;
    for (std::uint32_t handle : all) {
      if (handle == object->getResourceHandle()) continue;
      CResource* resource = nullptr;
      std::uint32_t h = handle;
      // filed holds handles, so an entry whose object is gone shows up here and is skipped.
      if (!manager->acquireResource(h, &resource) || !resource) continue;
      Vector3 p;
      if (!static_cast<CGameObject*>(resource)->GetCurrentPosition(p)) continue;
      const Vector3 d = p - centre;
      const float dSq = d.lengthSquared();
      // Compared squared, which puts off the root until it is needed; the edge counts as inside.
      // With a radius of 1500, an object 900 by 1200 away has 2250000 on both sides and is
      // noticed.
      if (dSq > radius * radius) continue;
      const Vector3 direction = dSq > 0.0f ? d * (1.0f / std::sqrt(dSq)) : Vector3();
      // notice gets the squared distance with its fraction cut off, and a false return ends the
      // query early, leaving the later objects unseen.
      if (!senses->notice(handle, static_cast<std::uint32_t>(dSq), &direction)) return;
    }
  }

  std::vector<std::uint32_t> filed;
};

// A shot that kills whatever it hits.
class DeadlyShot : public WeaponElement {
 public:
  DeadlyShot() { contactDamage = 100000; }
  bool GetCurrentPosition(Vector3& out) override {
    out = Vector3();
    return true;
  }
  bool GetCurrentVelocity(Vector3& out) override {
    out = Vector3(0.0f, 0.0f, -1.0f);
    return true;
  }
  // runLevel makes the shot on the stack with no shooter behind it, so there is nobody to credit
  // with the kill.
  void reportKill(CGameObject*) override {}
};

std::string pathBlock(const std::string& name, const std::vector<Vector3>& points) {
  std::string t = name + "\n{\ninstancename\t" + name +
                  "\nPosition_Parent\tSYS_NONE\nPosition\t0, 0, 0\nOrientation\t0, 0, 0\n"
                  "Ground_Relative_Waypoints\t1\nPositive_steps\t1\nPath_params\t3\n"
                  "Stop_moving\t0\nStop_turning\t0\nFull_death\t0\nWaypoints\n{\nnum_array_items\t" +
                  std::to_string(points.size()) + "\n";
  for (std::size_t j = 0; j < points.size(); ++j) {
    // %g keeps six significant digits, so whole coordinates up to 999999 come out exactly; three
    // such numbers with their separators stay well within 96 characters.
    char at[96];
    std::snprintf(at, sizeof at, "%g, %g, %g", static_cast<double>(points[j].x), static_cast<double>(points[j].y),
                  static_cast<double>(points[j].z));
    t += "Waypoints" + std::to_string(j) + "\n{\nPosition\t" + at + "\nOrientation\t0, 0, 0\nRadius\t80\n";
    for (const char* key : {"Can_fire", "Slave_all_guns", "Follow_only", "Can_Spawn_air", "Can_Spawn_ground",
                            "Stop_to_spawn"})
      t += std::string(key) + "\t0\n";
    t += "Speed\t1\n}\n";
  }
  return t + "}\n}\n";
}

// One MODEL_ANIM file of the walkers' group.
std::string animText(int frames, float seconds, float distance, float angle) {
  char text[320];
  std::snprintf(text, sizeof text,
                "[MODEL_ANIM]\r\nindexedmodelname = <string> \"walker.rsm\"\r\nnumframes = <int> %d\r\n"
                "transitionframe = <int> 0\r\ntime = <float> %g\r\ndistx = <float> %g\r\nanglez = <float> %g\r\n",
                frames, static_cast<double>(seconds), static_cast<double>(distance), static_cast<double>(angle));
  return text;
}

// NOT_SEEN differs from REMOVED so that a unit's first state is written to the trace, and a unit
// that vanished before being seen is not taken for one that left from a live state.
constexpr std::int32_t NOT_SEEN = -100, REMOVED = -1;

struct Tracked {
  std::uint32_t handle = 0;
  bool ef = false;
  std::int32_t lastState = NOT_SEEN;
};

class LevelScenarioTest : public AnimalWorld {
 protected:
  void SetUp() override {
    AnimalWorld::SetUp();
    savedHandlers = CFlipAnim::s_handlerFactory;
    CFlipAnim::s_handlerFactory = &makeUndrawn;
    CBrain::s_giveParts = nullptr;
    getProjData()->setTree(&land);
    getWorldMgr()->setDamageEnabled(true);
    // The effects a dying unit leaves: a fading corpse, smoke over a wreck.
    auto* effects = new CTestResourceManager(0x05000000, 64, true);
    effects->addKind("fadingcorpse", 1, testing_support::RecordingEffect::factory);
    effects->addKind("wrecksmoke", 2, testing_support::RecordingEffect::factory);
    ASSERT_TRUE(objects->registerResourceManager(effects));
    effects->initialise(objects);
  }
  void TearDown() override {
    // The base goes first: while it takes the world down, land is still set as the tree and the
    // animations the definitions point to still exist. The test also calls this between its two
    // runs, so land, which outlives both, must give up its handles.
    AnimalWorld::TearDown();
    getProjData()->setTree(nullptr);
    land.filed.clear();
    walkers.reset();
    CFlipAnim::s_handlerFactory = savedHandlers;
  }

  // The walkers' flip animations: walk, run, gestures, death, stand, attacks, turn, fidgets.
  CFlipAnimGroup* walkerAnimations() {
    walkers = std::make_unique<CFlipAnimGroup>();
    const struct {
      const char* name;
      int frames;
      float seconds, distance, angle;
    } files[] = {{"walk", 4, 1.0f, 120.0f, 0.0f},    {"run", 4, 0.5f, 120.0f, 0.0f},  {"gesture", 4, 1.6f, 0.0f, 0.0f},
                 {"death", 4, 1.2f, 0.0f, 0.0f},     {"stand", 2, 2.0f, 0.0f, 0.0f},  {"attack", 4, 0.8f, 0.0f, 0.0f},
                 {"turn", 2, 0.6f, 0.0f, 90.0f},     {"fidget", 2, 1.0f, 0.0f, 0.0f}};
    for (const auto& f : files)
      scratch.writeFile(std::string("data/anims/walker/") + f.name + ".txt", animText(f.frames, f.seconds, f.distance, f.angle));
    // Several ids share a file: gesture serves 2 and 5, attack 6 to 8, and fidget 12 to 15. Ids 10
    // and 11 are left without an animation.
    const std::pair<int, const char*> ids[] = {{0, "walk"},    {1, "run"},     {2, "gesture"}, {3, "death"},
                                               {4, "stand"},   {5, "gesture"}, {6, "attack"},  {7, "attack"},
                                               {8, "attack"},  {9, "turn"},    {12, "fidget"}, {13, "fidget"},
                                               {14, "fidget"}, {15, "fidget"}};
    // The four ground contact points, front pair first.
    scratch.writeFile("data/anims/walker/contacts.txt",
                      "[STATIC_PHYSICAL]\r\nnumparams = <int> 4\r\n"
                      "param0x = <float> 30\r\nparam0y = <float> 20\r\nparam0z = <float> 0\r\n"
                      "param1x = <float> 30\r\nparam1y = <float> -20\r\nparam1z = <float> 0\r\n"
                      "param2x = <float> -30\r\nparam2y = <float> -20\r\nparam2z = <float> 0\r\n"
                      "param3x = <float> -30\r\nparam3y = <float> 20\r\nparam3z = <float> 0\r\n");
    EXPECT_TRUE(CScriptReader::readScript(&walkers->d_staticPhysical, "data\\anims\\walker\\contacts.txt"));
    for (const auto& [id, name] : ids) {
      const std::string file = std::string("data\\anims\\walker\\") + name + ".txt";
      EXPECT_TRUE(walkers->addAnimation(file.c_str(), id, "150,150,150,150,150,150,150,150,150,150,150,150,150,150,150,150"));
    }
    // walkers stays the owner; the definition slots hold this as a plain pointer, so the group has
    // to outlive the units.
    return walkers.get();
  }

  void defineLevel() {
    auto map = std::make_unique<CAIMap>(64);
    // A slope with a checkerboard of 8 by 8 cell squares raised by 25. Cell (7, 0) gets 40 + 21 =
    // 61 and cell (8, 0) gets 40 + 24 + 25 = 89. The highest cell, (63, 55), reaches 364, far
    // inside sixteen bits.
    for (std::uint32_t cy = 0; cy < 64; ++cy)
      for (std::uint32_t cx = 0; cx < 64; ++cx)
        map->setCell(cx, cy, static_cast<std::uint16_t>(40 + 3 * cx + 2 * cy + 25 * ((cx / 8 + cy / 8) % 2)));
    // Must come before units are placed, as land takes the ground under them from this map.
    getWorldMgr()->setAIMap(std::move(map));

    CFlipAnimGroup* animations = walkerAnimations();
    // Gives grazers and soldiers the same senses, separations and animations; slot, type and
    // speeds differ. The slot is returned so that the herd values can be added for the grazers.
    auto walking = [&](std::uint32_t slotIndex, std::uint32_t type, std::int32_t walk, std::int32_t run) {
      TAnimalDefSlot& s = define(slotIndex, type, MOTION_UPRIGHT);
      s.animGroups[0] = animations;
      s.aiDef.d_walkSpeed = walk;
      s.aiDef.d_runSpeed = run;
      s.aiDef.d_turnOnSpotSpeed = 90.0f;
      s.aiDef.d_sightRange = 1500.0f;
      s.aiDef.d_hearRange = 800.0f;
      s.aiDef.d_minSeparationOwnKind = 200.0f;
      s.aiDef.d_maxSeparationOwnKind = 700.0f;
      s.aiDef.d_collSeparation = 150.0f;
      s.aiDef.d_drawDistance = 20000.0f;
      s.aiDef.d_fadeDistance = 15000.0f;
      s.aiDef.d_modelFile[0] = 0;
      return &s;
    };
    TAnimalDefSlot* grazers = walking(HERD_SLOT, ANIMAL_STEG, 60, 200);
    grazers->aiDef.d_herdPosTolerance = 600.0f;
    grazers->aiDef.d_maxHerdSeparation = 1500.0f;
    walking(SOLDIER_SLOT, ANIMAL_BLOKE_ISC, 50, 150);

    TAnimalDefSlot& tank = define(TANK_SLOT, ANIMAL_LANDVEHICLE_EF, MOTION_GROUND_VEHICLE);
    tank.aiDef.d_walkSpeed = 120;
    tank.aiDef.d_runSpeed = 300;
    tank.aiDef.d_turnOnSpotSpeed = 90.0f;
    tank.aiDef.d_sightRange = 2500.0f;
    tank.aiDef.d_hearRange = 1000.0f;
    tank.aiDef.d_minSeparationOwnKind = 300.0f;
    tank.aiDef.d_maxSeparationOwnKind = 900.0f;
    tank.aiDef.d_drawDistance = 20000.0f;
    tank.aiDef.d_fadeDistance = 15000.0f;
    // define has to have set d_pVehiclePhysicsDef for a ground vehicle, as it is dereferenced
    // straight away.
    TVehicleDefinition& v = *tank.aiDef.d_pVehiclePhysicsDef;
    v.topspeed = 12.0f;
    v.maxacceleration = 1.5f;
    v.maxdeceleration = 2.5f;
    v.hoverheight = 20.0f;
    v.skidfactor = 0.5f;
    v.maxangularvelocity = 0.06f;
    v.maxangularacceleration = 0.01f;
    v.maxpitch = 0.2f;
    v.maxpitchchange = 0.02f;
    v.pitchaccelerationfactor = 0.05f;
    v.pitchvelocityfactor = 0.01f;
    v.maxroll = 0.25f;
    v.maxrollchange = 0.03f;
    v.rollfactor = 2.0f;
    // The same order as the walkers' contact points: the front pair first, then round the back,
    // here a rectangle of 120 by 80.
    v.corners[0] = Vector3(60, 40, 0);
    v.corners[1] = Vector3(60, -40, 0);
    v.corners[2] = Vector3(-60, -40, 0);
    v.corners[3] = Vector3(-60, 40, 0);
    define(MACHINE_SLOT, ANIMAL_VADAD);

    std::string paths = "class_super_path\n{\n";
    paths += pathBlock("patrol", {{1500, 1500, 0}, {3000, 1500, 0}, {3000, 3000, 0}, {1500, 3000, 0}});
    paths += pathBlock("ridge", {{4200, 1000, 0}, {5200, 1600, 0}, {4600, 2600, 0}});
    paths += "}\n";
    char* cursor = paths.data();
    CBlock* block = nullptr;
    ASSERT_TRUE(parseBlock(&cursor, &block, 0, 16) && block);
    std::unique_ptr<CBlock> owned(block);
    ASSERT_TRUE(getWorldMgr()->getPathMgr()->loadPaths(block));
  }

  // The player machine the units sense: made without its spawn (this level has no mech data),
  // standing still at the place given.
  AnimalVadad* playerMachine(const Vector3& at) {
    std::uint32_t handle = 0;
    CResource* resource = nullptr;
    if (!objects->instantiateByTypeId(0x02000000, ANIMAL_VADAD, &handle) || !objects->acquireResource(handle, &resource))
      return nullptr;
    auto* machine = dynamic_cast<AnimalVadad*>(resource);
    if (!machine) return nullptr;
    CVadadBrain* brain = giveBareBrain(machine);
    // The position is kept in three places, the physical state, the inertia movement and the
    // machine itself, and all have to agree for a machine that starts at rest.
    brain->motion->d_physical.position = at;
    brain->motion->inertiaMovement.setPosition(at);
    machine->d_position = at;
    machine->d_player = 0;
    machine->d_pDef = &mgr->d_def.d_animalDef[MACHINE_SLOT];
    machine->d_collisionFlags.d_collidable = true;
    return machine;
  }

  CAnimal* unitOf(const Tracked& t) {
    CResource* resource = nullptr;
    std::uint32_t h = t.handle;
    if (!objects->acquireResource(h, &resource) || !resource) return nullptr;
    return dynamic_cast<CAnimal*>(resource);
  }

  // Runs the level and returns its trace; checks the invariants on the way.
  std::string runLevel(std::uint32_t seed) {
    // The trace has three kinds of line, each starting with the step: "900 shot 5" for a shot,
    // "900 state 5 1" for a changed state and "249 at 5 x y" for a position. Step and unit numbers
    // count from 0.
    std::ostringstream trace;
    defineLevel();
    // An ASSERT inside defineLevel leaves just that function, so its failure has to be asked for
    // here.
    if (testing::Test::HasFatalFailure()) return {};
    // Seeded after the definitions and before the first object is made, so that any random draws
    // while creating units are part of the repeatable sequence.
    crt::srand(seed);
    getProjData()->setTime(1000);
    CGameLogic* logic = getProjData()->getGameLogic();
    logic->numPlayers = 1;
    logic->players[0].cameraRig.m_body.setPosition(Vector3(3000, 2500, 500));
    AnimalVadad* machine = playerMachine(Vector3(3800, 3400, 0));
    EXPECT_NE(machine, nullptr);
    if (!machine) return {};
    logic->players[0].vadadHandle = machine->getResourceHandle();

    std::vector<Tracked> units;
    std::uint32_t herdHandle = 0;
    EXPECT_TRUE(objects->createObjectOfTypeWithHandle(&herdHandle, HERD_BASIC, 0));
    CResource* herdResource = nullptr;
    objects->acquireResource(herdHandle, &herdResource);
    auto* herd = dynamic_cast<CHerd*>(static_cast<CGameObject*>(herdResource));
    EXPECT_NE(herd, nullptr);
    if (!herd) return {};
    auto route = std::make_unique<CHerdRoute>();
    const float steps[3][2] = {{1200, 4200}, {2400, 4800}, {1600, 5400}};
    route->d_numSteps = 3;
    for (std::uint32_t i = 0; i < 3; ++i) {
      route->d_steps[i].x = steps[i][0];
      route->d_steps[i].y = steps[i][1];
      // Whichever of a step's next entries is picked, it leads to the same following step, so the
      // herd goes 0, 1, 2 and back to 0.
      for (std::uint16_t& next : route->d_steps[i].next) next = static_cast<std::uint16_t>((i + 1) % 3);
    }
    herd->setRoute(std::move(route));
    auto place = [&](std::uint32_t slot, const Vector3& at, CHerd* inHerd, const char* kind, bool ef) {
      TAnimalCreationRecord record;
      record.controllerIdx = mgr->d_def.d_animalDef[slot].controller;
      record.position = at;
      // The height given in at is ignored: the unit is put on the ground below its x and y.
      record.position.z = land.getGroundHeight(&at, 0, nullptr);
      record.herd = inHerd;
      record.defIndex = slot;
      // Static because the record takes a pointer to the array, which then stays valid however
      // long it is kept.
      static const float angles[3] = {0.0f, 0.0f, 0.0f};
      record.orientation = angles;
      std::uint32_t handle = 0;
      const std::uint32_t type = mgr->d_def.d_animalDef[slot].typeId;
      EXPECT_TRUE(objects->createObjectOfTypeWithHandle(&handle, type, 0, &record)) << kind;
      CResource* resource = nullptr;
      objects->acquireResource(handle, &resource);
      auto* unit = dynamic_cast<CAnimal*>(resource);
      EXPECT_NE(unit, nullptr) << kind;
      if (!unit) return static_cast<CAnimal*>(nullptr);
      if (inHerd) inHerd->addAnimal(unit);
      unit->postLoad();
      Tracked t;
      // The position in units is the unit's number in the trace and in kills, so the order of the
      // place calls is part of the recording: grazers 0 to 3, soldiers 4 to 6, tanks 7 and 8.
      t.handle = handle;
      t.ef = ef;
      units.push_back(t);
      return unit;
    };
    for (int i = 0; i < 4; ++i)
      place(HERD_SLOT, Vector3(1000.0f + 350.0f * static_cast<float>(i), 4000.0f + 250.0f * static_cast<float>(i % 2), 0),
            herd, "grazer", false);
    const std::int32_t patrol = getWorldMgr()->getPathMgr()->getPathIndex("patrol");
    for (int i = 0; i < 3; ++i) {
      CAnimal* soldier = place(SOLDIER_SLOT, Vector3(1500.0f + 200.0f * static_cast<float>(i), 1400.0f, 0), nullptr,
                               "soldier", false);
      if (!soldier) continue;
      soldier->d_pathIdx = patrol;
      getWorldMgr()->getPathMgr()->addPathUser(patrol, soldier->getResourceHandle());
      if (CPathFollower* f = soldier->getPathFollower()) f->followPath(patrol, 0, -1);
    }
    const std::int32_t ridge = getWorldMgr()->getPathMgr()->getPathIndex("ridge");
    for (int i = 0; i < 2; ++i) {
      CAnimal* tank = place(TANK_SLOT, Vector3(4200.0f + 400.0f * static_cast<float>(i), 1000.0f, 0), nullptr,
                            "tank", true);
      if (!tank || i != 0) continue;
      tank->d_pathIdx = ridge;
      getWorldMgr()->getPathMgr()->addPathUser(ridge, tank->getResourceHandle());
      if (CPathFollower* f = tank->getPathFollower()) f->followPath(ridge, 0, -1);
    }
    EXPECT_EQ(units.size(), 9u);
    EXPECT_EQ(CAnimal::s_numEnemies, 2);

    // Who is shot dead when: a soldier, a grazer, then an enemy vehicle.
    const std::pair<int, std::size_t> kills[] = {{900, 5}, {1200, 3}, {1800, 7}};
    int alive = 0, dying = 0, removed = 0;
    for (int step = 0; step < STEPS; ++step) {
      // Shot before the update of the same step, so the change of state it causes can show in the
      // trace under the step of the shot.
      for (const auto& [at, index] : kills) {
        if (at != step) continue;
        CAnimal* victim = unitOf(units[index]);
        EXPECT_NE(victim, nullptr) << "unit " << index << " to be shot at step " << step;
        if (!victim || !victim->getBrain() || !victim->getBrain()->getSenses()) continue;
        DeadlyShot shot;
        victim->getBrain()->getSenses()->onHit(&shot, 0, 0);
        trace << step << " shot " << index << "\n";
      }
      getProjData()->setTime(getProjData()->getGameTime() + STEP_MS);
      ++getWorldMgr()->d_updateCount;
      objects->update();

      int liveEnemies = 0;
      // Declared outside the loop and counted anew in each step; after the loop they hold the last
      // step's figures, which the closing checks use.
      alive = dying = removed = 0;
      for (std::size_t i = 0; i < units.size(); ++i) {
        Tracked& t = units[i];
        CAnimal* unit = unitOf(t);
        std::int32_t state = REMOVED;
        if (unit) {
          CBrain* brain = unit->getBrain();
          const bool dead = brain && brain->d_pWorldState && brain->d_pWorldState->d_amDead;
          (dead ? dying : alive) += 1;
          // By the end of the update in which health runs out, d_amDead must be set.
          if (unit->d_health <= 0 && !dead) ADD_FAILURE() << "unit " << i << " without health still lives at " << step;
          // Counts an enemy as long as its object exists, dying ones included, so s_numEnemies is
          // expected to drop when the vehicle is removed and not when it is shot.
          liveEnemies += t.ef;
          state = brain && brain->d_pCurrent ? brain->d_pCurrent->getId() : 0;
        } else {
          ++removed;
          if (t.lastState != REMOVED && t.lastState != NOT_SEEN) {
            // A unit leaves only from its killed state.
            EXPECT_EQ(t.lastState, 1) << "unit " << i << " left from state " << t.lastState << " at " << step;
          }
        }
        // Only changes are written, so a removed unit adds one line with -1 and then stays silent.
        if (state != t.lastState) {
          trace << step << " state " << i << " " << state << "\n";
          t.lastState = state;
        }
        if ((step + 1) % POSITION_EVERY == 0) {
          Vector3 p;
          if (unit && unit->GetCurrentPosition(p)) {
            char line[96];
            // One decimal is kept, so drifts too small to change it do not break the comparison.
            std::snprintf(line, sizeof line, "%d at %zu %.1f %.1f\n", step, i, static_cast<double>(p.x),
                          static_cast<double>(p.y));
            trace << line;
          }
        }
      }
      EXPECT_EQ(alive + dying + removed, static_cast<int>(units.size()));
      if (CAnimal::s_numEnemies != liveEnemies) {
        ADD_FAILURE() << "enemy count " << CAnimal::s_numEnemies << " beside " << liveEnemies << " live enemy units at "
                      << step;
        break;
      }
    }
    // The shot units are dead or gone, the others still about.
    EXPECT_EQ(alive, 6);
    EXPECT_EQ(dying + removed, 3);
    return trace.str();
  }

  ScenarioLand land;
  std::unique_ptr<CFlipAnimGroup> walkers;
  CFlipAnim::HandlerFactory savedHandlers = nullptr;
};

// Folds the trace into 64 bits, with the multiplication wrapping round as unsigned arithmetic
// does. The value is compared within one run of the test and is not stored.
std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace

TEST_F(LevelScenarioTest, TheLevelRunsAsRecordedAndTheSameSeedRunsTheSameTwice) {
  testing_support::AssertCapture asserts;
  const std::string first = runLevel(SEED);
  // The vehicles here carry no model (the level has no model manager), so their bounds are
  // asked of a model instance that is not there, and the player machine's plane collision asks
  // for physics objects the level has no manager for; anything else is a fault.
  for (const auto& f : asserts.failures())
    if (f.expression != "d_pModelInst" && f.expression != "pPhysics" && f.expression != "pProxy")
      ADD_FAILURE() << f.expression << " " << f.message;
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_FALSE(first.empty());
  const std::string recorded = std::string(QUARNEL_AIUNITS_TEST_DIR) + "/level_scenario.trace";
  // When recording, the comparison is skipped, but the second run below still has to match the
  // first.
  if (std::getenv("QUARNEL_RECORD_LEVEL_SCENARIO")) {
    std::ofstream(recorded, std::ios::binary) << first;
  } else {
    std::ifstream in(recorded, std::ios::binary);
    ASSERT_TRUE(in) << recorded;
    std::ostringstream want;
    want << in.rdbuf();
    // Line by line, so that a difference names its step and unit.
    std::istringstream a(first), b(want.str());
    std::string got, expected;
    int line = 0;
    while (true) {
      // Both are read before the end is tested. If one trace is shorter, its string comes back
      // empty and the comparison fails at the first surplus line.
      const bool more = static_cast<bool>(std::getline(a, got));
      const bool moreExpected = static_cast<bool>(std::getline(b, expected));
      ++line;
      if (!more && !moreExpected) break;
      ASSERT_EQ(got, expected) << "trace line " << line;
    }
  }
  // The units did something worth recording: states changed and bodies moved.
  EXPECT_GT(std::count(first.begin(), first.end(), '\n'), 60);

  // Builds a new world inside the same test; the framework calls TearDown once more at the end, so
  // both functions have to work twice on one fixture. Static counts such as s_numEnemies must be
  // back at their start, as runLevel expects exactly two enemies again.
  TearDown();
  SetUp();
  const std::string second = runLevel(SEED);
  EXPECT_EQ(fnv1a(second), fnv1a(first));
}

}  // namespace level_scenario_test
