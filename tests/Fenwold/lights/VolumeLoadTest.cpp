// The cloud description parser: records filled in file order, "pos" and "random" placing,
// the spacing rule with x and y wrapped and its time budget, and the reported faults.
#include "Fenwold/lights/Volume.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "VolumeModels.h"
#include "platform/crt/Crt.h"
#include "platform/crt/RandSequence.h"
#include "utility/VisualRandom.h"
#include "platform/win32/Win32Clock.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/iniManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace volume_load_test {

namespace {

// A clock that moves on one millisecond each time it is read, so that a placement that can
// never be satisfied runs out of its budget after a known number of draws.
class SteppingClock final : public platform::Clock {
 public:
  DWORD milliseconds() override { return now_++; }
  void sleep(DWORD ms) override { now_ += ms; }

 private:
  DWORD now_ = 5000;
};

float wrappedDistance(const Vector3& a, const Vector3& b) {
  float dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
  if (dx > 38400.0f) dx = 76800.0f - dx;
  if (dy > 38400.0f) dy = 76800.0f - dy;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// How many values the visual generator has given since it was seeded with seed.
int drawsSince(unsigned seed) {
  const int next = visualRand();
  crt::RandSequence replay(seed);
  for (int n = 0; n < 100000; ++n)
    if (replay.next() == next) return n;
  return -1;
}

}  // namespace

class VolumeLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetVolume();
    ASSERT_TRUE(volume_test::startModels());
    platform::setClock(&clock);
    // Told apart by their switch values.
    dir.writeFile("data/models/volumefog/puff.rsm", volume_test::nodeModelFile(2.0f));
    dir.writeFile("data/models/volumefog/wisp.rsm", volume_test::nodeModelFile(4.0f));
  }
  void TearDown() override {
    resetVolume();
    // The release gave back every model with its elements and every instance.
    EXPECT_TRUE(volume_test::nothingLeft());
    volume_test::stopModels();
    platform::resetClock();
  }

  void load(const std::string& text) {
    dir.writeFile("data/levels/clouds.txt", text);
    std::snprintf(Volume.FileName, sizeof Volume.FileName, "data\\levels\\clouds.txt");
    Volume.Load();
  }

  static std::string block(const std::string& name, const std::string& data, const std::string& instances,
                           int vertices, int count) {
    return "[model]\nname " + name + "\nvertices " + std::to_string(vertices) + "\ninstances " +
           std::to_string(count) + "\n[data]\n" + data + "[end]\n[instances]\n" + instances + "[end]\n[end]\n";
  }

  testing_support::ScratchDir dir;
  platform::VirtualClock clock{1000};
};

TEST_F(VolumeLoadTest, TwoModelBlocksFillTheirRecordsInFileOrder) {
  testing_support::AssertCapture asserts;
  load("NumModels 2\n\n" +
       block("data\\models\\volumefog\\puff.rsm", "pos 1 2 3\n  POS -4 5.5 6\n", "pos 100 200 300\n", 2, 1) +
       "\n" + block("data\\models\\volumefog\\wisp.rsm", "pos 7 8 9\n", "pos 10 20 30\npos 40 50 60\n", 1, 2));
  EXPECT_EQ(asserts.count(), 0u) << (asserts.count() ? asserts.failures()[0].expression : "");
  ASSERT_EQ(Volume.Models, 2);
  const TVolumeModel& first = Volume.Model[0];
  const TVolumeModel& second = Volume.Model[1];
  ASSERT_NE(first.BaseModel, nullptr);
  ASSERT_NE(second.BaseModelInst, nullptr);
  EXPECT_EQ(first.BaseModel->lodSwitch[0], 2.0f);
  EXPECT_EQ(second.BaseModel->lodSwitch[0], 4.0f);
  EXPECT_EQ(first.BaseModelInst->GetModel(), first.BaseModel);
  EXPECT_EQ(second.BaseModelInst->GetModel(), second.BaseModel);
  EXPECT_EQ(ModelManager::GetNumModels(), 2u);
  EXPECT_EQ(ModelManager::GetNumInstances(), 2u);
  // The root element, which the file turned, moved and halved, is put back to identity, no
  // translation and unit scale.
  for (const TVolumeModel* record : {&first, &second}) {
    const CModelElement* root = record->BaseModel->GetRootLodModel(0);
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(root->local.rotation.M[i], (i % 4 == 0) ? 1.0f : 0.0f) << i;
    EXPECT_EQ(root->local.translation.x, 0.0f);
    EXPECT_EQ(root->local.translation.y, 0.0f);
    EXPECT_EQ(root->local.translation.z, 0.0f);
    EXPECT_EQ(root->local.scale.x, 1.0f);
    EXPECT_EQ(root->local.scale.y, 1.0f);
    EXPECT_EQ(root->local.scale.z, 1.0f);
  }
  ASSERT_EQ(first.Vertices, 2);
  EXPECT_EQ(first.Vertex[1].x, -4.0f);
  EXPECT_EQ(first.Vertex[1].y, 5.5f);
  EXPECT_EQ(first.Vertex[1].z, 6.0f);
  ASSERT_EQ(first.Instances, 1);
  EXPECT_EQ(first.Instance[0].z, 300.0f);
  ASSERT_EQ(second.Instances, 2);
  EXPECT_EQ(second.Instance[1].x, 40.0f);
  EXPECT_EQ(second.Vertex[0].z, 9.0f);
}

