// Demo files: recordings read back by an independent Python parser (with flush after frame,
// under the demo's own name after every step; otherwise replacing the previous demo only once
// closed), a Python-written demo replayed into the same input-map traces as live input, the
// keyboard-and-mouse record round trip (and a pads-only reader refusing it), the reader's
// grammar faults, Escape during playback, the keypad pad and the file names.
#include "Fenwold/flow/DemoFile.h"
#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/PadReader.h"
#include "Fenwold/flow/InputMap.h"
#include "GameManagement/GameObjectManager.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/FatalStop.h"
#include "utility/InputFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace demo_file_test {

namespace {

class DemoFileTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    // A level unloaded after a replay leaves its playback open (the game flow closes it).
    getDemoFile().close();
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
// With flush after frame the demo under its own name holds every finished step (a recorder
// killed at any moment loses at most the step in progress); kept open, the recording goes
// to a temporary file and a recorder killed before the close leaves the previous demo.
TEST_F(DemoFileTest, FlushedRecordingsAreWholeUnderTheirNameAfterEveryStepOthersOnlyWhenClosed) {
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
      if (flush) {
        // The step in progress is not in the file yet: only whole steps are.
        std::string out;
        EXPECT_TRUE(parse(path("demo_t.dmo"), &out, true)) << out;
        EXPECT_EQ(out, expected + "open\n");
      }
      ASSERT_TRUE(demo.writeOpcode(CDemoFile::OP_END_OF_FRAME, nullptr));
      expected += "step " + std::to_string(step) + " " + hex(frame) + "\n";
      if (flush) {
        std::string out;
        EXPECT_TRUE(parse(path("demo_t.dmo"), &out, true)) << out;
        EXPECT_EQ(out, expected + "open\n");
        EXPECT_FALSE(dir.exists(temporary));
      } else {
        EXPECT_EQ(dir.readFile("demo_t.dmo"), "previous demo");
      }
    }
    demo.close();
    EXPECT_FALSE(dir.exists(temporary));
    std::string out;
    EXPECT_TRUE(parse(path("demo_t.dmo"), &out)) << out;
    EXPECT_EQ(out, expected + "end\n");
  }
}

// A fatal stop in the middle of a recording kept open (the display lost, a corrupt file met in
// play) still leaves the steps recorded so far as a whole demo under its name, and nothing
// beside it; the stop still ends the process as a failure. The previous demo is replaced
// only by the finished recording.
TEST_F(DemoFileTest, AFatalStopFinishesTheRecordingUnderItsName) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child records in this scratch folder
  dir.writeFile("demo_t.dmo", "previous demo");
  char temporary[FILE_NAME_SIZE];
  ASSERT_TRUE(makeTemporaryPath("demo_t.dmo", temporary));
  std::string expected = "header 109dceda 0 0 0 0 0 0 0 0 0 0\n";
  for (int step = 0; step < 3; ++step) expected += "step " + std::to_string(step) + " " + hex(frameFor(step)) + "\n";
  const auto recordThenStop = [] {
    CDemoFile& demo = getDemoFile();
    if (!demo.openForRecording(false)) std::_Exit(3);
    for (int step = 0; step < 3; ++step) {
      demo.writeFrame(frameFor(step));
      demo.writeOpcode(CDemoFile::OP_END_OF_FRAME, nullptr);
    }
    // Half-way through a step: its frame record is written, its end is not.
    demo.writeFrame(frameFor(3));
    fatalStop("the X display's connection was lost");
  };
  EXPECT_EXIT(recordThenStop(), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "connection was lost");
  EXPECT_FALSE(dir.exists(temporary));
  std::string out;
  EXPECT_TRUE(parse(path("demo_t.dmo"), &out)) << out;
  // The step in progress was not recorded whole: the demo ends after the last one that was.
  EXPECT_EQ(out, expected + "end\n");
}

