// Five herd animals and three infantry on upright bodies over a generated height map, each
// body animated by its kind's flip animations (finishing at transition frames, tweening,
// fidgets played once), sent on timed and direct moves by a script for 600 logic steps; every
// step's positions, headings, animations and actuator states against a numpy model of the
// steering and the flip instance (flip_walk_scenario.py).
#include "CreatureFixture.h"

#include "ai/AIMap.h"
#include "ai/FlipAnim.h"
#include "ai/InfantryAI.h"
#include "ai/InfantryActuator.h"
#include "ai/ModelSetHandler.h"
#include "platform/crt/Crt.h"
#include "ai/WorldMgr.h"
#include "ai/AnimalTypes.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace creature_fixture::flip_walk_scenario_test {
namespace {

// Frames without a model set: the scenario draws nothing.
class NoModelHandler : public CModelSetHandler {
 public:
  bool init(const char*, std::uint32_t) override { return true; }
  std::int32_t render(std::int32_t, float, const TCascadedNode*) override { return 0; }
  CModelInst* setPosition(float, CModelSetHandler*, std::int32_t) override { return nullptr; }
  CModelInst* getModelInst() override { return nullptr; }
  CModel* getModel() override { return nullptr; }
};
// Has the signature of CFlipAnim::HandlerFactory, so SetUp can install it; each call hands a new
// handler to the caller.
CModelSetHandler* makeNoModel() { return new NoModelHandler; }

// Globals, because the parts hook is a plain function that gets nothing but the brain. They point
// at the running fixture's groups and are null between tests.
CFlipAnimGroup* g_herdLooks = nullptr;
CFlipAnimGroup* g_infantryLooks = nullptr;

// Herd animals and infantry walk upright, each with an instance of its kind's flip group.
void giveFlipWalkingParts(CBrain* brain) {
  // A body that isn't a CAnimal gives type 0, and whatever is not ANIMAL_STEG takes the infantry
  // group and the infantry parts below.
  auto* unit = dynamic_cast<CAnimal*>(brain->getOurGameObject());
  const std::uint32_t type = unit ? unit->GetType() : 0;
  CFlipAnimGroup* group = type == ANIMAL_STEG ? g_herdLooks : g_infantryLooks;
  // Each part is made only where the brain has none, so a repeated call keeps the existing motion,
  // world state, senses and actuator and the pointers taken to them.
  if (!brain->d_pMotion) {
    CAnimInstance* look = group->createInstance();
    if (look) look->getAnimationParam().visible = 1;
    brain->d_pMotion = new CUprightMotion(look);
  }
  if (type == ANIMAL_STEG) {
    if (!brain->d_pWorldState) brain->d_pWorldState = new CStegWorldState;
    if (!brain->d_pSenses) brain->d_pSenses = new CStegAI(brain, brain->d_pWorldState);
    if (!brain->d_pActuator) brain->d_pActuator = new CStegActuator(brain);
    return;
  }
  if (!brain->d_pWorldState) brain->d_pWorldState = new CBlokeWorldState;
  if (!brain->d_pSenses) brain->d_pSenses = new CBlokeAI(brain, brain->d_pWorldState);
  if (!brain->d_pActuator) brain->d_pActuator = new CBlokeActuator(brain);
}

class FlipWalkScenarioTest : public CreatureWorld {
 protected:
  // The previous handler factory is saved before it is replaced. The parts hook is not set here:
  // the base installs its own, and the test body overrides that later.
  void SetUp() override {
    CreatureWorld::SetUp();
    savedFactory = CFlipAnim::s_handlerFactory;
    CFlipAnim::s_handlerFactory = &makeNoModel;
    g_herdLooks = &herdLooks;
    g_infantryLooks = &infantryLooks;
  }
  void TearDown() override {
    // The base takes the world down first, while the group pointers and the handler factory are
    // still in place; the groups themselves are members and live until the fixture is destroyed.
    CreatureWorld::TearDown();
    g_herdLooks = g_infantryLooks = nullptr;
    CFlipAnim::s_handlerFactory = savedFactory;
  }

