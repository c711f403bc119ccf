// Flip animations over a recording handler: the frame arithmetic against a Python reference,
// the play requests through the state machine, tweens, and what the group refuses.
#include "ai/FlipAnim.h"
#include "ai/ModelSetHandler.h"
#include "global/ProjectData.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace flip_anim_test {

using testing_support::AssertCapture;

namespace {

// A handler without a model set: it records what it is asked and refuses init on request.
class RecordingHandler : public CModelSetHandler {
 public:
  // Static because the handlers are made through a factory and the tests never hold a pointer to
  // one; SetUp clears both members before each test.
  static bool s_refuse;
  static std::vector<std::string> s_inits;
  // The call is recorded before the refusal is decided, so a refused init shows up in s_inits too,
  // as "file/numModels".
  bool init(const char* file, std::uint32_t numModels) override {
    s_inits.push_back(std::string(file) + "/" + std::to_string(numModels));
    return !s_refuse;
  }
  // These stubs satisfy the interface without any model. A render that got as far as the handler
  // would give 0, which the last test can tell from the -2 it expects.
  std::int32_t render(std::int32_t, float, const TCascadedNode*) override { return 0; }
  CModelInst* setPosition(float, CModelSetHandler*, std::int32_t) override { return nullptr; }
  CModelInst* getModelInst() override { return nullptr; }
  CModel* getModel() override { return nullptr; }
};
bool RecordingHandler::s_refuse = false;
std::vector<std::string> RecordingHandler::s_inits;

// Plain function, so that its address can be stored in CFlipAnim::s_handlerFactory. Each call
// makes a separate handler, but all of them share the static record.
CModelSetHandler* makeRecording() { return new RecordingHandler; }

// Gives each test a fresh group, a clock it moves by hand and animation files in a scratch
// directory. The usual order is animFile, addAnimation, instance, a play request, then pairs of
// advance and animate.
class FlipAnimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list element pool is global and outlives a test, so it is set up only when no earlier
    // test has done so.
    if (!pElementMem) initListElementPool();
    resetProjData();
    setTime(1000);
    // Must be in place before the first addAnimation, since loading an animation asks a handler to
    // init its model set.
    CFlipAnim::s_handlerFactory = &makeRecording;
    RecordingHandler::s_refuse = false;
    RecordingHandler::s_inits.clear();
  }
  void TearDown() override {
    // The group goes first, while the project data and the factory it worked with are still in
    // place.
    group.reset();
    // The factory is static, so without this later tests in the same program would go on getting
    // recording handlers.
    CFlipAnim::s_handlerFactory = saved;
    resetProjData();
  }

  // Keeps the fixture's own copy of the time in step with the project clock; advance adds to that
  // copy, so a test should not set the clock any other way.
  void setTime(std::uint32_t ms) {
    now = ms;
    getProjData()->setTime(ms);
  }
  // Moves only the clock. Frames change at the next animate(), which works from the time that has
  // passed.
  void advance(std::uint32_t ms) { setTime(now + ms); }

  // An animation file in data\anims\unit\ with the MODEL_ANIM keys given.
  std::string animFile(const std::string& name, int frames, float seconds, int transition = 0, float distx = 0.0f,
                       const std::string& extra = "") {
    char text[512];
    std::snprintf(text, sizeof text,
                  "[MODEL_ANIM]\r\nindexedmodelname = <string> \"%s.rsm\"\r\nnumframes = <int> %d\r\n"
                  "transitionframe = <int> %d\r\ntime = <float> %g\r\ndistx = <float> %g\r\n",
                  name.c_str(), frames, transition, static_cast<double>(seconds), static_cast<double>(distx));
    // The extra keys are joined on here and not printed into the 512 byte buffer, so a long list
    // such as the 64 collision offsets is not cut.
    dir.writeFile("data/anims/unit/" + name + ".txt", text + extra);
    // The file is written with forward slashes but asked for with backslashes, the form in which
    // d_file keeps its path as well.
    return "data\\anims\\unit\\" + name + ".txt";
  }

  // Call this after addAnimation: a new instance already stands on an animation of the group, at
  // that animation's transition frame.
  CFlipAnimInstance* instance() {
    auto* inst = static_cast<CFlipAnimInstance*>(group->createInstance());
    // Without this animate() would leave currentFrame where it is.
    inst->d_animationParam.visible = 1;
    return inst;
  }

  testing_support::ScratchDir dir;
  std::unique_ptr<CFlipAnimGroup> group = std::make_unique<CFlipAnimGroup>();
  // Read when the fixture is constructed, which is before SetUp puts the recording factory in its
  // place.
  CFlipAnim::HandlerFactory saved = CFlipAnim::s_handlerFactory;
  std::uint32_t now = 0;
};