// The stop of a shut-down hung on a gone window comes from a watchdog thread of its own, while
// the recording thread may be anywhere (here half-way through a step). The steps recorded so
// far are still finished under the demo's name, kept open or flushed after every frame.
TEST_F(DemoFileTest, AFatalStopOnAnotherThreadFinishesTheRecordingUnderItsName) {
  GTEST_FLAG_SET(death_test_style, "fast");
  char temporary[FILE_NAME_SIZE];
  ASSERT_TRUE(makeTemporaryPath("demo_t.dmo", temporary));
  std::string expected = "header 109dceda 0 0 0 0 0 0 0 0 0 0\n";
  for (int step = 0; step < 3; ++step) expected += "step " + std::to_string(step) + " " + hex(frameFor(step)) + "\n";
  for (bool flush : {false, true}) {
    SCOPED_TRACE(flush ? "flush after frame" : "kept open");
    dir.writeFile("demo_t.dmo", "previous demo");
    const auto recordThenStopElsewhere = [flush] {
      CDemoFile& demo = getDemoFile();
      if (!demo.openForRecording(flush)) std::_Exit(3);
      for (int step = 0; step < 3; ++step) {
        demo.writeFrame(frameFor(step));
        demo.writeOpcode(CDemoFile::OP_END_OF_FRAME, nullptr);
      }
      demo.writeFrame(frameFor(3));
      std::thread([] { fatalStop("the X server refused a request"); }).join();
    };
    EXPECT_EXIT(recordThenStopElsewhere(), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "refused a request");
    EXPECT_FALSE(dir.exists(temporary));
    std::string out;
    EXPECT_TRUE(parse(path("demo_t.dmo"), &out)) << out;
    EXPECT_EQ(out, expected + "end\n");
  }
}

// Once finished from another thread the demo stays as it was: the recording thread, which
// goes on until the process ends, adds no step to it and its close changes nothing; a demo
// recorded after it is whole again.
TEST_F(DemoFileTest, AfterAFinishFromAnotherThreadTheRecordingThreadAddsNothing) {
  for (bool flush : {false, true}) {
    SCOPED_TRACE(flush ? "flush after frame" : "kept open");
    CDemoFile& demo = getDemoFile();
    ASSERT_TRUE(demo.openForRecording(flush));
    std::string expected = "header 109dceda 0 0 0 0 0 0 0 0 0 0\n";
    for (int step = 0; step < 2; ++step) {
      ASSERT_TRUE(demo.writeFrame(frameFor(step)));
      ASSERT_TRUE(demo.writeOpcode(CDemoFile::OP_END_OF_FRAME, nullptr));
      expected += "step " + std::to_string(step) + " " + hex(frameFor(step)) + "\n";
    }
    std::thread([&demo] { demo.finishFromAnyThread(); }).join();
    const std::string finished = dir.readFile("demo_t.dmo");
    demo.writeFrame(frameFor(2));
    demo.writeOpcode(CDemoFile::OP_END_OF_FRAME, nullptr);
    demo.close();
    EXPECT_EQ(dir.readFile("demo_t.dmo"), finished);
    std::string out;
    EXPECT_TRUE(parse(path("demo_t.dmo"), &out)) << out;
    EXPECT_EQ(out, expected + "end\n");

    ASSERT_TRUE(demo.openForRecording(flush));
    ASSERT_TRUE(demo.writeFrame(frameFor(5)));
    ASSERT_TRUE(demo.writeOpcode(CDemoFile::OP_END_OF_FRAME, nullptr));
    demo.close();
    EXPECT_TRUE(parse(path("demo_t.dmo"), &out)) << out;
    EXPECT_EQ(out, "header 109dceda 0 0 0 0 0 0 0 0 0 0\nstep 0 " + hex(frameFor(5)) + "\nend\n");
  }
}

