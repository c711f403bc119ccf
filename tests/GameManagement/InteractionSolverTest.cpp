// The object interaction solver against a Python model of its steps (solver_model.py),
// and the movability rules of objects on paths.
#include "GameManagement/InteractionSolver.h"
#include "ObjectManagerFixture.h"
#include "ai/PathFollower.h"
#include "support/PlainComponent.h"
#include "ai/AnimalTypes.h"
#include "ai/WorldMgr.h"
#include "ai/Brain.h"
#include "ai/Component.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace interaction_solver_test {

using namespace object_manager_test;

namespace {

// An object that moves with a set velocity and records what the solver does to it.
class SolverObject : public TestObject, public CBrainOwner {
 public:
  SolverObject() : TestObject(0x01000001), sphere(&position, 0.5f) { d_pCollisionObject = &sphere; }

  bool GetCurrentDirection(Vector3& out) override {
    out = direction;
    return true;
  }
  bool GetCurrentSpeed(float& out) override {
    out = speed;
    return true;
  }
  bool isDead() override { return dead; }
  void takeDamage(float amount, CGameObject* source) override { effects.push_back({"damage", {amount, 0, 0}, source}); }
  void addVelocity(float* v) override { effects.push_back({"add", {v[0], v[1], v[2]}, nullptr}); }
  void setVelocity(float* v) override { effects.push_back({"set", {v[0], v[1], v[2]}, nullptr}); }
  CBrain* getBrain() override { return &brain; }

  struct Effect {
    std::string kind;
    Vector3 value;
    CGameObject* source;
  };
  Vector3 direction{1.0f, 0.0f, 0.0f};
  float speed = 0.0f;
  bool dead = false;
  CCollisionSphere sphere;
  CBrain brain{this};
  std::vector<Effect> effects;
};

struct ModelCase {
  std::string name;
  std::vector<std::string> o1, o2, contact;
  std::vector<std::vector<std::string>> effects;  // {kind, who, values...}
  Vector3 normalAfter;
};

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

float number(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

std::vector<ModelCase> readModel(const std::string& path) {
  std::vector<ModelCase> cases;
  std::ifstream in(path);
  ModelCase current;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> w = words(line);
    if (w.empty()) continue;
    if (w[0] == "case") {
      current = ModelCase{line.substr(5), {}, {}, {}, {}, {}};
    } else if (w[0] == "o1") {
      current.o1.assign(w.begin() + 1, w.end());
    } else if (w[0] == "o2") {
      current.o2.assign(w.begin() + 1, w.end());
    } else if (w[0] == "contact") {
      current.contact.assign(w.begin() + 1, w.end());
    } else if (w[0] == "effect") {
      current.effects.emplace_back(w.begin() + 1, w.end());
    } else if (w[0] == "normal") {
      current.normalAfter = Vector3(number(w[1]), number(w[2]), number(w[3]));
    } else if (w[0] == "end") {
      cases.push_back(current);
    }
  }
  return cases;
}

// mass etd etds maxv thr maxk pass movable dead health px py pz dx dy dz speed
void configure(SolverObject& o, const std::vector<std::string>& f) {
  ASSERT_EQ(f.size(), 17u);
  o.mass = number(f[0]);
  o.energyToDamage = number(f[1]);
  o.energyToDamageStationary = number(f[2]);
  o.maxVelocity = number(f[3]);
  o.damageThreshold = number(f[4]);
  o.maxKnockbackVelocity = number(f[5]);
  o.passThru = std::atoi(f[6].c_str());
  o.movable = f[7] == "1";
  o.dead = f[8] == "1";
  o.d_health = std::atoi(f[9].c_str());
  o.position = Vector3(number(f[10]), number(f[11]), number(f[12]));
  o.direction = Vector3(number(f[13]), number(f[14]), number(f[15]));
  o.speed = number(f[16]);
}

bool near(float a, float b) { return std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(b)); }

class SolverTest : public ObjectManagerTest {
 protected:
  void SetUp() override {
    ObjectManagerTest::SetUp();
    getWorldMgr()->setFrameCount(3);
  }
  SolverObject a, b;
};

}  // namespace

