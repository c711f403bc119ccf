// The HUD's elements on a real player machine: the weapon panes and the ammunition panel read
// the weapon set's own lists, the radar shows what the brain gathered around the machine a
// step late, and the radar shows what the machine's own step found. Only the drawing is
// recorded.
#include "OverlayRecorder.h"

#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/hud/HudAmmoScore.h"
#include "Fenwold/hud/HudFrame.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/hud/HudRadar.h"
#include "Fenwold/hud/HudWeaponPanes.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "GameManagement/GameObjectManager.h"
#include "support/TestResourceManager.h"
#include "ai/GenericStaticObject.h"
#include "global/ProjectData.h"
#include "support/BareVadad.h"
#include "support/NullTree.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"
#include "weapons/ElementController.h"
#include "weapons/ElementKinds.h"
#include "weapons/WeaponDesc.h"
#include "weapons/WeaponsCreator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace hud_machine_link_test {

using overlay_recorder::Call;

namespace {

// A plain object of any type where the test puts it.
class Thing : public CInertGameObject {
 public:
  explicit Thing(std::uint32_t typeId) : CInertGameObject(typeId) {
    d_enabled = true;
    d_health = 100;
  }
  const char* getTypeName() const override { return "Thing"; }
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  Vector3 position;
};

// A landscape whose near-query reports the listed objects within the radius, in list order.
class ListTree : public testing_support::NullTree {
 public:
  void forEachObjectNear(CGameObjectManager*, CGameObject* object, float radius, ObjectNearCallback callback,
                         void* context) override {
    Vector3 p, q;
    object->GetCurrentPosition(p);
    for (CGameObject* o : near) {
      o->GetCurrentPosition(q);
      const float d = (q - p).length();
      if (d <= radius && !callback(o->getResourceHandle(), static_cast<std::int32_t>(d * d), q - p, context)) return;
    }
  }
  std::vector<CGameObject*> near;
};

class HudMachineLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pElementMem) initListElementPool();
    resetProjData();
    resetHudModule();
    overlay_recorder::reset();
    getProjData()->setFrameTime(20);
    objects = new CGameObjectManager;
    auto* shots = new CTestResourceManager(0x01000000, 64, false);
    shots->addKind("element", 4, [](std::uint32_t t) -> CResource* { return new Thing(t); });
    ASSERT_TRUE(objects->registerResourceManager(shots));
    auto* animals = new CTestResourceManager(0x02000000, 64, false);
    animals->addKind("AnimalVadad", 2, [](std::uint32_t) -> CResource* { return new AnimalVadad; });
    animals->addKind("tank", 5, [](std::uint32_t t) -> CResource* { return new Thing(t); });
    ASSERT_TRUE(objects->registerResourceManager(animals));
    auto* structures = new CTestResourceManager(CGenericStaticObject::TYPE_ID, 16, false);
    structures->addKind("Generic_Static_Object", 0,
                        [](std::uint32_t) -> CResource* { return new CGenericStaticObject; });
    ASSERT_TRUE(objects->registerResourceManager(structures));
    objects->initialiseResourceManagers();
    getProjData()->setTree(&tree);
    frame.width = 640;
    frame.height = 480;

    CResource* r = nullptr;
    ASSERT_TRUE(objects->instantiateByTypeId(0x02000000, AnimalVadad::TYPE_ID, &machineHandle) &&
                objects->acquireResource(machineHandle, &r));
    vadad = dynamic_cast<AnimalVadad*>(r);
    vadad->d_team = 3;
    brain = giveBareBrain(vadad);
    weapons = brain->d_pWeaponSet;
  }
  void TearDown() override {
    getProjData()->setTree(nullptr);
    HudFree();
    resetHudModule();
    objects->releaseAllObjects();
    delete objects;
    overlay_recorder::reset();
    resetProjData();
  }

  // A weapon with its icon and name, shots in the magazine and magazines in all (20 a magazine).
  static WeaponDesc* weapon(std::int32_t icon, const char* name, std::int32_t shots = 10, std::int32_t magazines = 3) {
    auto* w = new (allocateWeaponDesc(sizeof(WeaponDesc))) WeaponDesc;
    auto* e = new Element_PROJECTILE;
    auto* controller = new LinearController;
    controller->targeting = new SetDirectionTargeting;
    e->controller = controller;
    e->TotalMagazines = magazines;
    e->spareMagazines = magazines;
    e->ShotsPerMagazine = 20;
    e->NumberElementsPerShot = 1;
    e->createShotRecords();
    e->reload(false);
    e->shotsLeft = shots;
    w->elements[0] = e;
    w->uniqueWeaponIconID = icon;
    w->setName(name);
    return w;
  }
  static void fill(CVadadWeaponList& list, const std::vector<std::int32_t>& icons, std::int32_t current) {
    for (std::size_t i = 0; i < icons.size(); ++i)
      list.weapons[i] = weapon(icons[i], ("weapon " + std::to_string(icons[i])).c_str());
    list.count = static_cast<std::int32_t>(icons.size());
    list.current = list.next = current;
  }
  template <typename T>
  T* make(std::uint32_t typeId, const Vector3& at, std::int32_t team) {
    std::uint32_t handle = 0;
    CResource* r = nullptr;
    if (!objects->instantiateByTypeId(typeId & 0xFF000000u, typeId, &handle) || !objects->acquireResource(handle, &r))
      return nullptr;
    auto* o = dynamic_cast<T*>(r);
    if constexpr (std::is_same_v<T, Thing>) o->position = at;
    else o->d_transform.position = at;
    o->d_team = team;
    o->d_enabled = true;
    o->d_health = 100;
    return o;
  }
  // The radar's reach from a mech configuration of the scratch folder.
  void readRadarRange(std::int32_t meters) {
    scratch.writeFile("mech.cfg", "Vadad\n{\n  UnitsPerMeter 1\n  VadadRadar\n  {\n    VadadRadarMaxRange " +
                                      std::to_string(meters) + "\n  }\n}\n");
    brain->readRadarSettings((scratch.path() + "/mech.cfg").c_str(), machineHandle);
  }
  static std::vector<std::int32_t> spritesOf(const std::vector<Call>& calls, std::int32_t page) {
    std::vector<std::int32_t> out;
    for (const Call& c : calls)
      if (c.kind == Call::SPRITE && c.page == page) out.push_back(c.sprite);
    return out;
  }

  CGameObjectManager* objects = nullptr;
  ListTree tree;
  testing_support::ScratchDir scratch;
  HudFrame frame;
  std::uint32_t machineHandle = 0;
  AnimalVadad* vadad = nullptr;
  CVadadBrain* brain = nullptr;
  CVadadWeaponSet* weapons = nullptr;
};

