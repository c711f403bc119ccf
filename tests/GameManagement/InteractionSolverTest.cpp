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
#include <cstdio>
#include <fstream>
#include <random>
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

// Random contacts, each body's knock-back judged from the contact alone: the side of the
// contact the body is on, the two bodies' velocities when they met and the change made to the
// body's velocity (what it added, or what the velocity it imposed differs by). Whichever way
// the knock-back acts, added or imposed at the body's knock-back limit:
// - a body already parting from the other along the contact gets no change at all: it is not
//   pushed off harder, nor pulled back after a body leaving it;
// - no change drives a body into the contact: the bodies part along it after the knock-back
//   at least as fast as before;
// - no change lifts a body more than the contact faces upwards (a side or top touch none).
// Head-on rams, the bodies' motions along the contact's normal, still come out as their
// rebound says: the change 1.085 x (other's velocity - own), for two movable bodies also
// 1.05 x the other's mass over its own and the lighter one's share of it (the masses' ratio r,
// the heavier's 1 - r), added, or the body's velocity plus that change imposed at its limit;
// and no ram leaves a body faster than its limit, not even the second of an equal-mass pair,
// whose share is none (it had gone on ramming at full speed).
TEST_F(SolverTest, RandomContactsNeitherPullNorPushAPartingBodyAndHeadOnRamsKnockBack) {
  std::mt19937 random(20261216u);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::normal_distribution<float> gauss(0.0f, 1.0f);
  auto direction = [&] {
    Vector3 v(gauss(random), gauss(random), gauss(random));
    return v * (1.0f / std::max(v.length(), 1e-6f));
  };
  auto between = [&](float low, float high) { return low + (high - low) * unit(random); };
  auto massBetween = [&](float low, float high) { return std::exp(between(std::log(low), std::log(high))); };

  struct Counts {
    int pushes = 0, imposed = 0, parting = 0, headOn = 0;
    int movedWhileParting = 0, intoContact = 0, lifted = 0, headOnWrong = 0, equalMasses = 0, fasterThanLimit = 0;
  } n;
  constexpr int CONTACTS = 50000;
  for (int trial = 0; trial < CONTACTS; ++trial) {
    SolverObject first, second;
    first.d_health = second.d_health = 100;
    first.damageThreshold = second.damageThreshold = 1e9f;  // the knock-backs alone
    // Contacts mostly facing about sideways, as between bodies on the ground, some any way.
    Vector3 normal = direction();
    if (trial % 2 == 0) {
      normal.z = between(-0.3f, 0.3f);
      normal = normal * (1.0f / normal.length());
    }
    const Vector3 point(between(-5.0f, 5.0f), between(-5.0f, 5.0f), between(-5.0f, 5.0f));
    // The first on the side the normal faces, the second across the contact, both off its axis.
    auto offAxis = [&](float most) {
      const Vector3 v = direction();
      return (v - normal * v.dot(normal)) * between(0.0f, most);
    };
    const bool headOn = trial % 4 == 1;
    first.position = point + normal * between(0.2f, 3.0f) + (headOn ? Vector3(0, 0, 0) : offAxis(2.0f));
    second.position = point - normal * between(0.2f, 3.0f) + (headOn ? Vector3(0, 0, 0) : offAxis(2.0f));
    for (SolverObject* o : {&first, &second}) {
      o->mass = massBetween(0.5f, 50.0f);
      o->maxKnockbackVelocity = between(0.2f, 40.0f);
      o->direction = direction();
      o->speed = unit(random) < 0.15f ? 0.0f : between(0.0f, 30.0f);
    }
    if (trial % 5 == 0) second.mass = first.mass;
    if (headOn) {
      // Both along the normal, towards the contact; the first faster than the speed gate.
      first.direction = -normal;
      second.direction = normal;
      first.speed = between(0.2f, 30.0f);
      second.speed = unit(random) < 0.3f ? 0.0f : between(0.0f, 30.0f);
    }
    const int movability = trial % 3;  // both, the first alone, the second alone
    first.movable = movability != 2;
    second.movable = movability != 1;
    Vector3 contactNormal = normal;
    solveObjectInteraction(&first, &second, point, contactNormal, 0.0f);

    const Vector3 v1 = first.direction * first.speed, v2 = second.direction * second.speed;
    struct Side {
      SolverObject* body;
      Vector3 velocity, other;
      float ownMass, otherMass;
      bool lighter;
    };
    const Side sides[] = {{&first, v1, v2, first.mass, second.mass, first.mass <= second.mass},
                          {&second, v2, v1, second.mass, first.mass, !(first.mass <= second.mass)}};
    for (const Side& side : sides) {
      SCOPED_TRACE(testing::Message() << "contact " << trial << (side.body == &first ? ", first" : ", second"));
      const Vector3 away = (side.body->position - point).dot(normal) > 0.0f ? normal : -normal;
      int knockbacks = 0;
      bool imposed = false;
      Vector3 change(0.0f, 0.0f, 0.0f);
      for (const auto& e : side.body->effects) {
        if (e.kind == "damage") continue;
        ++knockbacks;
        imposed = e.kind == "set";
        change = imposed ? e.value - side.velocity : e.value;
      }
      ASSERT_LE(knockbacks, 1);
      n.pushes += knockbacks && !imposed;
      n.imposed += knockbacks && imposed;
      const float before = (side.velocity - side.other).dot(away);
      const float after = (side.velocity + change - side.other).dot(away);
      const float scale = 1e-4f * std::max(1.0f, side.velocity.length() + side.other.length() + change.length());
      if (before > scale) {
        ++n.parting;
        if (change.length() > scale && !n.movedWhileParting++)
          ADD_FAILURE() << "parting at " << before << ", changed by " << change.x << " " << change.y << " "
                        << change.z << (imposed ? " (imposed)" : " (added)");
      }
      if (after < before - scale && !n.intoContact++)
        ADD_FAILURE() << "parting at " << before << " before the knock-back, " << after << " after"
                      << (imposed ? " (imposed)" : " (added)");
      if (change.z > change.length() * std::max(away.z, 0.0f) + scale && !n.lifted++)
        ADD_FAILURE() << "lifted by " << change.z << " off a contact facing " << away.z;
      if (!headOn || !(side.body->movable)) continue;
      // The ram as its rebound gives it.
      ++n.headOn;
      const bool both = first.movable && second.movable;
      const float r = std::min(first.mass, second.mass) / std::max(first.mass, second.mass);
      const float share = !both ? 1.0f : 1.05f * side.otherMass / side.ownMass * (side.lighter ? r : 1.0f - r);
      const Vector3 rebound = (side.other - side.velocity) * (1.085f * share);
      const Vector3 result = side.velocity + rebound;
      const float limit = side.body->maxKnockbackVelocity;
      const bool imposedByRule = limit < result.length();
      Vector3 expected = rebound;
      if (imposedByRule) {
        const bool stops = both ? result.length() == 0.0f : result.lengthSquared() <= 0.000001f;
        expected = (stops ? Vector3(0.0f, 0.0f, 0.0f) : result * (limit / result.length())) - side.velocity;
      }
      const float tolerance = 1e-3f * std::max(1.0f, expected.length() + side.velocity.length());
      n.equalMasses += both && first.mass == second.mass;
      if ((side.velocity + change).length() > limit + tolerance && !n.fasterThanLimit++)
        ADD_FAILURE() << "head-on: left at " << (side.velocity + change).length() << ", its limit " << limit;
      // A change of nothing may be left unmade.
      const bool noneDue = !imposedByRule && expected.length() <= tolerance;
      if ((knockbacks != 1 && !(noneDue && knockbacks == 0)) || imposed != imposedByRule ||
          (change - expected).length() > tolerance) {
        if (!n.headOnWrong++)
          ADD_FAILURE() << "head-on: " << (imposedByRule ? "imposed " : "added ") << expected.x << " " << expected.y
                        << " " << expected.z << ", got " << knockbacks << (imposed ? " imposed " : " added ")
                        << change.x << " " << change.y << " " << change.z;
      }
    }
  }
  std::printf("%d contacts: %d pushes, %d imposed, %d bodies parting, %d head-on (%d of equal masses); %d moved "
              "while parting, %d driven into the contact, %d lifted, %d head-on rams wrong, %d left faster than "
              "their limit\n",
              CONTACTS, n.pushes, n.imposed, n.parting, n.headOn, n.equalMasses, n.movedWhileParting, n.intoContact,
              n.lifted, n.headOnWrong, n.fasterThanLimit);
  EXPECT_EQ(n.movedWhileParting, 0);
  EXPECT_EQ(n.intoContact, 0);
  EXPECT_EQ(n.lifted, 0);
  EXPECT_EQ(n.headOnWrong, 0);
  EXPECT_EQ(n.fasterThanLimit, 0);
  // The contacts exercise both ways of the knock-back and bodies that part.
  EXPECT_GT(n.equalMasses, CONTACTS / 100);
  EXPECT_GT(n.pushes, CONTACTS / 10);
  EXPECT_GT(n.imposed, CONTACTS / 10);
  EXPECT_GT(n.parting, CONTACTS / 10);
  EXPECT_GT(n.headOn, CONTACTS / 10);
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
