// A recording that never finished (the process killed in play, a crash, a second Ctrl-C) is
// kept at the next start: its whole steps under the demo's name, or beside a stored demo under
// the next free index, never over it; a temporary with nothing to keep goes. The leftovers are
// made the way a killed recorder leaves them: a real recording's temporary and journal, taken
// before its close.
#include "Fenwold/flow/DemoFile.h"
#include "Fenwold/flow/DemoRecovery.h"
#include "Fenwold/flow/DemoWeapons.h"
#include "FEGameLink/FEGameLink.h"
#include "global/ProjectData.h"
#include "support/ScratchDir.h"
#include "utility/Log.h"
#include "utility/blockFile.h"
#include "winfile/BaseFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* DEMO = "demo007_HI.dmo";
constexpr const char* BESIDE = "demo008_HI.dmo";
constexpr const char* JOURNAL = "data/DemoRecording.txt";
constexpr std::size_t HEADER = 44;

class DemoRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    getDemoFile().close();
    resetProjData();
    resetFELink();
    // The settings' weapon lists, which the recording keeps after its header.
    auto* settings = new CBlock("gameinfo");
    auto* mech = new CBlock("MechWeapons");
    mech->addString("MechWeapon1", "data\\weapons\\player_lancer.txt");
    settings->addParameter(mech);
    feLink().FELinkBlock = settings;
    std::snprintf(getProjData()->demoFileName, sizeof getProjData()->demoFileName, "%s", DEMO);
    char temporary[FILE_NAME_SIZE];
    ASSERT_TRUE(makeTemporaryPath(DEMO, temporary));
    temporary_ = temporary;
  }
  void TearDown() override {
    getDemoFile().close();
    delete feLink().FELinkBlock;
    feLink().FELinkBlock = nullptr;
    resetProjData();
  }

  // What a recorder killed after `steps` whole steps (and a step cut short in its write) leaves:
  // its temporary and its journal. Also returns the whole demo its close would have made.
  std::string leaveKilledRecording(int steps, bool cutShort) {
    CDemoFile& demo = getDemoFile();
    EXPECT_TRUE(demo.openForRecording(false));
    EXPECT_TRUE(dir.exists(JOURNAL));
    for (int step = 0; step < steps; ++step) {
      TInputFrame frame{};
      frame.pads[0].lX = step;
      frame.present[0] = 1;
      EXPECT_TRUE(demo.writeFrame(frame));
      EXPECT_TRUE(demo.writeOpcode(CDemoFile::OP_END_OF_FRAME, nullptr));
    }
    const std::string left = dir.readFile(temporary_);
    const std::string journal = dir.readFile(JOURNAL);
    demo.close();
    const std::string whole = dir.readFile(DEMO);
    std::remove(DEMO);
    dir.writeFile(temporary_, cutShort ? left + std::string("\xFD\x01\x02", 3) : left);
    dir.writeFile(JOURNAL, journal);
    return whole;
  }

  std::string recoverSaying() {
    keepLogInMemory(true);
    recoverDemoRecording();
    const std::string log = memoryLogContents();
    keepLogInMemory(false);
    resetLog();
    return log;
  }

  testing_support::ScratchDir dir;
  std::string temporary_;
};

