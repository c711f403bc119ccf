// The factory's sample bullet, laser and target and the collision test object, on the real
// factory, physics and collision managers with models from a stand-in manager: their create
// messages read and written against Python's struct, flight and life, hits, client copies,
// attachments given back, and the collision test's fall, pushes, spin and damage.
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionSphere.h"
#include "GameObjects/CollisionTestObject.h"
#include "support/TestResourceManager.h"
#include "GameObjects/InertGameObject.h"
#include "GameObjects/PhysicsObjectResourceManager.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "GameObjects/SampleObjects.h"
#include "Fenwold/landscape/LandTileLength.h"
#include "R3Adudez/ModelInst.h"
#include "ai/Events.h"
#include "ai/AnimalTypes.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "support/AssertCapture.h"
#include "support/NullTree.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"
#include "utility/blockFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace sample_objects_test {

using testing_support::AssertCapture;

namespace {

constexpr const char* BULLET_MODEL = "data\\models\\dressing\\bullet\\bullet.rsm";
constexpr const char* TARGET_MODEL = "models\\sphere.rsm";
constexpr const char* TEST_MODEL = "data\\dumb_test_object.rsm";
constexpr std::uint32_t WEAPON_ELEMENT = 0x01000004;

// The landscape: flat at a height, and a ray hit at a set distance when asked for one.
class FakeLand : public testing_support::NullTree {
 public:
  // The height is the same at each point, whatever position is asked for. The normal is optional
  // and is written only when the caller passes somewhere to put it.
  float getGroundHeight(const Vector3*, std::uint32_t, Vector3* normal) override {
    if (normal) *normal = Vector3(0.0f, 0.0f, 1.0f);
    return ground;
  }
  // The direction is normalised first, so hillDistance is in world units however long the caller's
  // vector is. On a miss the three outputs are left untouched.
  bool rayIntersect(const Vector3* start, const Vector3* direction, float* t, Vector3* hit, Vector3* normal) override {
    if (hillDistance <= 0.0f) return false;
    Vector3 d = *direction;
    d.normalise();
    *hit = *start + d * hillDistance;
    *normal = Vector3(0.0f, 0.0f, 1.0f);
    *t = hillDistance;
    return true;
  }
  float ground = 0.0f;
  float hillDistance = 0.0f;  // 0: the beam meets no ground
};

// Something in the world of a chosen type with a sphere, telling what touched it.
class Prop : public CInertGameObject {
 public:
  explicit Prop(std::uint32_t typeId) : CInertGameObject(typeId) {}
  const char* getTypeName() const override { return "Prop"; }
  // Records the sender instead of reacting, so a test can count how often the prop was told of a
  // touch and by whom.
  void onCollision(CGameObject* other, const Vector3&, const Vector3&, LList*) override { touchedBy.push_back(other); }
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  // The prop's collision sphere points at this field rather than holding a copy, so the prop must
  // stay at one address while its sphere is in use.
  Vector3 position;
  std::vector<CGameObject*> touchedBy;
};

// Two lower-case digits a byte; the third character of the buffer is for snprintf's terminating
// zero.
std::string hex(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char two[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

// Reads digits in pairs and drops a last odd character, so a line end after the digits does no
// harm: "0aff" plus a newline gives the two bytes 0a and ff. A character that is no hex digit at
// the start of a pair makes stoi throw.
std::vector<std::uint8_t> unhex(const std::string& text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

#ifdef QUARNEL_SAMPLE_ORACLE
// Runs the Python script and returns all it prints. A pipe that won't open and a script that exits
// with an error both give an empty string, so callers must check the size or content of the answer
// and not take silence for agreement.
std::string oracle(const std::string& arguments) {
  FILE* pipe = popen((std::string(QUARNEL_NUMPY_PYTHON) + " " + QUARNEL_SAMPLE_ORACLE + " " + arguments).c_str(), "r");
  if (!pipe) return "";
  std::string text;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  if (pclose(pipe) != 0) return "";
  return text;
}
#endif

// The parser takes a pointer to a char pointer, so the text is first copied into a writable buffer
// with a terminating zero. Null means the text did not parse; otherwise the caller owns the block.
std::unique_ptr<CBlock> parse(const std::string& text) {
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back('\0');
  char* p = copy.data();
  CBlock* block = nullptr;
  if (!parseBlock(&p, &block, 0, 64)) return nullptr;
  return std::unique_ptr<CBlock>(block);
}

// Compares axis by axis, not by distance. A tolerance of 0 demands equal values, and a NaN in
// either vector makes the answer false.
bool near(const Vector3& a, const Vector3& b, float tolerance) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

class SampleObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list element pool is global and outlives a single test, so it is set up only when no
    // earlier test has done so.
    if (!pElementMem) initListElementPool();
    resetTileLength();
    getProjData()->setCurrentLevelPath((dir.path() + "/").c_str());
    getProjData()->setCurrentMission("m1");
    getProjData()->setFrameTime(50);
    getProjData()->setTree(&land);
    getWorldMgr()->setFrameCount(1);
    CEvents::clearAll();
    CEvents::initialise(CEvents::DEFAULT_MAX_HANDLERS);
    CSampleObjectResourceManager::resetConstructors();
    ASSERT_TRUE(CSampleObjectBullet::registerWithFactory());
    ASSERT_TRUE(CSampleObjectLaser::registerWithFactory());
    ASSERT_TRUE(CSampleObjectTarget::registerWithFactory());
    ASSERT_TRUE(CCollisionTestObject::registerWithFactory());
    build(true);
  }
  void TearDown() override {
    // The managers go first, while the events, project data and world manager that the objects
    // were created with are still in place.
    teardownManagers();
    CEvents::clearAll();
    CSampleObjectResourceManager::resetConstructors();
    resetProjData();
    resetWorldMgr();
  }

  // Builds a fresh set of managers, which belong to the object manager once registered. Passing
  // false leaves out the target's model, the last thing a target needs, so that its creation fails
  // part way; the test model keeps index 2 either way.
  void build(bool withTargetModel) {
    objects = new CGameObjectManager;
    factory = new CSampleObjectResourceManager;
    physics = new CPhysicsObjectResourceManager;
    collision = new CCollisionObjectResourceManager;
    models = new CTestResourceManager(0x83000000, 64, false);
    // Each request for a model yields a new instance, which lets the manager's live count show how
    // many the objects hold.
    auto makeInstance = [](std::uint32_t) -> CResource* { return new CModelInst; };
    models->addKind(BULLET_MODEL, 0, makeInstance);
    if (withTargetModel) models->addKind(TARGET_MODEL, 1, makeInstance);
    models->addKind(TEST_MODEL, 2, makeInstance);
    for (CResourceManager* m : std::initializer_list<CResourceManager*>{factory, physics, collision, models})
      ASSERT_TRUE(objects->registerResourceManager(m));
    objects->initialiseResourceManagers();
  }
  void teardownManagers() {
    // Tests may tear down and build again themselves, and TearDown calls this once more, so having
    // no manager is a normal case.
    if (!objects) return;
    // Objects are released while the managers their attachments came from still exist; deleting
    // the manager comes after.
    objects->releaseAllObjects();
    delete objects;
    objects = nullptr;
  }
  // Everything the objects took from the managers is back.
  void expectNothingHeld(const char* what) {
    // Props' spheres come from the same collision manager and are counted as well, so a test that
    // makes props must call dropProps before this.
    EXPECT_EQ(factory->getNumLive(), 0u) << what;
    EXPECT_EQ(physics->getNumLive(), 0u) << what;
    EXPECT_EQ(collision->getNumCollisionObjects() + collision->getNumCollisionSpheres(), 0u) << what;
    EXPECT_EQ(models->getNumLive(), 0u) << what;
  }

  // Creation arguments go by address in a fixed order: position, speed, yaw, pitch, roll. The same
  // values come in another order in the create message, where speed follows the angles. Null means
  // that creation was refused.
  CSampleObjectBullet* bullet(const Vector3& at, float speed, float yaw = 0.0f, float pitch = 0.0f, float roll = 0.0f,
                              std::uint32_t creator = 7) {
    std::uint32_t handle = 0;
    if (!objects->createObjectOfTypeWithHandle(&handle, CSampleObjectBullet::TYPE_ID, creator, &at, &speed, &yaw,
                                               &pitch, &roll))
      return nullptr;
    return static_cast<CSampleObjectBullet*>(acquire(handle));
  }
  CSampleObjectLaser* laser(const Vector3& start, const Vector3& direction) {
    std::uint32_t handle = 0;
    if (!objects->createObjectOfTypeWithHandle(&handle, CSampleObjectLaser::TYPE_ID, 9, &start, &direction))
      return nullptr;
    return static_cast<CSampleObjectLaser*>(acquire(handle));
  }
  CSampleObjectTarget* target(const Vector3& at) {
    std::uint32_t handle = 0;
    if (!objects->createObjectOfTypeWithHandle(&handle, CSampleObjectTarget::TYPE_ID, 0, &at)) return nullptr;
    return static_cast<CSampleObjectTarget*>(acquire(handle));
  }
  // Stands outside the object manager: only its type, its sphere and what touched it matter.
  Prop* prop(std::uint32_t typeId, const Vector3& at, float radius) {
    auto owned = std::make_unique<Prop>(typeId);
    Prop* p = owned.get();
    p->position = at;
    std::uint32_t handle = 0;
    CResource* resource = nullptr;
    // The sphere is taken straight from the managers, since a prop is not made by the factory and
    // has no creation step of its own.
    if (!objects->instantiateAnyByName("CollisionSphere", &handle) || !objects->acquireResource(handle, &resource))
      return nullptr;
    auto* sphere = static_cast<CCollisionSphere*>(resource);
    // Both pointers refer to storage outside the sphere: the position lives in the prop, the
    // orientation in the project data. Changing p->position therefore moves the sphere with no
    // further call.
    sphere->position = &p->position;
    sphere->orientation = &getProjData()->m3Ident;
    sphere->radius = radius;
    p->d_pCollisionObject = sphere;
    props.push_back(handle);
    propObjects.push_back(std::move(owned));
    return p;
  }
  // Goes the way of a level file: the keys are wrapped in a block, the object is created by name
  // and then found through its instance name. Two objects in one test therefore need different
  // names. Null covers a block that does not parse as well as a refused creation.
  CCollisionTestObject* collisionTest(const std::string& keys, const char* name = "ct") {
    std::unique_ptr<CBlock> block = parse(std::string("CollisionTest\n{\ninstancename ") + name + "\n" + keys + "}\n");
    if (!block || !objects->createObjectByName("CollisionTest", block.get(), 0)) return nullptr;
    return dynamic_cast<CCollisionTestObject*>(objects->findInNameTable(name));
  }
  CResource* acquire(std::uint32_t handle) {
    CResource* resource = nullptr;
    return objects->acquireResource(handle, &resource) ? resource : nullptr;
  }
  // The props' spheres are not theirs to release: given back before the objects go.
  void dropProps() {
    for (std::uint32_t handle : props) objects->releaseResource(handle);
    props.clear();
    // The pointers are cleared because the spheres are gone, but the props themselves stay until
    // the fixture ends, so objects that still remember a prop do not point at freed memory.
    for (auto& p : propObjects) p->d_pCollisionObject = nullptr;
  }

  testing_support::ScratchDir dir;
  FakeLand land;
  CGameObjectManager* objects = nullptr;
  CSampleObjectResourceManager* factory = nullptr;
  CPhysicsObjectResourceManager* physics = nullptr;
  CCollisionObjectResourceManager* collision = nullptr;
  CTestResourceManager* models = nullptr;
  // Handles of the props' spheres still to be given back. dropProps empties this list but not
  // propObjects, so the two match in length only until then.
  std::vector<std::uint32_t> props;
  std::vector<std::unique_ptr<Prop>> propObjects;
};

TEST_F(SampleObjectsTest, CreateMessagesAreWhatPythonsStructReads) {
#ifndef QUARNEL_SAMPLE_ORACLE
  GTEST_SKIP() << "no Python with numpy";
#else
  // The time has to be set before the objects are made and reappears in each decoded message.
  getProjData()->setTime(123456);
  CSampleObjectBullet* b = bullet(Vector3(100.0f, 200.0f, 300.0f), 50.0f, 0.3f, 0.2f, 0.1f, 77);
  CSampleObjectLaser* l = laser(Vector3(1.0f, 2.0f, 3.0f), Vector3(0.0f, 0.6f, 0.8f));
  CSampleObjectTarget* t = target(Vector3(40.0f, 50.0f, 999.0f));
  ASSERT_TRUE(b && l && t);
  // Raised only after the target was placed. Its message must still say height 0, which shows that
  // the height is settled at creation and not when the message is written.
  land.ground = 25.0f;
  struct Case {
    CSampleObject* object;
    std::uint16_t size;
    const char* expected;
  };
  // The sizes share 19 leading bytes: a bullet adds seven floats and a four-byte creator (19 + 32
  // = 51), a laser six floats (19 + 24 = 43), a target four (19 + 16 = 35). The long decimals are
  // the nearest floats printed as doubles, so 0.3 reads 0.30000001192092896.
  const Case cases[] = {
      {b, 51, "51 7 3 4 123456 0x1000000 100.0 200.0 300.0 0.30000001192092896 0.20000000298023224 "
              "0.10000000149011612 50.0 77"},
      {l, 43, "43 7 3 4 123456 0x1000001 1.0 2.0 3.0 0.0 0.6000000238418579 0.800000011920929"},
      // Placed by code: on the ground under it, drawn at the model's own size.
      {t, 35, "35 7 3 4 123456 0x1000002 40.0 50.0 0.0 1.0"},
  };
  for (const Case& c : cases) {
    c.object->setNetworkIds(3, 4);
    EXPECT_EQ(c.object->getCreateMessageSize(), c.size);
    std::vector<std::uint8_t> message(c.size, 0xEE);
    // One byte too small, which must be refused. The filler in the full buffer makes a field that
    // was never written decode to a wrong value rather than to a plausible zero.
    std::vector<std::uint8_t> shortMessage(c.size - 1u, 0xEE);
    EXPECT_FALSE(c.object->writeCreateMessage(shortMessage.data(), static_cast<std::uint32_t>(shortMessage.size())));
    ASSERT_TRUE(c.object->writeCreateMessage(message.data(), c.size));
    std::string decoded = oracle("decode " + hex(message));
    while (!decoded.empty() && decoded.back() == '\n') decoded.pop_back();
    EXPECT_EQ(decoded, c.expected) << c.object->getTypeName();
  }
#endif
}

TEST_F(SampleObjectsTest, ReceivedCopiesStartFromTheMessageAndItsAge) {
#ifndef QUARNEL_SAMPLE_ORACLE
  GTEST_SKIP() << "no Python with numpy";
#else
  // Sent at 10000 with speed 1000 units per second: each millisecond of age is 1 + 5 units.
  struct Case {
    std::uint32_t receiverTime;
    float ahead;
    std::int32_t life;
  };
  // Speed 1000 a second is 1 unit a millisecond, on top of the fixed 5. A message 100 ms old thus
  // starts 100 x 6 = 600 units ahead with 5000 - 100 = 4900 ms left. In the last case the unsigned
  // difference 9000 - 10000 would wrap to over four billion, so the age has to count as 0.
  const Case cases[] = {
      {10000, 0.0f, 5000},   // on time
      {10100, 600.0f, 4900},  // late: ahead by its age
      {9000, 0.0f, 5000},    // from a sender whose clock runs ahead: never behind, never flung
  };
  // After the type come the object and spawner ids, the send time, the position, three angles, the
  // speed and the creator.
  const std::vector<std::uint8_t> message =
      unhex(oracle("encode bullet 5 6 10000 100 200 300 0 0 0 1000 42"));
  ASSERT_EQ(message.size(), 51u);
  for (const Case& c : cases) {
    getProjData()->setTime(c.receiverTime);
    // Made without creation arguments: what the checks below look at has to come from the message.
    auto* copy = dynamic_cast<CSampleObjectBullet*>(objects->createEmptyObject(CSampleObjectBullet::TYPE_ID));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->readCreateMessage(message.data(), static_cast<std::uint32_t>(message.size())));
    EXPECT_EQ(copy->getObjectId(), 5u);
    EXPECT_EQ(copy->getSpawnerId(), 6u);
    EXPECT_EQ(copy->getCreatorValue(), 42u);
    EXPECT_EQ(copy->d_life, c.life) << c.receiverTime;
    const Vector3 start(100.0f, 200.0f, 300.0f);
    EXPECT_TRUE(near(copy->d_position, start + copy->d_direction * c.ahead, 0.01f)) << c.receiverTime;
    EXPECT_NEAR(copy->d_direction.length(), 1.0f, 1e-5f);
  }
  // Sent at time 0 while the clock still stands at 9000 from the last case. The start must match
  // exactly, so a beam, unlike a bullet, is not moved along by its age.
  const std::vector<std::uint8_t> laserMessage = unhex(oracle("encode laser 1 2 0 5 6 7 0 0 -1"));
  auto* beam = dynamic_cast<CSampleObjectLaser*>(objects->createEmptyObject(CSampleObjectLaser::TYPE_ID));
  ASSERT_NE(beam, nullptr);
  ASSERT_TRUE(beam->readCreateMessage(laserMessage.data(), static_cast<std::uint32_t>(laserMessage.size())));
  EXPECT_TRUE(near(beam->d_start, Vector3(5.0f, 6.0f, 7.0f), 0.0f));
  EXPECT_TRUE(near(beam->d_direction, Vector3(0.0f, 0.0f, -1.0f), 0.0f));
  // The height 10 must survive although the ground is at 0: a received target keeps the sender's
  // position and is not set on the ground again.
  const std::vector<std::uint8_t> targetMessage = unhex(oracle("encode target 1 3 0 8 9 10 2.5"));
  auto* sphere = dynamic_cast<CSampleObjectTarget*>(objects->createEmptyObject(CSampleObjectTarget::TYPE_ID));
  ASSERT_NE(sphere, nullptr);
  ASSERT_TRUE(sphere->readCreateMessage(targetMessage.data(), static_cast<std::uint32_t>(targetMessage.size())));
  EXPECT_TRUE(near(sphere->d_position, Vector3(8.0f, 9.0f, 10.0f), 0.0f));
  EXPECT_EQ(sphere->d_scale, 2.5f);
  // Short messages are refused whole.
  for (std::uint32_t size : {0u, 18u, 50u}) {
    auto* again = dynamic_cast<CSampleObjectBullet*>(objects->createEmptyObject(CSampleObjectBullet::TYPE_ID));
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->readCreateMessage(message.data(), size)) << size;
  }
#endif
}

