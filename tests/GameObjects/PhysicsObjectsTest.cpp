// Physics objects and their manager: contact responses and integration against closed forms
// from numpy, the pool's bounds and the refusals.
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/PhysicsObject.h"
#include "GameObjects/PhysicsObjectResourceManager.h"
#include "support/AssertCapture.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace physics_objects_test {

using testing_support::AssertCapture;

namespace {

// The object manager owns the physics manager once it is registered, so TearDown deletes only the
// former and the physics pointer is dead afterwards.
class PhysicsObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list element pool is global and TearDown leaves it alone, so it is built only when
    // absent.
    if (!pElementMem) initListElementPool();
    objects = new CGameObjectManager;
    physics = new CPhysicsObjectResourceManager;
    ASSERT_TRUE(objects->registerResourceManager(physics));
    objects->initialiseResourceManagers();
  }
  void TearDown() override {
    delete objects;
    EXPECT_EQ(physicsMemoryManager, nullptr);
    // Gravity is global as well; the static cases set it, and it would carry over into later
    // tests.
    setGlobalGravity(Vector3{0.0f, 0.0f, 0.0f});
  }
  // Creates by name, then turns the handle into a pointer. A null resource or an object of another
  // class gives null, because dynamic_cast passes null through and rejects a mismatch.
  template <typename T>
  T* make(const char* typeName) {
    std::uint32_t handle = 0;
    EXPECT_TRUE(objects->instantiateByName(0x82000000, typeName, &handle)) << typeName;
    CResource* resource = nullptr;
    EXPECT_TRUE(objects->acquireResource(handle, &resource));
    return dynamic_cast<T*>(resource);
  }

  CGameObjectManager* objects = nullptr;
  CPhysicsObjectResourceManager* physics = nullptr;
};

// Takes the next three numbers off the line, so calls must follow the order in which the script
// wrote the fields.
Vector3 take3(std::istringstream& in) {
  Vector3 v;
  in >> v.x >> v.y >> v.z;
  return v;
}

void expectNear(const Vector3& got, const Vector3& want, const std::string& line) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << line;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << line;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << line;
}

TEST_F(PhysicsObjectsTest, ContactsAndIntegrationMatchTheClosedForms) {
#if defined(QUARNEL_NUMPY_PYTHON) && defined(QUARNEL_PHYSICS_ORACLE)
  FILE* pipe = popen((std::string(QUARNEL_NUMPY_PYTHON) + " " + QUARNEL_PHYSICS_ORACLE).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> lines;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) lines.emplace_back(buffer);
  // A script that dies halfway has already delivered some lines, so the exit status is checked
  // before they are used.
  ASSERT_EQ(pclose(pipe), 0);
  ASSERT_GE(lines.size(), 10u);

  // The same three objects serve all the lines, so each branch loads the inputs it depends on
  // before acting.
  auto* wall = make<CPhysicsImmovable>("PhysicsImmovable");
  auto* p = make<CPhysicsParticle>("PhysicsParticle");
  auto* q = make<CPhysicsParticle>("PhysicsParticle");
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "static") {
      p->velocity = take3(in);
      const Vector3 n = take3(in);
      in >> p->tangentialFactor >> p->bounceFactor;
      // Read as an int because extracting into a uint8_t would take the character '1' as 49.
      int applied = 0;
      in >> applied;
      p->gravityApplied = static_cast<std::uint8_t>(applied);
      setGlobalGravity(take3(in));
      wall->tangentialFactor = p->tangentialFactor;
      wall->bounceFactor = p->bounceFactor;
      // The first response overwrites the velocity; the wall's turn has to start from the same
      // incoming value.
      const Vector3 before = p->velocity;
      p->respondToContact(wall, nullptr, n);
      expectNear(p->velocity, take3(in), line);
      // The wall's side of a fast hit gives the particle the same bounce; slow ones are the particle's.
      const Vector3 want = p->velocity;
      p->velocity = before;
      wall->respondToContact(p, nullptr, n);
      // With normal (0, 0, 1), a velocity of z = -5 gives -5 and the wall bounces the particle; z
      // = -0.5 gives -0.5 and the wall leaves it unchanged.
      if (before.dot(n) < -1.0f) expectNear(p->velocity, want, line + " (wall's side)");
      else expectNear(p->velocity, before, line + " (wall's side)");
    } else if (kind == "pair") {
      p->velocity = take3(in);
      q->velocity = take3(in);
      const Vector3 n = take3(in);
      in >> p->tangentialFactor >> p->bounceFactor;
      q->tangentialFactor = p->tangentialFactor;
      q->bounceFactor = p->bounceFactor;
      // Massless particles: the response needs no masses.
      p->mass = q->mass = 0.0f;
      p->respondToContact(q, nullptr, n);
      expectNear(p->velocity, take3(in), line);
      expectNear(q->velocity, take3(in), line);
    } else if (kind == "step") {
      p->velocity = take3(in);
      p->force = take3(in);
      std::uint32_t dt = 0;
      in >> p->inverseMass >> dt;
      p->integrateVelocity(dt);
      expectNear(p->velocity, take3(in), line);
      EXPECT_EQ(p->force.x, 0.0f);
    } else {
      ADD_FAILURE() << "unknown case " << line;
    }
  }
#else
  GTEST_SKIP() << "no Python with numpy for the reference";
#endif
}

