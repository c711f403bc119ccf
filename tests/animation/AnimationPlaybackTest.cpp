/*
 * Plays a two-node file 1000 ms long and compares positions, node values and walk order with
 * worked-out numbers. Positions are fractions of that length, so 0.25 lies 250 ms in. Most tests
 * move the position with Update, whose step is in milliseconds; one calls EvaluateNodes at chosen
 * times to read translations directly. Animations load by relative name from the scratch folder,
 * so a file has to be written before the object is constructed.
 */
#include "AnimFixture.h"

#include <cmath>

namespace animation_playback_test {

using anim_test::AnimTest;

namespace {

class AnimationPlaybackTest : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    write("a.txt", anim_test::kLinearFile);
  }
};

}  // namespace

TEST_F(AnimationPlaybackTest, PositionsAfterSteps) {
  struct Case {
    const char* what;
    std::uint32_t loopMode;
    std::uint32_t direction;
    float start;
    std::uint32_t step;
    float speed;
    float position;
    bool finished;
  };
  // The position moves by step * speed / 1000 in the row's direction. In a loop, 0.1 - 0.3 = -0.2
  // wraps to 0.8; played once, 0.6 + 0.6 passes the end and is held at 0.998, just short of 1.
  const Case cases[] = {
      {"once forwards, mid-way", 0, 0, 0.0f, 600, 1.0f, 0.6f, false},
      {"once forwards, past the end", 0, 0, 0.6f, 600, 1.0f, 0.998f, true},
      {"once backwards, mid-way", 0, 1, 1.0f, 400, 1.0f, 0.6f, false},
      {"once backwards, past the start", 0, 1, 0.3f, 400, 1.0f, 0.0f, true},
      {"loop above 1", 1, 0, 1.25f, 0, 1.0f, 0.25f, false},
      {"loop below 0", 1, 0, -0.25f, 0, 1.0f, 0.75f, false},
      {"loop wraps a step", 1, 0, 0.9f, 300, 1.0f, 0.2f, false},
      {"loop backwards wraps", 1, 1, 0.1f, 300, 1.0f, 0.8f, false},
      {"speed 2", 0, 0, 0.0f, 200, 2.0f, 0.4f, false},
      {"speed 0 holds", 1, 0, 0.5f, 200, 0.0f, 0.5f, false},
      {"other loop modes are unbounded", 2, 0, 0.9f, 300, 1.0f, 1.2f, false},
  };
  for (const Case& c : cases) {
    CAnimation anim("a.txt");
    ASSERT_TRUE(anim.IsLoaded());
    anim.loopMode = c.loopMode;
    anim.SetDirection(c.direction);
    anim.speed = c.speed;
    anim.CurrentFrame = c.start;
    anim.Update(c.step);
    EXPECT_NEAR(anim.CurrentFrame, c.position, 1e-5f) << c.what;
    EXPECT_EQ(anim.IsFinished(), c.finished) << c.what;
  }
}

TEST_F(AnimationPlaybackTest, SetTimeAndPlayTime) {
  CAnimation anim("a.txt");
  ASSERT_FLOAT_EQ(anim.Duration, 1000.0f);
  anim.SetTime(anim.Duration / 1000.0f);
  EXPECT_EQ(anim.CurrentFrame, 1.0f);
  anim.Update(0);
  EXPECT_EQ(anim.CurrentFrame, 0.0f);  // wrapped by the loop
  anim.SetTime(2.5f);
  EXPECT_FLOAT_EQ(anim.CurrentFrame, 0.5f);
  anim.SetDirection(1);
  anim.SetTime(0.25f);
  EXPECT_FLOAT_EQ(anim.CurrentFrame, 0.75f);  // measured from the end when playing backwards
  anim.SetDirection(7);  // only the field changes
  EXPECT_EQ(anim.sign, -1);

  // Halfway is equally far from both ends, so the backwards direction set above doesn't affect the
  // result: 500 ms at speed 2 is 250, less 101 / 2 as whole milliseconds.
  anim.CurrentFrame = 0.5f;
  anim.speed = 2.0f;
  EXPECT_EQ(anim.GetPlayTimeMs(101.0f), 250 - 50);
  anim.speed = 0.0f;
  EXPECT_EQ(anim.GetPlayTimeMs(101.0f), 0);
}

