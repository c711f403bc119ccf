/*
 * Drives groups of boned animations over a hand-built two-node model and compares playback state
 * and hip position with computed values. SetUp registers the class and model and writes three
 * animations with their scripts; makeGroup loads some into a group and returns an instance. A play
 * request records what is wanted; the next animate call switches, or waits for the tween's moment,
 * and advances by the project's frame time. One test runs random requests through a small model of
 * this machine as well.
 */
#include "AnimFixture.h"

#include "GameManagement/GameObjectManager.h"
#include "support/TestResourceManager.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelInst.h"
#include "animation/BonedAnim.h"
#include "animation/ModelAnim.h"
#include "global/ProjectData.h"

#include <cmath>
#include <random>
#include <string>

namespace boned_anim_test {

using anim_test::AnimTest;

namespace {

// The factory is a plain function and can't reach the fixture, so SetUp points this at the
// fixture's model before an instance is made.
CModel* s_model = nullptr;

// The model-object manager's instances: copies of the test model with their own node table.
CResource* makeModelInst(std::uint32_t) {
  auto* inst = new CModelInst;
  inst->model = s_model;
  inst->animNodes = new TCascadedNode[s_model->numAnimNodes];
  return inst;
}

// Milliseconds played per animate call. In a 1000 ms animation that is 0.033 of the length, so the
// 31st step passes the end.
constexpr std::uint32_t kStep = 33;

class BonedAnimTest : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    resetProjData();
    getProjData()->setFrameTime(kStep);
    getProjData()->setTime(1234);
    resetModelClassManager();
    ASSERT_TRUE(ModelClassManager::Init());
    // The class lists hip before leg, which makes hip node 0, the one hipX reads. The model's
    // numAnimNodes has to match these two names.
    dir.writeFile("classdef/unit.def", "CLASS unit\r\n{\r\nhip\r\nleg\r\n}\r\n");
    ASSERT_TRUE(ModelClassManager::LoadClassFile("classdef\\unit.def"));
    ASSERT_TRUE(ModelClassManager::FindClass("unit", &model.classId, false));
    model.numAnimNodes = 2;
    s_model = &model;

    manager = new CGameObjectManager;
    // A model manager of the hand-built model: no file behind it.
    models = new CTestResourceManager(0x83000000, 64, false);
    models->setRuntimeFactory(makeModelInst);
    ASSERT_TRUE(manager->registerResourceManager(models));
    manager->initialiseResourceManagers();

    // Three animations of 1000 ms; each moves the hip from x = 100 * id to 100 * id + 10.
    for (int id = 0; id < 3; ++id) {
      const std::string n = std::to_string(id);
      write("anim" + n + ".txt", "#HIERARCHY\n\"r\" \"\"\n\"leg\" \"hip\"\n#NAME:\"hip\"\n"
                                 "#TRACK:POS #CONTROLLER:Linear\n0,[" + std::to_string(100 * id) + ",0,0],4800,[" +
                                     std::to_string(100 * id + 10) + ",0,0]\n");
      write("anim" + n + ".ini", "[BONED_ANIM]\r\nmodelname = <string> \"unitmodel\"\r\n"
                                 "animfilename = <string> \"anim" + n + ".txt\"\r\n"
                                 "transitionframe = <int> " + std::to_string(10 + id) + "\r\n");
    }
  }
  void TearDown() override {
    // The group goes first, while the manager of the model instances it uses still exists. It may
    // already be null, as some tests delete theirs.
    delete group;
    group = nullptr;
    manager->releaseAllObjects();
    delete manager;
    resetProjData();
    resetModelClassManager();
    AnimTest::TearDown();
  }

