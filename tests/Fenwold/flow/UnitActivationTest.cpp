// The sample level's units think where a player can see them: loaded as the program loads it
// and played through the in-game frame, a unit within its draw distance of the player's view
// has its brain on, one beyond it sleeps, and a sleeping unit wakes as the player's machine
// comes near it and sleeps again once it has gone.
#include "Fenwold/camera/PlayerCameraHold.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "InGameLevelFixture.h"
#include "ai/Animal.h"
#include "ai/AnimalMgr.h"
#include "ai/AnimalTypes.h"
#include "ai/Brain.h"
#include "ai/VisMgr.h"
#include "ai/WorldMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace unit_activation_test {

namespace {

// Units move between the activation test and the check after the step: near the edge of its
// range a unit may be either.
constexpr float EDGE = 50.0f;

struct Watched {
  CAnimal* unit;
  CBrain* brain;
  std::string name;
};

class UnitActivationTest : public InGameLevelTest {
 protected:
  void SetUp() override {
    LevelLoadTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(loadForPlay());
    ASSERT_NE(machine->brain(), nullptr);
    motion = machine->brain()->motion;
    ASSERT_NE(motion, nullptr);
    // Nothing dies here: a death would hold its unit's brain whatever the distance.
    proj->peekWorldMgr()->setDamageEnabled(false);
    for (int i = 0; i < 600 && playerCameraHoldsControl(0); ++i) ASSERT_NO_FATAL_FAILURE(frame());
  }
  void frame() {
    ASSERT_NO_FATAL_FAILURE(InGameLevelTest::frame());
    proj->peekWorldMgr()->setDamageEnabled(false);  // a spawn switches it on again
  }
  // The computer's units whose brains the players' distance switches (the permanently
  // active ones and the dead left out).
  std::vector<Watched> units() const {
    std::vector<Watched> found;
    for (const TAnimalDefSlot& slot : proj->peekWorldMgr()->d_pAnimalMgr->d_def.d_animalDef)
      for (CGameObject* body : slot.units) {
        auto* unit = dynamic_cast<CAnimal*>(body);
        CBrain* brain = unit ? dynamic_cast<CBrain*>(unit->getBrain()) : nullptr;
        if (!brain || unit->GetType() == ANIMAL_VADAD || unit->d_permanentlyActive || brain->d_permanentlyActive || unit->isDead() || !unit->d_enabled)
          continue;
        found.push_back({unit, brain, unit->getInstanceName() ? unit->getInstanceName() : unit->getTypeName()});
      }
    return found;
  }
  // How far the unit is drawn in play: its definition's distance under the level's haze and
  // the game's far clip.
  float drawDistance(CAnimal* unit) const {
    float fade = 0.0f, draw = 0.0f;
    proj->peekWorldMgr()->d_pVisMgr->computePlayDistances(unit->getFadeDistance(), unit->getDrawDistance(), &fade,
                                                          &draw);
    return draw;
  }
  float viewDistance(CGameObject* object) const {
    Vector3 at;
    object->GetCurrentPosition(at);
    return (logic->players[0].viewPosition() - at).length();
  }
  // Steps until `done` holds, at most `steps` of them; whether it came to hold.
  template <typename Done>
  bool stepUntil(int steps, Done done) {
    for (int i = 0; i < steps; ++i) {
      if (done()) return true;
      frame();
      if (HasFatalFailure()) return false;
    }
    return done();
  }
  // The machine set down beside `at`, a little above the ground there, and the view let to
  // follow it.
  void moveMachineTo(const Vector3& at) { motion->inertiaMovement.setPosition(Vector3(at.x, at.y, at.z + 100.0f)); }
};

}  // namespace

// Ten seconds from the spawn point, every unit checked every ten steps: within its draw
// distance of the view its brain is on, beyond it off. From the spawn point some units are
// near and some far, so both halves are met.
TEST_F(UnitActivationTest, AUnitWithinItsDrawDistanceOfTheViewIsAwakeAndOneBeyondSleeps) {
  int awakeChecks = 0, asleepChecks = 0;
  for (int step = 1; step <= 300; ++step) {
    ASSERT_NO_FATAL_FAILURE(frame());
    if (step % 10) continue;
    for (const Watched& w : units()) {
      const float distance = viewDistance(w.unit), draw = drawDistance(w.unit);
      if (distance < draw - EDGE) {
        ++awakeChecks;
        EXPECT_TRUE(w.brain->isOn()) << w.name << " asleep " << distance << " from the view (drawn to " << draw
                                     << ") at step " << step;
      } else if (distance > draw + EDGE) {
        ++asleepChecks;
        EXPECT_FALSE(w.brain->isOn()) << w.name << " awake " << distance << " from the view (drawn to " << draw
                                      << ") at step " << step;
      }
    }
  }
  EXPECT_GT(awakeChecks, 0);
  EXPECT_GT(asleepChecks, 0);
}

// The farthest sleeping unit from the spawn point: the machine goes to it, and it wakes; the
// machine goes back, and it sleeps again.
TEST_F(UnitActivationTest, ASleepingUnitWakesAsTheMachineComesNearAndSleepsWhenItLeaves) {
  for (int step = 0; step < 30; ++step) ASSERT_NO_FATAL_FAILURE(frame());
  const Watched* far = nullptr;
  const std::vector<Watched> all = units();
  for (const Watched& w : all)
    if (!w.brain->isOn() && (!far || viewDistance(w.unit) > viewDistance(far->unit))) far = &w;
  ASSERT_NE(far, nullptr) << "no unit sleeps from the spawn point";
  const float draw = drawDistance(far->unit);
  ASSERT_GT(viewDistance(far->unit), draw + EDGE) << far->name;
  Vector3 spawn, there;
  machine->GetCurrentPosition(spawn);
  far->unit->GetCurrentPosition(there);

  moveMachineTo(Vector3(there.x + 300.0f, there.y, there.z));
  ASSERT_TRUE(stepUntil(300, [&] { return viewDistance(far->unit) < draw - EDGE; }))
      << "the view did not follow the machine to " << far->name;
  EXPECT_TRUE(stepUntil(2, [&] { return far->brain->isOn(); }))
      << far->name << " still asleep " << viewDistance(far->unit) << " from the view";

  moveMachineTo(spawn);
  ASSERT_TRUE(stepUntil(300, [&] { return viewDistance(far->unit) > draw + EDGE; }))
      << "the view did not follow the machine back to its spawn point";
  EXPECT_TRUE(stepUntil(2, [&] { return !far->brain->isOn(); }))
      << far->name << " still awake " << viewDistance(far->unit) << " from the view";
}

}  // namespace unit_activation_test
