/*
 * Reads small ini scripts into a CBonedAnimDef and checks which fields change. The record is
 * attached to a reader before the load and finished after it. One record can take several files in
 * turn, and a file overwrites just the fields it names.
 */
#include "animation/BonedAnimDef.h"
#include "utility/iniManager.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace boned_anim_def_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

// Reads one script into the record the way the script reader does.
bool readInto(CBonedAnimDef& def, const char* path) {
  // The reader lives for one call, so the record is attached anew for each file. A failed load
  // returns before finish.
  CIniManager ini;
  def.attach(&ini);
  if (!ini.load(path)) return false;
  def.finish();
  return true;
}

}  // namespace

TEST(BonedAnimDef, StartsEmpty) {
  CBonedAnimDef def;
  EXPECT_STREQ(def.modelName, "");
  EXPECT_STREQ(def.animFileName, "");
  EXPECT_EQ(def.transitionFrame, 0u);
  EXPECT_EQ(def.TweenInfo.MaxTweenData, 0);
  for (const TTweenPair& pair : def.TweenInfo.pairs) {
    EXPECT_EQ(pair.transitionTime, 0);
    EXPECT_EQ(pair.transitionDuration, 0);
  }
}

TEST(BonedAnimDef, LaterFilesKeepWhatTheyLack) {
  ScratchDir dir;
  dir.writeFile("walk.ini",
                "[BONED_ANIM]\r\n"
                "modelname = <string> \"models\\vadad.rsm\"\r\n"
                "animfilename = <string> \"anims\\walk.txt\"\r\n"
                "transitionframe = <int> 12\r\n");
  // Names the animation alone, so the model name and frame 12 have to survive from walk.ini.
  dir.writeFile("run.ini",
                "[BONED_ANIM]\r\n"
                "animfilename = <string> \"anims\\run.txt\"\r\n");
  CBonedAnimDef def;
  ASSERT_TRUE(readInto(def, "walk.ini"));
  EXPECT_STREQ(def.modelName, "models\\vadad.rsm");
  EXPECT_STREQ(def.animFileName, "anims\\walk.txt");
  EXPECT_EQ(def.transitionFrame, 12u);
  ASSERT_TRUE(readInto(def, "run.ini"));
  EXPECT_STREQ(def.modelName, "models\\vadad.rsm");
  EXPECT_STREQ(def.animFileName, "anims\\run.txt");
  EXPECT_EQ(def.transitionFrame, 12u);
  EXPECT_FALSE(readInto(def, "missing.ini"));
}

TEST(BonedAnimDef, NamesAreBoundedByTheirFields) {
  ScratchDir dir;
  // 511 characters and the terminator make 512 bytes, the longest name kept whole. The 700 are cut
  // to their first 511, which raises the one assertion counted below.
  const std::string fits(511, 'm');
  const std::string tooLong(700, 'a');
  dir.writeFile("long.ini", "[BONED_ANIM]\nmodelname = <string> " + fits + "\nanimfilename = <string> " + tooLong +
                                "\ntransitionframe = <int> 3\n");
  CBonedAnimDef def;
  AssertCapture capture;
  ASSERT_TRUE(readInto(def, "long.ini"));
  EXPECT_EQ(std::string(def.modelName), fits);
  EXPECT_EQ(std::string(def.animFileName), tooLong.substr(0, 511));
  EXPECT_EQ(def.transitionFrame, 3u);  // the field after the cut name is intact
  EXPECT_EQ(capture.count(), 1u);
}

}  // namespace boned_anim_def_test