  // A tween file: entries (time, duration) for destinations 0, 1, ...
  std::string tweenFile(const std::string& name, std::vector<std::pair<long long, long long>> entries,
                        int count = -1) {
    // An entry's index is the id of the animation being switched to. Passing count makes the
    // header claim a number other than the entries written, which the limit test needs.
    std::string text = "[NUM_TWEEN_DATA]\r\nnumtweens = <int> " +
                       std::to_string(count < 0 ? static_cast<int>(entries.size()) : count) + "\r\n[TWEEN_DATA]\r\n";
    for (std::size_t i = 0; i < entries.size(); ++i)
      text += "transitiontime" + std::to_string(i) + " = <int> " + std::to_string(entries[i].first) +
              "\r\ntransitionduration" + std::to_string(i) + " = <int> " + std::to_string(entries[i].second) + "\r\n";
    return write(name, text);
  }

  // A group of animations 0..n-1; animation 0 takes the given tween file.
  CBonedAnimInstance* makeGroup(int n, const std::string& tweenOf0 = "") {
    // Overwrites group, so a test that calls this again has to delete the earlier group first. The
    // additions below use EXPECT because gtest's ASSERT macros don't compile in a function that
    // returns a value.
    group = new CBonedAnimGroup;
    for (int id = 0; id < n; ++id) {
      const std::string script = "anim" + std::to_string(id) + ".ini";
      EXPECT_TRUE(group->addAnimation(script.c_str(), id, id == 0 ? tweenOf0.c_str() : ""));
    }
    return static_cast<CBonedAnimInstance*>(group->createInstance());
  }

  float hipX(std::int32_t id) { return group->anims[id]->modelInst->animNodes[0].translation.x; }

  CModel model;
  CGameObjectManager* manager = nullptr;
  CTestResourceManager* models = nullptr;
  CBonedAnimGroup* group = nullptr;
};

}  // namespace

TEST_F(BonedAnimTest, GroupBindsEachAnimationToItsOwnModelInstance) {
  CBonedAnimInstance* inst = makeGroup(2);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(group->d_numAnims, 2);
  EXPECT_NE(group->anims[0]->modelInst, group->anims[1]->modelInst);
  EXPECT_TRUE(model.flags & CModel::UNBOUNDED);
  EXPECT_STREQ(group->anims[1]->d_file, "unitmodel");
  const CAnimationParam& p = inst->d_animationParam;
  EXPECT_EQ(p.currentAnimId, 0);
  EXPECT_EQ(p.desiredAnimId, -1);
  EXPECT_EQ(p.currentFrame, 10.0f);
  EXPECT_EQ(p.lastUpdateTime, 1234u);
  EXPECT_EQ(group->renderInstance(inst, nullptr), -2);  // nothing playing yet

  inst->playLoop(1);
  inst->animate();
  EXPECT_EQ(p.currentAnimId, 1);
  EXPECT_EQ(p.currentAnimState, 3);
  EXPECT_NEAR(hipX(1), 100.0f + 10.0f * kStep / 1000.0f, 1e-3f);
  EXPECT_EQ(inst->GetCurrentAnim(), group->anims[1]);
  EXPECT_FLOAT_EQ(inst->GetAnimDuration(1), 1000.0f);
  // Playing 1000 ms in 500 doubles the speed. Setting the time counts in the animation's own
  // length, 250 / 1000 = 0.25, while reading it back divides by the speed: 250 / 2 = 125.
  inst->SetAnimPlayTime(1, 500.0f);
  EXPECT_FLOAT_EQ(group->anims[1]->pAnimInst->speed, 2.0f);
  inst->SetAnimTimeMs(1, 250.0f);
  EXPECT_FLOAT_EQ(inst->GetAnimPosition(1), 0.25f);
  EXPECT_EQ(inst->GetAnimTimeMs(1), 125);
  EXPECT_EQ(asserts.count(), 0u);
}

