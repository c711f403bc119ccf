// Model files written by an independent Python writer, loaded back and compared with the
// tree the writer says a loader must build; old, broken and lying files.
#include "ModelFixture.h"

#include "R3Adudez/ModelUtil.h"
#include "R3Adudez/SceneCore.h"
#include "winfile/BaseFile.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace model_file_test {

using model_test::boxes;
using model_test::dumpModel;
using model_test::screenMessages;
using testing_support::AssertCapture;

namespace {

// Names in the order they were opened. The observer is a plain function with no context argument,
// so its list has to live at file scope.
std::vector<std::string> g_opened;
void recordOpen(const char* name, std::uint32_t) { g_opened.push_back(name); }
// The model file read last (the sibling checks open candidates too).
std::string lastModelOpened() {
  // Searches from the newest name back. The length test comes first because substr throws when its
  // start lies past the end, which the wrapped size() - 4 of a short name would be.
  for (auto it = g_opened.rbegin(); it != g_opened.rend(); ++it)
    if (it->size() > 4 && it->substr(it->size() - 4) == ".rsm") return *it;
  // Empty when no model file was opened.
  return "";
}

// Every test gets its model files freshly written into its own directory, together with the text
// that dumpModel should produce for them.
class ModelFileTest : public model_test::ModelTestBase {
 protected:
  void SetUp() override {
    ModelTestBase::SetUp();
#if defined(QUARNEL_PYTHON3) && defined(QUARNEL_RSM_WRITER)
    const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_RSM_WRITER + " fixtures " + dir.path();
    // A failed writer is a fatal failure in SetUp, so the test body does not run against absent
    // files.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
#else
    // Skipping here also keeps the test body from running; TearDown still runs.
    GTEST_SKIP() << "no Python to write the model files";
#endif
    g_opened.clear();
    // At quality 2 the loader opens the name as given, so each test reads the file it asks for.
    SetRenderQuality(2);
  }
  void TearDown() override {
    // The observer is static and outlives a test, so it is removed here even when the test that
    // set it stopped early.
    CBaseFile::SetOpenObserver(nullptr);
    SetRenderQuality(2);
    ModelTestBase::TearDown();
  }

  std::string expected(const std::string& name) const { return dir.readFile(name + ".expect"); }
  std::string bytes(const std::string& name) const { return dir.readFile(name + ".rsm"); }