// The keyboard and mouse a step used, recorded after its frame and read back by the
// independent parser and by the game's reader into the same input-map samples as live; a
// reader that knows only pad records refuses the file at the first one, with a reason.
TEST_F(DemoFileTest, KeyboardAndMouseStepsRoundTripAndAPadsOnlyReaderRefusesThem) {
  ASSERT_TRUE(keyboardInit(window(), 16, nullptr));
  ASSERT_TRUE(keyboardAcquire());
  ASSERT_TRUE(mouseInit(window(), keyboardDirectInput()));
  ASSERT_TRUE(mouseAcquire());
  CInputMap liveMap, replayMap;
  std::uint32_t code = 0;
  for (CInputMap* map : {&liveMap, &replayMap}) {
    map->bindKey(&code, 0x11 /* W */, 0x4);
    map->bindKey(&code, 0x39 /* space */, 0x8);
  }
  struct Step {
    int key;             // pressed this step (0: none), let go the step after
    int mouseX, button;  // mouse motion and button 0
  } script[] = {{0x11, 0, 0}, {0, 200, 1}, {0x39, 300, 1}, {0, -100, 0}, {0, 0, 0}};
  g_mouseInput = TMouseInput{};
  CDemoFile& demo = getDemoFile();
  ASSERT_TRUE(demo.openForRecording(false));
  std::vector<std::string> live;
  auto trace = [](const CInputMap& m) {
    return std::to_string(m.m_pressed0) + "/" + std::to_string(m.m_held0) + "/" + std::to_string(m.m_mouseX);
  };
  std::string expectedKeys;
  for (std::size_t i = 0; i < std::size(script); ++i) {
    if (i > 0 && script[i - 1].key) input().releaseKey(script[i - 1].key);
    if (script[i].key) input().pressKey(script[i].key);
    input().moveMouse(script[i].mouseX, 0);
    input().setMouseButton(0, script[i].button != 0);
    ASSERT_TRUE(demo.writeFrame(frameFor(static_cast<int>(i))));
    prepareMouseInput(5, 640, 480);
    ASSERT_TRUE(demo.writeKeyboardMouse(g_mouseInput));
    ASSERT_TRUE(demo.writeOpcode(CDemoFile::OP_END_OF_FRAME, nullptr));
    liveMap.sample(TPadRecord{}, static_cast<std::uint32_t>(i) * 30, true);
    live.push_back(trace(liveMap));
    char line[96];
    std::snprintf(line, sizeof line, " keys %g 0 %g %g %d 0 %s", static_cast<double>(g_mouseInput.deltaX),
                  static_cast<double>(g_mouseInput.cursorX), static_cast<double>(g_mouseInput.cursorY),
                  script[i].button, script[i].key == 0x11 ? "11" : script[i].key == 0x39 ? "39" : "-");
    expectedKeys += line;
    expectedKeys += '\n';
  }
  demo.close();

  std::string out;
  ASSERT_TRUE(parse(path("demo_t.dmo"), &out)) << out;
  std::string found;
  for (std::size_t at = out.find(" keys "); at != std::string::npos; at = out.find(" keys ", at + 1))
    found += out.substr(at, out.find('\n', at) - at + 1);
  EXPECT_EQ(found, expectedKeys);
  EXPECT_FALSE(parse(path("demo_t.dmo") + " --pads-only", &out));
  EXPECT_NE(out.find("opcode 252 after a frame"), std::string::npos) << out;

  // The replay: the live devices, touched meanwhile, are not what the map reads.
  input().pressKey(0x39);
  input().moveMouse(-300, 0);
  ASSERT_TRUE(demo.openForPlayback());
  std::vector<std::string> replayed;
  for (std::size_t i = 0; i < std::size(script); ++i) {
    TInputFrame frame{};
    ASSERT_TRUE(demo.readFrame(&frame)) << i;
    EXPECT_EQ(hex(frame), hex(frameFor(static_cast<int>(i))));
    ASSERT_NE(demo.stepKeyboardMouse(), nullptr) << i;
    g_mouseInput = *demo.stepKeyboardMouse();
    replayMap.sample(TPadRecord{}, static_cast<std::uint32_t>(i) * 30, true);
    replayed.push_back(trace(replayMap));
  }
  EXPECT_EQ(replayed, live);
  TInputFrame end{};
  EXPECT_TRUE(demo.readFrame(&end));
  EXPECT_EQ(demo.stepKeyboardMouse(), nullptr);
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

// The mouse of record 252 in halves of the screen, whatever the screen: a recording writes
// those units; a record in pixels (written before the units existed, at the default 640 x 480
// screen) is read in halves of that screen; anything else is not a record.
TEST(DemoKeyboardMouseRecord, TheCursorIsReadInHalvesOfTheScreen) {
  auto record = [](float dx, float dy, float cx, float cy, std::uint8_t units, std::uint8_t zero) {
    TMouseInput input;
    input.deltaX = dx, input.deltaY = dy, input.cursorX = cx, input.cursorY = cy;
    input.buttons[0] = 1;
    input.setKey(0x11, true);
    std::uint8_t bytes[CDemoFile::KEYBOARD_MOUSE_SIZE];
    packKeyboardMouse(input, bytes);
    EXPECT_EQ(bytes[18], CDemoFile::UNITS_HALF_SCREENS);
    bytes[18] = units;
    bytes[19] = zero;
    return std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes));
  };
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool reads;
    float dx, dy, cx, cy;
  } cases[] = {
      {"halves of the screen", record(0.25f, 0.0f, 0.5f, -0.25f, 1, 0), true, 0.25f, 0.0f, 0.5f, -0.25f},
      {"the screen's edges", record(0.0f, 0.0f, -1.0f, 1.0f, 1, 0), true, 0.0f, 0.0f, -1.0f, 1.0f},
      {"pixels of 640 x 480", record(32.0f, -24.0f, 160.0f, -240.0f, 0, 0), true, 0.1f, -0.1f, 0.5f, -1.0f},
      {"pixels past that screen's edge", record(0.0f, 0.0f, 512.0f, 384.0f, 0, 0), true, 0.0f, 0.0f, 1.0f, 1.0f},
      {"a cursor off the screen", record(0.0f, 0.0f, 1.5f, 0.0f, 1, 0), false, 0, 0, 0, 0},
      {"unknown units", record(0.0f, 0.0f, 0.5f, 0.0f, 2, 0), false, 0, 0, 0, 0},
      {"a byte after the units", record(0.0f, 0.0f, 0.5f, 0.0f, 1, 1), false, 0, 0, 0, 0},
      {"not a number", record(0.0f, 0.0f, std::nanf(""), 0.0f, 0, 0), false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMouseInput read;
    read.cursorX = 7.0f;
    ASSERT_EQ(unpackKeyboardMouse(c.bytes.data(), &read), c.reads);
    if (!c.reads) {
      EXPECT_EQ(read.cursorX, 7.0f);  // untouched
      continue;
    }
    EXPECT_FLOAT_EQ(read.deltaX, c.dx);
    EXPECT_FLOAT_EQ(read.deltaY, c.dy);
    EXPECT_FLOAT_EQ(read.cursorX, c.cx);
    EXPECT_FLOAT_EQ(read.cursorY, c.cy);
    EXPECT_EQ(read.buttons[0], 1);
    EXPECT_TRUE(read.keyDown(0x11));
  }
}

