// The coms manager on the silent audio back end, with the sample level's coms tables and WAVE
// fixtures of known length: the order of the channels, the held flag, vital interrupts,
// repeats, the message boxes, callbacks, tables, mission names and refused paths.
#include "Audio/AudioManager.h"
#include "Audio/NullAudioResourceManager.h"
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/hud/ComsInternal.h"
#include "HudFixture.h"
#include "platform/dsound/DSoundControl.h"
#include "platform/win32/Win32Clock.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace coms_manager_test {

namespace {

std::vector<std::uintptr_t> g_callbacks;
void recordCallback(std::uintptr_t argument) { g_callbacks.push_back(argument); }

void put16(std::ofstream& f, std::uint16_t v) { f.put(static_cast<char>(v & 0xFF)).put(static_cast<char>(v >> 8)); }
void put32(std::ofstream& f, std::uint32_t v) { put16(f, v & 0xFFFF), put16(f, v >> 16); }

// A mono 16-bit 22050 Hz WAVE of silence, ms long.
void writeWave(const std::string& path, std::uint32_t ms) {
  const std::uint32_t samples = 22050u * ms / 1000u, bytes = samples * 2u;
  std::ofstream f(path, std::ios::binary);
  f.write("RIFF", 4), put32(f, 36 + bytes), f.write("WAVEfmt ", 8), put32(f, 16), put16(f, 1), put16(f, 1);
  put32(f, 22050), put32(f, 44100), put16(f, 2), put16(f, 16), f.write("data", 4), put32(f, bytes);
  for (std::uint32_t i = 0; i < samples; ++i) put16(f, 0);
}

}  // namespace

class Coms : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    platform::setClock(&clock);
    platform::dsound::failNextCreates(1);  // no sound device: the silent back end
    ASSERT_TRUE(audio.init());
    ASSERT_NE(dynamic_cast<CNullAudioResourceManager*>(audio.m_pResourceManager), nullptr);
    getProjData()->setAudioManager(&audio);
    resetFELink();
    feLink().Subtitles = 1;
    feLink().SpeechVolume = 10;
    g_callbacks.clear();
    initHuds(1);
    InitComs("data\\coms", "english");
    char ext[4] = "";
    SetupMissionComs("data\\sampleworld\\vale\\", ext);
    for (const auto& [name, ms] : {std::pair<const char*, std::uint32_t>{"general.wav", 600}, {"vital.wav", 900}})
      writeWave(dir.path() + "/data/coms/" + name, ms);
  }

  void TearDown() override {
    FlushComsMessages();
    ShutdownComs();
    getProjData()->setAudioManager(nullptr);
    audio.freeAllResources();
    platform::resetClock();
    resetFELink();
    HudTest::TearDown();
  }

  // The sample's length as soxi reads it (the written length without soxi).
  std::uint32_t lengthMs(const std::string& path, std::uint32_t written) const {
#if defined(QUARNEL_SOXI)
    const std::string command = std::string(QUARNEL_SOXI) + " -D '" + path + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    double seconds = 0;
    if (pipe && std::fscanf(pipe.get(), "%lf", &seconds) == 1) return static_cast<std::uint32_t>(seconds * 1000.0 + 0.5);
#else
    (void)path;
#endif
    return written;
  }

  // One drawn frame ms after the last: the game time and the clock move on, the HUD draws and
  // the coms manager is updated.
  void frame(std::uint32_t ms, bool held = false) {
    now += ms;
    clock.advance(ms);
    getProjData()->setTime(now);
    audio.update();
    HudUpdate(now);
    // The elements draw every frame, so the pass runs inside a scene as the device wrapper runs it.
    D3DCore.BeginScene(false, false);
    HudRenderPass();
    D3DCore.EndScene(false);
    UpdateComs(now, held);
  }
  void run(std::uint32_t ms, bool held = false) {
    for (std::uint32_t t = 0; t < ms; t += 33) frame(33, held);
  }

  static ComsRequest general(std::int32_t textId, const char* sample) {
    ComsRequest r;
    r.type = ComsRequest::TYPE_GENERAL;
    r.textId = textId;
    r.samplePath = sample;
    return r;
  }
  static ComsRequest vital(std::int32_t textId, const char* sample, std::uint8_t interrupt) {
    ComsRequest r;
    r.type = ComsRequest::TYPE_VITAL;
    r.textId = textId;
    r.samplePath = sample;
    r.interrupt = interrupt;
    return r;
  }
  static ComsRequest scripted(std::int32_t id, std::uintptr_t argument) {
    ComsRequest r;
    r.type = ComsRequest::TYPE_SCRIPTED;
    r.scriptWavId = id;
    r.callback = &recordCallback;
    r.callbackArgument = argument;
    return r;
  }
  static std::string barText() { return narrow(HudGetMessageBar()->line1()); }
  static std::int32_t boxesInUse() {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < HudMessagePool::NUM_BOXES; ++i) n += HudGetMessagePool()->boxInUse(i);
    return n;
  }

  platform::VirtualClock clock{1000};
  CAudioManager audio;
  std::uint32_t now = 0;
};