// Time 500, duration 250: the playing animation runs until its play time is within 100 ms
// of 500, then the new one blends in by 1000 / (step x 250) per step.
TEST_F(BonedAnimTest, TweenWaitsForItsMomentThenBlends) {
  // Entry 1 governs the switch from 0 to 1. Steps of 33 ms bring animation 0 to 396 ms, 104 from
  // the moment, and then to 429, 71 from it, the first position inside the 100 ms window.
  CBonedAnimInstance* inst = makeGroup(2, tweenFile("walk.tween", {{0, 0}, {500, 250}}));
  CAnimationParam& p = inst->d_animationParam;
  inst->playLoop(0);
  inst->animate();
  inst->playLoop(1);
  int waited = 0;
  while (p.currentAnimId == 0 && waited < 100) {
    const float before = group->anims[0]->pAnimInst->CurrentFrame;
    inst->animate();
    ++waited;
    if (p.currentAnimId == 0) {
      EXPECT_EQ(p.currentAnimState, 1);
      EXPECT_GE(std::fabs(before * 1000.0f - 500.0f), 99.0f);  // the moment has not come
    } else {
      EXPECT_LT(std::fabs(before * 1000.0f - 500.0f), 100.0f + kStep);
    }
  }
  ASSERT_EQ(p.currentAnimId, 1);
  EXPECT_GT(waited, 5);
  EXPECT_EQ(p.lastAnimId, 0);
  // About 0.121, and the switching step already counts as the first. Eight steps give 0.97; the
  // ninth would give 1.09 but is cut to 1, which ends the blend. The running sum is therefore
  // compared only while blending lasts.
  const float perStep = 1000.0f / (kStep * 250.0f);
  EXPECT_NEAR(p.blendPosition, perStep, 1e-6f);
  EXPECT_TRUE(p.blending);
  float expected = perStep;
  while (p.blending) {
    inst->animate();
    expected += perStep;
    if (p.blending) {
      EXPECT_NEAR(p.blendPosition, expected, 1e-5f);
    }
    // Shown: the previous animation's hip mixed toward this one's by the blend position.
    const float from = 10.0f * group->anims[0]->pAnimInst->CurrentFrame;
    const float own = 100.0f + 10.0f * group->anims[1]->pAnimInst->CurrentFrame;
    EXPECT_NEAR(hipX(1), from + (own - from) * p.blendPosition, 1e-3f);
  }
  EXPECT_EQ(p.blendPosition, 1.0f);
  EXPECT_NEAR(expected, 1.0f, perStep + 1e-5f);
}

TEST_F(BonedAnimTest, ImmediateSwitchesByTweenEntry) {
  struct Case {
    const char* what;
    bool withTweenFile;
    long long time, duration;
    bool blends;
  };
  // A duration of 0 leaves nothing to blend over, and the time of 500 isn't waited for either. The
  // time 0xFFFFFFFF also switches at once but still blends over its 250 ms.
  const Case cases[] = {
      {"duration 0", true, 500, 0, false},
      {"time 0xFFFFFFFF (written -1: the file's integers are signed)", true, -1, 250, true},
      {"no tween file", false, 0, 0, false},
  };
  for (const Case& c : cases) {
    const testing::ScopedTrace trace(__FILE__, __LINE__, c.what);
    const std::string tween = c.withTweenFile ? tweenFile("t.tween", {{0, 0}, {c.time, c.duration}}) : "";
    CBonedAnimInstance* inst = makeGroup(2, tween);
    CAnimationParam& p = inst->d_animationParam;
    inst->playLoop(0);
    inst->animate();
    inst->playOnce(1);
    inst->animate();
    EXPECT_EQ(p.currentAnimId, 1);
    EXPECT_EQ(p.currentAnimState, 4);
    EXPECT_EQ(static_cast<bool>(p.blending), c.blends);
    if (c.blends) {
      EXPECT_EQ(p.lastAnimId, 0);
      inst->JumpToAnimEnd(1);
      EXPECT_FALSE(inst->IsAnimFinished(1));  // still being blended in
    }
    delete group;
    group = nullptr;
  }
}

TEST_F(BonedAnimTest, PlayOnceHoldsItsLastPose) {
  CBonedAnimInstance* inst = makeGroup(2);
  CAnimationParam& p = inst->d_animationParam;
  inst->playOnce(1);
  // Thirty steps reach 0.99 and the next is cut to 0.998. A later update finds the end reached and
  // turns state 4 into 2; 40 steps leave room for both.
  for (int i = 0; i < 40; ++i) inst->animate();
  EXPECT_EQ(p.desiredAnimState, 2);
  EXPECT_EQ(p.currentAnimState, 2);
  EXPECT_EQ(p.currentAnimId, 1);
  EXPECT_TRUE(inst->IsAnimFinished(1));
  EXPECT_NEAR(hipX(1), 100.0f + 10.0f * 0.998f, 1e-3f);
  inst->animate();
  EXPECT_NEAR(hipX(1), 100.0f + 10.0f * 0.998f, 1e-3f);
}

