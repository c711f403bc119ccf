// Many rounds of a small level made, run, destroyed and made again: bunkers with and without a
// brain, a carrier driving a unit with a spawner on it releasing infantry. After every round
// the level is empty again and nothing the rounds share has grown: the components, the units,
// the AI load, the spawners' unit records, the list elements and the objects the manager keeps.
// Leaks of anything else are the sanitizer's to find.
#include "StaticObjectFixture.h"
#include "ai/AnimalClasses.h"
#include "support/AssertCapture.h"
#include "ai/AnimalTypes.h"

namespace static_object_soak_test {

using namespace static_object_fixture;

namespace {

constexpr std::uint32_t CARRIER = 3, INFANTRY = 4;
constexpr int ROUNDS = 25, BUNKERS = 12;

class StaticObjectSoakTest : public StaticObjectWorld {
 protected:
  void SetUp() override {
    StaticObjectWorld::SetUp();
    define(CARRIER, ANIMAL_LANDVEHICLE_ISC, MOTION_GROUND_VEHICLE);
    define(INFANTRY, ANIMAL_BLOKE_ISC);
  }
  struct Counts {
    std::uint32_t components;
    std::int32_t units, aiLoad, freeRecords;
    std::uint32_t listElements, activeObjects;
    bool operator==(const Counts&) const = default;
  };
  Counts counts() const {
    return Counts{components->liveCount(), mgr->countAnimals(),   mgr->d_aiLoadCount,
                  CSpawner::freeUnitRecords(), numElements, objects->getActiveObjects()->getNumItems()};
  }
  // One round: the level is made, runs, its objects die in each way they can, and it empties.
  void round(int r) {
    const std::string tag = "r" + std::to_string(r) + "_";
    std::vector<std::uint32_t> bunkers;
    for (int i = 0; i < BUNKERS; ++i) {
      GsoKeys k;
      k.set("instancename", tag + "b" + std::to_string(i));
      k.set("Position", std::to_string(400 * i) + ", 3000, 0");
      k.set("Activation_Range", i % 2 ? "800" : "0").set("Shutdown_Range", "1200");
      k.set("Can_collide", i % 3 ? "1" : "0");
      CGenericStaticObject* g = gso(k);
      ASSERT_TRUE(g) << tag << i;
      bunkers.push_back(g->getResourceHandle());
    }
    GsoKeys carrierKeys;
    carrierKeys.set("instancename", tag + "carrier").set("Permanently_active", "1");
    carrierKeys.motion = "Is_moving\t1\nVehicle_type\t" + std::to_string(CARRIER) + "\nVehicle_route\tconvoy\n";
    CGenericStaticObject* carrier = gso(carrierKeys);
    ASSERT_TRUE(carrier);
    component_fixture::SpawnerKeys dropKeys;
    dropKeys.name = tag + "drop";
    dropKeys.positionParent = dropKeys.controlParent = tag + "carrier";
    dropKeys.routes[0] = "exit";
    dropKeys.killOnDeath = 1;
    dropKeys.resources = {component_fixture::resource(INFANTRY, 3, 3, 0, 0, 1, 0, 0, "Exit_route0 ")};
    std::unique_ptr<CBlock> block = parse(component_fixture::spawnerText(dropKeys));
    ASSERT_TRUE(block && objects->createObjectByName("Spawner", block.get(), 0));
    auto* drop = dynamic_cast<CSpawner*>(named(dropKeys.name.c_str()));
    ASSERT_TRUE(drop);
    drop->postLoad();
    carrier->postLoad();
    for (std::uint32_t h : bunkers) CGenericStaticObject::from(alive(h))->postLoad();
    ASSERT_TRUE(carrier->getVehicle());
    carrier->getVehicle()->d_enabled = false;  // it stands where it was made

    for (int i = 0; i < 15; ++i) step(33);
    EXPECT_EQ(drop->d_resourceDef[0].liveCount(), 3) << tag;

    // Half the bunkers are shot to pieces, the rest go at once; the carrier takes the spawner
    // with it, and the spawner its infantry.
    for (std::size_t i = 0; i < bunkers.size(); ++i) {
      CGenericStaticObject* g = CGenericStaticObject::from(alive(bunkers[i]));
      ASSERT_TRUE(g);
      if (i % 2)
        g->takeDamage(1000.0f, nullptr);
      else
        g->destroy(true);
    }
    carrier->destroy(true);
    // The infantry's bodies stay until the level clears them, as a level's clean-up does.
    for (int i = 0; i < 40; ++i) {
      step(33);
      for (CGameObject* unit : mgr->d_def.d_animalDef[INFANTRY].units)
        if (unit->d_health <= 0) objects->queueDelete(unit);
    }
  }
  CGameObject* alive(std::uint32_t handle) {
    CResource* r = nullptr;
    if (!handle || !objects->acquireResource(handle, &r)) return nullptr;
    return static_cast<CGameObject*>(r);
  }
};

TEST_F(StaticObjectSoakTest, RoundsOfMakingAndDestroyingLeaveNothingBehind) {
  ASSERT_TRUE(loadPaths({component_fixture::pathText("convoy", {"Can_Spawn_ground", "Can_Spawn_ground"}),
                         component_fixture::pathText("exit", {"", ""})}));
  testing_support::AssertCapture asserts;
  const Counts empty = counts();
  Counts afterFirst{};
  for (int r = 0; r < ROUNDS; ++r) {
    round(r);
    if (HasFatalFailure()) return;
    const Counts now = counts();
    EXPECT_EQ(now.components, 0u) << r;
    EXPECT_EQ(now.units, 0) << r;
    EXPECT_EQ(now.aiLoad, empty.aiLoad) << r;
    EXPECT_EQ(now.freeRecords, CSpawner::UNIT_POOL_SIZE) << r;
    if (r == 0)
      afterFirst = now;
    else
      EXPECT_TRUE(now == afterFirst) << "round " << r << ": list elements " << now.listElements << " (first "
                                     << afterFirst.listElements << "), active objects " << now.activeObjects
                                     << " (first " << afterFirst.activeObjects << ")";
  }
}

}  // namespace

}  // namespace static_object_soak_test