TEST_F(VolumeLoadTest, RandomPlacesPositionsApartWithinTheBounds) {
  seedVisualRand(77);
  crt::srand(5);
  testing_support::AssertCapture asserts;
  load("nummodels 1\n" +
       block("data\\models\\volumefog\\puff.rsm", "pos 0 0 0\n", "random 3 0 76800 0 76800 5000 5000\n", 1, 3));
  EXPECT_EQ(asserts.count(), 0u);
  ASSERT_EQ(Volume.Models, 1);
  const TVolumeModel& m = Volume.Model[0];
  ASSERT_EQ(m.Instances, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m.Instance[i].z, 5000.0f);
    EXPECT_GE(m.Instance[i].x, 0.0f);
    EXPECT_LE(m.Instance[i].x, 76800.0f);
    for (int j = 0; j < i; ++j) EXPECT_GE(wrappedDistance(m.Instance[i], m.Instance[j]), 4000.0f) << i << " " << j;
  }
  // Fog is only seen: its places come from the visual generator, the game's is untouched.
  EXPECT_EQ(crt::rand(), crt::RandSequence(5).next());
  // The first draw is x = r (76800) / 32767, y likewise, z the fixed bound.
  const float r = static_cast<float>(crt::RandSequence(77).next());
  EXPECT_FLOAT_EQ(m.Instance[0].x, r * 76800.0f * (1.0f / 32767.0f));
}