  // Loads name.rsm and checks that it fails cleanly: null, the file named, nothing left.
  void expectRefused(const std::string& name, const std::string& fileName) {
    // Asserts are captured locally, so a caller that wants to check a particular one has to load
    // the file again itself.
    AssertCapture asserts;
    EXPECT_EQ(CModelUtil::LoadModel(fileName.c_str()), nullptr) << name;
    bool named = false;
    // One message with the name is enough; other asserts may be raised along the way.
    for (const auto& f : asserts.failures()) named |= f.message.find(fileName) != std::string::npos;
    EXPECT_TRUE(named) << name << ": no message names the file";
    EXPECT_TRUE(nothingLeft()) << name;
  }
};

// Destroying each model before the next load lets nothingLeft check that file alone.
TEST_F(ModelFileTest, EveryVersionLoadsTheTreeTheWriterWrote) {
  for (const char* name : {"v100", "v101", "v102", "v103", "v104", "v105", "v106", "v107", "n0", "n3",
                           "unknownclass", "noclassname", "noclassname101", "noclassname103"}) {
    SCOPED_TRACE(name);
    CModel* m = CModelUtil::LoadModel((std::string(name) + ".rsm").c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(dumpModel(m), expected(name));
    EXPECT_TRUE(DestroyModel(m, true));
    EXPECT_TRUE(nothingLeft());
  }
}

// A version above 106 gets the same line as an older one, and only 106 itself stays silent. All of
// these files still load.
TEST_F(ModelFileTest, OlderVersionsPutOneOutOfDateLineOnTheScreen) {
  const struct {
    const char* file;
    const char* line;  // null: none
  } cases[] = {
      {"v105.rsm", "v105.rsm is out of date. Expected 106, got 105"},
      {"v100.rsm", "v100.rsm is out of date. Expected 106, got 100"},
      {"v107.rsm", "v107.rsm is out of date. Expected 106, got 107"},
      {"v106.rsm", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Lines from the previous case would otherwise make the exact comparison fail.
    ScreenMessages::Clear();
    CModel* m = CModelUtil::LoadModel(c.file);
    ASSERT_NE(m, nullptr);
    if (c.line)
      EXPECT_EQ(screenMessages(), std::vector<std::string>{c.line});
    else
      EXPECT_TRUE(screenMessages().empty());
    DestroyModel(m, true);
  }
}

// 100 is the lowest version accepted, so 99 is the first one refused. The refusal shows in three
// ways: a null result, an assertion and a message box.
TEST_F(ModelFileTest, AVersionBelowTheMinimumGivesTheBoxAndNoModel) {
  AssertCapture asserts;
  EXPECT_EQ(CModelUtil::LoadModel("v99.rsm"), nullptr);
  EXPECT_TRUE(asserts.sawExpression("version >= GetMinVersionNumber()"));
  EXPECT_EQ(boxes(), std::vector<std::string>{"v99.rsm is an incompatible version.\nExpected version 106 (or at least "
                                              "100), got 99"});
  EXPECT_TRUE(nothingLeft());
}

TEST_F(ModelFileTest, AMissingFileGivesTheBoxAndTheAssertion) {
  AssertCapture asserts;
  EXPECT_EQ(CModelUtil::LoadModel("nothere.rsm"), nullptr);
  EXPECT_EQ(boxes(), std::vector<std::string>{"File not found: nothere.rsm"});
  EXPECT_TRUE(asserts.sawMessage("RSM <nothere.rsm> file not found"));
  EXPECT_TRUE(nothingLeft());
}

TEST_F(ModelFileTest, ASingleLevelGoesWhereTheCallerSaysWithItsSwitchValue) {
  // Versions before 106 take the caller's switch value; a value near 0 becomes 1.
  CModel* old = CModelUtil::LoadModel("v105.rsm", 2, 0.5f);
  ASSERT_NE(old, nullptr);
  // The only level went to slot 2, so slot 0 stays empty.
  EXPECT_EQ(old->GetRootLodModel(0), nullptr);
  ASSERT_NE(old->GetRootLodModel(2), nullptr);
  EXPECT_FLOAT_EQ(old->lodSwitch[2], 0.5f);
  CModel* zero = CModelUtil::LoadModel("v105.rsm", 1, 0.0f);
  ASSERT_NE(zero, nullptr);
  EXPECT_FLOAT_EQ(zero->lodSwitch[1], 1.0f);
  // Version 106 with one level keeps the file's switch value at the caller's level.
  CModel* current = CModelUtil::LoadModel("v106.rsm", 3, 7.0f);
  ASSERT_NE(current, nullptr);
  ASSERT_NE(current->GetRootLodModel(3), nullptr);
  // The caller's 7 is ignored, which the differing value makes visible.
  EXPECT_FLOAT_EQ(current->lodSwitch[3], 1.0f);
}

// The requested level 2 does not shift anything: the dump equals the one expected from an ordinary
// load.
TEST_F(ModelFileTest, ThreeLevelsLoadedAsOneLevelAreReportedAndStillFillLevelsZeroToTwo) {
  AssertCapture asserts;
  CModel* m = CModelUtil::LoadModel("n3.rsm", 2);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(asserts.sawMessage("Tried to load multiLOD model into single LOD"));
  EXPECT_TRUE(asserts.sawExpression("lod==0"));
  EXPECT_EQ(dumpModel(m), expected("n3"));
}

// The z translation tells the two files apart, 1 in the _med file and 2 in the plain one, so both
// the name opened and the contents loaded are checked. Quality 0 ends at _med because there is no
// _low file.
TEST_F(ModelFileTest, RenderQualityChoosesTheSibling) {
  const struct {
    std::int32_t quality;
    const char* opened;
    float z;
  } cases[] = {{0, "sib_med.rsm", 1.0f}, {1, "sib_med.rsm", 1.0f}, {2, "sib.rsm", 2.0f}};
  CBaseFile::SetOpenObserver(&recordOpen);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quality);
    g_opened.clear();
    SetRenderQuality(c.quality);
    CModel* m = CModelUtil::LoadModel("sib.rsm");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(lastModelOpened(), c.opened);
    EXPECT_FLOAT_EQ(m->GetRootLodModel(0)->local.translation.z, c.z);
  }
  // With neither sibling there, quality 0 falls back to the name itself.
  g_opened.clear();
  SetRenderQuality(0);
  ASSERT_NE(CModelUtil::LoadModel("v104.rsm"), nullptr);
  // Quality 0 tries _low, then _med, then the plain name. The exact list also shows that nothing
  // is opened twice.
  EXPECT_EQ(g_opened, (std::vector<std::string>{"v104_low.rsm", "v104_med.rsm", "v104.rsm"}));
}

// An unknown class is no reason to refuse the file: the model still loads, with the class
// replaced.
TEST_F(ModelFileTest, AnUnknownClassIsReportedAndTheDefaultClassUsed) {
  AssertCapture asserts;
  CModel* m = CModelUtil::LoadModel("unknownclass.rsm");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(asserts.sawMessage("Unknown class name, check classdef file nosuchclass"));
  EXPECT_EQ(m->classId, ModelClassManager::GetDefaultClassId());
}

TEST_F(ModelFileTest, LoadFlagsForNodesAndTheDefaultClass) {
  CModel* tool = CModelUtil::LoadModel("v106.rsm", 0, 1.0f, nullptr, CModelUtil::LOAD_TOOL);
  ASSERT_NE(tool, nullptr);
  EXPECT_TRUE(tool->flags & CModel::TOOL);
  // Follows first children only. The comparison is for equality, so TOOL has to be the only flag
  // on each element visited.
  for (const CModelElement* e = tool->GetRootLodModel(0); e; e = e->firstChild)
    EXPECT_EQ(e->flags, CModelElement::TOOL);
  CModel* plain = CModelUtil::LoadModel("v106.rsm", 0, 1.0f, nullptr, CModelUtil::LOAD_DEFAULT_CLASS);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->classId, ModelClassManager::GetDefaultClassId());
  // Asking for the default class also leaves the root without an animation node.
  EXPECT_EQ(plain->GetRootLodModel(0)->animNodeId, CModelElement::NO_ANIM_NODE);
}

