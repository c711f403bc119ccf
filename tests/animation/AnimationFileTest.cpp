#include "AnimFixture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace animation_file_test {

using anim_test::AnimTest;

namespace {

float dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Quaternion normalised(Quaternion q) {
  const float n = std::sqrt(dot(q, q));
  return Quaternion(q.x / n, q.y / n, q.z / n, q.w / n);
}

void expectNear(const Vector3& v, float x, float y, float z, const std::string& where) {
  const float tol = 1e-4f * (1.0f + std::fabs(x) + std::fabs(y) + std::fabs(z));
  EXPECT_NEAR(v.x, x, tol) << where;
  EXPECT_NEAR(v.y, y, tol) << where;
  EXPECT_NEAR(v.z, z, tol) << where;
}

class AnimationFileTest : public AnimTest {};

}  // namespace

#ifdef QUARNEL_SCIPY_PYTHON
// Track values at sample times against scipy Slerp and numpy interp on files written by an
// independent writer from the file grammar.
TEST_F(AnimationFileTest, TrackValuesMatchIndependentReferences) {
  const std::string command =
      std::string(QUARNEL_SCIPY_PYTHON) + " " + QUARNEL_ANIMFILE_WRITER + " " + dir.path() + "/fx";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream expected(dir.path() + "/fx/expected.txt");
  ASSERT_TRUE(expected.good());
  std::map<std::string, std::unique_ptr<CAnimation>> files;
  std::string line;
  int samples = 0;
  while (std::getline(expected, line)) {
    if (line.empty()) continue;
    std::istringstream in(line);
    std::string file, node;
    int loop = 0;
    float t = 0, v[10];
    in >> file >> node >> loop >> t;
    for (float& f : v) in >> f;
    auto& anim = files[file];
    if (!anim) anim = std::make_unique<CAnimation>(("fx/" + file).c_str());
    ASSERT_TRUE(anim->IsLoaded()) << file;
    anim->loopMode = static_cast<std::uint32_t>(loop);
    anim->EvaluateNodes(t);
    const CAnimationNode* n = anim->FindNodeByName(node.c_str());
    ASSERT_NE(n, nullptr) << node;
    const std::string where = line;
    expectNear(n->translation, v[0], v[1], v[2], where);
    expectNear(n->scale, v[7], v[8], v[9], where);
    const Quaternion want = normalised(Quaternion(v[3], v[4], v[5], v[6]));
    EXPECT_GT(std::fabs(dot(normalised(n->orientation), want)), 0.99999f) << where;
    ++samples;
  }
  EXPECT_GT(samples, 0);

  // Structure of the captured file: root named by the first child's parent, dummies,
  // creation ids, rate modifier 2 on the 160-tick frames, w = 1 stored as (0, 0, 0, -1).
  CAnimation& captured = *files["captured.txt"];
  EXPECT_EQ(captured.NumNodes, 4u);
  EXPECT_FLOAT_EQ(captured.AnimFileSpeedModifier, 2.0f);
  ASSERT_NE(captured.RootNode, nullptr);
  EXPECT_STREQ(captured.RootNode->name, "pelvis");
  EXPECT_EQ(captured.RootNode->dummy, 1);
  EXPECT_EQ(captured.FindNodeByName("leg")->dummy, 1);
  EXPECT_EQ(captured.FindNodeByName("hip")->dummy, 0);
  EXPECT_EQ(captured.FindNodeByName("arm")->id, 3);
  EXPECT_EQ(captured.FindNode(2), captured.FindNodeByName("leg"));
  EXPECT_NEAR(captured.RootNode->rate, 160.0f * 2.0f / 4800.0f, 1e-7f);
  EXPECT_EQ(captured.NumFrames, 5);
  EXPECT_NEAR(captured.Duration, 160.0f * 2.0f / 4800.0f * 5 * 1000, 1e-3f);
  const auto* c = dynamic_cast<CCaptureController*>(captured.RootNode->ControllerData);
  ASSERT_NE(c, nullptr);
  const Quaternion first = c->RotationData[0];
  EXPECT_EQ(first.x, 0.0f);
  EXPECT_EQ(first.y, 0.0f);
  EXPECT_EQ(first.z, 0.0f);
  EXPECT_EQ(first.w, -1.0f);

  // The linear file's last rotation key is at 4800 ticks: 1000 ms, the animation's length.
  CAnimation& linear = *files["linear.txt"];
  EXPECT_FLOAT_EQ(linear.RootNode->maxKeyTime, 1000.0f);
  EXPECT_FLOAT_EQ(linear.Duration, 1000.0f);
  EXPECT_EQ(linear.FindNodeByName("head")->rate, 0.0f);

  // Files that do not load, with their results.
  const std::pair<const char*, std::uint32_t> failing[] = {
      {"fx/no_header.txt", 2},    {"fx/no_name.txt", 2},          {"fx/missing.txt", 2},
      {"fx/bad_track.txt", 3},    {"fx/bad_controller.txt", 3},   {"fx/stray_line.txt", 3},
      {"fx/long_name.txt", 4},    {"fx/ends_after_hierarchy.txt", 5},
  };
  for (const auto& [name, result] : failing) {
    CAnimation anim(name);
    EXPECT_EQ(anim.loadResult, result) << name;
    EXPECT_FALSE(anim.IsLoaded()) << name;
    EXPECT_EQ(anim.RootNode, nullptr) << name;
    anim.Update(100);  // plays nothing
    EXPECT_EQ(anim.CurrentFrame, 0.0f) << name;
  }
}
#endif

