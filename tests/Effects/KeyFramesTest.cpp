// Keyframe tracks: reading them from key lists, stepping on shared frames, the key limit,
// and random key sets against an independent numpy reference.
#include "Effects/KeyFrames.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/blockFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace key_frames_test {

using testing_support::AssertCapture;

namespace {

// Parses text into a block that the caller owns, or gives null when parsing fails. The parser
// takes a pointer to non-const characters that it can move, so it works on a copy with its own
// terminator.
std::unique_ptr<CBlock> parse(const std::string& text) {
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back('\0');
  char* p = copy.data();
  CBlock* block = nullptr;
  if (!parseBlock(&p, &block, 0, 64)) return nullptr;
  return std::unique_ptr<CBlock>(block);
}

// A kind block with one key list of (time, value) entries.
std::string keyList(const std::string& name, const std::vector<std::string>& entries) {
  // The list sits one level below the kind block, with one "key" block per entry; with no entries
  // the list is present but empty.
  std::string text = "kind\n{\n  " + name + "\n  {\n";
  for (const std::string& e : entries) text += "    key\n    {\n" + e + "    }\n";
  return text + "  }\n}\n";
}

// Nine significant digits are enough for a float to be read back unchanged, so the time does not
// shift into another frame on its way through the text.
std::string entry(const std::string& key, float time, const std::string& value) {
  char line[128];
  std::snprintf(line, sizeof(line), "      time %.9g\n      %s %s\n", time, key.c_str(), value.c_str());
  return line;
}

// The fallback of 7 differs from the key values used in the tests, so a result of 7 shows that the
// default was taken. Null means that the text did not parse.
std::unique_ptr<ScalarKeyFrames> scalarTrack(const std::string& text, std::int32_t lifespan, float fallback = 7.0f) {
  auto block = parse(text);
  if (!block) return nullptr;
  return std::unique_ptr<ScalarKeyFrames>(ReadScalarTrack(block.get(), "alphakeys", "alpha", lifespan, fallback));
}

}  // namespace

TEST(KeyFramesTest, LinearByAgeBetweenKeysRead) {
  AssertCapture asserts;
  // The first and last times are ignored: the keys sit at frames 0 and lifespan - 1.
  auto track = scalarTrack(keyList("alphakeys",
                                   {entry("alpha", 0.3f, "10"), entry("alpha", 0.5f, "20"), entry("alpha", 0.2f, "40")}),
                           11);
  ASSERT_TRUE(track);
  ASSERT_EQ(track->GetNumFrames(), 3);
  // The middle time is scaled by the lifespan and cut to a whole frame: 0.5 * 11 = 5.5 gives 5.
  EXPECT_EQ(track->GetFrame(1), 5);
  EXPECT_EQ(track->GetFrame(2), 10);
  // Age 3 lies 3/5 of the way from 10 to 20, so 16; age 8 lies 3/5 of the way from 20 to 40, so
  // 32. A negative age takes the first value.
  const std::pair<int, float> cases[] = {{-4, 10}, {0, 10}, {3, 16}, {5, 20}, {8, 32}, {10, 40}};
  for (auto [age, value] : cases) EXPECT_FLOAT_EQ(track->GetValue(age), value) << age;
  EXPECT_EQ(asserts.count(), 0u);
}

TEST(KeyFramesTest, DefaultsSingleEntryAndEmptyLists) {
  AssertCapture asserts;
  // A missing list is quiet and gives the fallback for the whole life, while a list that is
  // present but has fewer than two keys is reported.
  auto none = scalarTrack("kind\n{\n  count 1\n}\n", 20);
  auto empty = scalarTrack("kind\n{\n  alphakeys\n  {\n  }\n}\n", 20);
  ASSERT_TRUE(none && empty);
  EXPECT_EQ(asserts.count(), 1u);  // only the empty list
  EXPECT_TRUE(asserts.sawExpression("numKeys>=2"));
  asserts.clear();
  // One key is too few and is reported, yet its value 33 is used for the whole life instead of the
  // fallback.
  auto single = scalarTrack(keyList("alphakeys", {entry("alpha", 0.5f, "33")}), 20);
  ASSERT_TRUE(single);
  EXPECT_TRUE(asserts.sawExpression("numKeys>=2"));
  for (int age : {0, 7, 19}) {
    EXPECT_EQ(none->GetValue(age), 7.0f);
    EXPECT_EQ(empty->GetValue(age), 7.0f);
    EXPECT_EQ(single->GetValue(age), 33.0f);
  }
  // Never-expiring particles stay at age 0 and show the first value.
  auto forever = scalarTrack(keyList("alphakeys", {entry("alpha", 0, "1"), entry("alpha", 1, "9")}), -1);
  EXPECT_EQ(forever->GetValue(0), 1.0f);
}