TEST_F(FlipAnimTest, AnAnimationIsReadWithItsModelSetBesideIt) {
  // Entry i of the tween list is the time in ms for going over to animation i. Here 1 gets 250 and
  // 2 gets 100; the blank and the exponent form are both accepted.
  ASSERT_TRUE(group->addAnimation(animFile("walk", 10, 1.0f, 2, 300.0f).c_str(), 7, "0, 250,1e2"));
  CFlipAnim* walk = group->getAnim(7);
  ASSERT_NE(walk, nullptr);
  // The script names only walk.rsm; the directory is taken from the path of the script itself.
  EXPECT_STREQ(walk->d_file, "data\\anims\\unit\\walk.rsm");
  EXPECT_EQ(RecordingHandler::s_inits, std::vector<std::string>{"data\\anims\\unit\\walk.rsm/10"});
  // The script gives seconds and the animation keeps milliseconds: 1.0 becomes 1000, and over 10
  // frames that makes 100 ms each.
  EXPECT_FLOAT_EQ(walk->d_time, 1000.0f);
  EXPECT_FLOAT_EQ(walk->d_msPerFrame, 100.0f);
  EXPECT_FLOAT_EQ(walk->d_distX, 300.0f);
  EXPECT_FLOAT_EQ(walk->getTweenTime(1), 250.0f);
  EXPECT_FLOAT_EQ(walk->getTweenTime(2), 100.0f);
  // Ids outside the table have no tween.
  EXPECT_EQ(walk->getTweenTime(-1), 0.0f);
  EXPECT_EQ(walk->getTweenTime(51), 0.0f);
  // Both start at -1, so the angle of 0 checked below must have been written by the call.
  float angle = -1.0f, distance = -1.0f;
  EXPECT_TRUE(group->getAnimMotion(7, &angle, &distance));
  EXPECT_EQ(angle, 0.0f);
  EXPECT_FLOAT_EQ(distance, 300.0f);
  EXPECT_FALSE(group->getAnimMotion(8, &angle, &distance));

  CFlipAnimInstance* inst = instance();
  EXPECT_EQ(inst->d_animationParam.currentAnimId, 7);
  // No animation has been asked for yet, which is shown as -1, since 0 is a valid id.
  EXPECT_EQ(inst->d_animationParam.desiredAnimId, -1);
  EXPECT_EQ(inst->d_animationParam.currentFrame, 2.0f);
  EXPECT_EQ(inst->stateMgr().getNumStates(), 1u);
}

TEST_F(FlipAnimTest, WhatTheGroupRefuses) {
  const std::string walk = animFile("walk", 4, 1.0f);
  ASSERT_TRUE(group->addAnimation(walk.c_str(), 0, ""));
  // From here on failed asserts are collected for inspection, so that the refusals can be checked
  // by their return values.
  AssertCapture asserts;
  EXPECT_FALSE(group->addAnimation(walk.c_str(), 0, ""));  // the id is taken
  EXPECT_TRUE(asserts.sawExpression("0"));
  EXPECT_FALSE(group->addAnimation("data\\anims\\unit\\missing.txt", 1, ""));
  const std::string longName = "data\\" + std::string(251, 'a') + ".txt";  // 260 characters
  EXPECT_FALSE(group->addAnimation(longName.c_str(), 2, ""));
  // The script's own path is short here; it is the model name of 300 characters that makes the
  // load fail.
  dir.writeFile("data/anims/unit/longmodel.txt", "[MODEL_ANIM]\r\nindexedmodelname = <string> \"" +
                                                     std::string(300, 'm') +
                                                     "\"\r\nnumframes = <int> 2\r\ntime = <float> 1\r\n");
  EXPECT_FALSE(group->addAnimation("data\\anims\\unit\\longmodel.txt", 3, ""));
  RecordingHandler::s_refuse = true;  // no model set: the animation counts as missing
  EXPECT_FALSE(group->addAnimation(walk.c_str(), 4, ""));
  RecordingHandler::s_refuse = false;
  // Ids 101 to 150 join id 0 and fill the group's 51 places. It works only if the refused calls
  // above took no place. Ids may lie above MAX_FLIP_ANIMS; it is the number of animations that is
  // limited.
  for (int id = 1; id < MAX_FLIP_ANIMS; ++id) ASSERT_TRUE(group->addAnimation(walk.c_str(), 100 + id, "")) << id;
  EXPECT_FALSE(group->addAnimation(walk.c_str(), 999, ""));  // the 52nd
  EXPECT_EQ(group->d_numAnims, 51u);
}

