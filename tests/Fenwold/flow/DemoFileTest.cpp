// Demo files: recordings read back by an independent Python parser (after every step with
// flush after frame, and only replacing the previous demo once closed), a Python-written demo
// replayed into the same input-map traces as live input, the reader's grammar faults, Escape
// during playback, the keypad pad and the file names.
#include "Fenwold/flow/DemoFile.h"
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/InputMap.h"
#include "GameManagement/GameObjectManager.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/InputFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class DemoFileTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    resetProjData();
    resetFELink();
    feLink().TerrainDetail = 1;  // the "_HI" demos
    std::snprintf(getProjData()->demoFileName, sizeof getProjData()->demoFileName, "%s", "demo_t.dmo");
  }
  void TearDown() override {
    getDemoFile().close();
    delete objects;
    objects = nullptr;
    resetProjData();
    InputTest::TearDown();
  }
  std::string path(const char* name) const { return dir.path() + "/" + name; }
#ifdef QUARNEL_DEMO_PYTHON
  // The parser's output, and whether it accepted the file.
  bool parse(const std::string& file, std::string* out, bool open = false) const {
    const std::string command = std::string(QUARNEL_DEMO_PYTHON) + " " + QUARNEL_DEMO_SCRIPT + " parse " + file +
                                (open ? " --open" : "") + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    out->clear();
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out->append(buffer, n);
    return pclose(pipe) == 0;
  }
#endif
  static std::string hex(const TInputFrame& frame) {
    std::string s;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&frame);
    for (std::size_t i = 0; i < sizeof frame; ++i) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", bytes[i]);
      s += two;
    }
    return s;
  }
  static TInputFrame frameFor(int step) {
    TInputFrame f{};
    f.pads[0].lX = step * 40 - 200;
    f.pads[0].rgbButtons[step % 4] = 0x80;
    for (DWORD& hat : f.pads[0].rgdwPOV) hat = 0xFFFFFFFFu;
    f.present[0] = 1;
    return f;
  }
  void makeObjectManager() { objects = new CGameObjectManager; }

  testing_support::ScratchDir dir;
  CGameObjectManager* objects = nullptr;
};

#ifdef QUARNEL_DEMO_PYTHON
TEST_F(DemoFileTest, RecordingsParseAfterEveryFlushedStepAndReplaceTheDemoOnlyWhenClosed) {
  for (bool flush : {true, false}) {
    SCOPED_TRACE(flush ? "flush after frame" : "kept open");
    dir.writeFile("demo_t.dmo", "previous demo");
    for (std::uint32_t i = 0; i < 10; ++i) feLink().gameOptions[i] = 100 + i;
    CDemoFile& demo = getDemoFile();
    ASSERT_TRUE(demo.openForRecording(flush));
    char temporary[FILE_NAME_SIZE];
    ASSERT_TRUE(makeTemporaryPath("demo_t.dmo", temporary));
    std::string expected = "header 109dceda 100 101 102 103 104 105 106 107 108 109\n";
    for (int step = 0; step < 5; ++step) {
      const TInputFrame frame = frameFor(step);
      ASSERT_TRUE(demo.writeFrame(frame));
      ASSERT_TRUE(demo.writeOpcode(CDemoFile::OP_END_OF_FRAME, nullptr));
      expected += "step " + std::to_string(step) + " " + hex(frame) + "\n";
      if (flush) {
        std::string out;
        EXPECT_TRUE(parse(path(temporary), &out, true)) << out;
        EXPECT_EQ(out, expected + "open\n");
      }
      // A recorder killed now would leave the previous demo.
      EXPECT_EQ(dir.readFile("demo_t.dmo"), "previous demo");
    }
    demo.close();
    EXPECT_FALSE(dir.exists(temporary));
    std::string out;
    EXPECT_TRUE(parse(path("demo_t.dmo"), &out)) << out;
    EXPECT_EQ(out, expected + "end\n");
  }
}