TEST(KeyFramesTest, KeysOutsideTheLifeAreReportedAndStoredInOrder) {
  AssertCapture asserts;
  // 0.99 * 50 = 49.5 is cut to frame 49, which is the end frame. The check wants a frame strictly
  // before the end, so the key is reported but still stored.
  auto track = scalarTrack(
      keyList("alphakeys", {entry("alpha", 0, "0"), entry("alpha", 0.99f, "5"), entry("alpha", 1, "100")}), 50);
  ASSERT_TRUE(track);
  EXPECT_TRUE(asserts.sawExpression("time<m_endFrame"));
  ASSERT_EQ(track->GetNumFrames(), 3);
  // Frame 49 is the end frame: the new key goes after the last one.
  EXPECT_EQ(track->GetFrame(1), 49);
  EXPECT_EQ(track->GetKeyValue(1), 100.0f);
  EXPECT_EQ(track->GetKeyValue(2), 5.0f);
  // Two keys now share frame 49, and the first of them answers.
  EXPECT_EQ(track->GetValue(49), 100.0f);
  asserts.clear();
  // The same at the other end: a key on frame 0 is reported and placed after the first key, whose
  // value keeps answering at age 0.
  ScalarKeyFrames low(10, 0.0f, 9.0f);
  low.AddKey(0, 3.0f);
  EXPECT_TRUE(asserts.sawExpression("time>0"));
  EXPECT_EQ(low.GetFrame(1), 0);
  EXPECT_EQ(low.GetValue(0), 0.0f);  // the first of the shared frame
}

// Two keys on one frame make a jump. Up to and including that frame the first one counts; after it
// the track runs on from the last. The end frame is 20.
TEST(KeyFramesTest, SharedFramesStep) {
  ScalarKeyFrames track(21, 0.0f, 0.0f);
  track.AddKey(10, 50.0f);
  track.AddKey(10, 80.0f);
  EXPECT_EQ(track.GetValue(10), 50.0f);
  // From the last of the pair down to the end: 80 at 10, 0 at 20.
  EXPECT_FLOAT_EQ(track.GetValue(15), 40.0f);
  // Halfway from 0 at frame 0 to the first of the pair, 50 at frame 10.
  EXPECT_FLOAT_EQ(track.GetValue(5), 25.0f);
}

TEST(KeyFramesTest, NinthKeyRefusedAndBeyondTheEndHoldsTheLastValue) {
  AssertCapture asserts;
  VectorKeyFrames track(100, Vector3(0, 0, 0), Vector3(1, 2, 3));
  // The track starts with its two end keys, so six more fill the eight places. The seventh call,
  // for frame 70, is refused with one report, and the end key stays last.
  for (int k = 1; k <= 7; ++k) track.AddKey(10 * k, Vector3(float(k), 0, 0));
  EXPECT_EQ(track.GetNumFrames(), 8);
  EXPECT_EQ(asserts.count(), 1u);
  EXPECT_TRUE(asserts.sawExpression("m_numFrames<8"));
  EXPECT_EQ(track.GetFrame(6), 60);
  EXPECT_EQ(track.GetFrame(7), 99);
  asserts.clear();
  // Age 500 is far past the end frame 99: no segment holds it, so the lookup is reported and the
  // last key's value is returned.
  const Vector3 past = track.GetValue(500);
  EXPECT_TRUE(asserts.sawExpression("i<m_numFrames"));
  EXPECT_EQ(past.x, 1.0f);
  EXPECT_EQ(past.z, 3.0f);
}