TEST_F(DemoFileTest, TheReaderStopsAtAnythingButItsGrammar) {
  auto demoBytes = [](std::uint32_t id, const std::string& records) {
    std::string bytes(44, '\0');
    std::memcpy(bytes.data(), &id, 4);
    return bytes + records;
  };
  const std::string frame(1, '\xFD');
  const std::string body(260, '\x01');
  const std::string keys = std::string(1, '\xFC') + std::string(CDemoFile::KEYBOARD_MOUSE_SIZE, '\0');
  std::string paddedKeys = keys;
  paddedKeys[1 + 18] = 7;  // units the game does not know
  const std::string bindings = std::string(1, '\xFB') + std::string(CDemoFile::KEY_BINDINGS_SIZE, '\0');
  std::string flaggedBindings = bindings, twoBitBindings = bindings, nothingBindings = bindings;
  flaggedBindings[1] = 2;             // a flag the game does not know
  twoBitBindings[1 + 4 + 1] = 3;      // 0x300: two bits, no input
  nothingBindings[1 + 4 + 3] = '\x81';  // 0x81000000: nothing assigned
  struct Case {
    const char* what;
    std::string file;
    bool opens, reads;
  } cases[] = {
      {"a frame and its end", demoBytes(CDemoFile::DEMOID, frame + body + "\xFE"), true, true},
      {"a frame with its keyboard and mouse", demoBytes(CDemoFile::DEMOID, frame + body + keys + "\xFE"), true, true},
      {"a bare end of frame is an empty step", demoBytes(CDemoFile::DEMOID, "\xFE"), true, true},
      {"an event opcode in a step", demoBytes(CDemoFile::DEMOID, frame + body + "\x07"), true, false},
      {"an unused opcode where a step starts", demoBytes(CDemoFile::DEMOID, "\xFC"), true, false},
      {"a short frame", demoBytes(CDemoFile::DEMOID, frame + body.substr(0, 100)), true, false},
      {"a frame without its end", demoBytes(CDemoFile::DEMOID, frame + body), true, false},
      {"a short keyboard and mouse", demoBytes(CDemoFile::DEMOID, frame + body + keys.substr(0, 20)), true, false},
      {"a keyboard and mouse that is not one", demoBytes(CDemoFile::DEMOID, frame + body + paddedKeys + "\xFE"), true,
       false},
      {"two keyboard and mouse records", demoBytes(CDemoFile::DEMOID, frame + body + keys + keys + "\xFE"), true,
       false},
      {"a frame with its bindings and keyboard and mouse",
       demoBytes(CDemoFile::DEMOID, frame + body + nothingBindings + keys + "\xFE"), true, true},
      {"bindings after the keyboard and mouse", demoBytes(CDemoFile::DEMOID, frame + body + keys + bindings + "\xFE"),
       true, false},
      {"two bindings records", demoBytes(CDemoFile::DEMOID, frame + body + bindings + bindings + keys + "\xFE"), true,
       false},
      {"bindings with an unknown flag", demoBytes(CDemoFile::DEMOID, frame + body + flaggedBindings + keys + "\xFE"),
       true, false},
      {"bindings with a code of no input", demoBytes(CDemoFile::DEMOID, frame + body + twoBitBindings + keys + "\xFE"),
       true, false},
      {"short bindings", demoBytes(CDemoFile::DEMOID, frame + body + bindings.substr(0, 60)), true, false},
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
    } else if (!c.reads) {
      // A step that did not read whole leaves the live record, not half of one.
      TInputFrame live{};
      live.present[2] = 9;
      EXPECT_EQ(hex(read), hex(live));
      EXPECT_EQ(demo.stepKeyboardMouse(), nullptr);
    } else {
      EXPECT_EQ(read.present[2], 1);
      EXPECT_EQ(demo.stepKeyboardMouse() != nullptr, c.file.find(keys) != std::string::npos);
    }
    // Bindings count only from a step that read whole.
    EXPECT_EQ(demo.replayBindings() != nullptr, c.reads && c.file.find('\xFB', 45 + 260) != std::string::npos);
    demo.close();
  }
  // Opening twice is refused.
  dir.writeFile("demo_t.dmo", demoBytes(CDemoFile::DEMOID, "\xFF"));
  ASSERT_TRUE(getDemoFile().openForPlayback());
  testing_support::AssertCapture capture;
  EXPECT_FALSE(getDemoFile().openForRecording(false));
  EXPECT_TRUE(capture.sawExpression("!m_playingInputStream && !m_writingInputStream"));
}