TEST_F(AnimationFileTest, RootOnlyHierarchyReportsTheMissingHierarchy) {
  write("a.txt", "#HIERARCHY\n\"r\" \"\"\n#NAME:\"r\"\n#TRACK:POS #CONTROLLER:Linear\n0,[1,2,3]\n");
  CAnimation anim("a.txt");
  EXPECT_EQ(anim.NumNodes, 0u);
  EXPECT_EQ(anim.RootNode, nullptr);
  EXPECT_TRUE(asserts.sawMessage("No hierarchy has been created.\nCheck hierarchy is correct"));
  EXPECT_TRUE(asserts.sawExpression("Part"));
}

TEST_F(AnimationFileTest, ReportsMalformedEntriesAndKeyCounts) {
  write("a.txt",
        "#HIERARCHY\n\"r\" \"\"\n\"a\" \"root\"\n\"b\" \"nobody\"\n\"c\" \"a\" \"x\"\n"
        "#NAME:\"root\"\n#TRACK:POS #CONTROLLER:Linear\n0,[1,2,3],4800,[2,2,2]\n"
        "#TRACK:SCA #CONTROLLER:Linear\nno keys\n"
        "#NAME:\"a\"\n#TRACK:ROT #CONTROLLER:Captured #RATE:160\n[1,0,0,0]\n"
        "#TRACK:ROT #CONTROLLER:Captured #RATE:160\n[1,0,0,0] [1,0,0,0]\n");
  CAnimation anim("a.txt");
  EXPECT_TRUE(anim.IsLoaded());
  EXPECT_EQ(anim.NumNodes, 2u);  // the entry with an unknown parent and the six-quote one are dropped
  EXPECT_TRUE(asserts.sawExpression("ParentNode"));
  EXPECT_TRUE(asserts.sawExpression("count ==4"));
  EXPECT_TRUE(asserts.sawExpression("frms!=0"));
  EXPECT_TRUE(asserts.sawExpression("frms == Controller->RotationData.GetTotalElements()"));
  const auto* c = dynamic_cast<CCaptureController*>(anim.FindNodeByName("a")->ControllerData);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->RotationData.GetTotalElements(), 1u);  // the second track adds nothing
}

// A Linear file whose keys all lie at time 0 is a single pose of length 0: it must not be
// divided by, stays at position 0, evaluates there and counts as finished when played once.
TEST_F(AnimationFileTest, SinglePoseOfLengthZeroPlaysSafely) {
  write("pose.txt",
        "#HIERARCHY\n\"r\" \"\"\n\"a\" \"root\"\n#NAME:\"root\"\n#TRACK:POS #CONTROLLER:Linear\n0,[4,5,6]\n"
        "#NAME:\"a\"\n#TRACK:POS #CONTROLLER:Linear\n0,[1,1,1]\n");
  CAnimation anim("pose.txt");
  ASSERT_TRUE(anim.IsLoaded());
  EXPECT_EQ(anim.Duration, 0.0f);
  anim.Update(33);
  EXPECT_EQ(anim.CurrentFrame, 0.0f);
  expectNear(anim.RootNode->translation, 4, 5, 6, "root");
  EXPECT_FALSE(anim.IsFinished());  // looping never finishes
  anim.loopMode = 0;
  anim.Update(33);
  EXPECT_TRUE(anim.IsFinished());
  anim.SetTime(0.0f);
  EXPECT_EQ(anim.CurrentFrame, 0.0f);
  EXPECT_EQ(anim.GetPlayTimeMs(0.0f), 0);
}

TEST_F(AnimationFileTest, NodesAreDeletedAndCounted) {
  write("a.txt", anim_test::kLinearFile);
  auto anim = std::make_unique<CAnimation>("a.txt");
  ASSERT_TRUE(anim->IsLoaded());
  EXPECT_EQ(anim->NumNodes, 2u);
  const std::uint32_t inUse = numElements;
  anim.reset();
  EXPECT_LT(numElements, inUse);  // the child's list element went back to the pool
  EXPECT_EQ(asserts.count(), 0u);
}

}  // namespace animation_file_test