TEST_F(PhysicsObjectsTest, DampingIsExactlyTheFloatBelowOne) {
  auto* p = make<CPhysicsParticle>("PhysicsParticle");
  p->velocity = Vector3{1.0f, -2.0f, 4.0f};
  // A step of zero time leaves nothing but the damping factor to change the velocity.
  p->integrateVelocity(0);
  // 1.0f is 0x3F800000, so this pattern lies two representable steps below it: 1 - 2^-23, about
  // 0.99999988. The comparisons are exact, as a tolerance of 1e-5 would hide the factor.
  const float damping = std::bit_cast<float>(0x3F7FFFFEu);
  EXPECT_EQ(p->velocity.x, 1.0f * damping);
  EXPECT_EQ(p->velocity.z, 4.0f * damping);

  // Position moves through the owner's vector and clears the gravity flag.
  Vector3 position{0.0f, 0.0f, 0.0f};
  p->position = &position;
  p->gravity = Vector3{0.0f, 0.0f, -1.0f};
  p->velocity = Vector3{1000.0f, 0.0f, 0.0f};
  p->applyGravity();
  EXPECT_EQ(p->gravityApplied, 1);
  // The step is in milliseconds: 1000 * 20 / 1000 = 20 in x, and the gravity of -1 counts as a
  // speed, giving -1 * 20 / 1000 = -0.02 in z.
  p->integratePosition(20);
  EXPECT_FLOAT_EQ(position.x, 20.0f);
  EXPECT_FLOAT_EQ(position.z, -0.02f);
  EXPECT_EQ(p->gravityApplied, 0);
}

TEST_F(PhysicsObjectsTest, DefinitionsNamesAndKinds) {
  const std::pair<const char*, std::uint32_t> rows[] = {
      {"PhysicsNone", 0x82000000}, {"PhysicsParticle", 0x82000001},
      {"PhysicsImmovable", 0x82000002}, {"PhysicsRigidBody", 0x82000003}};
  for (std::uint32_t i = 0; i < 4; ++i) {
    TObjectDefinition definition;
    physics->getDefinition(&definition, i);
    EXPECT_STREQ(definition.name, rows[i].first);
    EXPECT_EQ(definition.typeId, rows[i].second);
    std::uint32_t handle = 0;
    ASSERT_TRUE(physics->instantiateResource(rows[i].second, &handle, 1));
    CResource* resource = nullptr;
    ASSERT_TRUE(physics->acquireResource(handle, &resource));
    EXPECT_EQ(static_cast<CPhysicsObject*>(resource)->getPhysicsType(), rows[i].second);
    EXPECT_STREQ(resource->getTypeName(), rows[i].first);
    EXPECT_EQ(resource->getResourceHandle(), handle);
  }
  TObjectDefinition definition;
  // Index 4 is one past the last kind and yields type id 0.
  physics->getDefinition(&definition, 4);
  EXPECT_EQ(definition.typeId, 0u);
  std::uint32_t typeId = 0;
  EXPECT_TRUE(physics->getTypeIdByName("PHYSICSRIGIDBODY", &typeId));
  EXPECT_EQ(typeId, 0x82000003u);
  EXPECT_FALSE(physics->getTypeIdByName("PhysicsCloth", &typeId));

  // A rigid body partner is refused and changes nothing.
  auto* p = make<CPhysicsParticle>("PhysicsParticle");
  auto* body = make<CPhysicsRigidBody>("PhysicsRigidBody");
  p->velocity = Vector3{0.0f, 0.0f, -5.0f};
  AssertCapture asserts;
  p->respondToContact(body, nullptr, Vector3{0.0f, 0.0f, 1.0f});
  EXPECT_EQ(p->velocity.z, -5.0f);
  EXPECT_EQ(asserts.failures().size(), 1u);
}

TEST_F(PhysicsObjectsTest, The201stIsRefusedAndBadHandlesToo) {
  std::vector<std::uint32_t> handles;
  for (std::uint32_t i = 0; i < CPhysicsObjectResourceManager::MAX_PHYSICS_OBJECTS; ++i) {
    std::uint32_t handle = 0;
    ASSERT_TRUE(physics->instantiateResource(0x82000001 + (i % 3), &handle, 1)) << i;
    // A handle is the manager's id in the high bits with the slot in the low ones, and an empty
    // pool fills its slots in order.
    EXPECT_EQ(handle, 0x82000000u | i);
    handles.push_back(handle);
  }
  std::uint32_t handle = 0;
  EXPECT_FALSE(physics->instantiateResource(0x82000000, &handle, 1));
  ASSERT_TRUE(physics->releaseResource(handles[17]));
  ASSERT_TRUE(physics->instantiateResource(0x82000000, &handle, 1));
  // Slot 17 is the only free one, so it is handed out again under the same handle, 0x82000011.
  EXPECT_EQ(handle, handles[17]);

  AssertCapture asserts;
  CResource* resource = nullptr;
  // 0xC8 is 200, the first slot number out of range.
  EXPECT_FALSE(physics->acquireResource(0x820000C8, &resource));
  EXPECT_FALSE(physics->releaseResource(0x820000C8));
  EXPECT_FALSE(physics->instantiateResource(0x82000004, &handle, 1));
  ASSERT_TRUE(physics->releaseResource(handles[3]));
  // Slot 3 is in range but empty now, which fails the second check instead of the range check.
  EXPECT_FALSE(physics->releaseResource(handles[3]));
  EXPECT_FALSE(physics->acquireResource(handles[3], &resource));
  EXPECT_EQ(resource, nullptr);
  EXPECT_TRUE(asserts.sawExpression("resource < MAX_PHYSICS_OBJECTS"));
  EXPECT_TRUE(asserts.sawExpression("physicsObject[resource]"));
  // 200 slots were filled, 17 was emptied and refilled, and 3 stays empty.
  EXPECT_EQ(physics->getNumLive(), 199u);  // the rest go with the manager
}

}  // namespace

}  // namespace physics_objects_test
