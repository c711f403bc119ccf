// The animation manager's groups and the animation scripts that fill them.
#include "ai/AnimMgr.h"
#include "ai/FlipAnim.h"
#include "ai/ModelSetHandler.h"
#include "animation/BonedAnim.h"
#include "global/ProjectData.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace anim_mgr_test {

using testing_support::AssertCapture;

namespace {

// Accepts any model name without opening a file, so flip animations can be set up although the
// tests write no models.
class NoSetHandler : public CModelSetHandler {
 public:
  bool init(const char*, std::uint32_t) override { return true; }
  std::int32_t render(std::int32_t, float, const TCascadedNode*) override { return 0; }
  CModelInst* setPosition(float, CModelSetHandler*, std::int32_t) override { return nullptr; }
  CModelInst* getModelInst() override { return nullptr; }
  CModel* getModel() override { return nullptr; }
};
CModelSetHandler* makeNoSet() { return new NoSetHandler; }

// A group that records what it is given.
class RecordingGroup : public CObjAnimGroup {
 public:
  struct Added {
    std::string file;
    std::int32_t id;
    std::string tween;
  };
  // Keeps the arguments in the order of the calls, which is how the tests see the order in which
  // the reader adds entries.
  bool addAnimation(const char* file, std::int32_t id, const char* tween) override {
    added.push_back({file, id, tween});
    return true;
  }
  CAnimInstance* createInstance() override { return nullptr; }
  std::int32_t findAnimation(std::int32_t) override { return -1; }
  std::int32_t renderInstance(CAnimInstance*, const TCascadedNode*) override { return -2; }
  void animateInstance(CAnimationParam*) override {}
  bool getAnimMotion(std::int32_t, float*, float*) override { return false; }
  std::vector<Added> added;
};

// Hands out recording groups and owns them. A group obtained through loadAnimGroup is therefore
// valid only while this manager lives.
class RecordingMgr : public CAnimMgrInterface {
 public:
  ~RecordingMgr() override {
    for (auto* g : groups) delete g;
  }
  CObjAnimGroup* createAnimGroup(std::int32_t animType) override {
    // Noted for each request, so an empty list shows that the reader never asked for a group.
    types.push_back(animType);
    groups.push_back(new RecordingGroup);
    return groups.back();
  }
  void update() override {}
  std::vector<std::int32_t> types;
  std::vector<RecordingGroup*> groups;
};

class AnimMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pool is shared by the whole process and is not freed in TearDown, so only the first test
    // to need it creates it.
    if (!pElementMem) initListElementPool();
    resetProjData();
    // The factory is static and would leak into other tests. Its former value is stored in saved
    // when the fixture is constructed, before this line runs, and TearDown puts it back.
    CFlipAnim::s_handlerFactory = &makeNoSet;
  }
  void TearDown() override {
    CFlipAnim::s_handlerFactory = saved;
    resetProjData();
  }

  // An animation script: "animtype" and the given entries (number, file, id, tween text).
  void script(const std::string& path, int type, const std::vector<std::tuple<int, std::string, int, std::string>>& entries,
              const std::string& extra = "") {
    std::string text = "[ANIMATION]\r\nanimtype = <int> " + std::to_string(type) + "\r\n";
    // The entry {0, "walk.txt", 12, "0,100"} becomes script0, script0id and tweentime0. Numbers
    // may have gaps and come in any order, and an empty tween text leaves its line out altogether.
    for (const auto& [n, file, id, tween] : entries) {
      text += "script" + std::to_string(n) + " = <string> \"" + file + "\"\r\n";
      text += "script" + std::to_string(n) + "id = <int> " + std::to_string(id) + "\r\n";
      if (!tween.empty()) text += "tweentime" + std::to_string(n) + " = <string> \"" + tween + "\"\r\n";
    }
    // The extra text goes last, so it can open a section of its own.
    dir.writeFile(path, text + extra);
  }

  testing_support::ScratchDir dir;
  CFlipAnim::HandlerFactory saved = CFlipAnim::s_handlerFactory;
};

