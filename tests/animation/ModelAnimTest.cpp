/*
 * Checks how hierarchical animations read from text files bind to a model class, write their pose
 * into a model instance and blend with one another. Each test writes small pose files, loads them
 * into CModelAnim objects and attaches them to a class and an instance, which turns creation-order
 * ids into class indices. Update or PlayBlend then fills the instance's node array at those
 * indices. The last test blends two trees directly with blendAnimations, without attaching either.
 * Expected failures are confirmed through the assertion messages the fixture records.
 */
#include "AnimFixture.h"

#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelInst.h"
#include "animation/ModelAnim.h"

#include <cmath>

namespace model_anim_test {

using anim_test::AnimTest;

namespace {

// Two hierarchies of the same shape with different poses: "Hip" moves from x 0 to 10 in
// the first and from 100 to 110 in the second; "Leg" turns about z.
std::string poseFile(float base, float angle, const char* extraChild) {
  // Half angles, because the key is a quaternion: the pair (c, s) has unit length and describes a
  // turn of the full angle.
  const float s = std::sin(angle / 2), c = std::cos(angle / 2);
  // "hip" has no row of its own and appears only as a parent, yet it becomes the root node and Leg
  // gets creation id 1.
  std::string text = "#HIERARCHY\n\"r\" \"\"\n\"Leg\" \"hip\"\n\"Arm\" \"hip\"\n";
  if (extraChild) text += std::string("\"") + extraChild + "\" \"hip\"\n";
  text += "#NAME:\"hip\"\n#TRACK:POS #CONTROLLER:Linear\n0,[" + std::to_string(base) + ",0,0],4800,[" +
          std::to_string(base + 10) + ",0,0]\n";
  // The scale also depends on base, so the poses can be told apart: base 0 gives 1, base 100 gives
  // 2.
  text += "#NAME:\"Leg\"\n#TRACK:ROT #CONTROLLER:Linear\n0,[" + std::to_string(-c) + ",0,0," + std::to_string(s) +
          "]\n#TRACK:SCA #CONTROLLER:Linear\n0,[" + std::to_string(1 + base / 100) + ",1,1]\n";
  text += "#NAME:\"Arm\"\n#TRACK:POS #CONTROLLER:Linear\n0,[0," + std::to_string(base) + ",0]\n";
  // The extra child is listed last and holds a constant 7,7,7, so any blend that reached it would
  // show.
  if (extraChild)
    text += std::string("#NAME:\"") + extraChild + "\"\n#TRACK:POS #CONTROLLER:Linear\n0,[7,7,7]\n";
  return text;
}

// Supplies a five-node class, a model of that class and an instance with a matching node array,
// plus two pose files.
class ModelAnimTest : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    resetModelClassManager();
    ASSERT_TRUE(ModelClassManager::Init());
    // The leading "spare" shifts every bone by one, so a bound id (hip 1, Leg 2, Arm 3) differs
    // from its creation id. The letter case differs from the pose files on purpose of the lookup
    // check.
    dir.writeFile("classdef/walker.def", "CLASS walker\r\n{\r\nspare\r\nHIP\r\nleg\r\narm\r\nextra\r\n}\r\n");
    ASSERT_TRUE(ModelClassManager::LoadClassFile("classdef\\walker.def"));
    std::uint32_t id = 0;
    ASSERT_TRUE(ModelClassManager::FindClass("walker", &id, false));
    walker = ModelClassManager::GetClass(id);
    model.classId = id;
    model.numAnimNodes = 5;
    inst.model = &model;
    inst.animNodes = new TCascadedNode[5];
    write("own.txt", poseFile(0, 0.5f, nullptr));
    write("other.txt", poseFile(100, 1.5f, nullptr));
  }
  void TearDown() override {
    // The model is a fixture member, so the instance lets go of it before its own destructor runs.
    inst.model = nullptr;
    resetModelClassManager();
    AnimTest::TearDown();
  }