TEST_F(SampleObjectsTest, ABulletFliesItsStepEachStepAndLivesFiveSeconds) {
  struct Case {
    std::uint32_t stepMs;
    float speed;
    std::uint32_t stepsToVanish;  // ceil(5000 / t)
  };
  // 5000 / 50 is 100 steps and 5000 / 33 is 151.5, so 152. The last case flies faster yet lives
  // just as long, since life is counted in time and not in distance.
  const Case cases[] = {{50, 0.0f, 100}, {33, 0.0f, 152}, {50, 2000.0f, 100}};
  for (const Case& c : cases) {
    getProjData()->setFrameTime(c.stepMs);
    CSampleObjectBullet* b = bullet(Vector3(0.0f, 0.0f, 0.0f), c.speed, 0.7f, 0.1f);
    ASSERT_NE(b, nullptr);
    // New objects wait in a pending list; bringing them in now makes the first update below count
    // as step 1.
    objects->activatePendingObjects();
    const Vector3 direction = b->d_direction;
    // For 50 ms this gives 250 units at speed 0 and 50 x (2 + 5) = 350 at speed 2000.
    const float perStep = static_cast<float>(c.stepMs) * (c.speed * 0.001f + 5.0f);
    for (std::uint32_t step = 1; step < c.stepsToVanish; ++step) {
      objects->update();
      ASSERT_EQ(factory->getNumLive(), 1u) << c.stepMs << " step " << step;
      // The bullet adds up its steps while the expected place is one multiplication, so the
      // allowance grows with the step number to cover rounding.
      ASSERT_TRUE(near(b->d_position, direction * (perStep * static_cast<float>(step)), 0.05f * step))
          << c.stepMs << " step " << step;
    }
    // The step that uses up the life must also remove the bullet, within the same update.
    objects->update();
    EXPECT_EQ(factory->getNumLive(), 0u) << c.stepMs;
    expectNothingHeld("after the bullet's life");
  }
}