TEST_F(SolverTest, EffectsMatchTheModelOfTheSteps) {
#ifndef QUARNEL_PYTHON3
  GTEST_SKIP() << "python3 not found";
#else
  const std::string command =
      std::string(QUARNEL_PYTHON3) + " " + QUARNEL_TEST_SCRIPTS + "/solver_model.py > solver_cases.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::vector<ModelCase> cases = readModel("solver_cases.txt");
  ASSERT_GE(cases.size(), 20u);
  for (const ModelCase& c : cases) {
    SCOPED_TRACE(c.name);
    SolverObject first, second;
    configure(first, c.o1);
    configure(second, c.o2);
    ASSERT_EQ(c.contact.size(), 8u);
    const Vector3 point(number(c.contact[0]), number(c.contact[1]), number(c.contact[2]));
    Vector3 normal(number(c.contact[3]), number(c.contact[4]), number(c.contact[5]));
    getWorldMgr()->setFrameCount(static_cast<std::uint32_t>(std::atoi(c.contact[7].c_str())));

    solveObjectInteraction(&first, &second, point, normal, number(c.contact[6]));

    // The effects of both objects, merged in the order the model lists them.
    std::size_t next[2] = {0, 0};
    SolverObject* objects[2] = {&first, &second};
    for (const auto& e : c.effects) {
      const int who = std::atoi(e[1].c_str()) - 1;
      ASSERT_LT(next[who], objects[who]->effects.size()) << "missing " << e[0] << " of object " << who + 1;
      const SolverObject::Effect& got = objects[who]->effects[next[who]++];
      EXPECT_EQ(got.kind, e[0]);
      if (e[0] == "damage") {
        EXPECT_TRUE(near(got.value.x, number(e[2]))) << got.value.x << " vs " << e[2];
        EXPECT_EQ(got.source, objects[std::atoi(e[3].c_str()) - 1]);
      } else {
        for (int i = 0; i < 3; ++i)
          EXPECT_TRUE(near((&got.value.x)[i], number(e[2 + i]))) << e[0] << " " << i << ": " << (&got.value.x)[i];
      }
    }
    EXPECT_EQ(next[0], first.effects.size()) << "unexpected effects on the first object";
    EXPECT_EQ(next[1], second.effects.size()) << "unexpected effects on the second object";
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(near((&normal.x)[i], (&c.normalAfter.x)[i])) << "normal " << i;
  }
#endif
}

TEST_F(SolverTest, NonFiniteChangesAreNeutralised) {
  a.mass = 0.0f;  // the second object's change divides by it
  a.speed = 10.0f;
  b.position = Vector3(2.0f, 0.0f, 0.0f);
  Vector3 normal(-1.0f, 0.0f, 0.0f);
  solveObjectInteraction(&a, &b, Vector3(1.0f, 0.0f, 0.0f), normal, 0.0f);
  for (SolverObject* o : {&a, &b})
    for (const auto& e : o->effects)
      EXPECT_TRUE(std::isfinite(e.value.x) && std::isfinite(e.value.y) && std::isfinite(e.value.z)) << e.kind;
}

// A heavy mover pressing on a light object step after step: the push goes on every step,
// the blow only when the contact begins, and again once the contact has broken off.
TEST_F(SolverTest, APushThatLastsDealsItsBlowWhenItBegins) {
  a.setResourceHandle(0x02000006);
  b.setResourceHandle(0x02000002);
  a.d_health = b.d_health = 1000;
  a.mass = 2000.0f;
  b.mass = 40.0f;
  b.energyToDamage = 0.01f;
  b.damageThreshold = 10.0f;
  a.speed = 48.0f;
  b.position = Vector3(2.0f, 0.0f, 0.0f);
  auto press = [&](std::uint32_t step, float pushedAlongAt) {
    a.effects.clear();
    b.effects.clear();
    b.speed = pushedAlongAt;
    getWorldMgr()->setFrameCount(step);
    Vector3 normal(-1.0f, 0.0f, 0.0f);
    solveObjectInteraction(&a, &b, Vector3(1.0f, 0.0f, 0.0f), normal, 0.0f);
  };
  auto damageTo = [](const SolverObject& o) {
    float total = 0.0f;
    for (const auto& e : o.effects) total += e.kind == "damage" ? e.value.x : 0.0f;
    return total;
  };
  auto pushed = [](const SolverObject& o) {
    return std::any_of(o.effects.begin(), o.effects.end(), [](const auto& e) { return e.kind != "damage"; });
  };

  // The ram: 1.05 x 2000 / 40 x 48 = 2520 units of change, 25.2 of damage.
  press(40, 0.0f);
  EXPECT_NEAR(damageTo(b), 25.2f, 0.01f);
  EXPECT_TRUE(pushed(b));
  // Pushed along at its knock-back limit, it keeps being caught up with: no further blow.
  for (std::uint32_t step = 41; step < 60; ++step) {
    press(step, 20.0f);
    EXPECT_EQ(damageTo(b), 0.0f) << "step " << step;
    EXPECT_TRUE(pushed(b)) << "step " << step;
  }
  // Apart for a step, then rammed again.
  press(61, 0.0f);
  EXPECT_NEAR(damageTo(b), 25.2f, 0.01f);
}