TEST_F(Coms, ScriptedIsServedBeforeGeneralAndCallsBackOnceItsSpeechEnds) {
  const ComsRequest g = general(1, "data\\coms\\general.wav");
  RequestMessage(&g);
  const ComsRequest s = scripted(1, 77);
  RequestMessage(&s);
  frame(33);
  EXPECT_EQ(barText().substr(0, 21), "Command to all units:");
  EXPECT_NE(comsState().mainStream, -1);
  EXPECT_EQ(comsState().queued[ComsRequest::TYPE_GENERAL], 1u);
  // The radio speech of the sample level is 1.5 s long.
  const std::uint32_t speech =
      lengthMs(dir.path() + "/data/sampleworld/vale/coms/english/samples/valeradio1.wav", 1500);
  run(speech + 100);
  EXPECT_EQ(g_callbacks, (std::vector<std::uintptr_t>{77}));
  EXPECT_EQ(comsState().mainStream, -1);
  EXPECT_EQ(comsState().queued[ComsRequest::TYPE_GENERAL], 1u);  // the bar still pages the subtitle
  run(8000);
  EXPECT_EQ(comsState().queued[ComsRequest::TYPE_GENERAL], 0u);
  EXPECT_EQ(barText(), "Warning: shields low");
  EXPECT_EQ(g_callbacks.size(), 1u);
}

// A message's speech lasts its sample's length of game time: a wall clock far ahead (a slow
// draw, a sound device ahead of the game) ends nothing early, and the steps that bring the
// game time there end it with no time passing on the wall clock.
TEST_F(Coms, SpeechEndsByTheGameTimeNotTheWallClock) {
  const ComsRequest s = scripted(1, 5);
  RequestMessage(&s);
  frame(33);
  ASSERT_NE(comsState().mainStream, -1);
  const std::uint32_t started = now;
  clock.advance(5000);
  for (std::uint32_t t = 33; t < 1500; t += 33) {
    now += 33;
    getProjData()->setTime(now);
    UpdateComs(now, false);
  }
  EXPECT_TRUE(g_callbacks.empty()) << "ended after " << now - started << " ms of game time";
  while (g_callbacks.empty() && now - started < 3000) {
    now += 33;
    getProjData()->setTime(now);
    UpdateComs(now, false);
  }
  EXPECT_EQ(g_callbacks, (std::vector<std::uintptr_t>{5}));
  EXPECT_LT(now - started, 1500u + 33u);
}

TEST_F(Coms, HeldFlagHoldsTheMainChannelButNotVitalMessages) {
  const ComsRequest s = scripted(1, 1);
  RequestMessage(&s);
  const ComsRequest v = vital(2, nullptr, 0);
  RequestMessage(&v);
  run(500, true);
  EXPECT_FALSE(HudGetMessageBar()->isActive());
  EXPECT_EQ(comsState().queued[ComsRequest::TYPE_SCRIPTED], 1u);
  EXPECT_EQ(boxesInUse(), 1);
  EXPECT_EQ(narrow(HudGetMessagePool()->box(0).line1()), "Weapon collected");
  frame(33, false);
  EXPECT_TRUE(HudGetMessageBar()->isActive());
}