TEST_F(AnimMgrTest, AFlipScriptWithOneEntryGivesOneFlipGroup) {
  dir.writeFile("data/anims/unit/walk.txt",
                "[MODEL_ANIM]\r\nindexedmodelname = <string> \"walk.rsm\"\r\nnumframes = <int> 4\r\ntime = <float> 1\r\n");
  script("data/anims/unit/unit.txt", 1, {{0, "walk.txt", 12, "0,100"}},
         "[STATIC_PHYSICAL]\r\nnumparams = <int> 1\r\nparam0z = <float> 2.5\r\n");
  CAnimMgr mgr;
  CAnimScriptReader reader(&mgr);
  CObjAnimGroup* group = nullptr;
  // The path uses backslashes although the file was written with forward slashes, so the loader
  // has to accept both.
  ASSERT_TRUE(reader.loadAnimGroup("data\\anims\\unit\\unit.txt", &group));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(mgr.d_numFlipAnimSets, 1u);
  EXPECT_EQ(mgr.d_numBonedAnimSets, 0u);
  auto* flip = dynamic_cast<CFlipAnimGroup*>(group);
  ASSERT_NE(flip, nullptr);
  ASSERT_EQ(flip->d_numAnims, 1u);
  EXPECT_EQ(flip->d_pModelDefs[0]->d_animId, 12);
  // The model's name comes from walk.txt and its folder from the script that listed walk.txt.
  EXPECT_STREQ(flip->d_pModelDefs[0]->d_file, "data\\anims\\unit\\walk.rsm");
  // Index 1 is the second number of "0,100".
  EXPECT_FLOAT_EQ(flip->d_pModelDefs[0]->getTweenTime(1), 100.0f);
  // The group's own block of the same file.
  EXPECT_EQ(group->d_staticPhysical.d_numPhysicalPos, 1u);
  EXPECT_FLOAT_EQ(group->d_staticPhysical.getPosition(0).z, 2.5f);
}

TEST_F(AnimMgrTest, AScriptWithoutEntriesOrWithoutAFileGivesNoGroup) {
  script("empty.txt", 1, {});
  RecordingMgr mgr;
  CAnimScriptReader reader(&mgr);
  RecordingGroup stale;
  CObjAnimGroup* group = &stale;  // whatever the caller held is replaced
  // A script without entries counts as success, and so does the missing file below. Callers must
  // check the group pointer and not rely on the result alone.
  EXPECT_TRUE(reader.loadAnimGroup("empty.txt", &group));
  EXPECT_EQ(group, nullptr);
  AssertCapture asserts;
  EXPECT_TRUE(reader.loadAnimGroup("missing.txt", &group));
  EXPECT_EQ(group, nullptr);
  EXPECT_TRUE(asserts.sawMessage("couldn't load script file <missing.txt>"));
  // Neither script may use up one of the manager's limited groups.
  EXPECT_TRUE(mgr.types.empty());
}

TEST_F(AnimMgrTest, TheManagerMakesTwentyGroupsOfEachKind) {
  CAnimMgr mgr;
  // The kinds are created in turn, so a limit shared between them would already fail at the
  // eleventh round.
  for (int i = 0; i < 20; ++i) {
    ASSERT_NE(mgr.createAnimGroup(0), nullptr);
    ASSERT_NE(mgr.createAnimGroup(1), nullptr);
  }
  EXPECT_EQ(mgr.createAnimGroup(0), nullptr);
  EXPECT_EQ(mgr.createAnimGroup(1), nullptr);
  // Only 0 and 1 are known kinds; the values just outside them give no group.
  EXPECT_EQ(mgr.createAnimGroup(2), nullptr);
  EXPECT_EQ(mgr.createAnimGroup(-1), nullptr);

  // Through scripts: the 21st boned script gets no group and says so.
  CAnimMgr scripted;
  CAnimScriptReader reader(&scripted);
  // The listed file was never written, yet each load below still gives a group, so the limit can
  // be reached without animation data.
  script("boned.txt", 0, {{0, "missing.ini", 0, ""}});
  AssertCapture asserts;
  for (int i = 0; i < 20; ++i) {
    CObjAnimGroup* group = nullptr;
    ASSERT_TRUE(reader.loadAnimGroup("boned.txt", &group)) << i;
    EXPECT_NE(dynamic_cast<CBonedAnimGroup*>(group), nullptr);
  }
  CObjAnimGroup* group = nullptr;
  // Running out of groups is a failure, unlike an empty or missing script, which returns true.
  EXPECT_FALSE(reader.loadAnimGroup("boned.txt", &group));
  EXPECT_EQ(group, nullptr);
}