TEST_F(DemoFileTest, APythonWrittenDemoReplaysIntoTheSameInputMapTraces) {
  // Pad 0 over ten steps, with one step that sampled no pad and one whose frame is absent.
  struct Step {
    int present, x, y, buttons;
  } script[] = {{1, 0, 0, 1}, {1, 300, 0, 1}, {1, 500, -500, 0}, {0, 0, 0, 0}, {1, -200, 100, 3},
                {1, 0, 0, 2}, {-1, 0, 0, 0}, {1, 0, 500, 2}, {1, 0, 0, 0}, {1, 130, 0, 1}};
  std::ostringstream text;
  std::vector<std::string> live;
  CInputMap liveMap;
  std::uint32_t now = 0;
  for (const Step& s : script) {
    now += 33;
    if (s.present < 0) {
      text << "-\n";
    } else {
      text << s.present << ' ' << s.x << ' ' << s.y << ' ' << s.buttons << '\n';
    }
    if (s.present == 1) {
      TPadRecord pad{};
      pad.lX = s.x;
      pad.lY = s.y;
      for (DWORD& hat : pad.rgdwPOV) hat = 0xFFFFFFFFu;
      for (int b = 0; b < 16; ++b)
        if (s.buttons & (1 << b)) pad.rgbButtons[b] = 128;
      liveMap.sample(pad, now, false);
    }
    live.push_back(std::to_string(liveMap.m_pressed0) + "/" + std::to_string(liveMap.m_held0) + "/" +
                   std::to_string(static_cast<int>(liveMap.m_x)) + "/" + std::to_string(static_cast<int>(liveMap.m_y)));
  }
  dir.writeFile("script.txt", text.str());
  ASSERT_EQ(std::system((std::string(QUARNEL_DEMO_PYTHON) + " " + QUARNEL_DEMO_SCRIPT + " write " + path("demo_t.dmo") +
                         " " + path("script.txt")).c_str()),
            0);

  CDemoFile& demo = getDemoFile();
  ASSERT_TRUE(demo.openForPlayback());
  CInputMap replayMap;
  std::vector<std::string> replayed;
  now = 0;
  for (std::size_t i = 0; i < std::size(script); ++i) {
    now += 33;
    TInputFrame frame{};
    ASSERT_TRUE(demo.readFrame(&frame)) << i;
    if (frame.present[0]) replayMap.sample(frame.pads[0], now, false);
    replayed.push_back(std::to_string(replayMap.m_pressed0) + "/" + std::to_string(replayMap.m_held0) + "/" +
                       std::to_string(static_cast<int>(replayMap.m_x)) + "/" +
                       std::to_string(static_cast<int>(replayMap.m_y)));
  }
  EXPECT_EQ(replayed, live);
  TInputFrame last{};
  EXPECT_TRUE(demo.readFrame(&last));  // the end record ends the mission as won
  EXPECT_TRUE(getProjData()->getWorldMgr()->d_levelOver);
  EXPECT_FALSE(getProjData()->getWorldMgr()->d_levelFailed);
}
#endif