// Whatever the two bodies' motions, a contact whose normal faces sideways or down on the
// pushed body never pushes it upwards: a unit brushed by another on its flank, or one that
// runs into something above it, stays on the ground. Directions of both bodies all round
// the sphere, against a normal from the side, a slanted one from above and one from straight
// above; the pushed body is the first, the second is fixed.
TEST_F(SolverTest, ATouchFromTheSideOrAboveNeverLiftsTheBody) {
  const Vector3 normals[] = {Vector3(-1.0f, 0.0f, 0.0f), Vector3(-0.6f, 0.0f, -0.8f), Vector3(0.0f, 0.0f, -1.0f)};
  int pushes = 0;
  for (const Vector3& n : normals) {
    for (int i = 0; i < 26; ++i) {
      for (int j = 0; j < 26; ++j) {
        SolverObject first, second;
        // The 26 directions to the cube's faces, edges and corners, for each body.
        auto direction = [](int k) {
          const int code = k < 13 ? k : k + 1;  // skip the cube's centre
          Vector3 v(static_cast<float>(code % 3 - 1), static_cast<float>(code / 3 % 3 - 1),
                    static_cast<float>(code / 9 - 1));
          return v * (1.0f / v.length());
        };
        first.d_health = second.d_health = 100;
        first.mass = 2.0f;
        second.mass = 8.0f;
        second.movable = false;
        first.direction = direction(i);
        second.direction = direction(j);
        first.speed = 6.0f;
        second.speed = 10.0f;
        // The first sits on the side the normal faces, the second across the contact.
        first.position = n * 2.0f;
        second.position = n * -2.0f;
        Vector3 normal = n;
        solveObjectInteraction(&first, &second, Vector3(0.0f, 0.0f, 0.0f), normal, 0.0f);
        for (const auto& e : first.effects) {
          if (e.kind != "add") continue;
          ++pushes;
          EXPECT_LE(e.value.z, 0.0f) << "normal " << n.x << " " << n.y << " " << n.z << ", directions " << i
                                     << " and " << j;
        }
      }
    }
  }
  EXPECT_GT(pushes, 100);  // the bodies do meet and push
}