TEST_F(ModelFileTest, AnExistingModelIsFilledInPlace) {
  CModel* given = CreateModel();
  ASSERT_NE(given, nullptr);
  // Leftover bits in the given model, which must not keep the load from giving the tree the writer
  // describes.
  given->flags = 0xFF;
  EXPECT_EQ(CModelUtil::LoadModel("v106.rsm", 0, 1.0f, given), given);
  EXPECT_EQ(dumpModel(given), expected("v106"));
  // Still one model, so the loader filled the one it was given and made no second.
  EXPECT_EQ(ModelManager::GetNumModels(), 1u);
}

// Cuts at every length from 0 to one byte short of the whole, so the end of the file falls on each
// field boundary and inside each field of these files.
TEST_F(ModelFileTest, EveryTruncationIsRefusedWithNothingLeft) {
  for (const char* name : {"v101", "v103", "v106", "n3"}) {
    const std::string whole = bytes(name);
    // An empty string would run the inner loop zero times and let the test pass without checking
    // anything.
    ASSERT_FALSE(whole.empty());
    for (std::size_t length = 0; length < whole.size(); ++length) {
      SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(length));
      dir.writeFile("cut.rsm", whole.substr(0, length));
      // Created anew for each length, so the reports of one cut do not pile up on the next.
      AssertCapture asserts;
      EXPECT_EQ(CModelUtil::LoadModel("cut.rsm"), nullptr);
      EXPECT_TRUE(nothingLeft());
    }
  }
}

// The lying files hold counts or sizes that the data does not bear out; each has to be refused
// with a message naming it and nothing left allocated.
TEST_F(ModelFileTest, LyingCountsAndDeepNestingAreRefused) {
  for (const char* name : {"lie_levels", "lie_children", "lie_chunksize", "lie_chunkcount", "lie_namelength", "deep"}) {
    SCOPED_TRACE(name);
    expectRefused(name, std::string(name) + ".rsm");
  }
  AssertCapture asserts;
  EXPECT_EQ(CModelUtil::LoadModel("deep.rsm"), nullptr);
  // Shows that it was the depth limit that stopped the load, and not some other check.
  EXPECT_TRUE(asserts.sawExpression("depth < CModelUtil::MAX_ELEMENT_DEPTH"));
}