TEST_F(BonedAnimTest, LimitsOfAnimationsAndInstances) {
  group = new CBonedAnimGroup;
  for (int id = 0; id < MAX_ANIMS; ++id) ASSERT_TRUE(group->addAnimation("anim0.ini", id, ""));
  EXPECT_FALSE(group->addAnimation("anim0.ini", MAX_ANIMS, ""));
  EXPECT_EQ(group->d_numAnims, MAX_ANIMS);
  for (std::uint32_t i = 0; i < CObjAnimGroup::MAX_INSTANCES; ++i) ASSERT_NE(group->createInstance(), nullptr) << i;
  EXPECT_EQ(group->createInstance(), nullptr);
  EXPECT_EQ(group->d_numInstances, 500u);
  // Boned animations carry no motion: both values are written, and the answer is no.
  float angle = -1.0f, distance = -1.0f;
  EXPECT_FALSE(group->getAnimMotion(0, &angle, &distance));
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(distance, 0.0f);
}

TEST_F(BonedAnimTest, RefusesDuplicateIdsAndOversizedTweenCounts) {
  group = new CBonedAnimGroup;
  ASSERT_TRUE(group->addAnimation("anim0.ini", 0, ""));
  EXPECT_FALSE(group->addAnimation("anim1.ini", 0, ""));
  EXPECT_EQ(asserts.count(), 1u);
  EXPECT_FALSE(group->addAnimation("missing.ini", 1, ""));

  std::vector<std::pair<long long, long long>> many(MAX_ANIMS, {7, 7});
  // A count above the limit doesn't refuse the animation: it is added with no tweens, and lookups
  // give zeros.
  ASSERT_TRUE(group->addAnimation("anim1.ini", 1, tweenFile("big.tween", many, MAX_ANIMS + 1).c_str()));
  EXPECT_TRUE(asserts.sawExpression("this->TweenInfo.MaxTweenData<= MAX_ANIMS && this->TweenInfo.MaxTweenData >=0"));
  EXPECT_EQ(group->tweens[1].MaxTweenData, 0);
  EXPECT_EQ(group->GetTween(1, 0).transitionTime, 0);
  ASSERT_TRUE(group->addAnimation("anim2.ini", 2, tweenFile("ok.tween", many, MAX_ANIMS).c_str()));
  EXPECT_EQ(group->GetTween(2, 42).transitionDuration, 7);
  // Cleared so that the expression found next comes from the lookup, which answers an out-of-range
  // id with a zero time.
  asserts.clear();
  EXPECT_EQ(group->GetTween(2, MAX_ANIMS).transitionTime, 0);
  EXPECT_TRUE(asserts.sawExpression("dest < MAX_ANIMS"));
}

TEST_F(BonedAnimTest, MissingModelIsReported) {
  delete manager;  // no object manager: the model cannot be made
  manager = nullptr;
  theObjectManager = nullptr;
  group = new CBonedAnimGroup;
  // Adding succeeds even when no model can be made; the failure shows in the two messages.
  ASSERT_TRUE(group->addAnimation("anim0.ini", 0, ""));
  EXPECT_TRUE(asserts.sawMessage("Failed to instantiate model unitmodel"));
  EXPECT_TRUE(asserts.sawMessage(
      "Failed to attach model to animation.\nAnimation file anim0.txt and model unitmodel have different classes"));
  CBonedAnimInstance* inst = static_cast<CBonedAnimInstance*>(group->createInstance());
  inst->playLoop(0);
  inst->animate();  // plays without a model to write into
  EXPECT_EQ(inst->renderInstance(nullptr), -2);
  delete group;
  group = nullptr;
  // TearDown calls into the manager without a null check, so one has to exist again.
  manager = new CGameObjectManager;
}