TEST_F(SampleObjectsTest, BulletsStopAtTreesInfantryAndThePlayerMachineOnly) {
  struct Case {
    std::uint32_t type;
    bool stops;
  };
  // 0x01000002 is the sample target's own type: a bullet does not stop there, and the target sees
  // to its own end. A weapon element lets bullets through too.
  const Case cases[] = {{0x01000003, true},  {0x02000000, true},  {ANIMAL_BLOKE_ISC, true}, {ANIMAL_VADAD, true},
                        {0x02000004, false}, {0x01000002, false}, {WEAPON_ELEMENT, false}};
  getProjData()->setFrameTime(50);
  for (const Case& c : cases) {
    // Fired along +x (yaw and pitch 0 point the bullet's third axis there) at a sphere 100 ahead.
    CSampleObjectBullet* b = bullet(Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    ASSERT_NE(b, nullptr);
    b->update(50);  // a 250-unit step: the ray reaches the sphere
    // Placed 100 ahead of where the step left the bullet. With radius 20 the near side is 80 away,
    // well inside a step of 250.
    Prop* p = prop(c.type, b->d_position + b->d_direction * 100.0f, 20.0f);
    ASSERT_NE(p, nullptr);
    b->onContact(p);
    // Stopping is three things at once: the bullet is queued for deletion, it is disabled, and the
    // prop is told exactly once. For other types none of the three may happen.
    EXPECT_EQ(b->d_queuedForDeletion, c.stops) << std::hex << c.type;
    EXPECT_EQ(b->d_enabled, !c.stops) << std::hex << c.type;
    EXPECT_EQ(p->touchedBy.size(), c.stops ? 1u : 0u) << std::hex << c.type;
    // The same decision when the other side reports the touch.
    CSampleObjectBullet* second = bullet(Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    second->onCollision(p, Vector3(), Vector3(), nullptr);
    EXPECT_EQ(second->d_queuedForDeletion, c.stops) << std::hex << c.type;
    dropProps();
    objects->releaseAllObjects();
  }
  expectNothingHeld("after the bullets");
}

TEST_F(SampleObjectsTest, ALaserTellsOnlyTheNearestOfItsFirstPassInFrontOfTheGround) {
  struct Case {
    const char* what;
    float hill;       // distance of the ground along the beam, 0 for none
    bool nearerTold;  // the target at 1000
  };
  // The targets stand at 1000 and 2000. Ground at 600 hides both; ground at 1500 hides only the
  // farther one, so the nearer must still be told.
  const Case cases[] = {{"open ground", 0.0f, true}, {"behind a hill", 600.0f, false}, {"hill beyond", 1500.0f, true}};
  for (const Case& c : cases) {
    land.hillDistance = c.hill;
    CSampleObjectTarget* nearer = target(Vector3(1000.0f, 0.0f, 0.0f));
    CSampleObjectTarget* farther = target(Vector3(2000.0f, 0.0f, 0.0f));
    // Beam and targets all lie on the x axis, because the targets are set on the ground and the
    // ground is at 0.
    CSampleObjectLaser* beam = laser(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(nearer && farther && beam);
    // Met in either order, the nearer one is kept.
    beam->onContact(farther);
    beam->onContact(nearer);
    // Contacts only gather candidates; the choice and the test against the ground are made here,
    // once the pass is over. That is why the order of the two calls above must not matter.
    beam->postCollision();
    EXPECT_EQ(nearer->d_queuedForDeletion, c.nearerTold) << c.what;
    EXPECT_FALSE(farther->d_queuedForDeletion) << c.what;
    EXPECT_EQ(beam->d_enabled, !c.nearerTold) << c.what;
    // Later passes count for nothing.
    beam->onContact(farther);
    beam->postCollision();
    EXPECT_FALSE(farther->d_queuedForDeletion) << c.what;
    objects->releaseAllObjects();
  }
  expectNothingHeld("after the lasers");
}

TEST_F(SampleObjectsTest, TargetsVanishOnlyForSampleBulletsAndLasers) {
  CSampleObjectTarget* t = target(Vector3(300.0f, 0.0f, 0.0f));
  ASSERT_NE(t, nullptr);
  Prop* other = prop(0x02000004, Vector3(300.0f, 0.0f, 0.0f), 50.0f);
  ASSERT_NE(other, nullptr);
  // Touched from both sides, as the finder of the contact and as the one told of it, by an object
  // of another type that sits right on the target.
  t->onContact(other);
  t->onCollision(other, Vector3(), Vector3(), nullptr);
  EXPECT_FALSE(t->d_queuedForDeletion);
  CSampleObjectBullet* b = bullet(Vector3(0.0f, 0.0f, 0.0f), 0.0f);
  // The step carries the bullet from 0 to 250 along x, 50 short of the target's centre at 300.
  b->update(50);
  t->onContact(b);
  EXPECT_TRUE(t->d_queuedForDeletion);
  EXPECT_FALSE(t->d_enabled);
  dropProps();
}

TEST_F(SampleObjectsTest, ClientCopiesNeverDeleteThemselves) {
  CSampleObjectBullet* b = bullet(Vector3(0.0f, 0.0f, 0.0f), 0.0f);
  CSampleObjectLaser* l = laser(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f));
  ASSERT_TRUE(b && l);
  // Switched on only after creation, so both objects are made in the normal way and are then
  // updated as client copies.
  getProjData()->setNetwork(true, false, nullptr);
  // 120 steps of 50 ms are 6000 ms, past the 5000 ms at which a bullet would otherwise be removed.
  for (int step = 0; step < 120; ++step) {
    b->update(50);
    l->update(50);
  }
  Prop* p = prop(ANIMAL_VADAD, Vector3(0.0f, 0.0f, 0.0f), 50.0f);
  // A touch by the player machine would queue the bullet outside a network game; a client copy may
  // only be disabled by it.
  b->onCollision(p, Vector3(), Vector3(), nullptr);
  getProjData()->setNetwork(false, false, nullptr);
  EXPECT_FALSE(b->d_queuedForDeletion);
  EXPECT_FALSE(l->d_queuedForDeletion);
  EXPECT_FALSE(b->d_enabled);
  EXPECT_FALSE(l->d_enabled);
  dropProps();
}

TEST_F(SampleObjectsTest, AttachmentsAreGivenBackOnceWhateverFails) {
  ASSERT_NE(bullet(Vector3(), 1.0f), nullptr);
  ASSERT_NE(laser(Vector3(), Vector3(1.0f, 0.0f, 0.0f)), nullptr);
  ASSERT_NE(target(Vector3()), nullptr);
  // Each of the three has one collision shape and one physics object, but there are only two model
  // instances, because a laser has none.
  EXPECT_EQ(collision->getNumCollisionObjects() + collision->getNumCollisionSpheres(), 3u);
  EXPECT_EQ(physics->getNumLive(), 3u);
  EXPECT_EQ(models->getNumLive(), 2u);
  objects->releaseAllObjects();
  expectNothingHeld("released");

  // Without the target's model its creation fails, and its sphere and physics object go back.
  teardownManagers();
  build(false);
  EXPECT_EQ(target(Vector3()), nullptr);
  expectNothingHeld("a refused target");
}

// ---------------------------------------------------------------------------
// The collision test object.

std::string collisionKeys(const char* position, const char* type) {
  return std::string("position ") + position + "\ncollision_type " + type + "\n";
}

TEST_F(SampleObjectsTest, CollisionTestBlocksTakeASphereOrCylinderOrNothing) {
  struct Case {
    const char* keys;
    bool accepted;
    std::uint32_t shape;  // 0 for none
  };
  // The cases below keep only pointers into these strings, so they must be named variables that
  // live as long as the table does.
  const std::string sphere = collisionKeys("0, 0, 500", "0"), cylinder = collisionKeys("0, 0, 500", "1"),
                    hull = collisionKeys("0, 0, 500", "2"), none = collisionKeys("0, 0, 500", "7");
  // A hull is refused outright, whereas the unknown type 7 is accepted and simply gives no shape.
  // Position and type are both required, and leaving out either refuses the block.
  const Case cases[] = {
      {sphere.c_str(), true, CCollisionObject::COLLISION_SPHERE},
      {cylinder.c_str(), true, CCollisionObject::COLLISION_CYLINDER},
      {hull.c_str(), false, 0},
      {none.c_str(), true, 0},
      {"collision_type 0\n", false, 0},
      {"position 0, 0, 500\n", false, 0},
  };
  for (const Case& c : cases) {
    AssertCapture asserts;
    CCollisionTestObject* object = collisionTest(c.keys);
    EXPECT_EQ(object != nullptr, c.accepted) << c.keys;
    if (object) {
      // The blocks name no energy, so this is the default for both the current and the greatest
      // value.
      EXPECT_EQ(object->getEnergy(), 100);
      EXPECT_EQ(object->getMaxEnergy(), 100);
      EXPECT_EQ(object->d_pCollisionObject ? object->d_pCollisionObject->getType() : 0u, c.shape) << c.keys;
      // One without a shape takes part in no contact.
      if (!object->d_pCollisionObject) {
        CCollisionTestObject* other = collisionTest(sphere, "other");
        ASSERT_NE(other, nullptr);
        // Tried from both sides, since either of the two may be the one that finds the contact.
        object->onContact(other);
        other->onContact(object);
        EXPECT_TRUE(near(object->d_velocity, Vector3(), 0.0f));
        EXPECT_TRUE(near(other->d_velocity, Vector3(), 0.0f));
      }
    }
    objects->releaseAllObjects();
    // The model instance goes with the object, and a refused hull leaves nothing behind.
    expectNothingHeld(c.keys);
  }
}

TEST_F(SampleObjectsTest, ACollisionTestFallsDampedAndBouncesLikeTheModel) {
#ifndef QUARNEL_SAMPLE_ORACLE
  GTEST_SKIP() << "no Python with numpy";
#else
  // Dropped from 200 over ground at 0 (off the AI map: flat at 0 facing up).
  CCollisionTestObject* object = collisionTest(collisionKeys("300, 300, 200", "0"));
  ASSERT_NE(object, nullptr);
  // The model prints one pair of height and vertical speed for each of 60 steps, starting from
  // height 200 over ground at 0.
  std::istringstream expected(oracle("fall 200 0 60"));
  float z = 0.0f, vz = 0.0f;
  int steps = 0;
  bool bounced = false;
  while (expected >> z >> vz) {
    // The two calls together make one step: position and velocity are compared only after both.
    object->update(50);
    object->animate(50);
    ASSERT_NEAR(object->d_position.z, z, 1e-3f) << steps;
    ASSERT_NEAR(object->d_velocity.z, vz, 1e-4f) << steps;
    // An upward speed means that the object has met the ground; without one the comparison would
    // have covered nothing but free fall.
    bounced = bounced || vz > 0.0f;
    ++steps;
  }
  // Also catches a script that failed: its empty answer would end the loop at once with nothing
  // compared.
  EXPECT_EQ(steps, 60);
  EXPECT_TRUE(bounced);
  EXPECT_EQ(object->d_position.x, 300.0f);
#endif
}

TEST_F(SampleObjectsTest, ACollisionTestBouncesOffASlopeAboutItsNormal) {
  auto map = std::make_unique<CAIMap>(16);
  // Heights climb by 30 a cell along x and stay level along y, so the surface normal leans towards
  // -x.
  for (std::uint32_t y = 0; y < 16; ++y)
    for (std::uint32_t x = 0; x < 16; ++x) map->setCell(x, y, static_cast<std::uint16_t>(100 + 30 * x));
  // The map's ownership passes to the world manager on the next line; this pointer lets the test
  // ask the same map for the height and normal that the object will meet.
  CAIMap* raw = map.get();
  getWorldMgr()->setAIMap(std::move(map));
  CCollisionTestObject* object = collisionTest(collisionKeys("550, 550, 160", "0"));
  ASSERT_NE(object, nullptr);
  float ground = 0.0f;
  Vector3 n;
  ASSERT_TRUE(raw->getHeightIfInside(550.0f, 550.0f, &ground, &n));
  // Makes sure of the set-up: 50 below the centre, at 160 - 50 = 110, the object must already be
  // under the surface, or the update would not bounce it.
  ASSERT_LT(object->d_position.z - 50.0f, ground);
  object->d_velocity = Vector3(0.0f, 0.0f, -20.0f);
  object->update(50);
  // The damping comes before the reflection, -20 x 0.99 = -19.8, and nothing is added for falling
  // in this step. The speed along the normal is then turned round and the rest kept.
  const Vector3 v(0.0f, 0.0f, -20.0f * 0.99f);
  const Vector3 reflected = v - n * (2.0f * v.dot(n));
  EXPECT_TRUE(near(object->d_velocity, reflected, 1e-4f));
  EXPECT_LT(object->d_velocity.x, 0.0f);  // away from the rising ground
}

TEST_F(SampleObjectsTest, TouchesPushSpinOrNothingByWhatIsTouched) {
  getProjData()->setFrameTime(50);
  CCollisionTestObject* object = collisionTest(collisionKeys("0, 0, 500", "0"));
  CCollisionTestObject* partner = collisionTest(collisionKeys("150, 0, 500", "0"), "partner");
  ASSERT_TRUE(object && partner);
  const Vector3 up(0.0f, 0.0f, 1.0f);
  struct Case {
    const char* what;
    CGameObject* other;
    Vector3 point;
    Vector3 velocityAfter;
    bool spins;
  };
  Prop* machine = prop(ANIMAL_VADAD, Vector3(0.0f, 0.0f, 500.0f), 50.0f);
  Prop* crate = prop(0x02000004, Vector3(0.0f, 0.0f, 500.0f), 50.0f);
  ASSERT_TRUE(machine && crate);
  // The velocity is pushed by 30 against the normal handed in, hence -30 for a normal that points
  // up. Another collision test gets a spin in place of the push, and the player machine causes
  // neither.
  const Case cases[] = {
      {"the player machine", machine, Vector3(100.0f, 0.0f, 500.0f), Vector3(), false},
      {"anything else", crate, Vector3(100.0f, 0.0f, 500.0f), Vector3(0.0f, 0.0f, -30.0f), false},
      {"another collision test", partner, Vector3(100.0f, 0.0f, 500.0f), Vector3(), true},
      // In line with the centre there is no axis to turn about: the spin is left as it was.
      {"another, in line", partner, Vector3(0.0f, 0.0f, 600.0f), Vector3(), false},
  };
  for (const Case& c : cases) {
    // Velocity and spin stay on the object from one touch to the next, so both are cleared to keep
    // the cases apart.
    object->d_velocity = Vector3();
    object->d_angularStep = Quaternion();
    object->onCollision(c.other, c.point, up, nullptr);
    EXPECT_TRUE(near(object->d_velocity, c.velocityAfter, 1e-6f)) << c.what;
    const Quaternion& q = object->d_angularStep;
    EXPECT_EQ(q.w != 1.0f, c.spins) << c.what;
    // The axis is normal cross lever: (0, 0, 1) x (100, 0, 0) = (0, 100, 0). The full turn is 100
    // x 0.05 = 5 radians, and a quaternion stores the sine and cosine of half of it.
    if (c.spins) {
      // Lever (100, 0, 0), normal up: axis +y, angle |a| x 50 / 1000 x 0.5 = 2.5.
      EXPECT_NEAR(q.y, std::sin(2.5f), 1e-5f);
      EXPECT_NEAR(q.w, std::cos(2.5f), 1e-5f);
      EXPECT_NEAR(q.x, 0.0f, 1e-6f);
      EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    }
  }
  // The player machine is neither pushed against nor turned by a contact either.
  object->d_velocity = Vector3(1.0f, 2.0f, 3.0f);
  object->onContact(machine);
  EXPECT_TRUE(near(object->d_velocity, Vector3(1.0f, 2.0f, 3.0f), 0.0f));
  // Any other overlapping object pushes it out along the contact normal.
  object->d_velocity = Vector3();
  object->onContact(crate);
  // Only the size of the push is checked: the crate sits at the object's own centre, so its
  // position favours no direction.
  EXPECT_NEAR(object->d_velocity.length(), 30.0f, 1e-3f);
  dropProps();
}

TEST_F(SampleObjectsTest, TwoTouchingCollisionTestsBothSpin) {
  getProjData()->setFrameTime(50);
  // Cylinders lying along x, one above and beside the other, closing in.
  CCollisionTestObject* a = collisionTest(collisionKeys("0, 0, 500", "1"), "a");
  CCollisionTestObject* b = collisionTest(collisionKeys("60, 150, 560", "1"), "b");
  ASSERT_TRUE(a && b);
  a->d_velocity = Vector3(0.0f, 20.0f, 0.0f);
  b->d_velocity = Vector3(0.0f, -20.0f, 0.0f);
  // Moves on from the frame set in SetUp; both calls below then fall in the same frame, as they do
  // when a pair meets in play.
  getWorldMgr()->setFrameCount(2);
  a->onContact(b);
  b->onContact(a);
  EXPECT_NE(a->d_angularStep.w, 1.0f);
  EXPECT_NE(b->d_angularStep.w, 1.0f);
  // Each from its own side of the contact: opposite levers, opposite turns.
  EXPECT_LT(a->d_angularStep.x * b->d_angularStep.x + a->d_angularStep.y * b->d_angularStep.y +
                a->d_angularStep.z * b->d_angularStep.z,
            0.0f);
  // The motion step turns each by its step and moves it by a share of its velocity.
  const Vector3 before = a->d_position;
  const Vector3 velocity = a->d_velocity;
  // The share scales only the movement: half the velocity is added, yet the turn is a full step,
  // as the next check shows.
  a->motionStep(0.5f);
  EXPECT_TRUE(near(a->d_position, before + velocity * 0.5f, 1e-4f));
  EXPECT_NEAR(a->d_rotation.w, a->d_angularStep.w, 1e-5f);
  // A share of 0 moves nothing but still turns the object once more, which makes the second of the
  // two equal steps.
  a->motionStep(0.0f);
  // Two equal steps: the turn doubled.
  EXPECT_NEAR(a->d_rotation.w, std::cos(2.0f * std::acos(a->d_angularStep.w)), 1e-4f);
}

TEST_F(SampleObjectsTest, OnlyCollisionTestsDamageItAndItGoesWhenSpent) {
  CCollisionTestObject* object = collisionTest(collisionKeys("0, 0, 500", "0"));
  // Set 5000 away so that the updates at the end bring no contact between the two.
  CCollisionTestObject* other = collisionTest(collisionKeys("5000, 0, 500", "0"), "other");
  Prop* element = prop(WEAPON_ELEMENT, Vector3(9000.0f, 0.0f, 0.0f), 1.0f);
  ASSERT_TRUE(object && other && element);
  struct Step {
    float amount;
    CGameObject* source;
    std::int32_t energy;
  };
  // The energy drops by 10 for 10.4 and by 11 for 10.6, so cutting off the fraction would leave 80
  // at the third step and fail. Damage from a weapon element, or from no source at all, changes
  // nothing.
  const Step steps[] = {{10.4f, other, 90}, {50.0f, element, 90}, {10.6f, other, 79}, {5.0f, nullptr, 79},
                        {79.0f, other, 0}};
  for (const Step& s : steps) {
    object->takeDamage(s.amount, s.source);
    EXPECT_EQ(object->getEnergy(), s.energy) << s.amount;
  }
  EXPECT_TRUE(object->isDead());
  dropProps();
  objects->update();  // its post-contact step queues it, the same update removes it
  objects->update();
  // Looked up by name because the pointer is no longer valid once the object has been removed. The
  // other one must remain, which shows that only the spent object went.
  EXPECT_EQ(objects->findInNameTable("ct"), nullptr);
  EXPECT_NE(objects->findInNameTable("other"), nullptr);
}

}  // namespace

}  // namespace sample_objects_test