#ifdef QUARNEL_DEMO_PYTHON
// The bindings of the keyboard and mouse go into the demo when they are first used and again
// each time they change, not on every step; a replay takes each from its step on and tells
// once that the machine's controls must be made again, and once more when it ends with them.
TEST_F(DemoFileTest, KeyBindingsAreRecordedWhenTheyChangeAndReplayedFromTheirStep) {
  TDemoBindings first;
  for (std::uint32_t i = 0; i < TDemoBindings::ACTIONS; ++i) first.resolved[i] = i < 10 ? 0x10 + i : 0x81000000u;
  first.resolved[24] = 0x02000000u;  // turning left with the mouse
  TDemoBindings second = first;
  second.resolved[24] = 0xCB;  // and then with the left arrow key
  second.invertAim = true;
  // The bindings in force at each of five steps.
  const TDemoBindings* const used[] = {&first, &first, &second, &second, &first};
  CDemoFile& demo = getDemoFile();
  ASSERT_TRUE(demo.openForRecording(true));
  for (std::size_t i = 0; i < std::size(used); ++i) {
    ASSERT_TRUE(demo.writeFrame(frameFor(static_cast<int>(i))));
    ASSERT_TRUE(demo.writeKeyBindings(*used[i]));
    ASSERT_TRUE(demo.writeKeyboardMouse(TMouseInput{}));
    ASSERT_TRUE(demo.writeOpcode(CDemoFile::OP_END_OF_FRAME, nullptr));
  }
  demo.close();

  std::string out;
  ASSERT_TRUE(parse(path("demo_t.dmo"), &out)) << out;
  std::vector<std::string> steps;
  for (std::istringstream lines(out); std::getline(lines, out);)
    if (out.rfind("step ", 0) == 0) steps.push_back(out);
  ASSERT_EQ(steps.size(), std::size(used));
  const char* const carried[] = {"bindings 0 10,11,", nullptr, "bindings 1 10,11,", nullptr, "bindings 0 10,11,"};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].substr(0, 8));
    EXPECT_EQ(steps[i].find(" bindings ") != std::string::npos, carried[i] != nullptr);
    if (carried[i]) {
      EXPECT_NE(steps[i].find(carried[i]), std::string::npos);
      EXPECT_NE(steps[i].find(i == 2 ? ",cb," : ",2000000,"), std::string::npos);
    }
  }

  ASSERT_TRUE(demo.openForPlayback());
  EXPECT_EQ(demo.replayBindings(), nullptr);
  EXPECT_FALSE(demo.takeBindingsChange());
  const bool changes[] = {true, false, true, false, true};
  for (std::size_t i = 0; i < std::size(used); ++i) {
    SCOPED_TRACE(i);
    TInputFrame frame{};
    ASSERT_TRUE(demo.readFrame(&frame));
    ASSERT_NE(demo.replayBindings(), nullptr);
    EXPECT_TRUE(*demo.replayBindings() == *used[i]);
    EXPECT_EQ(demo.takeBindingsChange(), changes[i]);
    EXPECT_FALSE(demo.takeBindingsChange());
  }
  demo.close();
  EXPECT_EQ(demo.replayBindings(), nullptr);
  EXPECT_TRUE(demo.takeBindingsChange());  // the player's own bindings again
}
#endif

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
  resetPadReader();
  input().pressKey(0x01);
  DemoInputFrame();
  EXPECT_FALSE(getDemoFile().isPlaying());
  EXPECT_TRUE(getProjData()->getWorldMgr()->d_levelOver);
  EXPECT_FALSE(getProjData()->getWorldMgr()->d_levelFailed);
  EXPECT_EQ(getProjData()->getFrameQueueCount(), 2u);

  // That one press acts once: the menus after the replay never see it, held or let go; a
  // new press does act.
  const auto escapeReachesTheMenu = [] {
    UpdatePadData(0);
    bool escape = false;
    for (std::int32_t button = 0; ReadPad(&button, nullptr);) escape = escape || button == 1;
    return escape;
  };
  EXPECT_FALSE(escapeReachesTheMenu());
  input().releaseKey(0x01);
  EXPECT_FALSE(escapeReachesTheMenu());
  input().pressKey(0x01);
  EXPECT_TRUE(escapeReachesTheMenu());
  input().releaseKey(0x01);
  resetPadReader();
}