TEST_F(AnimMgrTest, DuplicateIdsStopTheProgram) {
  // The entries are numbered 0 and 7, with a gap between, and the message must name both.
  script("dup.txt", 1, {{0, "a.txt", 3, ""}, {7, "b.txt", 3, ""}});
  RecordingMgr mgr;
  CAnimScriptReader reader(&mgr);
  // The load happens in a child process that has to exit with code 1, so this process carries on
  // and its pointer stays null.
  CObjAnimGroup* group = nullptr;
  // One stderr line, naming the script.
  EXPECT_EXIT(reader.loadAnimGroup("dup.txt", &group), testing::ExitedWithCode(1),
              "quarnel: dup.txt: Animation script lists id 3 twice \\(script0 and script7\\)\n");
}

TEST_F(AnimMgrTest, EntriesReachTheGroupInNumberOrderWithTheirFolder) {
  // Pairs of (script path, entry name); the expected name comes from Python's ntpath.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"data\\anims\\unit.txt", "walk.txt"},      {"data\\anims\\unit.txt", "models\\unit\\walk.txt"},
      {"data\\anims\\unit.txt", "Models\\x.txt"}, {"data\\anims\\\\unit.txt", "run.txt"},
      {"data/anims/unit.txt", "sub\\run.txt"},    {"a\\b\\\\\\c.txt", "d.txt"},
      {"data\\anims\\unit.txt", "sub/models2.txt"}, {"\\unit.txt", "walk.txt"}};
  std::vector<std::string> ours;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string& path = cases[i].first;
    // The disk copy needs forward slashes to land in real folders, while the loader is given the
    // original spelling.
    std::string disk = path;
    for (char& c : disk)
      if (c == '\\') c = '/';
    // Entry 50 is written before entry 3, but the group must receive 3 first. The ids 2 and 1
    // checked below therefore show numeric order, not file order.
    script(disk, 1, {{50, "last.txt", 1, ""}, {3, cases[i].second, 2, "7,8"}});
    RecordingMgr mgr;
    CAnimScriptReader reader(&mgr);
    CObjAnimGroup* group = nullptr;
    ASSERT_TRUE(reader.loadAnimGroup(path.c_str(), &group)) << path;
    ASSERT_EQ(mgr.groups.size(), 1u);
    const auto& added = mgr.groups[0]->added;
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].id, 2);
    EXPECT_EQ(added[0].tween, "7,8");
    EXPECT_EQ(added[1].id, 1);
    ours.push_back(added[0].file);
  }
#ifdef QUARNEL_PYTHON3
  std::string program = "import ntpath\nfor s, n in [";
  for (const auto& [s, n] : cases) {
    // Doubles each backslash so that Python reads the path back unchanged. It does not handle
    // quote characters, which none of the cases contain.
    auto quote = [](const std::string& t) {
      std::string q = "'";
      for (char c : t) q += c == '\\' ? std::string("\\\\") : std::string(1, c);
      return q + "'";
    };
    program += "(" + quote(s) + ", " + quote(n) + "),";
  }
  // States the expected rule: a name containing "models" or "Models" is used as it stands, and any
  // other is joined to the script's folder. So "sub/models2.txt" stays unchanged although models
  // is only part of its file name.
  program += "]:\n    print(n if ('models' in n or 'Models' in n) else ntpath.join(ntpath.dirname(s), n))\n";
  dir.writeFile("paths.py", program);
  ASSERT_EQ(std::system((std::string(QUARNEL_PYTHON3) + " paths.py > paths.txt").c_str()), 0);
  std::istringstream expected(dir.readFile("paths.txt"));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string line;
    ASSERT_TRUE(std::getline(expected, line));
    EXPECT_EQ(ours[i], line) << cases[i].first << " + " << cases[i].second;
  }
#endif
  // Checked in plain text as well, so both branches of the rule are covered where Python is not
  // configured.
  EXPECT_EQ(ours[0], "data\\anims\\walk.txt");
  EXPECT_EQ(ours[1], "models\\unit\\walk.txt");
}

}  // namespace

}  // namespace anim_mgr_test