  CModelClass* walker = nullptr;
  CModel model;
  CModelInst inst;
};

}  // namespace

TEST_F(ModelAnimTest, AttachBindsNamesToClassIndicesAndUpdateWritesTheInstance) {
  CModelAnim anim("own.txt");
  EXPECT_FALSE(anim.Attach(nullptr, &inst));
  EXPECT_FALSE(anim.Attach(walker, nullptr));
  EXPECT_EQ(anim.FindNodeByName("Leg")->id, 1);  // nothing bound yet
  ASSERT_TRUE(anim.Attach(walker, &inst));
  EXPECT_EQ(anim.FindNodeByName("hip")->id, 1);  // case is ignored against the class
  EXPECT_EQ(anim.FindNodeByName("Leg")->id, 2);
  EXPECT_EQ(anim.FindNodeByName("Arm")->id, 3);
  // Time 500 falls halfway between the keys at 0 and 4800, so hip x is 0 + 10 * 0.5 = 5.
  anim.Update(500);
  EXPECT_NEAR(inst.animNodes[1].translation.x, 5.0f, 1e-4f);
  EXPECT_NEAR(inst.animNodes[2].scale.x, 1.0f, 1e-6f);
  EXPECT_EQ(inst.animNodes[2].rotation.M[0], anim.FindNodeByName("Leg")->rotation.M[0]);
  EXPECT_EQ(asserts.count(), 0u);

  CModelAnim unloaded("missing.txt");
  EXPECT_FALSE(unloaded.Attach(walker, &inst));
}

TEST_F(ModelAnimTest, AllDummyHierarchyBindsWithoutLookups) {
  // Neither name exists in the walker class, so attaching succeeds only if dummies skip the name
  // lookup. Both keys are equal, which makes the sampled time irrelevant.
  write("dummies.txt",
        "#HIERARCHY\n\"r\" \"\" #DUMMY\n\"nowhere\" \"nothing\" #DUMMY\n"
        "#NAME:\"nothing\"\n#TRACK:POS #CONTROLLER:Linear\n0,[1,2,3],4800,[1,2,3]\n");
  CModelAnim anim("dummies.txt");
  ASSERT_TRUE(anim.Attach(walker, &inst));
  EXPECT_EQ(asserts.count(), 0u);
  anim.Update(10);
  // Dummies keep their creation index and are written there.
  EXPECT_EQ(inst.animNodes[0].translation.y, 2.0f);
}

TEST_F(ModelAnimTest, MissingNameFailsTheBinding) {
  // "tail" is the one name here that the walker class lacks.
  write("odd.txt",
        "#HIERARCHY\n\"r\" \"\"\n\"tail\" \"hip\"\n\"Leg\" \"hip\"\n"
        "#NAME:\"hip\"\n#TRACK:POS #CONTROLLER:Linear\n0,[0,0,0],4800,[1,0,0]\n");
  CModelAnim anim("odd.txt");
  EXPECT_FALSE(anim.Attach(walker, &inst));
  EXPECT_TRUE(asserts.sawMessage("Cant find animation node tail in model with class walker"));
  EXPECT_EQ(anim.FindNodeByName("Leg")->id, 2);  // after the failure: still its creation id
}