TEST_F(ModelFileTest, AModelFromAnElementHoldsThatElementAlone) {
  CModel* source = CModelUtil::LoadModel("v105.rsm");
  ASSERT_NE(source, nullptr);
  // Set by hand so that the flag comparison below has a known bit to carry over.
  source->flags |= CModel::LIT;
  CModel* made = nullptr;
  ASSERT_TRUE(CModelUtil::CreateModelFromElement(source, &made, "arm"));
  ASSERT_NE(made, nullptr);
  const CModelElement* e = made->GetRootLodModel(0);
  ASSERT_NE(e, nullptr);
  // The element is cut loose from its child, its sibling and its animation node, but keeps its own
  // local transform.
  EXPECT_EQ(e->firstChild, nullptr);
  EXPECT_EQ(e->nextSibling, nullptr);
  EXPECT_EQ(e->animNodeId, CModelElement::NO_ANIM_NODE);
  EXPECT_FLOAT_EQ(e->local.translation.x, 1.0f);
  EXPECT_EQ(made->lodSwitch[0], 0.0f);
  EXPECT_EQ(made->numAnimNodes, 0u);
  EXPECT_EQ(made->flags, source->flags);
  EXPECT_EQ(made->classId, source->classId);

  AssertCapture asserts;
  CModel* none = nullptr;
  // Two different failures follow: "tail" is not in the class rig at all, while "leg" gets past
  // the rig and is missing only from the small model. Neither writes the output pointer.
  EXPECT_FALSE(CModelUtil::CreateModelFromElement(source, &none, "tail"));
  EXPECT_TRUE(asserts.sawMessage("Failed to find element tail in class rig"));
  CModel* small = CModelUtil::LoadModel("v106.rsm");
  ASSERT_NE(small, nullptr);
  EXPECT_FALSE(CModelUtil::CreateModelFromElement(small, &none, "leg"));
  EXPECT_TRUE(asserts.sawMessage("Could not find element leg in model " + std::to_string(small->id)));
  EXPECT_EQ(none, nullptr);
}

TEST_F(ModelFileTest, MeshElementsAsToolObjectsLoadTheTreeTheWriterWrote) {
  // Tool objects read the mesh data blocks without a device; before 102 a mesh has radius 100.
  for (const char* name : {"mesh100", "mesh101", "mesh103", "mesh105", "mesh106", "mesh107", "draw"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string("data\\models\\") + name + ".rsm";
    CModel* m = CModelUtil::LoadModel(path.c_str(), 0, 1.0f, nullptr, CModelUtil::LOAD_TOOL);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(dumpModel(m), dir.readFile(std::string("data/models/") + name + ".expect"));
    for (const CModelElement* e = m->GetRootLodModel(0); e; e = e->firstChild) EXPECT_TRUE(e->flags & CModelElement::TOOL);
    // Guards against a fixture without meshes, which would match its dump and prove nothing about
    // mesh data.
    EXPECT_GT(m->meshElementCount, 0u);
    DestroyModel(m, true);
    EXPECT_TRUE(nothingLeft());
  }
}

TEST_F(ModelFileTest, TheHeaderReaderLeavesTheFileAtTheFirstMeshBlock) {
  // Version 100 files hold a name in every element record, the first root's too.
  for (const char* name : {"mesh100", "mesh101", "mesh103", "mesh105", "mesh106"}) {
    SCOPED_TRACE(name);
    CBaseFile file;
    std::uint32_t version = 0;
    const std::string path = std::string("data\\models\\") + name + ".rsm";
    ASSERT_TRUE(CModelUtil::ReadModelFileHeader(path.c_str(), &file, &version));
    // Skips the four letters of "mesh", so "mesh103" gives 103.
    EXPECT_EQ(version, static_cast<std::uint32_t>(std::atoi(name + 4)));
    // The writer records where the first mesh block starts. A header field read too long or too
    // short in any of these versions would move the position away from it.
    EXPECT_EQ(file.GetPosition(),
              static_cast<std::uint32_t>(std::stoul(dir.readFile(std::string("data/models/") + name + ".offset"))));
    // On success the file is left open for reading on, so closing it is the caller's task.
    file.Close();
  }
}

TEST_F(ModelFileTest, TheHeaderReaderRefusesARootThatIsNoMesh) {
  CBaseFile file;
  std::uint32_t version = 0;
  EXPECT_FALSE(CModelUtil::ReadModelFileHeader("v106.rsm", &file, &version));
  // The version is filled in even on refusal, because it is read before the root is examined.
  EXPECT_EQ(version, 106u);
  // Unlike the successful case, a refusal closes the file itself.
  EXPECT_FALSE(file.IsOpen());
}

}  // namespace

}  // namespace model_file_test