TEST_F(DemoFileTest, TheReaderStopsAtAnythingButItsGrammar) {
  auto demoBytes = [](std::uint32_t id, const std::string& records) {
    std::string bytes(44, '\0');
    std::memcpy(bytes.data(), &id, 4);
    return bytes + records;
  };
  const std::string frame(1, '\xFD');
  const std::string body(260, '\x01');
  struct Case {
    const char* what;
    std::string file;
    bool opens, reads;
  } cases[] = {
      {"a frame and its end", demoBytes(CDemoFile::DEMOID, frame + body + "\xFE"), true, true},
      {"a bare end of frame is an empty step", demoBytes(CDemoFile::DEMOID, "\xFE"), true, true},
      {"an event opcode in a step", demoBytes(CDemoFile::DEMOID, frame + body + "\x07"), true, false},
      {"an unused opcode where a step starts", demoBytes(CDemoFile::DEMOID, "\xFC"), true, false},
      {"a short frame", demoBytes(CDemoFile::DEMOID, frame + body.substr(0, 100)), true, false},
      {"not a demo", demoBytes(0x12345678, frame + body + "\xFE"), false, false},
      {"no header", std::string("\xDA\xCE", 2), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.writeFile("demo_t.dmo", c.file);
    testing_support::AssertCapture capture;
    CDemoFile& demo = getDemoFile();
    ASSERT_EQ(demo.openForPlayback(), c.opens);
    if (!c.opens) {
      EXPECT_FALSE(demo.isPlaying());
      if (std::string(c.what) == "not a demo") {
        EXPECT_TRUE(capture.sawMessage("Invalid Demo ID"));
      }
      continue;
    }
    TInputFrame read{};
    read.present[2] = 9;
    EXPECT_EQ(demo.readFrame(&read), c.reads);
    if (std::string(c.what).find("empty") != std::string::npos) {
      EXPECT_EQ(read.present[2], 0);
    }
    demo.close();
  }
  // Opening twice is refused.
  dir.writeFile("demo_t.dmo", demoBytes(CDemoFile::DEMOID, "\xFF"));
  ASSERT_TRUE(getDemoFile().openForPlayback());
  testing_support::AssertCapture capture;
  EXPECT_FALSE(getDemoFile().openForRecording(false));
  EXPECT_TRUE(capture.sawExpression("!m_playingInputStream && !m_writingInputStream"));
}

TEST_F(DemoFileTest, EscapeDuringPlaybackEndsTheDemoAndTheMissionAsWon) {
  makeObjectManager();
  ASSERT_TRUE(keyboardInit(window(), 16, nullptr));
  std::string records;
  for (int i = 0; i < 5; ++i) records += std::string(1, '\xFD') + std::string(260, '\0') + "\xFE";
  std::string bytes(44, '\0');
  const std::uint32_t id = CDemoFile::DEMOID;
  std::memcpy(bytes.data(), &id, 4);
  dir.writeFile("demo_t.dmo", bytes + records + "\xFF");
  ASSERT_TRUE(getDemoFile().openForPlayback());
  DemoInputFrame();
  EXPECT_TRUE(getDemoFile().isPlaying());
  EXPECT_EQ(getProjData()->getFrameQueueCount(), 1u);
  input().pressKey(0x01);
  DemoInputFrame();
  EXPECT_FALSE(getDemoFile().isPlaying());
  EXPECT_TRUE(getProjData()->getWorldMgr()->d_levelOver);
  EXPECT_FALSE(getProjData()->getWorldMgr()->d_levelFailed);
  EXPECT_EQ(getProjData()->getFrameQueueCount(), 2u);
}

TEST_F(DemoFileTest, WithoutPadsTheKeypadDrivesPadZeroWithItsHatsCentred) {
  makeObjectManager();
  ASSERT_TRUE(keyboardInit(window(), 16, nullptr));
  ASSERT_TRUE(keyboardAcquire());
  joystickPresent = false;
  input().pressKey(0x48);  // NUMPAD8: up
  input().pressKey(0x4C);  // NUMPAD5: down, the later test wins
  input().pressKey(0x52);  // NUMPAD0: button 8
  ASSERT_TRUE(getDemoFile().openForRecording(false));
  DemoInputFrame();
  TInputFrame frame{};
  ASSERT_TRUE(getProjData()->popFrame(&frame));
  EXPECT_EQ(frame.present[0], 1);
  EXPECT_EQ(frame.pads[0].lY, 500);
  EXPECT_EQ(frame.pads[0].rgbButtons[8], 1);
  for (DWORD hat : frame.pads[0].rgdwPOV) EXPECT_EQ(hat, 0xFFFFFFFFu);
  CInputMap map;
  map.sample(frame.pads[0], 0, false);
  EXPECT_EQ(map.m_pressed1, 0u);  // no hat pushed
  // The queue holds at most five frames; a full queue samples nothing new.
  for (int i = 0; i < 8; ++i) DemoInputFrame();
  EXPECT_EQ(getProjData()->getFrameQueueCount(), 5u);
}

TEST_F(DemoFileTest, DemoNamesFollowTheLevelMissionIndexAndDetailAndAreBounded) {
  CGlobal* proj = getProjData();
  proj->setCurrentLevelPath("data\\levels\\l1\\");
  std::snprintf(proj->missionExtension, sizeof proj->missionExtension, "%s", "_m2");
  proj->currentDemoIdx = 7;
  MakeDemoFileName();
  EXPECT_STREQ(proj->demoFileName, "data\\levels\\l1\\demo_m2007_HI.dmo");
  feLink().TerrainDetail = 0;
  MakeDemoFileName();
  EXPECT_STREQ(proj->demoFileName, "data\\levels\\l1\\demo_m2007_LO.dmo");

  // 284 characters fit exactly; 285 do not, and nothing is then recorded or played.
  proj->setCurrentLevelPath(std::string(250, 'p').c_str());
  std::snprintf(proj->missionExtension, sizeof proj->missionExtension, "%s", std::string(20, 'm').c_str());
  MakeDemoFileName();
  EXPECT_EQ(std::strlen(proj->demoFileName), 284u);
  testing_support::AssertCapture capture;
  std::snprintf(proj->missionExtension, sizeof proj->missionExtension, "%s", std::string(21, 'm').c_str());
  MakeDemoFileName();
  EXPECT_TRUE(capture.sawExpression("strlen( demoFileName ) <= 284"));
  EXPECT_STREQ(proj->demoFileName, "");
  EXPECT_FALSE(getDemoFile().openForRecording(true));
  EXPECT_FALSE(getDemoFile().openForPlayback());
}

}  // namespace

namespace {

#ifdef QUARNEL_GAME_DATA
TEST_F(DemoFileTest, TheSampleLevelsDemoIsFoundByItsNameAndPlaysThreeHundredSteps) {
  CGlobal* proj = getProjData();
  proj->setCurrentLevelPath(QUARNEL_GAME_DATA "/sampleworld/vale/");
  proj->currentDemoIdx = 0;
  MakeDemoFileName();
  ASSERT_TRUE(getDemoFile().openForPlayback()) << proj->demoFileName;
  CInputMap map;
  int steps = 0, presses = 0;
  TInputFrame frame{};
  while (!getProjData()->getWorldMgr()->d_levelOver && getDemoFile().readFrame(&frame)) {
    if (getProjData()->getWorldMgr()->d_levelOver) break;
    ASSERT_EQ(frame.present[0], 1);
    map.sample(frame.pads[0], static_cast<std::uint32_t>(steps) * 33, false);
    presses += map.isActionPressed(0x1);
    ++steps;
  }
  EXPECT_EQ(steps, 300);
  EXPECT_EQ(presses, 5);
}
#endif

}  // namespace