TEST_F(Coms, VitalInterruptStopsTheBarAndSpeechDropsNewcomersAndTheCutMessageCallsBackOnce) {
  const ComsRequest s = scripted(1, 5);
  RequestMessage(&s);
  run(300);
  ASSERT_TRUE(HudGetMessageBar()->isPaging());
  const ComsRequest v = vital(190, "data\\coms\\vital.wav", 1);
  RequestMessage(&v);
  frame(33);
  EXPECT_FALSE(HudGetMessageBar()->isPaging());
  EXPECT_TRUE(comsState().vitalHasMessage);
  EXPECT_NE(comsState().vitalStream, -1);
  EXPECT_EQ(narrow(HudGetMessagePool()->box(comsState().vitalBox).line1()), "Civilian casualties reported");
  // Newcomers while the vital message shows and speaks are dropped.
  const ComsRequest g = general(1, nullptr);
  const ComsRequest v2 = vital(2, nullptr, 0);
  RequestMessage(&g);
  RequestMessage(&v2);
  frame(33);
  EXPECT_EQ(comsState().queued[ComsRequest::TYPE_GENERAL], 0u);
  EXPECT_EQ(comsState().queued[ComsRequest::TYPE_VITAL], 0u);
  EXPECT_EQ(boxesInUse(), 1);
  EXPECT_TRUE(g_callbacks.empty());
  run(4000);  // the box (3 words: 3 s) and the speech end; the main channel is served again
  EXPECT_FALSE(comsState().vitalHasMessage);
  EXPECT_EQ(g_callbacks, (std::vector<std::uintptr_t>{5}));
  run(2000);
  EXPECT_EQ(g_callbacks.size(), 1u);
}

TEST_F(Coms, RepeatsWithinFiveSecondsAreShownOnce) {
  const ComsRequest g = general(1, "data\\coms\\general.wav");
  RequestMessage(&g);
  RequestMessage(&g);  // the same, at the same moment
  frame(33);
  EXPECT_TRUE(HudGetMessageBar()->isActive());
  run(4500);  // the one-line page (4 s) and the speech are over
  EXPECT_FALSE(HudGetMessageBar()->isActive());
  EXPECT_EQ(comsState().queued[ComsRequest::TYPE_GENERAL], 0u);
  run(1000);
  EXPECT_FALSE(HudGetMessageBar()->isActive());  // the repeat was dropped
  RequestMessage(&g);  // more than five seconds after the first
  frame(33);
  EXPECT_TRUE(HudGetMessageBar()->isActive());
  EXPECT_EQ(barText(), "Warning: shields low");
}

TEST_F(Coms, SixVitalMessagesInOneFrameGetFiveBoxesAndFiveSounds) {
  for (int i = 0; i < 6; ++i) {
    const ComsRequest v = vital(i % 2 ? 1 : 2, "data\\coms\\vital.wav", 0);
    RequestMessage(&v);
  }
  frame(33);
  EXPECT_EQ(boxesInUse(), 5);
  EXPECT_EQ(comsState().effectsPlaying, 5u);
  EXPECT_EQ(comsState().queued[ComsRequest::TYPE_VITAL], 0u);
  run(lengthMs(dir.path() + "/data/coms/vital.wav", 900) + 100);
  EXPECT_EQ(comsState().effectsPlaying, 0u);  // finished effects give their slots back
}

TEST_F(Coms, MessagesWithoutASpeechStreamNeverCallBack) {
  feLink().GameDemo = 1;
  const ComsRequest s = scripted(1, 9);
  RequestMessage(&s);
  run(10000);
  EXPECT_TRUE(g_callbacks.empty());
  EXPECT_EQ(comsState().mainStream, -1);
}

TEST_F(Coms, TablesInTheGamesCodePageArriveAsUtf16) {
  const std::string path = dir.path() + "/data/coms/english/text.txt";
  const std::vector<std::string> expected = oracle("table " + quoted(path) + " COMSTEXTID");
  if (expected.empty()) GTEST_SKIP() << "no Python to write the table";
  InitComs("data\\coms", "english");
  for (const std::string& line : expected) {
    std::istringstream in(line);
    std::int32_t id = 0;
    in >> id;
    std::u16string want;
    for (unsigned unit = 0; in >> unit;) want.push_back(static_cast<char16_t>(unit));
    run(4000);  // the previous box ends
    const ComsRequest v = vital(id, nullptr, 1);
    RequestMessage(&v);
    frame(33);
    ASSERT_GE(comsState().vitalBox, 0) << id;
    EXPECT_EQ(std::u16string(HudGetMessagePool()->box(comsState().vitalBox).line1()), want) << id;
  }
}