// A body moving away from what it touches is not driven off harder the faster it parts: two
// bodies that part at 10 and at 40 units a step get no push, so a unit stepping aside from
// another does not gather speed step after step; one rammed head-on still bounces back.
TEST_F(SolverTest, APartingBodyIsNotPushedAndARammedOneIsKnockedBack) {
  struct Case {
    const char* name;
    Vector3 firstDirection;
    float firstSpeed;
    bool pushedBack;
  };
  const Case cases[] = {
      {"parting at 10", Vector3(-1.0f, 0.0f, 0.0f), 10.0f, false},
      {"parting at 40", Vector3(-1.0f, 0.0f, 0.0f), 40.0f, false},
      {"parting at a slant", Vector3(-0.6f, 0.8f, 0.0f), 20.0f, false},
      {"ramming at 10", Vector3(1.0f, 0.0f, 0.0f), 10.0f, true},
      {"ramming at a slant", Vector3(0.6f, 0.8f, 0.0f), 20.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SolverObject first, second;
    first.d_health = second.d_health = 100;
    first.mass = 2.0f;
    second.mass = 8.0f;
    second.movable = false;
    second.position = Vector3(2.0f, 0.0f, 0.0f);
    first.direction = c.firstDirection;
    first.speed = c.firstSpeed;
    Vector3 normal(-1.0f, 0.0f, 0.0f);
    solveObjectInteraction(&first, &second, Vector3(1.0f, 0.0f, 0.0f), normal, 0.0f);
    Vector3 pushed(0.0f, 0.0f, 0.0f);
    for (const auto& e : first.effects)
      if (e.kind == "add") pushed += e.value;
    if (c.pushedBack) {
      // Back off the contact by what it drove into it with, and the knock-back's margin.
      EXPECT_NEAR(pushed.x, -1.085f * c.firstDirection.x * c.firstSpeed, 1e-3f);
    } else {
      EXPECT_EQ(pushed.x, 0.0f);
      EXPECT_EQ(pushed.y, 0.0f);
    }
  }
}

// Loads one path whose waypoints are all follow-only, hanging from the named parent.
static void loadFollowOnlyPath(const char* parent) {
  std::string text = std::string("class_super_path\n{\nrail\n{\ninstancename\trail\nPosition_Parent\t") + parent +
                     "\nPosition\t0, 0, 0\nOrientation\t0, 0, 0\nGround_Relative_Waypoints\t0\nPositive_steps\t1\n"
                     "Path_params\t0\nStop_moving\t0\nStop_turning\t0\nFull_death\t0\nWaypoints\n{\n"
                     "num_array_items\t2\n";
  for (const char* name : {"Waypoints0", "Waypoints1"})
    text += std::string(name) + "\n{\nPosition\t0, 0, 0\nOrientation\t0, 0, 0\nRadius\t5\nCan_fire\t0\n"
            "Slave_all_guns\t0\nFollow_only\t1\nSpeed\t0\nCan_Spawn_air\t0\nCan_Spawn_ground\t0\n"
            "Stop_to_spawn\t0\n}\n";
  text += "}\n}\n}\n";
  char* cursor = text.data();
  CBlock* block = nullptr;
  ASSERT_TRUE(parseBlock(&cursor, &block, 0, 8));
  EXPECT_TRUE(getWorldMgr()->getPathMgr()->loadPaths(block));
  delete block;
}

TEST_F(SolverTest, ObjectsOnFollowOnlyPathsAreLeftAlone) {
  loadFollowOnlyPath("SYS_NONE");
  CPathFollower follower(&b);
  follower.followPath(0, 0, -1);
  a.speed = 10.0f;
  b.position = Vector3(2.0f, 0.0f, 0.0f);
  b.d_pPathFollower = &follower;
  Vector3 normal(-1.0f, 0.0f, 0.0f);
  solveObjectInteraction(&a, &b, Vector3(1.0f, 0.0f, 0.0f), normal, 0.0f);
  EXPECT_TRUE(a.effects.empty() && b.effects.empty());

  // A flying creature with its brain off is exempt from the gate; switched on, it is not.
  b.d_typeId = ANIMAL_DOODLEBUG;
  b.movable = false;
  solveObjectInteraction(&a, &b, Vector3(1.0f, 0.0f, 0.0f), normal, 0.0f);
  EXPECT_FALSE(a.effects.empty());
  a.effects.clear();
  b.effects.clear();
  b.brain.d_on = true;
  solveObjectInteraction(&a, &b, Vector3(1.0f, 0.0f, 0.0f), normal, 0.0f);
  EXPECT_TRUE(a.effects.empty() && b.effects.empty());
  b.d_pPathFollower = nullptr;
}

TEST_F(SolverTest, AnObjectLockedToItsPathLocksTheComponentTreeOfThePathParent) {
  // The path's parent, reached through the object manager by its handle.
  std::uint32_t parentHandle = 0;
  ASSERT_TRUE(manager->instantiateAnyByName("Plain", &parentHandle));
  TestObject* parent = object(parentHandle);
  loadFollowOnlyPath("rail parent");
  CPathFollower follower(&a);
  follower.followPath(0, 0, -1);
  // Resolved as if found by name in this update.
  getWorldMgr()->setFrameCount(7);
  CPath* path = getWorldMgr()->getPathMgr()->getPath(0);
  path->parentHandle = parentHandle;
  path->stamp = 7;
  a.d_pPathFollower = &follower;
  PlainComponent root;
  root.setResourceHandle(parentHandle);
  // The other object when it is a component: a part of some tree.
  PlainComponent piece;
  piece.movable = true;

  struct Case {
    const char* name;
    bool parentIsComponent;
    bool otherHangsFromParent;  // the other object is a component below the parent
    bool otherIsParent;
    bool otherLocked;
  };
  const Case cases[] = {
      {"parent is no component", false, true, false, false},
      {"other is a part of the parent's tree", true, true, false, true},
      {"other is the parent itself", true, false, true, true},
      {"other is unrelated", true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parent->d_typeId = c.parentIsComponent ? COMPONENT_GENERIC_STATIC : SAMPLE_PLAIN;
    piece.d_pParent = &root;
    CGameObject* other = c.otherHangsFromParent ? static_cast<CGameObject*>(&piece) : &b;
    b.d_typeId = SAMPLE_PLAIN;
    other->setResourceHandle(c.otherIsParent ? parentHandle : 0x01000040);
    bool mayA = true, mayB = true;
    resolveMovability(&a, other, &mayA, &mayB);
    EXPECT_FALSE(mayA);
    EXPECT_EQ(mayB, !c.otherLocked);
  }
  a.d_pPathFollower = nullptr;
}

}  // namespace interaction_solver_test
