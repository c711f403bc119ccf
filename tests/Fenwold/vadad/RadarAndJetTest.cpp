// The radar contact list over a world-object buffer of real game objects, its settings, and
// the jet thrust body.
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/JetThrustBody.h"
#include "Fenwold/vadad/VadadRadarList.h"

#include "GameManagement/GameObjectManager.h"
#include "support/TestResourceManager.h"
#include "GameObjects/InertGameObject.h"
#include "ai/AnimalTypes.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "support/AssertCapture.h"
#include "support/PlainComponent.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace radar_and_jet_test {

namespace {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

class TestComponent : public PlainComponent {
 public:
  explicit TestComponent(std::uint32_t typeId) : PlainComponent(typeId) {}
  const char* getTypeName() const override { return "TestComponent"; }
};
class TestObject : public CInertGameObject {
 public:
  explicit TestObject(std::uint32_t typeId) : CInertGameObject(typeId) {}
  const char* getTypeName() const override { return "TestObject"; }
};

// Three resource managers cover the type ids by their top byte: 01 for objects, 02 for animals and
// 04 for components, with the kind in the low bits. add() creates an object through the matching
// manager and enters its handle in the buffer, which a radar list later walks in gather().
class RadarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The element pool outlives a single test, so it is set up only when no earlier test has done
    // so.
    if (!pElementMem) initListElementPool();
    resetProjData();
    manager = new CGameObjectManager;
    objects = new CTestResourceManager(0x01000000, 2048, false);
    animals = new CTestResourceManager(0x02000000, 2048, false);
    components = new CTestResourceManager(0x04000000, 2048, false);
    for (std::uint32_t n : {0x01u, 0x04u, 0x0Bu})
      objects->addKind("Object", n, [](std::uint32_t t) -> CResource* { return new TestObject(t); });
    for (std::uint32_t n = 0; n <= 13; ++n)
      animals->addKind("Animal", n, [](std::uint32_t t) -> CResource* { return new TestObject(t); });
    components->addKind("Component", 0, [](std::uint32_t t) -> CResource* { return new TestComponent(t); });
    components->addKind("Component", 1, [](std::uint32_t t) -> CResource* { return new TestComponent(t); });
    for (CTestResourceManager* m : {objects, animals, components}) manager->registerResourceManager(m);
    manager->initialiseResourceManagers();
  }
  void TearDown() override {
    // The objects go first, while the manager that holds them still exists.
    manager->releaseAllObjects();
    delete manager;
    resetProjData();
  }

  // A live, active, radar-visible object of that type and team, entered in the buffer.
  CGameObject* add(std::uint32_t typeId, std::int32_t team, std::int32_t health = 10, std::int32_t distance = 7) {
    // For example 0x0200000D shifted by 24 gives 2 and goes to animals. Whatever is neither 1 nor
    // 2 goes to components.
    CTestResourceManager* m = (typeId >> 24) == 1 ? objects : (typeId >> 24) == 2 ? animals : components;
    std::uint32_t handle = 0;
    if (!m->instantiateResource(typeId, &handle, 0)) return nullptr;
    CResource* resource = nullptr;
    manager->acquireResource(handle, &resource);
    auto* object = dynamic_cast<CGameObject*>(resource);
    object->d_enabled = true;
    object->d_team = team;
    object->d_health = health;
    // The buffer keeps only the handle and the distance, so a change made to the object after
    // add() still counts when the filter looks at it.
    buffer.addEntry(TWorldObjectEntry{handle, distance});
    return object;
  }

  CGameObjectManager* manager = nullptr;
  CTestResourceManager* objects = nullptr;
  CTestResourceManager* animals = nullptr;
  CTestResourceManager* components = nullptr;
  CWorldObjectBuffer buffer;
  ScratchDir dir;
};