TEST_F(Coms, MissionExtensionsNameTheMissionAndStrayOnesNameNone) {
  const struct {
    const char* ext;
    const char* path;
    bool reported;
  } cases[] = {
      {"", "data\\levels\\l1\\mission1", false}, {"a", "data\\levels\\l1\\mission2", false},
      {"D", "data\\levels\\l1\\mission5", false}, {"e", "data\\levels\\l1\\", true},
      {"1", "data\\levels\\l1\\", true},          // below 'A': never a negative index
  };
  for (const auto& c : cases) {
    testing_support::AssertCapture asserts;
    char ext[8];
    std::snprintf(ext, sizeof ext, "%s", c.ext);
    SetupMissionComs("data\\levels\\l1\\", ext);
    EXPECT_STREQ(comsState().missionPath, c.path) << c.ext;
    EXPECT_EQ(asserts.sawMessage("misid <5"), c.reported) << c.ext;
  }
}

TEST_F(Coms, PathsThatDoNotFitAreRefusedAndPlayNothing) {
  testing_support::AssertCapture asserts;
  const std::string longSample = "data\\coms\\" + std::string(140, 'x') + ".wav";
  const ComsRequest g = general(1, longSample.c_str());
  RequestMessage(&g);
  frame(33);
  EXPECT_EQ(asserts.count(), 1u);
  EXPECT_NE(asserts.failures()[0].message.find("sample path too long"), std::string::npos);
  EXPECT_EQ(comsState().mainStream, -1);
  EXPECT_EQ(barText(), "Warning: shields low");  // the text still shows
  FlushComsMessages();
  // A level path too long for the filters: its scripted messages get no sample.
  const std::string longLevel = "data\\" + std::string(130, 'l') + "\\";
  char ext[2] = "";
  SetupMissionComs(longLevel.c_str(), ext);
  EXPECT_TRUE(asserts.count() > 1u);
  const ComsRequest s = scripted(1, 3);
  RequestMessage(&s);
  frame(33);
  EXPECT_EQ(comsState().mainStream, -1);
}

TEST_F(Coms, ScriptWavIdsAreFoundByFileNameOnly) {
  testing_support::AssertCapture asserts;
  std::int32_t id = -1;
  EXPECT_TRUE(FindScriptWavId("data\\anywhere\\valeradio1.wav", &id));
  EXPECT_EQ(id, 1);
  id = -1;
  EXPECT_TRUE(FindScriptWavId("VALERADIO1.WAV", &id));
  EXPECT_EQ(id, 1);
  EXPECT_FALSE(FindScriptWavId("valeradio", &id));  // a prefix is not the name
  EXPECT_TRUE(asserts.sawMessage("Failed to find script wav id for valeradio"));
  EXPECT_FALSE(FindScriptWavId("other.wav", &id));
}

TEST_F(Coms, UnknownRequestTypesAreReportedAndQueueNothing) {
  testing_support::AssertCapture asserts;
  ComsRequest r;
  r.type = 7;
  RequestMessage(&r);
  EXPECT_TRUE(asserts.sawMessage("Unknown message type in call to RequestMessage"));
  for (std::uint32_t q : comsState().queued) EXPECT_EQ(q, 0u);
}

TEST_F(Coms, ANewLevelDropsTheLastLevelsMessagesWithoutCallingBack) {
  const ComsRequest s = scripted(1, 11);
  RequestMessage(&s);
  frame(33);  // playing, with its callback pending
  RequestMessage(&s);
  const ComsRequest g = general(1, nullptr);
  RequestMessage(&g);
  char ext[2] = "";
  SetupMissionComs("data\\sampleworld\\vale\\", ext);
  for (std::uint32_t q : comsState().queued) EXPECT_EQ(q, 0u);
  run(10000);
  EXPECT_TRUE(g_callbacks.empty());
}

}  // namespace coms_manager_test