using BonedAnimDeathTest = BonedAnimTest;

// gtest runs suites whose names end in DeathTest before the others, which the alias makes use of.
// EXPECT_EXIT runs its call in a child process, so the exit doesn't end the test run. The ids lie
// above and below the single valid id, 0.
TEST_F(BonedAnimDeathTest, UnknownIdStopsWithAFailure) {
  GTEST_FLAG_SET(death_test_style, "fast");
  CBonedAnimInstance* inst = makeGroup(1);
  EXPECT_EXIT(inst->playOnce(5), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(inst->GetAnimDuration(-1), testing::ExitedWithCode(1), "");
}

// Random requests against a model of the machine with immediate, unblended switches.
TEST_F(BonedAnimTest, RandomRequestsFollowTheStateModel) {
  struct Model {
    std::int32_t cAnim = 0, cState = 0, dAnim = -1, dState = 0;
    float pos[3] = {0, 0, 0};
    bool loop[3] = {true, true, true};
    void advance() {
      float& p = pos[cAnim];
      p += static_cast<float>(kStep) / 1000.0f;
      if (loop[cAnim]) {
        if (p >= 1.0f) p = std::fmod(p, 1.0f);
      } else if (p > 0.998f) {
        p = 0.998f;
      }
    }
    void update() {
      // A request equal to what is playing changes nothing, so a second playOnce of a running
      // animation doesn't restart it. State 4 starts from 0 without looping; state 3 loops on from
      // the position last left; state 2 alters neither. Since advance follows in every case, a
      // held loop keeps moving.
      if (dAnim != cAnim || dState != cState) {
        if (dState == 4) {
          pos[dAnim] = 0.0f;
          loop[dAnim] = false;
        }
        if (dState == 3) loop[dAnim] = true;
        cAnim = dAnim;
        cState = dState;
      } else if (cState == 4 && !loop[cAnim] && pos[cAnim] >= 0.998f) {
        // The end is noticed at the start of an update, one step after the position was cut to
        // 0.998, and only when no request is pending.
        dState = cState = 2;
      }
      advance();
    }
  };
  std::mt19937 rng(35);
  for (int run = 0; run < 40; ++run) {
    CBonedAnimInstance* inst = makeGroup(3);
    CAnimationParam& p = inst->d_animationParam;
    Model m;
    // This first request replaces the -1 in dAnim, which update would otherwise use as an array
    // index.
    inst->playLoop(0);
    m.dAnim = 0;
    m.dState = 3;
    for (int op = 0; op < 120; ++op) {
      const int id = static_cast<int>(rng() % 3);
      switch (rng() % 8) {
        case 0:
          inst->playOnce(id);
          m.dAnim = id;
          m.dState = 4;
          break;
        case 1:
          inst->playLoop(id);
          m.dAnim = id;
          m.dState = 3;
          break;
        case 2:
          inst->hold();
          // The requested animation stays as it was: after playOnce(2) and hold, the next update
          // still switches to 2, but in state 2 and without rewinding.
          m.dState = 2;
          break;
        case 3:
          inst->holdNow();
          m.dState = m.cState = 2;
          break;
        default:
          inst->animate();
          m.update();
          ASSERT_EQ(p.currentAnimId, m.cAnim) << run << "/" << op;
          ASSERT_EQ(p.currentAnimState, m.cState) << run << "/" << op;
          ASSERT_EQ(p.desiredAnimState, m.dState) << run << "/" << op;
          // The group is made without a tween file, so no switch may blend.
          ASSERT_EQ(p.blending, 0);
          ASSERT_NEAR(inst->GetAnimPosition(m.cAnim), m.pos[m.cAnim], 1e-4f) << run << "/" << op;
          ASSERT_EQ(inst->IsAnimFinished(m.cAnim), !m.loop[m.cAnim] && m.pos[m.cAnim] >= 0.998f);
      }
    }
    delete group;
    group = nullptr;
  }
  EXPECT_EQ(asserts.count(), 0u);
}

}  // namespace boned_anim_test