TEST_F(AnimationPlaybackTest, InterpolationOffHoldsTheEarlierKey) {
  CAnimation anim("a.txt");
  // Past the last key the final segment is extended: at 1250 ms, 5 + 5 * 750 / 500 = 12.5.
  const std::pair<float, float> interpolated[] = {{0, 0}, {250, 2.5f}, {500, 5}, {750, 7.5f}, {1250, 12.5f}};
  for (const auto& [t, x] : interpolated) {
    anim.EvaluateNodes(t);
    EXPECT_NEAR(anim.RootNode->translation.x, x, 1e-5f) << t;
  }
  anim.interpolate = 0;
  // A key's own time belongs to the segment that ends there, so 500 gives 0 and 501 gives 5.
  // Beyond the last key the final segment's first key is held, so x stays at 5.
  const std::pair<float, float> held[] = {{0, 0}, {250, 0}, {500, 0}, {501, 5}, {1000, 5}, {1250, 5}};
  for (const auto& [t, x] : held) {
    anim.EvaluateNodes(t);
    EXPECT_EQ(anim.RootNode->translation.x, x) << t;
  }
}

TEST_F(AnimationPlaybackTest, PausedTimeIsNotPlayed) {
  platform::VirtualClock clock(5000);
  // The setting points at a local; the fixture's TearDown puts the default clock back for the next
  // test.
  platform::setClock(&clock);
  CAnimation anim("a.txt");
  // With 0 here the time comes from the platform clock, so Update(0) still plays the 100 ms the
  // clock advanced.
  anim.useOwnClock = 0;
  anim.Reset();
  clock.advance(100);
  anim.Update(0);
  EXPECT_NEAR(anim.CurrentFrame, 0.1f, 1e-6f);
  anim.Pause();
  clock.advance(300);
  anim.Update(0);
  EXPECT_NEAR(anim.CurrentFrame, 0.1f, 1e-6f);
  anim.Resume();
  clock.advance(100);
  anim.Update(0);
  EXPECT_NEAR(anim.CurrentFrame, 0.2f, 1e-6f);
  // Covers the last update alone; 200 ms have been played in all.
  EXPECT_EQ(anim.elapsed, 100u);
}

TEST_F(AnimationPlaybackTest, OwnClockPlaysTheSumOfSteps) {
  CAnimation anim("a.txt");
  anim.AddTime(150);  // between updates, as a caller catching up would
  anim.Update(50);
  EXPECT_EQ(anim.elapsed, 200u);
  EXPECT_NEAR(anim.CurrentFrame, 0.2f, 1e-6f);
  anim.Pause();
  anim.Update(500);
  anim.Resume();
  anim.Update(100);
  EXPECT_NEAR(anim.CurrentFrame, 0.3f, 1e-6f);
}

TEST_F(AnimationPlaybackTest, WalksVisitInPreOrderAndStop) {
  // The first entry's own name, r, isn't used: the root is called root, after the parent its
  // children name.
  write("tree.txt",
        "#HIERARCHY\n\"r\" \"\"\n\"a\" \"root\"\n\"b\" \"root\"\n\"a1\" \"a\"\n\"a2\" \"a\"\n"
        "#NAME:\"root\"\n#TRACK:POS #CONTROLLER:Linear\n0,[0,0,0],4800,[1,1,1]\n");
  CAnimation anim("tree.txt");
  std::string order;
  anim.ForEachNode(
      [](CAnimationNode* n, void* ctx) {
        *static_cast<std::string*>(ctx) += std::string(n->name) + " ";
        return true;
      },
      &order);
  EXPECT_EQ(order, "root a a1 a2 b ");
  int visits = 0;
  EXPECT_FALSE(anim.ForEachNode(
      [](CAnimationNode* n, void* ctx) {
        ++*static_cast<int*>(ctx);
        // Returning false at a1 ends the walk after root, a and a1, and ForEachNode passes the
        // false on.
        return std::string(n->name) != "a1";
      },
      &visits));
  EXPECT_EQ(visits, 3);
  EXPECT_EQ(anim.FindNode(99), nullptr);
  EXPECT_EQ(anim.FindNodeByName("A1"), nullptr);  // names are compared exactly
}

}  // namespace animation_playback_test
