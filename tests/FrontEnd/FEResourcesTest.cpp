// A script's shared resources: the positions file, sample sets and samples reaching the
// audio manager, and the shared model and animation tables.
#include "FrontEndFixture.h"
#include "utility/blockFile.h"

namespace fe_resources_test {

using namespace fe_test;

namespace {

const char* const MENU = "data\\frontend\\menu\\menu.fe";

TEST_F(FrontEndTest, PositionsFileEntriesAnyCaseFirstWins) {
  // Commas, spaces and tabs all separate values, and comment and blank lines make no entry. The
  // repeated menubox is stored too, which is why four entries are counted below; only the lookup
  // prefers the first.
  dir.writeFile("data/frontend/boxes.pos",
                "; a comment\n// another\n   \t\nMenuBox, 10, 20, 110, 40\nmenubox 1 2 3 4\n"
                "Tabs\t1.5\t-2\t3e1\t4\nShort 5 6\n");
  std::snprintf(fe.PosFile, sizeof fe.PosFile, "%s", "data\\frontend\\boxes.pos");
  fe.LoadPositions();
  EXPECT_EQ(fe.PosElement.size(), 4u);
  struct Case {
    const char* name;
    bool found;
    float v[4];
  };
  const Case cases[] = {{"MenuBox", true, {10, 20, 110, 40}},
                        {"MENUBOX", true, {10, 20, 110, 40}},
                        {"tabs", true, {1.5f, -2, 30, 4}},
                        {"Short", true, {5, 6, 0, 0}},  // the missing values read 0
                        {"a", false, {}}};
  for (const Case& c : cases) {
    // Filled with -9 so that the zeros expected for Short must have been written by the lookup.
    float v[4] = {-9, -9, -9, -9};
    EXPECT_EQ(fe.FindPosition(c.name, v), c.found) << c.name;
    for (int i = 0; c.found && i < 4; ++i) EXPECT_EQ(v[i], c.v[i]) << c.name << " " << i;
  }
  // Short is the one line with too few values; that is reported, but the entry stays.
  EXPECT_TRUE(capture.sawExpression("Token != NULL"));

  // A full table refuses further entries; a missing file leaves the table empty.
  std::string many;
  // 1030 lines are six more than the table holds, and the overflow is reported once, not six
  // times.
  for (int i = 0; i < 1030; ++i) many += "P" + std::to_string(i) + " 1 2 3 4\n";
  dir.writeFile("data/frontend/boxes.pos", many);
  capture.clear();
  fe.LoadPositions();
  EXPECT_EQ(fe.PosElement.size(), 1024u);
  EXPECT_EQ(capture.count(), 1u);
  std::snprintf(fe.PosFile, sizeof fe.PosFile, "%s", "data\\frontend\\none.pos");
  // The table still held 1024 entries, so finding it empty shows that a load discards the old ones
  // even when the file cannot be opened.
  fe.LoadPositions();
  EXPECT_TRUE(fe.PosElement.empty());
  EXPECT_TRUE(capture.sawMessage("Failed to open Pos file <data\\frontend\\none.pos>"));

  // The table lives only while a script loads.
  ASSERT_TRUE(load(MENU));
  float v[4];
  EXPECT_FALSE(fe.FindPosition("MenuBox", v));
}

// Reading a sample set overlays it: a key that is present replaces its field, an absent one keeps
// what the caller had put there. The word none and an unknown name both give -1, but the unknown
// name is also reported.
TEST_F(FrontEndTest, SampleSetKeysChangeOnlyWhatTheyName) {
  ASSERT_TRUE(load(MENU));
  CBlock block("screen");
  block.addString("PressSample", "none");
  block.addString("upsample", "ghost");
  block.addString("leftsample", "CLICK");
  FESampleSet set;
  // Distinct values, so that a field changed by mistake shows up. The three fields named in the
  // block must lose theirs or, for LeftSample, gain index 0, that of click.
  set.RightSample = 7;
  set.DownSample = 8;
  set.BackSample = 9;
  set.ErrorSample = 10;
  set.PressSample = 11;
  set.UpSample = 12;
  fe.ReadSampleSet(&block, &set);
  EXPECT_EQ(set.PressSample, -1);
  EXPECT_EQ(set.UpSample, -1);
  EXPECT_EQ(set.LeftSample, 0);
  EXPECT_EQ(set.RightSample, 7);
  EXPECT_EQ(set.DownSample, 8);
  EXPECT_EQ(set.BackSample, 9);
  EXPECT_EQ(set.ErrorSample, 10);
  EXPECT_TRUE(capture.sawMessage("Sample idghostnot found"));
  clearSampleSet(&set);
  EXPECT_EQ(set.RightSample, -1);
  EXPECT_EQ(fe.FindSample("Click"), 0);
  EXPECT_EQ(fe.FindSample("lost"), -1);  // Sample4 is past the gap
}

TEST_F(FrontEndTest, SamplesAndStreamsReachTheAudioManager) {
  // Set before the script loads; the 0.5 turns up again in the openStream call below.
  fe.StreamVolume = 0.5f;
  ASSERT_TRUE(load(MENU));
  // Drops the calls made while loading, so that the checks see only what PlaySample causes.
  backEnd->calls.clear();
  EXPECT_GE(fe.PlaySample("CLICK"), 0);
  // Volume 1, no loop, the manager's default distances, no submix.
  EXPECT_TRUE(backEnd->called("play 100 1 1 0 250 1e+09 -1 0 1")) << backEnd->lastCall();
  EXPECT_EQ(fe.PlaySample("nope"), -1);
  EXPECT_TRUE(capture.sawMessage("Sample nope Not found"));

  // The commands: a stream opens with the owner's volume and closes again.
  fe.GotoScreen(-1);
  RecordingElement* label = recording(fe, "Title", "label");
  FECommandList list;
  std::int32_t count = 0;
  // The theme is a stream and click a plain sample, so the same two commands must take different
  // routes: open and close for one, play and stop effects for the other.
  FECommand* parsed = label->ParseCommandList("Sample(theme) Sample(click) StopSample(theme) StopSample(click)", "t", &count);
  list.Set(parsed, count);
  ASSERT_EQ(count, 4);
  backEnd->calls.clear();
  fe.QueueCommandList(&list);
  // Queueing alone runs nothing; the commands reach the audio manager here.
  fe.ProcessCommandQueue(false);
  std::string calls;
  for (const std::string& c : backEnd->calls) calls += c + "\n";
  EXPECT_TRUE(backEnd->called("openStream data\\audio\\english\\theme.wma 0.5 0 1")) << calls << reports();
  EXPECT_EQ(backEnd->count("play "), 1);
  EXPECT_EQ(backEnd->count("closeStream"), 1);
  EXPECT_EQ(backEnd->count("stopSampleEffects 100"), 1);

  // Unloading stops whatever still plays and releases the plain samples.
  fe.PlaySample("click");
  backEnd->calls.clear();
  fe.Unload();
  EXPECT_EQ(backEnd->count("stopEffect"), 1);
  EXPECT_TRUE(backEnd->called("releaseSample 100"));
}

TEST_F(FrontEndTest, SharedModelsAndAnimationsLoadOncePerName) {
  ASSERT_TRUE(load(MENU));
  const std::int32_t first = fe.AddRSM("data\\models\\Door.rsm");
  // Remembered so that a second load attempt would show as a further report.
  const std::size_t reports = capture.count();
  EXPECT_GT(reports, 0u);  // no such model: reported, the entry still counts
  EXPECT_EQ(fe.AddRSM("DATA\\MODELS\\door.RSM"), first);
  EXPECT_EQ(capture.count(), reports);  // nothing loaded again
  // A failed load still gets a valid index, so whoever uses GetRSM must be ready for null.
  EXPECT_EQ(fe.GetRSM(first), nullptr);
  const std::int32_t anim = fe.AddAnim("data\\anims\\Open.txt");
  EXPECT_TRUE(capture.sawMessage("Failed to load\ndata\\anims\\Open.txt"));
  EXPECT_EQ(fe.AddAnim("data\\ANIMS\\open.TXT"), anim);
  // Full tables refuse with -1.
  for (int i = static_cast<int>(fe.RSMList.size()); i < MAXRSMS; ++i)
    EXPECT_EQ(fe.AddRSM(("m" + std::to_string(i) + ".rsm").c_str()), i);
  EXPECT_EQ(fe.AddRSM("one.more.rsm"), -1);
  EXPECT_TRUE(capture.sawMessage("Too many frontend RSMS. Increase MAXRSMS and recompile"));
  for (int i = static_cast<int>(fe.Anim.size()); i < MAXANIMS; ++i)
    EXPECT_EQ(fe.AddAnim(("a" + std::to_string(i) + ".txt").c_str()), i);
  EXPECT_EQ(fe.AddAnim("one.more.txt"), -1);
  EXPECT_TRUE(capture.sawMessage("Too many frontend anims. Increase MAXANIMS"));
  // Unloading empties both tables, so indices obtained earlier must not be used afterwards.
  fe.Unload();
  EXPECT_TRUE(fe.RSMList.empty());
  EXPECT_TRUE(fe.Anim.empty());
}

}  // namespace

}  // namespace fe_resources_test