TEST_F(ModelAnimTest, BlendWeightsPickEitherPoseOrMix) {
  // The second animation needs its own instance, so that its pose does not land in the nodes
  // checked below.
  CModelInst otherInst;
  otherInst.model = &model;
  otherInst.animNodes = new TCascadedNode[5];
  for (const float distance : {0.0f, 1.0f, 0.25f}) {
    // Both animations are loaded afresh for each weight, so no blended pose carries over into the
    // next round.
    CModelAnim own("own.txt");
    CModelAnim other("other.txt");
    ASSERT_TRUE(own.Attach(walker, &inst));
    ASSERT_TRUE(other.Attach(walker, &otherInst));
    own.PlayBlend(500, &other, distance);
    const CAnimationNode* ownLeg = own.FindNodeByName("Leg");
    // Hip: own at 5, other at 105; the weight is the distance.
    EXPECT_NEAR(inst.animNodes[1].translation.x, 105.0f - 100.0f * distance, 1e-3f) << distance;
    // Own scale is 1 and the other's is 2, so distance 0.25 gives 1.75.
    EXPECT_NEAR(inst.animNodes[2].scale.x, 2.0f - distance, 1e-5f) << distance;
    // Leg: the turn about z is slerped from 1.5 (other) to 0.5 (own).
    const float angle = 1.5f - distance;
    // The sign is dropped because a quaternion and its negation are the same rotation.
    EXPECT_NEAR(std::fabs(ownLeg->orientation.z), std::sin(angle / 2), 1e-4f) << distance;
    EXPECT_EQ(ownLeg->blendWeight, 0.0f);  // reset by the write
  }
  otherInst.model = nullptr;
  // Must come before the out-of-range call below, which raises assertions deliberately.
  EXPECT_EQ(asserts.count(), 0u);
  CModelAnim own("own.txt");
  CModelAnim other("other.txt");
  own.PlayBlend(10, &other, 1.5f);
  EXPECT_TRUE(asserts.sawMessage("Distance greater than 1 passed into PlayBlend\n"));
  EXPECT_TRUE(asserts.sawMessage("Distance for blend is not in range 0 to 1"));
}

TEST_F(ModelAnimTest, ShorterChildListsBlendOverTheCommonPrefix) {
  write("longer.txt", poseFile(0, 0.5f, "Extra"));
  CModelAnim longer("longer.txt");
  CModelAnim shorter("other.txt");
  longer.Update(0);
  shorter.Update(0);
  // The result goes into the second tree; weight 0 takes the first tree's pose entirely.
  ASSERT_TRUE(blendAnimations(&shorter, &longer, 0.0f));
  EXPECT_NEAR(longer.FindNodeByName("Arm")->translation.y, 100.0f, 1e-4f);  // paired: the other's pose
  EXPECT_EQ(longer.FindNodeByName("Extra")->translation.x, 7.0f);           // unpaired: untouched

  // A node whose partner has no children is not descended, and it is reported.
  write("flat.txt", "#HIERARCHY\n\"r\" \"\"\n\"Leg\" \"hip\"\n#NAME:\"hip\"\n#TRACK:POS #CONTROLLER:Linear\n"
                    "0,[50,0,0],4800,[60,0,0]\n#NAME:\"Leg\"\n#TRACK:POS #CONTROLLER:Linear\n0,[9,9,9]\n");
  CModelAnim flat("flat.txt");
  flat.Update(0);
  ASSERT_TRUE(blendAnimations(&flat, &longer, 0.0f));
  EXPECT_NEAR(longer.FindNodeByName("Leg")->translation.x, 9.0f, 1e-5f);
  // Forgets earlier reports, so the expression found below must come from the flat and deep blend.
  asserts.clear();
  write("deep.txt", "#HIERARCHY\n\"r\" \"\"\n\"Leg\" \"hip\"\n\"Foot\" \"Leg\"\n#NAME:\"hip\"\n"
                    "#TRACK:POS #CONTROLLER:Linear\n0,[0,0,0],4800,[1,0,0]\n#NAME:\"Foot\"\n"
                    "#TRACK:POS #CONTROLLER:Linear\n0,[3,3,3]\n");
  CModelAnim deep("deep.txt");
  deep.Update(0);
  blendAnimations(&flat, &deep, 0.0f);
  EXPECT_TRUE(asserts.sawExpression("!SecondTree->ChildNodes.Empty()"));
  // The root is still blended, from 0 to flat's 50, although the level below Leg is skipped.
  EXPECT_NEAR(deep.RootNode->translation.x, 50.0f, 1e-4f);
  EXPECT_EQ(deep.FindNodeByName("Foot")->translation.x, 3.0f);
}

}  // namespace model_anim_test
