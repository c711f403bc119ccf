// The camera settings file: the columns for no file, a block without keys and every key
// present, the unit conversions, and files that change nothing.
#include "CameraFixture.h"

#include "utility/Log.h"

#include <cstdlib>
#include <vector>

namespace camera_setup_test {

namespace {

using FloatSetting = float TCameraSetup::*;
using IntSetting = std::int32_t TCameraSetup::*;

// One float setting with its two expected defaults: one for a block that lacks the key, one for no
// file at all. They can differ, as for freeaimheight with 150 and 160, so the order of the two
// numbers in a row matters. The key serves only as the label in failure messages.
struct FloatColumn {
  const char* key;
  FloatSetting member;
  float keyMissing, noFile;
};

// The float settings in the writer's order (the i-th is 10 + i in all.txt).
const std::vector<FloatColumn> FLOAT_COLUMNS = {
    {"freeAimDistance", &TCameraSetup::freeAimDistance, 150.0f, 0.0f},
    {"freeaimheight", &TCameraSetup::freeaimheight, 150.0f, 160.0f},
    {"freeaimoffset", &TCameraSetup::freeaimoffset, 0.0f, 0.0f},
    {"walkerrestdistance", &TCameraSetup::walkerrestdistance, 150.0f, 150.0f},
    {"walkerrestheight", &TCameraSetup::walkerrestheight, 150.0f, 150.0f},
    {"walkerrestoffset", &TCameraSetup::walkerrestoffset, -50.0f, -50.0f},
    {"walkercollisiondistance", &TCameraSetup::walkercollisiondistance, 150.0f, 150.0f},
    {"walkercollisionheight", &TCameraSetup::walkercollisionheight, 150.0f, 150.0f},
    {"walkercollisionoffset", &TCameraSetup::walkercollisionoffset, 0.0f, 0.0f},
    {"freeaimtweenspeedin", &TCameraSetup::freeaimtweenspeedin, 0.002f, 0.002f},
    {"freeaimtweenspeedout", &TCameraSetup::freeaimtweenspeedout, 0.01f, 0.002f},
    {"freecamspringcoeff", &TCameraSetup::freecamspringcoeff, 0.9f, 0.9f},
    {"mechcamspringcoeff", &TCameraSetup::mechcamspringcoeff, 0.9f, 0.9f},
    {"mechcamelevationspringcoeff", &TCameraSetup::mechcamelevationspringcoeff, 0.7f, 0.7f},
    {"heightaboveland", &TCameraSetup::heightaboveland, 120.0f, 120.0f},
    {"zoomednearplaneh", &TCameraSetup::zoomednearplaneh, 28.44f, 6.0f},
    {"collisiontweenspeedin", &TCameraSetup::collisiontweenspeedin, 0.002f, 0.002f},
    {"collisiontweenspeedout", &TCameraSetup::collisiontweenspeedout, 0.002f, 0.002f},
    {"planecollisiondistance", &TCameraSetup::planecollisiondistance, 40.0f, 40.0f},
    {"planecollisionoffset", &TCameraSetup::planecollisionoffset, 0.0f, 0.0f},
    {"planecollisionheight", &TCameraSetup::planecollisionheight, 0.0f, 0.0f},
    {"planerestdistance", &TCameraSetup::planerestdistance, 200.0f, 200.0f},
    {"planerestheight", &TCameraSetup::planerestheight, 100.0f, 100.0f},
    {"planecameradampening", &TCameraSetup::planecameradampening, 0.9f, 0.9f},
    {"planespringcoeff", &TCameraSetup::planespringcoeff, 0.8f, 0.8f},
    {"mechaimdownzadjust", &TCameraSetup::mechaimdownzadjust, 225.0f, 225.0f},
    {"mechaimupzadjust", &TCameraSetup::mechaimupzadjust, -225.0f, -225.0f},
    {"mechaimdowndistadjust", &TCameraSetup::mechaimdowndistadjust, 0.0f, 0.0f},
    {"mechaimupdistadjust", &TCameraSetup::mechaimupdistadjust, 0.0f, 0.0f},
    {"freeaimdownzadjust", &TCameraSetup::freeaimdownzadjust, 225.0f, 225.0f},
    {"freeaimdowndistadjust", &TCameraSetup::freeaimdowndistadjust, -225.0f, -225.0f},
    {"freeaimupzadjust", &TCameraSetup::freeaimupzadjust, 0.0f, 0.0f},
    {"freeaimupdistadjust", &TCameraSetup::freeaimupdistadjust, 0.0f, 0.0f},
    {"heightcheckrange", &TCameraSetup::heightcheckrange, 15.0f, 15.0f},
    {"startspinangle", &TCameraSetup::startspinangle, 3.1415927f, 3.1415927f},
    {"startfov", &TCameraSetup::startfov, 6.0f, 6.0f},
    {"startfovtweenspeedout", &TCameraSetup::startfovtweenspeedout, 0.002f, 0.002f},
    {"planemodenearplaneh", &TCameraSetup::planemodenearplaneh, 28.4f, 28.4f},
    {"startspindist", &TCameraSetup::startspindist, 150.0f, 150.0f},
    {"endspindist", &TCameraSetup::endspindist, 150.0f, 150.0f},
    {"deathcamshudderinitialamplitude", &TCameraSetup::deathcamshudderinitialamplitude, 5.0f, 5.0f},
};

class CameraSetupTest : public CameraFixture {
 protected:
  // The base fixture goes first because it provides the scratch folder that the writer fills. If
  // the writer fails, the fatal assertion in SetUp keeps the test body from running on absent
  // files.
  void SetUp() override {
    CameraFixture::SetUp();
#ifdef QUARNEL_CAMERA_SETUP_WRITER
    const std::string command =
        std::string(QUARNEL_PYTHON3) + " " + QUARNEL_CAMERA_SETUP_WRITER + " " + dir.path();
    ASSERT_EQ(std::system(command.c_str()), 0);
#else
    GTEST_SKIP() << "no Python to write the settings files";
#endif
    // Some files leave the current settings as they are, so each test has to begin as if nothing
    // had been read before.
    resetCameraSetup();
  }
};

TEST_F(CameraSetupTest, NoFileAndAFileWithoutKeysGiveTheirColumns) {
  keepLogInMemory(true);
  loadCameraSetupFrom("data\\absent_camera_setup.txt");
  // The log must name the path exactly as the caller gave it, backslashes included.
  EXPECT_NE(memoryLogContents().find("data\\absent_camera_setup.txt"), std::string::npos);
  resetLog();
  // This is a copy, not a reference, so the second load cannot overwrite the values that are
  // compared later.
  const TCameraSetup noFile = cameraSetup();
  loadCameraSetupFrom("empty.txt");
  const TCameraSetup keyMissing = cameraSetup();
  for (const FloatColumn& c : FLOAT_COLUMNS) {
    EXPECT_FLOAT_EQ(noFile.*c.member, c.noFile) << c.key;
    EXPECT_FLOAT_EQ(keyMissing.*c.member, c.keyMissing) << c.key;
  }
  // The integer settings have the same two columns. Only firstpersonfreeaim differs between them:
  // 0 when its key is absent, 1 when there is no file.
  const struct {
    const char* key;
    IntSetting member;
    std::int32_t keyMissing, noFile;
  } ints[] = {{"firstpersonfreeaim", &TCameraSetup::firstpersonfreeaim, 0, 1},
              {"planecamerabanking", &TCameraSetup::planecamerabanking, 1, 1},
              {"deathcamshudderpause", &TCameraSetup::deathcamshudderpause, 500, 500}};
  for (const auto& c : ints) {
    EXPECT_EQ(noFile.*c.member, c.noFile) << c.key;
    EXPECT_EQ(keyMissing.*c.member, c.keyMissing) << c.key;
  }
  // Angles: the defaults are radians already; the shudder is per step in the file and per
  // millisecond once read (33 ms steps), but not on the no-file path.
  EXPECT_FLOAT_EQ(noFile.planecameramaxroll, 0.52359879f);
  // The two defaults are different angles: 0.5236 rad is 30 degrees for no file, and 0.1745 rad is
  // 10 degrees for an absent key.
  EXPECT_FLOAT_EQ(keyMissing.planecameramaxroll, 0.17453294f);
  EXPECT_FLOAT_EQ(noFile.spinspeed, 0.06981317f);
  EXPECT_FLOAT_EQ(keyMissing.spinspeed, 0.06981317f);
  EXPECT_FLOAT_EQ(noFile.deathcamshudderspeed, 1.2f);
  EXPECT_FLOAT_EQ(noFile.deathcamshudderdecay, 0.1f);
  // A block without the key still goes through the conversion, so the default 1.2 per step becomes
  // 1.2 / 33, about 0.0364 per millisecond.
  EXPECT_FLOAT_EQ(keyMissing.deathcamshudderspeed, 1.2f / 33.0f);
  EXPECT_FLOAT_EQ(keyMissing.deathcamshudderdecay, 0.1f / 33.0f);
  EXPECT_FLOAT_EQ(keyMissing.modeBlendRate, 0.002f);
}

// A file of no bytes is as good as none: the camera gets the no-file column, not zeros.
TEST_F(CameraSetupTest, AnEmptyFileGivesTheNoFileColumn) {
  // Loading every key first gives the settings other values, so anything left over would show:
  // freeAimDistance would still be 10 instead of 0.
  loadCameraSetupFrom("all.txt");
  dir.writeFile("zero.txt", "");
  loadCameraSetupFrom("zero.txt");
  const TCameraSetup& s = cameraSetup();
  for (const FloatColumn& c : FLOAT_COLUMNS) EXPECT_FLOAT_EQ(s.*c.member, c.noFile) << c.key;
  EXPECT_EQ(s.firstpersonfreeaim, 1);
  EXPECT_EQ(s.planecamerabanking, 1);
  EXPECT_EQ(s.deathcamshudderpause, 500);
  EXPECT_FLOAT_EQ(s.planecameramaxroll, 0.52359879f);
  // The shudder speed stays at 1.2, undivided, which sets this path apart from a block without
  // keys, where it is 1.2 / 33.
  EXPECT_FLOAT_EQ(s.deathcamshudderspeed, 1.2f);
}

// A file with no block at the very first read has nothing earlier to keep: the no-file
// column, and the log says why, whatever kind of blockless file it is.
TEST_F(CameraSetupTest, ABlocklessFileAtTheFirstReadGivesTheNoFileColumn) {
  // The last entry does hold a key, but its block is never closed. Its 170 must be ignored, and
  // freeaimheight has to come out as the no-file 160.
  const struct {
    const char* name;
    const char* text;
  } files[] = {{"only a comment", "// camera settings\n"},
               {"only whitespace", " \t\r\n\n  \n"},
               {"only a byte-order mark", "\xEF\xBB\xBF"},
               {"an unterminated block", "CameraSetup { freeaimheight 170"}};
  for (const auto& f : files) {
    // Without this reset only the first entry would be a first read, and the later ones would be
    // judged on settings kept from the one before.
    resetCameraSetup();
    keepLogInMemory(true);
    dir.writeFile("blockless.txt", f.text);
    loadCameraSetupFrom("blockless.txt");
    const TCameraSetup& s = cameraSetup();
    for (const FloatColumn& c : FLOAT_COLUMNS) EXPECT_FLOAT_EQ(s.*c.member, c.noFile) << f.name << ": " << c.key;
    EXPECT_EQ(s.firstpersonfreeaim, 1) << f.name;
    EXPECT_EQ(s.deathcamshudderpause, 500) << f.name;
    EXPECT_NE(memoryLogContents().find("blockless.txt holds no settings block"), std::string::npos) << f.name;
    // The log is cleared on every pass, so a message about one file cannot satisfy the search for
    // the next, which uses the same file name.
    resetLog();
  }
}

TEST_F(CameraSetupTest, EveryKeyPresentIsReadAndConverted) {
  loadCameraSetupFrom("all.txt");
  const TCameraSetup& s = cameraSetup();
  // Each setting has its own value, so a key stored in the wrong member shows up. For example,
  // freeaimheight at index 1 must be 11 and walkerrestdistance at index 3 must be 13.
  for (std::size_t i = 0; i < FLOAT_COLUMNS.size(); ++i)
    EXPECT_FLOAT_EQ(s.*FLOAT_COLUMNS[i].member, 10.0f + static_cast<float>(i)) << FLOAT_COLUMNS[i].key;
  // The three integers differ from their absent-key defaults of 0, 1 and 500, so a key that was
  // not read would fail.
  EXPECT_EQ(s.firstpersonfreeaim, 1);
  EXPECT_EQ(s.planecamerabanking, 0);
  EXPECT_EQ(s.deathcamshudderpause, 250);
  // This is 45 degrees in radians, unlike either default.
  EXPECT_FLOAT_EQ(s.planecameramaxroll, 0.78539819f);
  EXPECT_FLOAT_EQ(s.spinspeed, 0.06981317f);
  EXPECT_FLOAT_EQ(s.deathcamshudderspeed, 1.2f / 33.0f);
  EXPECT_FLOAT_EQ(s.deathcamshudderdecay, 0.1f / 33.0f);
}

TEST_F(CameraSetupTest, FilesThatChangeNothingAndTheFirstBlock) {
  loadCameraSetupFrom("all.txt");
  const float before = cameraSetup().walkerrestdistance;
  // After an earlier successful read, a file with no block keeps the current settings instead of
  // falling back to the no-file column, so walkerrestdistance stays at 13.
  loadCameraSetupFrom("noblock.txt");
  EXPECT_FLOAT_EQ(cameraSetup().walkerrestdistance, before);
  EXPECT_FLOAT_EQ(cameraSetup().planecameramaxroll, 0.78539819f);

  loadCameraSetupFrom("two.txt");
  EXPECT_FLOAT_EQ(cameraSetup().walkerrestdistance, 111.0f);
  // A file with a block does not build on the previous read. The full file had set heightaboveland
  // to 24, and it is now back at its absent-key default of 120.
  EXPECT_FLOAT_EQ(cameraSetup().heightaboveland, 120.0f);
}

TEST_F(CameraSetupTest, AZeroStepLeavesTheShudderPerStep) {
  // The step has to be set before the load, because the conversion to milliseconds happens while
  // the file is read. A step of 0 cannot be a divisor, so the per-step values 1.2 and 0.1 stay as
  // they are.
  getProjData()->setFrameTime(0);
  loadCameraSetupFrom("empty.txt");
  EXPECT_FLOAT_EQ(cameraSetup().deathcamshudderspeed, 1.2f);
  EXPECT_FLOAT_EQ(cameraSetup().deathcamshudderdecay, 0.1f);
}

TEST_F(CameraSetupTest, TheLevelFileIsReadFromTheDataFolder) {
  // The value 99.5 differs from the 150 in both default columns, so the check passes only if this
  // file was found and read.
  dir.writeFile("data/camera_setup.txt", "Camera\n{\n\twalkerrestdistance\t99.5\n}\n");
  loadCameraSetup();
  EXPECT_FLOAT_EQ(cameraSetup().walkerrestdistance, 99.5f);
}

}  // namespace

}  // namespace camera_setup_test