TEST_F(DemoRecoveryTest, AKilledRecordingsWholeStepsAreKeptUnderItsNameOrBesideAStoredDemo) {
  struct Case {
    const char* name;
    bool stored;
    bool cutShort;
  } cases[] = {
      {"no stored demo, killed between two steps", false, false},
      {"no stored demo, killed in a step's write", false, true},
      {"a stored demo, killed in a step's write", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string whole = leaveKilledRecording(3, c.cutShort);
    ASSERT_GT(whole.size(), HEADER);
    if (c.stored) dir.writeFile(DEMO, "the stored demo");
    const std::string said = recoverSaying();
    const char* kept = c.stored ? BESIDE : DEMO;
    // The three steps, the weapons kept with them, and an end: what the close would have made.
    EXPECT_EQ(dir.readFile(kept), whole);
    EXPECT_NE(whole.find("player_lancer"), std::string::npos);
    EXPECT_NE(said.find(std::string("kept as ") + kept + " (3 steps)"), std::string::npos) << said;
    if (c.stored) {
      EXPECT_EQ(dir.readFile(DEMO), "the stored demo");
      EXPECT_NE(said.find(std::string("beside the stored demo ") + DEMO), std::string::npos) << said;
    }
    EXPECT_FALSE(dir.exists(temporary_));
    EXPECT_FALSE(dir.exists(JOURNAL));
    std::remove(DEMO);
    std::remove(BESIDE);
  }
}

TEST_F(DemoRecoveryTest, LeftoversWithNothingToKeepGoAndTouchNoDemo) {
  // Killed before its first step: the temporary holds the header alone.
  leaveKilledRecording(0, true);
  dir.writeFile(DEMO, "the stored demo");
  recoverSaying();
  EXPECT_FALSE(dir.exists(temporary_));
  EXPECT_FALSE(dir.exists(JOURNAL));
  EXPECT_FALSE(dir.exists(BESIDE));
  EXPECT_EQ(dir.readFile(DEMO), "the stored demo");

  // A journal whose temporary is gone, and one that names no demo: both go, nothing else does.
  for (const char* journal : {"demo007_HI.dmo\r\n", "persist2.txt\r\n", "\r\n"}) {
    SCOPED_TRACE(journal);
    dir.writeFile(JOURNAL, journal);
    dir.writeFile("persist2.txt", "settings");
    recoverSaying();
    EXPECT_FALSE(dir.exists(JOURNAL));
    EXPECT_EQ(dir.readFile("persist2.txt"), "settings");
    EXPECT_EQ(dir.readFile(DEMO), "the stored demo");
  }

  // No journal at all (the last recording finished): nothing happens.
  const std::string before = dir.readFile(DEMO);
  EXPECT_EQ(recoverSaying(), "");
  EXPECT_EQ(dir.readFile(DEMO), before);
}

// A finished recording leaves no journal; one whose close fails to name the demo leaves none
// either (nothing of it is kept: the temporary went with the failure).
TEST_F(DemoRecoveryTest, AFinishedRecordingLeavesNoJournal) {
  for (bool flush : {false, true}) {
    SCOPED_TRACE(flush ? "flush after frame" : "kept open");
    ASSERT_TRUE(getDemoFile().openForRecording(flush));
    EXPECT_EQ(dir.exists(JOURNAL), !flush);  // with flush after frame the demo has its name already
    getDemoFile().close();
    EXPECT_FALSE(dir.exists(JOURNAL));
    EXPECT_TRUE(dir.exists(DEMO));
  }
}

// The whole steps of a recording's bytes: each step as a recording writes it, the weapons
// record after the header, and nothing past the first byte that is not a step's.
TEST(DemoWholeSteps, CountsTheHeaderAndWholeStepsOnly) {
  std::string header(HEADER, '\0');
  header[0] = '\xDA', header[1] = '\xCE', header[2] = '\x9D', header[3] = '\x10';
  const std::string frame = std::string("\xFD", 1) + std::string(sizeof(TInputFrame), '\0');
  const std::string end = "\xFE";
  std::uint8_t keys[1 + CDemoFile::KEYBOARD_MOUSE_SIZE] = {CDemoFile::OP_KEYBOARD_MOUSE};
  packKeyboardMouse(TMouseInput{}, keys + 1);
  const std::string keyboardMouse(reinterpret_cast<const char*>(keys), sizeof keys);
  CBlock mech("MechWeapons");
  mech.addString("MechWeapon2", "data\\weapons\\player_swarm.txt");
  const auto packed = packDemoWeapons(nullptr, &mech);
  const std::string weapons(packed.begin(), packed.end());
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t whole;
    std::uint32_t steps;
    bool ended;
  } cases[] = {
      {"not a demo", "not a demo at all, but long enough to hold a header of one", 0, 0, false},
      {"the header alone", header, HEADER, 0, false},
      {"two steps, the second without a frame", header + frame + end + end, HEADER + frame.size() + 2, 2, false},
      {"a step cut in its frame", header + frame + end + frame.substr(0, 100), HEADER + frame.size() + 1, 1, false},
      {"a step without its end", header + frame + keyboardMouse, HEADER, 0, false},
      {"the keyboard and mouse in a step", header + frame + keyboardMouse + end,
       HEADER + frame.size() + keyboardMouse.size() + 1, 1, false},
      {"an unknown record in a step", header + frame + "\x07" + end, HEADER, 0, false},
      {"the weapons before the steps", header + weapons + frame + end, HEADER + weapons.size() + frame.size() + 1, 1,
       false},
      {"weapons cut short", header + weapons.substr(0, weapons.size() - 1), HEADER, 0, false},
      {"ended", header + frame + end + "\xFF", HEADER + frame.size() + 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TWholeDemo found = wholeDemoSteps(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(found.bytes, c.whole);
    EXPECT_EQ(found.steps, c.steps);
    EXPECT_EQ(found.ended, c.ended);
  }
}

}  // namespace