TEST_F(HudMachineLinkTest, ThePanesAndTheAmmunitionPanelShowTheWeaponSetsOwnLists) {
  fill(weapons->mechList, {5, 6, 7}, 1);
  fill(weapons->planeList, {11, 12}, 0);
  weapons->mechList.weapons[1]->showInfiniteAmmo = true;
  weapons->mechSecondary = weapon(20, "rockets", 7, 2);  // one spare magazine of 20 and 7 left
  HudWeaponPanes panes;
  HudAmmoScore ammo;  // only counted, never drawn: no pages of its own
  panes.init(&frame);

  panes.update(vadad);
  ammo.update(vadad);
  panes.render(50);
  const std::vector<Call> walker = overlay_recorder::calls();
  EXPECT_EQ(std::string(panes.weaponName), "WEAPON 6");
  EXPECT_EQ(panes.current.icon, 6);
  EXPECT_TRUE(panes.current.infinite);
  // The carousel's icons are the walker list's, starting from its first weapon (it then
  // slides to the current one).
  EXPECT_EQ(std::vector<std::int32_t>(panes.ring, panes.ring + 4), (std::vector<std::int32_t>{2, 0, 1, 2}));
  EXPECT_EQ(spritesOf(walker, panes.largeIconPage), (std::vector<std::int32_t>{7, 5, 6, 7}));
  const std::vector<std::int32_t> cursor = spritesOf(walker, panes.cursorPage);
  EXPECT_NE(std::find(cursor.begin(), cursor.end(), 35), cursor.end());  // the unlimited-ammunition sign
  EXPECT_EQ(ammo.rounds, 27);

  // The jet: its list, its name, and no secondary of its own (no rounds shown).
  brain->setMoveMode(3);
  overlay_recorder::calls().clear();
  panes.update(vadad);
  ammo.update(vadad);
  panes.render(50);
  EXPECT_EQ(std::string(panes.weaponName), "WEAPON 11");
  EXPECT_EQ(panes.shownList, HudWeaponPanes::SHOWN_JET);
  EXPECT_EQ(panes.jetRecords[1].icon, 12);
  EXPECT_EQ(ammo.rounds, 0);
  panes.free();
}