TEST_F(RadarTest, TheFilterShowsPickupsTheOtherSidesUnitsAndThePlayers) {
  struct Case {
    std::uint32_t type;
    std::int32_t team;
    std::int32_t health;
    // This is a number of contacts and not a flag: a pickup of team 4 passes two rules and counts
    // 2.
    std::int32_t shown;
  };
  const Case cases[] = {
      {0x0100000B, 2, 0, 1},                                              // a pickup always
      {0x0100000B, 4, 0, 2},                                              // ... and again by its team
      {0x02000004, 0, 10, 1}, {0x02000005, 0, 10, 1}, {0x02000007, 0, 10, 1},
      {0x02000009, 0, 10, 1}, {0x0200000D, 0, 10, 1},                     // team 0's listed kinds
      {0x02000001, 0, 10, 0}, {0x02000000, 0, 10, 0},                     // others of team 0 are not
      {0x02000001, 1, 10, 1}, {0x02000006, 1, 10, 1}, {0x02000008, 1, 10, 1},
      {0x02000004, 1, 10, 0}, {0x0200000A, 1, 10, 0},
      {0x02000004, 0, 0, 0},                                              // dead: never
      {0x04000000, 0, 10, 1}, {0x04000001, 1, 10, 1}, {0x04000000, 2, 10, 0},
      {0x01000001, 3, 10, 1}, {0x01000001, 6, 10, 1}, {0x01000001, 7, 10, 0}, {0x01000001, 2, 10, 0},
      {0x01000004, 0, 10, 0}, {0x01000004, 5, 10, 1},                     // fired elements by their team
  };
  for (const Case& c : cases) {
    CGameObject* object = add(c.type, c.team, c.health);
    ASSERT_TRUE(object);
    EXPECT_EQ(CVadadRadarList::contactsFor(object), c.shown) << std::hex << c.type << " team " << c.team;
  }

  // A hidden object, one off the radar and a destroyed component are left out.
  CGameObject* hidden = add(0x02000004, 0);
  // This object and the next copy a case that is shown above and change one flag each, so that
  // flag alone must keep them out.
  hidden->d_enabled = false;
  CGameObject* unseen = add(0x0100000B, 2);
  unseen->d_radarVisible = false;
  auto* wreck = dynamic_cast<TestComponent*>(add(0x04000000, 1));
  wreck->d_isDestroyed = true;
  for (CGameObject* o : {hidden, unseen, static_cast<CGameObject*>(wreck)}) EXPECT_EQ(CVadadRadarList::contactsFor(o), 0);
  // The machines of the other sides share the player machine's type and carry their kind.
  AnimalVadad enemy(ANIMAL_EFVADAD);
  // The enemy is built directly and never entered in the buffer, so it adds nothing to the
  // gathered count below. Team 1 is shown and team 0 is not, for the same object.
  enemy.d_enabled = true;
  enemy.d_health = 5;
  enemy.d_team = 1;
  EXPECT_EQ(CVadadRadarList::contactsFor(&enemy), 1);
  enemy.d_team = 0;
  EXPECT_EQ(CVadadRadarList::contactsFor(&enemy), 0);

  // The gather keeps the buffer's order and second word, double entries included.
  buffer.addEntry(TWorldObjectEntry{0x01000FFF, 3});  // nothing there: passed over
  CVadadRadarList radar;
  dir.writeFile("mech.cfg", "Vadad\n{\n  UnitsPerMeter 8\n  VadadRadar\n  {\n    VadadRadarMaxRange 250\n  }\n}\n");
  ASSERT_TRUE(radar.readSettings("mech.cfg", 0x02000002, &buffer));
  radar.gather();
  std::int32_t expected = 0;
  // The cases add up to 16. The hidden, unseen and destroyed objects and the handle with nothing
  // behind it are in the buffer as well, but contribute 0.
  for (const Case& c : cases) expected += c.shown;
  EXPECT_EQ(radar.getCount(), expected);
  // The pickup of team 2 once, then the one of team 4 twice.
  EXPECT_NE(radar.getEntry(0).handle, radar.getEntry(1).handle);
  EXPECT_EQ(radar.getEntry(1).handle, radar.getEntry(2).handle);
  // 7 is the default distance in add(), passed through from the buffer entry.
  EXPECT_EQ(radar.getEntry(0).value, 7);
  // Asking one past the last contact is allowed and gives an entry with handle 0.
  EXPECT_EQ(radar.getEntry(radar.getCount()).handle, 0u);
}

TEST_F(RadarTest, TheListHoldsAtMost500AndSaysSo) {
  // Each object gets its index as distance. Entry 499 holding 499 therefore proves that the first
  // 500 were kept in order and the last 100 dropped.
  for (int i = 0; i < 600; ++i) add(0x01000001, 3, 10, i);
  CVadadRadarList radar;
  dir.writeFile("mech.cfg", "Vadad\n{\n  UnitsPerMeter 8\n  VadadRadar\n  {\n    VadadRadarMaxRange 250\n  }\n}\n");
  radar.readSettings("mech.cfg", 0, &buffer);
  AssertCapture capture;
  radar.gather();
  EXPECT_EQ(radar.getCount(), 500);
  EXPECT_EQ(radar.getEntry(499).value, 499);
  EXPECT_TRUE(capture.sawMessage("Radar list full: at most 500 contacts, further objects left off"));
  // One report stands for all 100 objects left off, not one for each.
  EXPECT_EQ(capture.count(), 1u);
  radar.gather();  // a new frame starts empty, and is not reported again
  EXPECT_EQ(radar.getCount(), 500);
  EXPECT_EQ(capture.count(), 1u);
}