// A replay steers by its recorded cursor; live play must not go on from where a replay left
// it. Each way a replay starts and ends puts the virtual cursor back in the middle.
TEST_F(DemoFileTest, AReplayStartsAndEndsWithTheCursorInTheMiddle) {
  makeObjectManager();
  ASSERT_TRUE(keyboardInit(window(), 16, nullptr));
  std::string steps;
  for (int i = 0; i < 3; ++i) steps += std::string(1, '\xFD') + std::string(260, '\0') + "\xFE";
  std::string bytes(44, '\0');
  const std::uint32_t id = CDemoFile::DEMOID;
  std::memcpy(bytes.data(), &id, 4);
  const auto offCentre = [] {
    g_mouseInput = TMouseInput{};
    g_mouseInput.cursorX = 0.5f;  // as a replayed step of a turn leaves it
    g_mouseInput.cursorY = -0.25f;
    g_mouseInput.deltaX = 0.1f;
  };
  const auto centred = [] { return g_mouseInput.cursorX == 0.0f && g_mouseInput.cursorY == 0.0f && g_mouseInput.deltaX == 0.0f; };
  const struct {
    const char* how;
    std::string file;
    std::function<void()> end;
  } ways[] = {
      {"Escape", bytes + steps + "\xFF", [this] { input().pressKey(0x01); DemoInputFrame(); input().releaseKey(0x01); }},
      {"a step that does not read", bytes + steps + "\x07", [] { for (int i = 0; i < 4; ++i) DemoInputFrame(); }},
      {"the level's end closing it", bytes + steps + "\xFF", [] { getDemoFile().close(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    dir.writeFile("demo_t.dmo", way.file);
    offCentre();
    ASSERT_TRUE(getDemoFile().openForPlayback());
    EXPECT_TRUE(centred());
    DemoInputFrame();
    ASSERT_TRUE(getDemoFile().isPlaying());
    offCentre();
    way.end();
    EXPECT_FALSE(getDemoFile().isPlaying());
    EXPECT_TRUE(centred());
  }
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
  std::snprintf(proj->currentmissionext, sizeof proj->currentmissionext, "%s", "_m2");
  proj->currentDemoIdx = 7;
  // The letter the previous level load left is not this mission's: the name is made before
  // the load takes the settings' letter.
  std::snprintf(proj->missionExtension, sizeof proj->missionExtension, "%s", "A");
  MakeDemoFileName();
  EXPECT_STREQ(proj->demoFileName, "data\\levels\\l1\\demo_m2007_HI.dmo");
  feLink().TerrainDetail = 0;
  MakeDemoFileName();
  EXPECT_STREQ(proj->demoFileName, "data\\levels\\l1\\demo_m2007_LO.dmo");

  // 284 characters fit exactly; 285 do not, and nothing is then recorded or played.
  std::snprintf(proj->currentmissionext, sizeof proj->currentmissionext, "%s", std::string(15, 'm').c_str());
  proj->setCurrentLevelPath(std::string(255, 'p').c_str());
  MakeDemoFileName();
  EXPECT_EQ(std::strlen(proj->demoFileName), 284u);
  testing_support::AssertCapture capture;
  proj->currentDemoIdx = 1000;  // a fourth digit
  MakeDemoFileName();
  EXPECT_TRUE(capture.sawExpression("strlen( demoFileName ) <= 284"));
  EXPECT_STREQ(proj->demoFileName, "");
  EXPECT_FALSE(getDemoFile().openForRecording(true));
  EXPECT_FALSE(getDemoFile().openForPlayback());
}

}  // namespace

namespace {

#ifdef QUARNEL_GAME_DATA
TEST_F(DemoFileTest, TheSampleLevelsDemoIsFoundByItsNameAndPlaysThreeHundredKeyboardAndMouseSteps) {
  CGlobal* proj = getProjData();
  proj->setCurrentLevelPath(QUARNEL_GAME_DATA "/sampleworld/vale/");
  proj->currentDemoIdx = 0;
  MakeDemoFileName();
  ASSERT_TRUE(getDemoFile().openForPlayback()) << proj->demoFileName;
  // The sample world's keyboard-and-mouse bindings: W walks, space jumps, mouse button 0 fires.
  CInputMap map;
  std::uint32_t code = 0;
  map.bindKey(&code, 0x11, 0x4);
  map.bindKey(&code, 0x39, 0x8);
  int steps = 0, fires = 0, jumps = 0, walking = 0, turning = 0;
  TInputFrame frame{};
  while (!getProjData()->getWorldMgr()->d_levelOver && getDemoFile().readFrame(&frame)) {
    if (getProjData()->getWorldMgr()->d_levelOver) break;
    ASSERT_EQ(frame.present[0], 1);
    ASSERT_NE(getDemoFile().stepKeyboardMouse(), nullptr) << steps;
    g_mouseInput = *getDemoFile().stepKeyboardMouse();
    map.sample(frame.pads[0], static_cast<std::uint32_t>(steps) * 30, true);
    fires += map.isActionPressed(0x20000000);
    jumps += map.isActionPressed(0x8);
    walking += map.isActionPressed(0x4) || map.isActionHeld(0x4);
    turning += std::fabs(map.m_mouseX) > 0.08f;  // past the dead zone, in halves of the screen
    ++steps;
  }
  EXPECT_EQ(steps, 300);
  EXPECT_EQ(fires, 3);
  EXPECT_EQ(jumps, 1);
  EXPECT_EQ(walking, 131 + 81);
  EXPECT_EQ(turning, 111 + 41);
}
#endif

}  // namespace

}  // namespace demo_file_test
