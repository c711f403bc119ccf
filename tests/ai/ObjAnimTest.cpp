// The animation-group table, the STATIC_PHYSICAL block, the state line and the animated
// object's link to its instance.
#include "ai/ObjAnim.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"
#include "utility/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace obj_anim_test {

using testing_support::AssertCapture;

namespace {

// Kept outside the instances, since it is read after they are destroyed.
int g_deleted = 0;

class PlainInstance : public CAnimInstance {
 public:
  ~PlainInstance() override { ++g_deleted; }
  void hold() override {}
  void playOnce(std::int32_t) override {}
  void playLoop(std::int32_t) override {}
  void animate() override {}
  std::int32_t renderInstance(const TCascadedNode*) override { return -2; }
  void setSpeedProportion(float) override {}
  void setMoveDistance(float) override {}
  void setTurnAngle(float) override {}
};

class PlainGroup : public CObjAnimGroup {
 public:
  bool addAnimation(const char*, std::int32_t, const char*) override { return false; }
  CAnimInstance* createInstance() override {
    // This is the address of a table entry; the group holds the instance only once the entry is
    // written.
    CAnimInstance** slot = allocInstanceSlot();
    if (!slot) return nullptr;
    auto* inst = new PlainInstance;
    inst->d_pMyGroup = this;
    *slot = inst;
    return inst;
  }
  std::int32_t findAnimation(std::int32_t) override { return -1; }
  std::int32_t renderInstance(CAnimInstance*, const TCascadedNode*) override { return -2; }
  void animateInstance(CAnimationParam*) override {}
  bool getAnimMotion(std::int32_t, float*, float*) override { return false; }
};

// Stubs for the motion methods leave the base class's own work under test: the link to the
// instance, the bounds and the distances.
class Body : public CObjAnimInstance {
 public:
  using CObjAnimInstance::CObjAnimInstance;
  bool setMove(std::uint8_t, float) override { return true; }
  bool setTurnRates(float, float, float) override { return true; }
  bool stop() override { return true; }
  bool update() override { return true; }
  void place(const Vector3&, const Vector3&, const Vector3&) override {}
  void render() override {}
  void* getVisual() override { return nullptr; }
};

class ObjAnimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pool is global and outlasts a test, so it is set up only when no earlier test has done
    // so.
    if (!pElementMem) initListElementPool();
    g_deleted = 0;
  }
  testing_support::ScratchDir dir;
};

// With the table full, entry 137 is the only one that can be given back, so comparing its address
// proves the reuse. The count drops to 499 on removal and returns to 500 with the new claim.
// Running out is an ordinary null answer, not an assertion.
TEST_F(ObjAnimTest, TheTableHoldsFiveHundredAndGivesAFreedEntryBackFirst) {
  PlainGroup group;
  AssertCapture asserts;
  CAnimInstance* made[CObjAnimGroup::MAX_INSTANCES] = {};
  for (std::uint32_t i = 0; i < CObjAnimGroup::MAX_INSTANCES; ++i) ASSERT_NE(made[i] = group.createInstance(), nullptr) << i;
  EXPECT_EQ(group.d_numInstances, 500u);
  EXPECT_EQ(group.createInstance(), nullptr);  // the 501st
  EXPECT_EQ(asserts.count(), 0u);

  group.removeInstance(made[137]);
  EXPECT_EQ(g_deleted, 1);
  CAnimInstance** slot = group.allocInstanceSlot();
  EXPECT_EQ(slot, &group.d_instances[137]);
  *slot = new PlainInstance;
  EXPECT_EQ(group.d_numInstances, 500u);
  EXPECT_EQ(asserts.count(), 0u);
}

// EXPECT_EXIT runs the statement in a child process, so the exit with code 1 doesn't end the test
// run, and the text is matched against its error output.
TEST_F(ObjAnimTest, RemovingAnInstanceTheGroupDoesNotHoldStopsTheProgram) {
  PlainGroup a, b;
  CAnimInstance* inst = a.createInstance();
  // Gives b an entry of its own, so the refusal comes from not finding inst and not from an empty
  // table.
  b.createInstance();
  EXPECT_EXIT(b.removeInstance(inst), testing::ExitedWithCode(1), "not in its group");
}