TEST_F(FlipAnimTest, InvalidAnimationFilesAndTweenListsStopTheProgram) {
  const struct {
    int frames;
    float seconds;
    int transition;
  } bad[] = {{0, 1.0f, 0}, {4, 0.0f, 0}, {4, 1.0f, 4}, {4, 1.0f, -1}, {1025, 1.0f, 0}, {2147483647, 1.0f, 0}};
  // The cases are no frames, no duration, a transition frame equal to the frame count (4 frames
  // allow 0 to 3), a negative one, and two frame counts that are too large.
  for (const auto& c : bad) {
    SCOPED_TRACE(c.frames);
    const std::string file = animFile("bad", c.frames, c.seconds, c.transition);
    // One line on stderr, naming the file first.
    EXPECT_EXIT(group->addAnimation(file.c_str(), 0, ""), testing::ExitedWithCode(1),
                "quarnel: data.anims.unit.bad.txt: MODEL_ANIM with numframes [-0-9]+, .* is not an animation\n");
  }
  const std::string walk = animFile("walk", 4, 1.0f);
  // An empty entry, a word, a wrong separator and a trailing comma.
  for (const char* tween : {"1,,2", "abc", "1;2", "1,"}) {
    SCOPED_TRACE(tween);
    EXPECT_EXIT(group->addAnimation(walk.c_str(), 0, tween), testing::ExitedWithCode(1), "Malformed tween list");
  }
}

TEST_F(FlipAnimTest, CollisionOffsetsPastTheScriptsSixtyFourAreZero) {
  std::string offsets;
  // Each offset equals its own index, so a value read from the wrong entry would be noticed.
  for (int i = 0; i < 64; ++i) offsets += "collisionoffsetz" + std::to_string(i) + " = <float> " + std::to_string(i) + "\r\n";
  ASSERT_TRUE(group->addAnimation(animFile("long", 70, 7.0f, 0, 0.0f, offsets).c_str(), 0, ""));
  CFlipAnim* a = group->getAnim(0);
  EXPECT_FLOAT_EQ(a->getCollisionOffset(63).z, 63.0f);
  // Frames 64 to 69 exist in this animation of 70 but have no key in the script; 70 is already
  // past its last frame. All of them give zero.
  EXPECT_EQ(a->getCollisionOffset(64).z, 0.0f);
  EXPECT_EQ(a->getCollisionOffset(69).z, 0.0f);
  EXPECT_EQ(a->getCollisionOffset(70).z, 0.0f);
  // A second file read by the same group starts from zero offsets.
  ASSERT_TRUE(group->addAnimation(animFile("short", 3, 1.0f).c_str(), 1, ""));
  // Frame 2 had the offset 2.0 in the first file, so a value left over from that load would show
  // here.
  EXPECT_EQ(group->getAnim(1)->getCollisionOffset(2).z, 0.0f);
}