TEST_F(RadarTest, SettingsGiveTheRangeAndReportWhatIsMissing) {
  struct Case {
    const char* text;
    bool complete;
    std::int32_t range;
    const char* message;
  };
  // The range is VadadRadarMaxRange times UnitsPerMeter: 250 * 8 = 2000, or 250 when the unit is
  // missing and 1 is used. In the last case 2000000 * 2000000 is far beyond 32 bits, and the range
  // stops at the largest signed value instead of wrapping.
  const Case cases[] = {
      {"V\n{\n UnitsPerMeter 8\n VadadRadar\n {\n  VadadRadarMaxRange 250\n }\n}\n", true, 2000, nullptr},
      {"V\n{\n VadadRadar\n {\n  VadadRadarMaxRange 250\n }\n}\n", false, 250,
       "Mech configuration file r.cfg gives no UnitsPerMeter: radar uses 1"},
      {"V\n{\n UnitsPerMeter 8\n}\n", false, 0, "Mech configuration file r.cfg has no VadadRadar block"},
      {"V\n{\n UnitsPerMeter 8\n VadadRadar\n {\n }\n}\n", false, 0,
       "Mech configuration file r.cfg has no VadadRadarMaxRange"},
      {"V\n{\n UnitsPerMeter 2000000\n VadadRadar\n {\n  VadadRadarMaxRange 2000000\n }\n}\n", true, 0x7FFFFFFF,
       nullptr},
  };
  for (const Case& c : cases) {
    dir.writeFile("r.cfg", c.text);
    CVadadRadarList radar;
    AssertCapture capture;
    EXPECT_EQ(radar.readSettings("r.cfg", 9, &buffer), c.complete) << c.text;
    EXPECT_EQ(radar.getRange(), c.range) << c.text;
    // The owner is stored even when the settings are incomplete.
    EXPECT_EQ(radar.getOwner(), 9u);
    if (c.message) {
      EXPECT_TRUE(capture.sawMessage(c.message)) << c.text;
    }
  }
  AssertCapture capture;
  CVadadRadarList radar;
  EXPECT_FALSE(radar.readSettings("missing.cfg", 9, &buffer));
  EXPECT_TRUE(capture.sawMessage("Mech configuration file missing.cfg could not be read: no radar range"));
}

TEST(JetThrustBody, ThrustIsTheTurnedFrontTimesAMagnitudeTenth) {
  resetProjData();
  // The clock has to be set before the jet is built, because its fuel takes the current time as
  // m_lastTime on construction.
  getProjData()->setTime(4321);
  getProjData()->setFrameTime(30);
  CJetThrustBody jet;
  EXPECT_EQ(jet.m_fuel.m_value, 1000.0f);
  EXPECT_EQ(jet.m_fuel.m_maximum, 1000.0f);
  EXPECT_EQ(jet.m_fuel.m_minimum, 0.0f);
  EXPECT_EQ(jet.m_fuel.m_rate, 5.0f);
  EXPECT_EQ(jet.m_fuel.m_lastTime, 4321u);
  struct Case {
    float yawRate, pitchRate, magnitude;
  };
  const Case cases[] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 250.0f}, {1.5f, 0.0f, 100.0f}, {-0.7f, 0.4f, 33.0f}};
  for (const Case& c : cases) {
    // The reference body is new in each case, so the jet's body must also lose the turn of the
    // case before, or the two fronts would drift apart.
    jet.reset();
    CBehaveBody reference;
    for (CBehaveBody* body : {&jet.m_body, &reference}) {
      body->setYawRate(c.yawRate);
      body->setPitchRate(c.pitchRate);
    }
    jet.m_thrustMagnitude = c.magnitude;
    Vector3 thrust;
    // The test never integrates the jet's own body; getThrust() has to apply the rates itself
    // before it reads the front.
    jet.getThrust(&thrust);
    // Yaw comes before pitch and roll, because turns about different axes generally give another
    // result in another order. The last case, with both rates set, depends on this.
    reference.integrateYaw();
    reference.integratePitch();
    reference.integrateRoll();
    const Vector3 expected = reference.getFront() * (c.magnitude * 0.1f);
    EXPECT_FLOAT_EQ(thrust.x, expected.x);
    EXPECT_FLOAT_EQ(thrust.y, expected.y);
    EXPECT_FLOAT_EQ(thrust.z, expected.z);
    // The front keeps length 1 through the turns, so the thrust's length is a tenth of the
    // magnitude alone: 250 gives 25 and 33 gives 3.3.
    EXPECT_NEAR(std::sqrt(thrust.dot(thrust)), c.magnitude * 0.1f, 1e-4f);
    EXPECT_EQ(jet.m_thrust.x, thrust.x);
  }
  jet.m_thrustMagnitude = 10.0f;
  // m_thrust still holds the result of the last case here, so both zero checks below have
  // something to clear.
  jet.reset();
  EXPECT_EQ(jet.m_thrustMagnitude, 0.0f);
  EXPECT_EQ(jet.m_thrust.x, 0.0f);
  resetProjData();
}

}  // namespace

}  // namespace radar_and_jet_test