TEST(KeyFramesTest, VectorAndDegreeValues) {
  auto block = parse(keyList("colourkeys", {entry("colour", 0, "0,10,20"), entry("colour", 1, "100,110,120")}) +
                     "");
  ASSERT_TRUE(block);
  std::unique_ptr<VectorKeyFrames> colour(ReadVectorTrack(block.get(), "colourkeys", "colour", 11, Vector3()));
  // Frame 5 is halfway through 0..10, and each component is interpolated by itself: z is (20 +
  // 120) / 2 = 70.
  const Vector3 mid = colour->GetValue(5);
  EXPECT_FLOAT_EQ(mid.x, 50.0f);
  EXPECT_FLOAT_EQ(mid.z, 70.0f);
  auto angles = parse(keyList("anglekeys", {entry("angle", 0, "90"), entry("angle", 0.5, "180"), entry("angle", 1, "-90")}));
  std::unique_ptr<ScalarKeyFrames> angle(
      ReadScalarTrack(angles.get(), "anglekeys", "angle", 11, 0.0f, KeyValueForm::Degrees));
  EXPECT_FLOAT_EQ(angle->GetValue(0), 90 * 0.017453292f);
  // The Degrees form stores radians, so the factor is pi / 180. The middle key falls on frame 5
  // (0.5 * 11 cut down), so no interpolation is involved here.
  EXPECT_FLOAT_EQ(angle->GetValue(5), 180 * 0.017453292f);
}

#if defined(QUARNEL_NUMPY_PYTHON) && defined(QUARNEL_KEYFRAME_ORACLE)
// Builds 60 random tracks and writes the same keys to a file for the reference script, one line
// per track. Its output is then compared age by age, so rows and tracks must stay in the same
// order.
TEST(KeyFramesTest, RandomKeySetsMatchTheNumpyReference) {
  testing_support::ScratchDir dir;
  std::mt19937 rng(33);
  std::ostringstream input;
  std::vector<std::unique_ptr<ScalarKeyFrames>> tracks;
  std::vector<int> lifespans;
  for (int set = 0; set < 60; ++set) {
    const int lifespan = std::uniform_int_distribution<int>(3, 200)(rng);
    // At most six, since the two end keys take the other two of a track's eight places.
    const int middles = std::uniform_int_distribution<int>(0, 6)(rng);
    std::uniform_real_distribution<float> value(-500.0f, 500.0f);
    const float first = value(rng), last = value(rng);
    std::vector<std::string> entries{entry("alpha", 0, std::to_string(first))};
    char line[64];
    std::snprintf(line, sizeof(line), "%d %.9g %.9g", lifespan, first, last);
    input << line;
    for (int k = 0; k < middles; ++k) {
      // Frames 1 .. lifespan - 2, some repeated; the time sits inside its frame.
      int frame = std::uniform_int_distribution<int>(1, std::max(1, lifespan - 2))(rng);
      // About a quarter of the later keys are drawn again from the lower half of the range, which
      // makes shared frames, and so jumps, more frequent.
      if (k > 0 && rng() % 4 == 0) frame = std::uniform_int_distribution<int>(1, std::max(1, lifespan - 2))(rng) / 2 + 1;
      if (frame > lifespan - 2) continue;
      // The half puts the time in the middle of its frame, away from the edges where rounding
      // could move it. For frame 5 of 11 it is 0.5, which scales back to 5.5 and is cut to 5.
      const float time = (static_cast<float>(frame) + 0.5f) / static_cast<float>(lifespan);
      const float v = value(rng);
      std::snprintf(line, sizeof(line), " %.9g %.9g", time, v);
      input << line;
      entries.push_back(entry("alpha", time, std::to_string(v)));
    }
    entries.push_back(entry("alpha", 1, std::to_string(last)));
    input << "\n";
    tracks.push_back(scalarTrack(keyList("alphakeys", entries), lifespan));
    lifespans.push_back(lifespan);
  }
  dir.writeFile("keys.txt", input.str());
  const std::string command = std::string(QUARNEL_NUMPY_PYTHON) + " " + QUARNEL_KEYFRAME_ORACLE + " < " +
                              dir.path() + "/keys.txt > " + dir.path() + "/values.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::istringstream out(dir.readFile("values.txt"));
  for (std::size_t set = 0; set < tracks.size(); ++set) {
    ASSERT_TRUE(tracks[set]);
    std::string row;
    ASSERT_TRUE(std::getline(out, row));
    std::istringstream values(row);
    for (int age = 0; age < lifespans[set]; ++age) {
      double expected = 0;
      ASSERT_TRUE(values >> expected);
      // The track's values were written with six decimals and the reference's with nine digits,
      // and the track works in floats, so the match is within a small absolute and relative
      // margin.
      EXPECT_NEAR(tracks[set]->GetValue(age), expected, 1e-3 + 1e-5 * std::abs(expected)) << set << " age " << age;
    }
  }
}
#endif

}  // namespace key_frames_test