TEST_F(FlipAnimTest, FrameTimesFollowProportionAndMoveDistance) {
  ASSERT_TRUE(group->addAnimation(animFile("idle", 10, 2.0f).c_str(), 0, ""));
  ASSERT_TRUE(group->addAnimation(animFile("walk", 10, 1.0f, 0, 300.0f).c_str(), 1, ""));
  const struct {
    const char* name;
    std::int32_t id;
    float proportion;
    float move;
    std::uint32_t msPerFrame;
  } cases[] = {{"10 frames in 2 s", 0, 1.0f, 0.0f, 200},
               {"proportion 2", 0, 2.0f, 0.0f, 100},
               {"distx 300 at move distance 150", 1, 1.0f, 150.0f, 200},
               {"distx 300 without a move distance", 1, 1.0f, 0.0f, 100}};
  // A frame lasts time / numframes, divided by the proportion: 2000 / 10 = 200 ms, or 100 at
  // proportion 2. With a move distance it is stretched by distx / move, so 100 * 300 / 150 = 200
  // ms; a move distance of 0 leaves it at 100.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFlipAnimInstance* inst = instance();
    inst->setSpeedProportion(c.proportion);
    inst->setMoveDistance(c.move);
    // playLoop only places the request; the animate() after it begins the state, before any time
    // is added.
    inst->playLoop(c.id);
    inst->animate();
    const CAnimationParam& p = inst->d_animationParam;
    // The state numbers seen in these tests: 1 plays on to the transition frame, 2 holds, 3 loops
    // and 4 plays once.
    ASSERT_EQ(p.currentAnimState, 3);
    advance(c.msPerFrame);
    inst->animate();
    EXPECT_FLOAT_EQ(p.currentFrame, 1.0f);
    // Frames are fractional, so half a frame's time must move the position by 0.5.
    advance(c.msPerFrame / 2);
    inst->animate();
    EXPECT_FLOAT_EQ(p.currentFrame, 1.5f);
    group->removeInstance(inst);
  }
}

TEST_F(FlipAnimTest, ALoopWrapsAndCountsItsEnds) {
  ASSERT_TRUE(group->addAnimation(animFile("idle", 10, 1.0f).c_str(), 0, ""));
  CFlipAnimInstance* inst = instance();
  inst->playLoop(0);
  inst->animate();
  CAnimationParam& p = inst->d_animationParam;
  // Set directly to land just before the end: 9.6 + 0.7 = 10.3, which wraps to 0.3 in an animation
  // of 10 frames and counts one end.
  p.currentFrame = 9.6f;
  advance(70);  // 0.7 of a frame
  inst->animate();
  EXPECT_NEAR(p.currentFrame, 0.3f, 1e-5);
  EXPECT_EQ(p.endCount, 1u);
  // Running backwards wraps the other way.
  p.advance = 0;
  // Half a frame back from 0.3 gives -0.2, which wraps to 9.8; passing the start counts as an end
  // too.
  advance(50);
  inst->animate();
  EXPECT_NEAR(p.currentFrame, 9.8f, 1e-5);
  EXPECT_EQ(p.endCount, 2u);
  // A hidden instance does not advance.
  p.visible = 0;
  advance(500);
  inst->animate();
  EXPECT_NEAR(p.currentFrame, 9.8f, 1e-5);
}