TEST_F(HudMachineLinkTest, TheRadarShowsWhatTheBrainGatheredAStepLateAndWhatItsStepFound) {
  readRadarRange(1000);
  auto* tank = make<Thing>(0x02000005, Vector3(300.0f, 0.0f, 0.0f), 0);
  auto* station = make<CGenericStaticObject>(CGenericStaticObject::TYPE_ID, Vector3(0.0f, 400.0f, 0.0f), 1);
  auto* far = make<Thing>(0x02000005, Vector3(0.0f, -1500.0f, 0.0f), 0);
  ASSERT_TRUE(tank && station && far);
  tree.near = {tank, station, far};
  HudRadar radar;
  radar.init(&frame);

  // The brain's step gathers what is in reach; its radar list follows one step behind.
  brain->updateAI();
  EXPECT_EQ(brain->d_radarBuffer.getCount(), 2);
  EXPECT_EQ(brain->radarList.getCount(), 0);
  brain->updateAI();
  ASSERT_EQ(brain->radarList.getCount(), 2);
  EXPECT_EQ(brain->radarList.getEntry(0).handle, tank->getResourceHandle());
  EXPECT_EQ(brain->radarList.getEntry(0).value, 300 * 300);

  // No re-energiser in view: the machine's step finds handle 0 every step, and the radar
  // shows what the step found whether or not it draws.
  brain->setReEnergiserHandle(77);
  brain->updateAI();
  EXPECT_EQ(brain->d_reEnergiserHandle, 0u);
  radar.update(vadad);
  EXPECT_EQ(radar.entryCount, 2);
  EXPECT_EQ(radar.reEnergiser, 0u);

  // A charged station of the allies re-energises the players' machines.
  station->regenPlayers = true;
  station->regenerationLeft = 500;
  brain->updateAI();
  EXPECT_EQ(brain->d_reEnergiserHandle, station->getResourceHandle());
  EXPECT_FALSE(brain->isPickupInRange());
  radar.update(vadad);
  radar.render(20);
  EXPECT_EQ(radar.reEnergiser, station->getResourceHandle());
  EXPECT_EQ(brain->d_reEnergiserHandle, station->getResourceHandle());
  station->d_ammoOnDeath = true;  // an ammunition dump instead
  station->regenerationLeft = 0;
  brain->updateAI();
  EXPECT_EQ(brain->d_reEnergiserHandle, 0u);
  EXPECT_TRUE(brain->isPickupInRange());
  radar.update(vadad);
  EXPECT_TRUE(radar.ammunitionSource);
  radar.free();
}

TEST_F(HudMachineLinkTest, TheRadarsDrawHandsTheMachineNothing) {
  HudRadar radar;
  radar.init(&frame);
  radar.missileCloseRadiusSquared = 40.0f * 40.0f;
  auto* shot = make<Thing>(0x01000004, Vector3(30.0f, 0.0f, 0.0f), 0);
  auto* station = make<CGenericStaticObject>(CGenericStaticObject::TYPE_ID, Vector3(0.0f, 40.0f, 0.0f), 3);
  ASSERT_TRUE(shot && station);
  station->regenPlayers = true;
  station->regenerationLeft = 500;
  station->d_ammoOnDeath = true;
  radar.update(vadad);
  radar.contacts[0] = {shot->getResourceHandle(), 900};
  radar.contacts[1] = {station->getResourceHandle(), 1600};
  radar.entryCount = 2;
  for (int pass = 0; pass < 3; ++pass) {
    radar.render(20);
    radar.update(vadad);
    radar.entryCount = 2;
  }
  EXPECT_EQ(brain->d_enemyCloseInJet, 0);
  EXPECT_EQ(brain->d_reEnergiserHandle, 0u);
  EXPECT_FALSE(brain->isPickupInRange());
  radar.free();
}

}  // namespace

}  // namespace hud_machine_link_test