TEST_F(VolumeLoadTest, PlacementGivesUpAfterItsTimeBudgetAndTakesTheLastDraw) {
  SteppingClock stepping;
  platform::setClock(&stepping);
  struct Case {
    const char* name;
    const char* instances;
    int draws;  // values the generator gave for the random line
  };
  // Near the opposite corner of a placed instance: apart only when x and y are not wrapped.
  // In a 100-unit box nothing is ever 4000 apart. Each draw is three values, and a
  // placement that cannot succeed draws 10 times before the 10 ms have passed (from the
// visual generator: fog is only seen).
  const Case cases[] = {
      {"across the wrap", "pos 100 100 0\nrandom 1 76000 76800 76000 76800 0 0\n", 30},
      {"crowded box", "random 3 0 100 0 100 0 0\n", 3 + 30 + 30},
      {"far apart", "pos 100 100 0\nrandom 1 30000 40000 30000 40000 0 0\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetVolume();
    seedVisualRand(1234);
    testing_support::AssertCapture asserts;
    const int count = std::string(c.instances).find("random 3") != std::string::npos ? 3 : 2;
    load("nummodels 1\n" + block("data\\models\\volumefog\\puff.rsm", "pos 0 0 0\n", c.instances, 1, count));
    EXPECT_EQ(asserts.count(), 0u);
    EXPECT_EQ(drawsSince(1234), c.draws);
    ASSERT_EQ(Volume.Models, 1);
    const Vector3& last = Volume.Model[0].Instance[count - 1];
    EXPECT_GE(last.x, 0.0f);
    EXPECT_LE(last.y, 76800.0f);
  }
}

TEST_F(VolumeLoadTest, FaultsAreReportedAndNothingIsWrittenOutOfBounds) {
  const std::string puff = "data\\models\\volumefog\\puff.rsm";
  const std::string good = block(puff, "pos 0 0 0\n", "pos 1 1 1\n", 1, 1);
  struct Case {
    std::string text;
    const char* expression;  // the first report expected
    int models;              // Models afterwards
  };
  const Case cases[] = {
      // Blocks beyond the declared count are refused and the rest of the file is ignored.
      {"nummodels 1\n" + good + good + "garbage\n", "CurrentModel < Models", 1},
      {"nummodels 0\n", "Value > 0", -1},
      {"nummodels 300\n", "Value <= MAX_VOLUME_MODELS", -1},
      {"nummodels 1\nnummodels 1\n" + good, "Model == NULL", 1},
      {"[model]\nname " + puff + "\n[end]\n", "Model != NULL", -1},
      {"nummodels 2\n" + good, "CurrentModel == Models", 2},
      {"nummodels 1\n[model]\n", "State == LVSGlobal", 1},
      {"nummodels 1\nfog on\n" + good, "Processed", 1},
      {"nummodels 1\n" + block(puff, "pos 0 0 0\npos 1 1 1\n", "pos 1 1 1\n", 1, 1),
       "CurrentVertex < Model[CurrentModel].Vertices", 1},
      {"nummodels 1\n" + block(puff, "", "pos 1 1 1\n", 1, 1), "CurrentVertex == Model[CurrentModel].Vertices", 1},
      {"nummodels 1\n" + block(puff, "pos 0 0 0\n", "random 2 0 1 0 1 0 1\n", 1, 1),
       "CurrentInstance + Value <= Model[CurrentModel].Instances", 1},
      {"nummodels 1\n" + block(puff, "pos 0 0 0\n", "random 2147483647 0 1 0 1 0 1\n", 1, 1),
       "CurrentInstance + Value <= Model[CurrentModel].Instances", 1},
      {"nummodels 1\n" + block(puff, "pos 0 0 0\n", "pos 1 1 1\npos 2 2 2\n", 1, 1),
       "CurrentInstance < Model[CurrentModel].Instances", 1},
      {"nummodels 1\n" + block(puff, "pos 0 0 0\n", "", 1, 1), "CurrentInstance == Model[CurrentModel].Instances", 1},
      {"nummodels 1\n" + block(puff, "pos 0 0 0\n", "pos 1 1 1\n", 1, 100000), "Value <= MAX_VOLUME_POSITIONS", 1},
      {"nummodels 1\n[model]\nname " + puff + "\n[end]\n", "DataProcessed", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    resetVolume();
    testing_support::AssertCapture asserts;
    load(c.text);
    ASSERT_GE(asserts.count(), 1u);
    EXPECT_EQ(asserts.failures()[0].expression, c.expression);
    EXPECT_EQ(Volume.Models, c.models);
  }
}

TEST_F(VolumeLoadTest, ASecondNameInABlockReplacesTheFirstModel) {
  load("nummodels 1\n[model]\nname data\\models\\volumefog\\puff.rsm\n" +
       block("data\\models\\volumefog\\wisp.rsm", "pos 0 0 0\n", "pos 1 1 1\n", 1, 1).substr(8));
  ASSERT_EQ(Volume.Models, 1);
  EXPECT_EQ(Volume.Model[0].BaseModel->lodSwitch[0], 4.0f);
  // The first model went with its element and its instance.
  EXPECT_EQ(ModelManager::GetNumModels(), 1u);
  EXPECT_EQ(ModelManager::GetNumInstances(), 1u);
  EXPECT_EQ(ModelManager::GetNumElements(), 1u);
}

TEST_F(VolumeLoadTest, AModelThatCannotBeLoadedIsReportedAndTheRecordStillFilled) {
  testing_support::AssertCapture asserts;
  load("nummodels 1\n" + block("data\\models\\volumefog\\missing.rsm", "pos 0 0 0\n", "pos 1 1 1\n", 1, 1));
  EXPECT_TRUE(asserts.sawExpression("Model[CurrentModel].BaseModel"));
  EXPECT_TRUE(asserts.sawExpression("Model[CurrentModel].BaseModelInst"));
  EXPECT_FALSE(asserts.sawExpression("CurrentModel == Models"));
  ASSERT_EQ(Volume.Models, 1);
  EXPECT_EQ(Volume.Model[0].BaseModel, nullptr);
  EXPECT_EQ(Volume.Model[0].BaseModelInst, nullptr);
  EXPECT_EQ(Volume.Model[0].Instance[0].x, 1.0f);
  EXPECT_EQ(ModelManager::GetNumInstances(), 0u);
  // A record without a model is scrolled but never drawn.
  Volume.Update();
}

TEST_F(VolumeLoadTest, NoDescriptionMeansNoFog) {
  testing_support::AssertCapture asserts;
  Volume.Load();  // no name
  EXPECT_EQ(Volume.Models, 0);
  std::snprintf(Volume.FileName, sizeof Volume.FileName, "data\\levels\\absent.txt");
  Volume.Load();
  EXPECT_EQ(Volume.Models, 0);
  // A file without "nummodels" leaves -1; nothing is drawn and release frees nothing.
  load("\n   \n");
  EXPECT_EQ(Volume.Models, -1);
  Volume.Update();
  Volume.Release();
  EXPECT_EQ(Volume.Models, 0);
  EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(VolumeLoadTest, TheLevelSettingNamesTheDescription) {
  dir.writeFile("level.ini", "[VOLUMEMODELS]\nVolumeData = <string> \"data\\levels\\clouds.txt\"\n");
  dir.writeFile("data/levels/clouds.txt", "nummodels 1\n" +
                                              block("data\\models\\volumefog\\puff.rsm", "pos 0 0 0\n", "pos 5 6 7\n", 1, 1));
  CIniManager ini;
  testing_support::AssertCapture asserts;
  Volume.ReadSettings(&ini);
  ASSERT_TRUE(ini.load("level.ini"));
  EXPECT_STREQ(Volume.FileName, "data\\levels\\clouds.txt");
  Volume.Load();
  EXPECT_EQ(asserts.count(), 0u);
  ASSERT_EQ(Volume.Models, 1);
  EXPECT_EQ(Volume.Model[0].Instance[0].y, 6.0f);
}

}  // namespace volume_load_test