#ifdef QUARNEL_PYTHON3
TEST_F(FlipAnimTest, LoopingFramesMatchThePythonReference) {
  // A fixed seed, so a failing run can be repeated with the same cases.
  std::mt19937 rng(64);
  std::uniform_int_distribution<int> frames(1, 40), elapsedMs(0, 900), count(5, 60);
  std::uniform_real_distribution<float> seconds(0.05f, 4.0f), distance(0.0f, 400.0f);
  const float proportions[] = {1.0f, 2.0f, 0.5f, 0.75f};
  std::ostringstream input;
  std::vector<std::vector<std::uint32_t>> runs;
  struct Case {
    int frames;
    float seconds, distx, proportion, move;
  };
  std::vector<Case> cases;
  // Every third run has a distx and a move distance, the others have neither; the proportions
  // repeat every four runs, so the two patterns mix.
  for (int run = 0; run < 60; ++run) {
    Case c{frames(rng), seconds(rng), run % 3 == 0 ? distance(rng) : 0.0f, proportions[run % 4],
           run % 3 == 0 ? distance(rng) : 0.0f};
    std::vector<std::uint32_t> steps(static_cast<std::size_t>(count(rng)));
    for (auto& s : steps) s = static_cast<std::uint32_t>(elapsedMs(rng));
    char head[128];
    // Each input line holds one run: frames, seconds, distx, proportion, move distance, then the
    // elapsed ms of every step. The reference answers with one line per run, holding a frame:ends
    // pair for each step.
    std::snprintf(head, sizeof head, "%d %.9g %.9g %.9g %.9g", c.frames, static_cast<double>(c.seconds),
                  static_cast<double>(c.distx), static_cast<double>(c.proportion), static_cast<double>(c.move));
    input << head;
    for (auto s : steps) input << ' ' << s;
    input << '\n';
    cases.push_back(c);
    runs.push_back(steps);
  }
  dir.writeFile("cases.txt", input.str());
  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_AI_TEST_DIR + "/flip_reference.py < cases.txt > expected.txt";
  // The redirections use bare file names, so the command depends on the scratch directory being
  // the working directory.
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::istringstream expected(dir.readFile("expected.txt"));
  for (std::size_t run = 0; run < cases.size(); ++run) {
    SCOPED_TRACE(run);
    const Case& c = cases[run];
    // A new group for each run makes id 0 free again.
    group = std::make_unique<CFlipAnimGroup>();
    const std::string file = animFile("r" + std::to_string(run), c.frames, c.seconds, 0, c.distx);
    ASSERT_TRUE(group->addAnimation(file.c_str(), 0, ""));
    CFlipAnimInstance* inst = instance();
    inst->setSpeedProportion(c.proportion);
    inst->setMoveDistance(c.move);
    inst->playLoop(0);
    inst->animate();
    std::string line;
    ASSERT_TRUE(std::getline(expected, line));
    std::istringstream pairs(line);
    for (std::uint32_t step : runs[run]) {
      advance(step);
      inst->animate();
      std::string pair;
      ASSERT_TRUE(pairs >> pair);
      const double frame = std::stod(pair.substr(0, pair.find(':')));
      const unsigned ends = static_cast<unsigned>(std::stoul(pair.substr(pair.find(':') + 1)));
      const CAnimationParam& p = inst->d_animationParam;
      // Float frames against double ones: a wrap may land on either side of a frame's end.
      const double diff = std::fabs(p.currentFrame - frame);
      // The second test accepts a wrap seen by one side only: with 10 frames, 9.9995 against
      // 0.0005 differ by 9.999, which is within 0.002 of 10.
      EXPECT_TRUE(diff < 2e-3 || std::fabs(diff - c.frames) < 2e-3) << p.currentFrame << " vs " << frame;
      EXPECT_EQ(p.endCount, ends);
    }
  }
}
#endif

TEST_F(FlipAnimTest, PlayOnceWhileLoopingFinishesAtTheTransitionFrameTweensAndHolds) {
  // Animation 2 loops (10 frames of 100 ms, transition 5); its tween to 4 takes 300 ms.
  ASSERT_TRUE(group->addAnimation(animFile("loop", 10, 1.0f, 5).c_str(), 2, "0,0,0,0,300"));
  ASSERT_TRUE(group->addAnimation(animFile("once", 4, 0.4f, 1).c_str(), 4, ""));
  CFlipAnimInstance* inst = instance();
  CAnimationParam& p = inst->d_animationParam;
  inst->playLoop(2);
  inst->animate();
  ASSERT_EQ(p.currentAnimId, 2);
  ASSERT_EQ(p.currentFrame, 5.0f);
  advance(250);
  inst->animate();
  EXPECT_FLOAT_EQ(p.currentFrame, 7.5f);

  // The request does not cut in: animation 2 stays current until it has reached its transition
  // frame and the tween has run out.
  inst->playOnce(4);
  advance(100);  // 8.5: animation 2 plays on towards its transition frame
  inst->animate();
  EXPECT_EQ(p.currentAnimId, 2);
  EXPECT_EQ(p.currentAnimState, 1);
  EXPECT_FLOAT_EQ(p.currentFrame, 8.5f);
  advance(400);  // 12.5 wraps to 2.5: still short of 5
  inst->animate();
  EXPECT_EQ(p.currentAnimState, 1);
  advance(300);  // 5.5: reached; the tween to 4 begins
  inst->animate();
  EXPECT_EQ(p.currentAnimId, 2);
  EXPECT_EQ(p.blending, 1);
  advance(150);
  inst->animate();
  // The interval is the part of the tween already done, from 0 to 1: 150 of 300 ms.
  EXPECT_FLOAT_EQ(p.tweenInterval, 0.5f);
  EXPECT_EQ(p.blending, 1);
  advance(150);  // the tween is over: animation 4 starts at its transition frame
  inst->animate();
  EXPECT_EQ(p.blending, 0);
  EXPECT_EQ(p.currentAnimId, 4);
  EXPECT_EQ(p.currentAnimState, 4);
  EXPECT_FLOAT_EQ(p.currentFrame, 1.0f);
  // Animation 4 also has frames of 100 ms (0.4 s over 4), so 150 ms lead from 1.0 to 2.5.
  advance(150);
  inst->animate();
  EXPECT_FLOAT_EQ(p.currentFrame, 2.5f);
  // 2.5 + 3 = 5.5 lies past frame 3, the last of four. Where a loop would wrap, playing once stops
  // on that frame and goes over to holding.
  advance(300);  // past the last frame: held there
  inst->animate();
  inst->animate();
  EXPECT_EQ(p.currentAnimState, 2);
  EXPECT_EQ(p.desiredAnimState, 2);
  EXPECT_FLOAT_EQ(p.currentFrame, 3.0f);
  // The count stands at 1 although two ends were passed, the wrap of animation 2 on its way to
  // frame 5 and the last frame of animation 4.
  EXPECT_EQ(p.endCount, 1u);
  advance(500);
  inst->animate();
  EXPECT_FLOAT_EQ(p.currentFrame, 3.0f);
}