TEST_F(ObjAnimTest, TheBodyLinksItsInstanceAndGivesItBack) {
  PlainGroup group;
  {
    // The inner scope ends the body's life early: its destructor hands the instance back, which
    // empties the group and deletes the instance once.
    Body body(group.createInstance());
    ASSERT_NE(body.getAnimInst(), nullptr);
    // The instance points into the body, so the link holds only as long as the body lives.
    EXPECT_EQ(body.getAnimInst()->d_pPhysical, &body.d_physical);
    body.setVisibilityDistances(10.0f, 20.0f);
    EXPECT_FLOAT_EQ(body.d_physical.drawDistance, 20.0f);
    EXPECT_FALSE(body.getBoundingSphere(0, 0, nullptr, nullptr));  // the group's answer
  }
  EXPECT_EQ(group.d_numInstances, 0u);
  EXPECT_EQ(g_deleted, 1);
  // Without an instance nothing is asked of any group.
  Body bare(nullptr);
  float radius = 0.0f;
  EXPECT_FALSE(bare.getBoundingSphere(0, 0, nullptr, &radius));
}

// A count above five is reported and cut to five. "-1" ends the same way as "6", because as an
// unsigned count it is far above the limit.
TEST_F(ObjAnimTest, TheStaticPhysicalBlockHoldsAtMostFivePositions) {
  const struct {
    const char* count;
    std::uint32_t kept;
    bool reported;
  } cases[] = {{"3", 3, false}, {"5", 5, false}, {"6", 5, true}, {"-1", 5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    std::string text = "[STATIC_PHYSICAL]\r\nnumparams = <int> " + std::string(c.count) + "\r\n";
    // Position i gets x = i + 1.5 and z = -i. With a count of 3 the last one kept is number 2, at
    // x 3.5 and z -2, which the checks below derive from kept.
    for (int i = 0; i < 5; ++i)
      text += "param" + std::to_string(i) + "x = <float> " + std::to_string(i + 1) + ".5\r\nparam" +
              std::to_string(i) + "z = <float> -" + std::to_string(i) + "\r\n";
    dir.writeFile("unit.txt", text);
    CStaticPhysical block;
    // Must exist before the script is read, as the count is checked during the read.
    AssertCapture asserts;
    ASSERT_TRUE(CScriptReader::readScript(&block, "unit.txt"));
    EXPECT_EQ(block.d_numPhysicalPos, c.kept);
    // Matched as source text, so renaming the field or the constant means changing this string
    // too.
    EXPECT_EQ(asserts.sawExpression("d_numPhysicalPos<=MAX_STATIC_PHYSICAL"), c.reported);
    EXPECT_FLOAT_EQ(block.getPosition(c.kept - 1).x, static_cast<float>(c.kept) + 0.5f);
    EXPECT_FLOAT_EQ(block.getPosition(c.kept - 1).z, -static_cast<float>(c.kept - 1));
  }
  CStaticPhysical empty;
  AssertCapture asserts;
  const Vector3 none = empty.getPosition(0);
  EXPECT_TRUE(asserts.sawExpression("i<d_numPhysicalPos"));
  EXPECT_EQ(none.x, 0.0f);
  empty.d_numPhysicalPos = 9;  // set past validate: still no read past the block
  // Index 7 passes the test against the count of 9, so the zero vector shows a second bound at the
  // block's real size.
  EXPECT_EQ(empty.getPosition(7).y, 0.0f);
}

TEST_F(ObjAnimTest, TheStateLineHasTwoFormats) {
  setDebugFileName("debug.txt");
  // The mask is global; it is put back before the checks so that later tests log as before.
  const std::uint32_t savedMask = debugMask;
  debugMask = DEBUG_ANIMATION;
  CAnimationParam p;
  // 1.5 and 2.25 are exact in binary and fit two decimals, so no rounding blurs the expected text.
  p.lastFrame = 1.5f;
  p.currentFrame = 2.25f;
  p.desiredAnimId = 4;
  p.currentAnimId = 2;
  p.desiredAnimState = 3;
  p.currentAnimState = 1;
  p.type = CFStateData::END;
  // A null description selects the short format, a text the one starting with "desc=".
  p.logState(nullptr);
  p.logState("end");
  debugMask = savedMask;
  char address[32];
  // The line prints the address as a 32-bit hex number, so the expected text drops the upper half
  // of a 64-bit pointer in the same way.
  std::snprintf(address, sizeof address, "%x", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&p)));
  const std::string tail = ", lf=1.50, cf=2.25, dAnim=4, cAnim=2, dState=3, cState=1, type=3";
  // Each entry starts with its newline and has none at the end, so both calls are compared as one
  // string, order included.
  EXPECT_EQ(dir.readFile("debug.txt"), "\n obj add " + std::string(address) + tail + "\n desc=end, obj add " +
                                           address + tail);
}

}  // namespace

}  // namespace obj_anim_test
