// Three minutes of the sample level through the real in-game frame with every unit awake,
// and every knock-back the contacts give read from the run's trace: a body already parting
// from the body it touches is neither pushed off harder nor pulled back after it, and no
// knock-back drives a body into the contact. The grazers had been set moving after a hunter
// driving off through them, and a sentry dragged along behind one, step after step.
//
// Each knock-back is judged from what the trace says of the contact alone: the side of the
// contact the body is on (its place against the contact's point and normal), the two bodies'
// velocities when they met, and the change the knock-back made to the body's velocity. Nothing
// here depends on how fast the level's units go.
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "ValleyWatchFixture.h"
#include "utility/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace sample_level_knockbacks_test {

namespace {

constexpr std::uint32_t STEP_MS = 33;
constexpr std::uint32_t STEPS = 3 * 60 * 1000 / STEP_MS;  // three minutes
// Bodies that part more slowly than this (units a step) along the contact are resting on it:
// the trace's rounding cannot tell their parting from their meeting.
constexpr float PARTING = 0.01f;
// A change of velocity whose part along the contact is below this is none (the trace's rounding).
float roundingOf(const Vector3& change) { return 0.002f + 0.001f * change.length(); }

struct Knockback {
  bool imposed = false;
  Vector3 change, at, point, normal, moving, other;
  std::string line;
};

bool readVector(std::istringstream& in, const char* word, Vector3* v) {
  std::string w;
  if (word && (!(in >> w) || w != word)) return false;
  return static_cast<bool>(in >> v->x >> v->y >> v->z);
}

// "trace: knock-back <push|imposed> dx dy dz at ... contact ... normal ... moving ... other ... on ..."
bool readKnockback(const std::string& line, Knockback* k) {
  const std::string prefix = "trace: knock-back ";
  if (line.rfind(prefix, 0) != 0) return false;
  std::istringstream in(line.substr(prefix.size()));
  std::string kind;
  in >> kind;
  k->imposed = kind == "imposed";
  k->line = line;
  return (kind == "imposed" || kind == "push") && readVector(in, nullptr, &k->change) &&
         readVector(in, "at", &k->at) && readVector(in, "contact", &k->point) &&
         readVector(in, "normal", &k->normal) && readVector(in, "moving", &k->moving) &&
         readVector(in, "other", &k->other);
}

struct Tally {
  std::uint32_t knockbacks = 0, imposed = 0, unread = 0;
  std::uint32_t pulledAfter = 0;  // parting, and given a change back towards the other body
  std::uint32_t pushedOff = 0;    // parting, and pushed further away
  std::uint32_t intoContact = 0;  // whatever the motion, a change that drives it into the contact
  std::string firstPulled, firstPushed, firstInto;
};

void judge(const Knockback& k, Tally* t) {
  ++t->knockbacks;
  t->imposed += k.imposed;
  Vector3 normal = k.normal;
  if (normal.length() <= 0.0f) return;
  normal = normal * (1.0f / normal.length());
  // The way off the contact for this body: the normal turned towards the body's side.
  const Vector3 away = (k.at - k.point).dot(normal) > 0.0f ? normal : -normal;
  const float parting = (k.moving - k.other).dot(away);
  const float along = k.change.dot(away);
  const float rounding = roundingOf(k.change);
  if (along < -rounding) {
    if (!t->intoContact++) t->firstInto = k.line;
    if (parting > PARTING && !t->pulledAfter++) t->firstPulled = k.line;
  } else if (parting > PARTING && along > rounding) {
    if (!t->pushedOff++) t->firstPushed = k.line;
  }
}

class SampleLevelKnockbacksTest : public ValleyWatchTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  void SetUp() override {
    ValleyWatchTest::SetUp();
    if (HasFatalFailure()) return;
    // The whole trace of the run is read once it is over.
    keepLogInMemory(true);
    setenv("QUARNEL_TRACE", "1", 1);
    ASSERT_NO_FATAL_FAILURE(loadForWatch(GetParam(), STEP_MS));
  }
  void TearDown() override {
    unsetenv("QUARNEL_TRACE");
    keepLogInMemory(false);
    resetLog();
    ValleyWatchTest::TearDown();
  }
};

}  // namespace

TEST_P(SampleLevelKnockbacksTest, NoBodyIsPulledAfterOneLeavingItOrPushedIntoAContact) {
  for (std::uint32_t step = 1; step <= STEPS; ++step) {
    clock.advance(STEP_MS);
    ASSERT_TRUE(InGameFrame());
    // Kept whole with the world's damage off (a spawn turns it on): the units go on with their
    // work and meet each other and the machine all through the run.
    if (AnimalVadad* machine = proj->getGameLogic()->playerMachine(0)) machine->d_health = machine->d_maxHealth;
    proj->peekWorldMgr()->setDamageEnabled(false);
  }
  unsetenv("QUARNEL_TRACE");
  Tally t;
  std::istringstream log(memoryLogContents());
  for (std::string line; std::getline(log, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Knockback k;
    if (readKnockback(line, &k))
      judge(k, &t);
    else if (line.rfind("trace: knock-back ", 0) == 0)
      ++t.unread;
  }
  std::printf("seed %u: %u knock-backs (%u imposed), %u pulled after a body leaving, %u pushed off while parting, "
              "%u into the contact\n",
              GetParam(), t.knockbacks, t.imposed, t.pulledAfter, t.pushedOff, t.intoContact);
  EXPECT_GT(t.knockbacks, 0u) << "no contact knocked a body back";
  EXPECT_EQ(t.unread, 0u);
  EXPECT_EQ(t.pulledAfter, 0u) << t.firstPulled;
  EXPECT_EQ(t.pushedOff, 0u) << t.firstPushed;
  EXPECT_EQ(t.intoContact, 0u) << t.firstInto;
}

INSTANTIATE_TEST_SUITE_P(Seeds, SampleLevelKnockbacksTest, ::testing::Values(2u, 3u, 7u));

}  // namespace sample_level_knockbacks_test