  CFlipAnimGroup herdLooks;
  CFlipAnimGroup infantryLooks;
  CFlipAnim::HandlerFactory savedFactory = nullptr;
};

TEST_F(FlipWalkScenarioTest, HerdAndInfantryWalkByTheirAnimationsAsTheModelSays) {
#ifndef QUARNEL_AICREATURES_PYTHON
  GTEST_SKIP() << "no Python with numpy";
#else
  const std::string python = QUARNEL_AICREATURES_PYTHON;
  const std::string model = std::string(QUARNEL_AICREATURES_TEST_DIR) + "/flip_walk_scenario.py";
  // The setup run writes anims.txt and script.txt, which are read below, so a non-zero exit status
  // ends the test here.
  ASSERT_EQ(std::system((python + " " + model + " setup " + scratch.path()).c_str()), 0);

  // The animations, from the files and tween lists the model wrote (the scratch folder is
  // the working folder).
  std::ifstream list(scratch.path() + "/anims.txt");
  // One animation a line: kind, id, file, tween list. A "-" stands for an empty tween list, since
  // reading by words can't yield an empty one.
  for (std::string line; std::getline(list, line);) {
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string kind, file, tweens;
    std::int32_t id = -1;
    words >> kind >> id >> file >> tweens;
    CFlipAnimGroup& group = kind == "herd" ? herdLooks : infantryLooks;
    ASSERT_TRUE(group.addAnimation(file.c_str(), id, tweens == "-" ? "" : tweens.c_str())) << line;
  }

  auto map = std::make_unique<CAIMap>(64);
  // A plane rising 3 a cell along x and 2 along y: cell (10, 5) holds 30 + 10 = 40, and the
  // largest value, at (63, 63), is 315.
  for (std::uint32_t cy = 0; cy < 64; ++cy)
    for (std::uint32_t cx = 0; cx < 64; ++cx) map->setCell(cx, cy, static_cast<std::uint16_t>(3 * cx + 2 * cy));
  getWorldMgr()->setAIMap(std::move(map));
  // Has to be set before the first make() below, or the units would get the parts of the hook
  // installed by the base fixture.
  CBrain::s_giveParts = giveFlipWalkingParts;
  // Slots 1 to 5 are taken by the base fixture, whose herd animal is defined with the
  // ground-normal controller instead of the upright one.
  constexpr std::uint32_t HERD_SLOT = 6, INFANTRY_SLOT = 7;
  define(HERD_SLOT, ANIMAL_STEG, MOTION_UPRIGHT);
  define(INFANTRY_SLOT, ANIMAL_BLOKE_ISC, MOTION_UPRIGHT);

  // The model's starts, START_TIME and speeds.
  getProjData()->gameTime = 10000;
  const Vector3 herdStarts[] = {{1000, 1000, 0}, {1500, 1200, 0}, {2000, 2500, 0}, {3000, 1500, 0}, {2500, 3500, 0}};
  const struct {
    Vector3 at;
    double facing;
  } infantryStarts[] = {{{1200, 2000, 0}, 0.0}, {{2600, 2300, 0}, 120.0}, {{1800, 3100, 0}, 250.0}};
  // Herd animals come first, so the script and the result lines know them as units 0 to 4 and the
  // infantry as 5 to 7.
  std::vector<CAnimal*> units;
  // Each unit's actuator state (herd animals and infantry keep it in their own records).
  std::vector<const std::int32_t*> states;
  for (const Vector3& at : herdStarts) {
    CAnimal* unit = make(HERD_SLOT, at);
    ASSERT_TRUE(unit && steg(unit) && dynamic_cast<CUprightMotion*>(body(unit)));
    // steg() restarts the brain on each call, so the speeds and the state pointer are set on the
    // actuator returned by the last one.
    CStegActuator* a = steg(unit);
    a->d_walkSpeed = 60.0f;
    a->d_runSpeed = 200.0f;
    a->d_turnSpeed = 90.0f;
    units.push_back(unit);
    states.push_back(&a->d_state);
  }
  for (const auto& start : infantryStarts) {
    CAnimal* unit = make(INFANTRY_SLOT, start.at);
    ASSERT_TRUE(unit && dynamic_cast<CUprightMotion*>(body(unit)));
    unit->getBrain()->restart();
    auto* a = dynamic_cast<CBlokeActuator*>(unit->getBrain()->d_pActuator);
    ASSERT_TRUE(a);
    a->d_walkSpeed = 100.0f;
    a->d_runSpeed = 240.0f;
    a->d_turnSpeed = 120.0f;
    a->d_useIdleAnim = true;
    // Degrees run counter-clockwise from +x: 120 gives a forward vector of about (-0.5, 0.866).
    // Herd animals keep the heading they were made with.
    face(unit, turnedFromX(start.facing));
    units.push_back(unit);
    states.push_back(&a->d_state);
  }
  // Body and animation are both stamped with the start time, 10000, so that the first step, at
  // 10033, lies 33 ms after either stamp.
  for (CAnimal* unit : units) {
    ASSERT_TRUE(dynamic_cast<CFlipAnimInstance*>(body(unit)->getAnimInst()));
    body(unit)->d_physical.lastUpdateTime = getProjData()->gameTime;
    body(unit)->getAnimInst()->getAnimationParam().lastUpdateTime = getProjData()->gameTime;
  }
  // Seeded once the units exist, so random numbers drawn while making them can't shift the
  // sequence the steps use.
  crt::srand(70);

  std::ifstream in(scratch.path() + "/script.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  std::ostringstream results;
  // Carries over from step to step, so the script must be sorted by step: a line whose step has
  // already passed would match no later one and hold up all lines after it.
  std::size_t next = 0;
  for (int step = 0; step < 600; ++step) {
    // Time moves before the commands are given: step 0 runs at 10033 and step 599 at 29800.
    getProjData()->gameTime += STEP_MS;
    for (; next < lines.size(); ++next) {
      std::istringstream words(lines[next]);
      int at = 0;
      std::string kind;
      std::size_t index = 0;
      words >> at;
      // Leaves next on this line, to be parsed again in the following step. With lines for steps
      // 0, 0 and 5, step 0 takes two and steps 1 to 4 stop at the third.
      if (at != step) break;
      words >> kind >> index;
      ASSERT_LT(index, units.size());
      auto* a = dynamic_cast<CActuator*>(units[index]->getBrain()->d_pActuator);
      ASSERT_TRUE(a);
      // A timed move has x, y, duration and pace, with z taken as 0; any other kind is read as a
      // direct move with x, y, z and a run flag.
      if (kind == "move") {
        float x = 0, y = 0;
        std::uint32_t duration = 0;
        std::int32_t pace = 0;
        words >> x >> y >> duration >> pace;
        a->moveTo(Vector3(x, y, 0.0f), duration, pace);
      } else {
        float x = 0, y = 0, z = 0;
        std::uint32_t run = 0;
        words >> x >> y >> z >> run;
        a->moveDirect(Vector3(x, y, z), run);
      }
    }
    // Each unit acts, moves and is recorded before the next one starts, so the unit order also
    // fixes the order of draws from the shared random sequence.
    for (std::size_t i = 0; i < units.size(); ++i) {
      units[i]->getBrain()->d_pActuator->actuate();
      body(units[i])->update();
      const TPhysicalRecord& p = body(units[i])->d_physical;
      char line[200];
      // Columns: step, unit, position, forward x and y, current animation, actuator state. Eight
      // units over 600 steps make 4800 lines.
      std::snprintf(line, sizeof line, "%d %zu %.5f %.5f %.5f %.6f %.6f %d %d\n", step, i,
                    static_cast<double>(p.position.x), static_cast<double>(p.position.y),
                    static_cast<double>(p.position.z), static_cast<double>(p.forward.x),
                    static_cast<double>(p.forward.y), body(units[i])->getAnimInst()->d_animationParam.currentAnimId,
                    *states[i]);
      results << line;
    }
  }
  const std::string file = scratch.path() + "/results.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the check below opens it.
  std::ofstream(file) << results.str();
  EXPECT_EQ(std::system((python + " " + model + " check " + scratch.path() + " " + file).c_str()), 0);
#endif
}

}  // namespace
}  // namespace creature_fixture::flip_walk_scenario_test