TEST_F(FlipAnimTest, HoldNowStopsAtOnceAndTheNextAnimationNeedNotFinish) {
  ASSERT_TRUE(group->addAnimation(animFile("loop", 10, 1.0f, 5).c_str(), 0, ""));
  // The 5 is the tween from animation 1 back to 0, so it has no part in the switch from 0 to 1
  // below.
  ASSERT_TRUE(group->addAnimation(animFile("other", 10, 1.0f, 3).c_str(), 1, "5"));
  CFlipAnimInstance* inst = instance();
  CAnimationParam& p = inst->d_animationParam;
  inst->playLoop(0);
  inst->animate();
  advance(120);
  inst->animate();
  EXPECT_FLOAT_EQ(p.currentFrame, 6.2f);
  // The hold takes effect in the call itself, with no animate() between, and the state is
  // returned. The frame stays at 6.2, between two whole frames.
  EXPECT_EQ(inst->holdNow(), 2);
  advance(300);
  inst->animate();
  EXPECT_FLOAT_EQ(p.currentFrame, 6.2f);
  EXPECT_EQ(p.currentAnimState, 2);
  // No finishing run: the switch comes at the next update, and a tween time of 0 blends nothing.
  inst->playLoopNow(1);
  inst->animate();
  EXPECT_EQ(p.currentAnimId, 1);
  EXPECT_EQ(p.blending, 0);
  // From its transition frame 3, on by the 300 ms the hold kept on the clock.
  EXPECT_FLOAT_EQ(p.currentFrame, 6.0f);
}

// An animation whose file was refused at load (missing, cut) is asked for later: reported,
// and the animation playing goes on rather than a state beginning that stops the program.
TEST_F(FlipAnimTest, AskingForAnUnknownAnimationIsReportedAndIgnored) {
  ASSERT_TRUE(group->addAnimation(animFile("loop", 10, 1.0f).c_str(), 0, ""));
  CFlipAnimInstance* inst = instance();
  inst->playLoop(0);
  inst->animate();
  AssertCapture asserts;
  inst->playOnce(9);
  EXPECT_TRUE(asserts.sawMessage("Asked to play bad animId 9"));
  // The desired id and state still describe the loop, so the refused request has left nothing
  // behind for the next update to act on.
  EXPECT_EQ(inst->d_animationParam.desiredAnimId, 0);
  EXPECT_EQ(inst->d_animationParam.desiredAnimState, 3);
  advance(250);
  inst->animate();  // still looping animation 0, no stop
  EXPECT_EQ(inst->d_animationParam.currentAnimId, 0);
}

TEST_F(FlipAnimTest, NothingIsDrawnWhileRenderingIsSuppressedOrBeforeAnAnimationBegan) {
  ASSERT_TRUE(group->addAnimation(animFile("loop", 10, 1.0f).c_str(), 0, ""));
  CFlipAnimInstance* inst = instance();
  TPhysicalRecord record;
  inst->d_pPhysical = &record;
  EXPECT_EQ(inst->renderInstance(nullptr), -2);  // no animation began
  // A global that neither SetUp nor TearDown touches, so the test has to set it back itself at the
  // end.
  g_suppressRender = true;
  inst->playLoop(0);
  inst->animate();
  // An animation has begun by now, so this -2 comes from the suppression and not from the reason
  // checked above.
  EXPECT_EQ(inst->renderInstance(nullptr), -2);
  g_suppressRender = false;
}

}  // namespace

}  // namespace flip_anim_test
