// Deterministic replay: the sample level played for a number of steps from a timed pad
// script on the headless input back end while the steps are recorded to a demo, then played
// back from that demo twice, each run from a fresh start. Every run must take the same steps
// and give the same world digest after each of them, and log the same digest lines. The
// script walks and turns the player's machine, so the recorded world must end elsewhere than
// one left without input.
#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/PadReader.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/flow/DemoFile.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/flow/WorldDigest.h"
#include "GameManagement/GameObjectManager.h"
#include "ai/WorldMgr.h"
#include "LevelLoadFixture.h"
#include "platform/com/ComObject.h"
#include "platform/crt/Crt.h"
#include "platform/dinput/HeadlessInput.h"
#include "platform/win32/Win32Clock.h"
#include "utility/InputDevices.h"
#include "utility/InputSetup.h"
#include "utility/Log.h"
#include "utility/iniManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace replay_test {

namespace {

constexpr std::uint32_t STEPS = 120;

struct RunResult {
  std::vector<std::uint64_t> digests;  // after each step
  std::vector<std::string> loggedDigests;
  std::vector<std::uint64_t> inputs;  // player 0's pressed and held masks after each step
  std::uint32_t steps = 0;
  // Player 0's machine after the last step: where it stands and which way it faces, and its
  // record's share of the digest with the record as the oracle reads it.
  Vector3 machinePosition, machineFront;
  std::uint64_t machineRecordHash = 0;
  std::string machineRecordLine;
  // A replay: the steps after which the demo still played, whether the mission was won, a
  // menu press left for the screens after it, and player 0's control style while it played.
  std::uint32_t stepsPlaying = 0;
  bool won = false;
  bool menuPressLeft = false;
  std::int32_t replayStyle = -1;
};

// REPLAY_SCRIPT: a replay with the script's live input on the way.
enum class RunKind { RECORD_SCRIPT, RECORD_IDLE, REPLAY, REPLAY_SCRIPT };

class ReplayTest : public LevelLoadTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    LevelLoadTest::SetUp();
  }
  void TearDown() override {
    LevelLoadTest::TearDown();
    CoUninitialize();
  }

  static platform::dinput::HeadlessInput& input() { return platform::dinput::headlessInput(); }

  // The pad script, in the twin-stick style of the sample controls: the left stick up walks
  // forward (axis 1, up is negative), the right stick to the side turns (axis 3, Rx); a
  // weapon-cycle press (button 3) on the way.
  static void script(std::uint32_t step) {
    switch (step) {
      case 10: input().setPadAxis(0, 1, platform::dinput::kAxisRawMin); break;
      case 30: input().setPadAxis(0, 3, platform::dinput::kAxisRawMax); input().setPadButton(0, 3, true); break;
      case 40: input().setPadButton(0, 3, false); break;
      case 100: input().setPadAxis(0, 3, 0); break;
      case 110: input().setPadAxis(0, 1, 0); break;
      default: break;
    }
  }

  // Player 0's machine as its game camera follows it.
  static AnimalVadad* machine() {
    CGameLogic* logic = getProjData()->getGameLogic();
    CGameCamera* camera = logic ? logic->players[0].gameCamera : nullptr;
    return camera ? camera->m_pMyVadad : nullptr;
  }

  // The machine's record for the digest oracle, from its motion object's own position and
  // orientation: "type handle x y z m0..m8 health state".
  static void describeMachine(RunResult& result) {
    AnimalVadad* m = machine();
    CVadadBrain* brain = m ? m->GetVadadBrain() : nullptr;
    if (!brain || !brain->motion) return;
    const TPhysicalRecord& p = brain->motion->d_physical;
    result.machinePosition = p.position;
    result.machineFront = p.orientation.getRow(0);
    result.machineRecordHash = hashObjectRecord(FNV1A64_OFFSET, *m);
    std::ostringstream line;
    line.precision(9);
    line << m->GetType() << ' ' << m->getResourceHandle() << ' ' << p.position.x << ' ' << p.position.y << ' '
         << p.position.z;
    for (float v : p.orientation.M) line << ' ' << v;
    const TCollisionFlags& f = m->d_collisionFlags;
    const std::uint32_t state = (m->d_enabled ? 1u : 0u) | (m->d_queuedForDeletion ? 2u : 0u) |
                                (f.d_collidable ? 4u : 0u) | (f.d_updateWhenActive ? 8u : 0u) |
                                (f.d_alwaysMoving ? 16u : 0u) | (f.d_inDynamicTree ? 32u : 0u);
    line << ' ' << m->d_health << ' ' << state << '\n';
    result.machineRecordLine = line.str();
  }

  // One run from a fresh start: load, step, unload.
  // beforeLoad: the settings of the run, after the sample world's are read; steps: the
  // recorded input.
  RunResult run(RunKind kind, const std::function<void()>& beforeLoad = {}, void (*steps)(std::uint32_t) = script) {
    const bool record = kind == RunKind::RECORD_SCRIPT || kind == RunKind::RECORD_IDLE;
    RunResult result;
    platform::VirtualClock clock{5000};
    platform::setClock(&clock);
    resetInGameFrameState();
    input().reset();
    input().attachPad("Pad 1", "Test pad", 8, 16, 1);
    const bool use[MAX_JOYSTICKS] = {true};
    const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x2000));
    EXPECT_TRUE(inputInit(window, use));
    keepLogInMemory(true);

    CGlobal* proj = getProjData();
    proj->variableUpdate = 0;
    // As start-up reads it: with the sample world's BypassFrontEnd the machine takes its
    // controls from data\ControlConfig.txt.
    CIniManager settings;
    settings.registerItem("FrontEnd", "BypassFrontEnd", &proj->BypassFrontEnd, INITYPE_INT);
    EXPECT_TRUE(settings.load("data\\gamevars.ini"));
    EXPECT_EQ(proj->BypassFrontEnd, 1);
    if (beforeLoad) beforeLoad();
    MakeDemoFileName();
    proj->recordDemo = record ? 1 : 0;
    proj->playDemo = record ? 0 : 1;
    crt::srand(0);  // as the level-load state seeds it: the level's animals stand where they stood
    EXPECT_TRUE(LoadLevel());
    proj->variableUpdate = 0;
    proj->realClock.start();
    CGameLogic* logic = proj->getGameLogic();
    if (!record) result.replayStyle = feLink().PlayerControlStyle[0];
    for (std::uint32_t step = 0; step < STEPS; ++step) {
      if (kind == RunKind::RECORD_SCRIPT || kind == RunKind::REPLAY_SCRIPT) steps(step);
      const std::uint32_t before = logic->stepsRun;
      if (!InGameFrame()) break;
      if (!record && getDemoFile().isPlaying()) ++result.stepsPlaying;
      if (logic->stepsRun == before) continue;
      ++result.steps;
      result.digests.push_back(worldDigest(*logic->theObjectManager));
      const CInputMap& map = logic->players[0].inputMap;
      result.inputs.push_back((static_cast<std::uint64_t>(map.m_held0) << 32) | map.m_pressed0);
    }
    describeMachine(result);
    if (CWorldMgr* world = proj->peekWorldMgr()) result.won = world->d_levelOver && !world->d_levelFailed;
    // What the menus would read next: a press made during the replay is not for them.
    UpdatePadData(-1);
    std::int32_t button = 0;
    result.menuPressLeft = ReadPad(&button, nullptr);
    UnloadLevel();
    // As the game flow does after a replayed level: the next test must not find it playing.
    getDemoFile().close();

    std::istringstream log(memoryLogContents());
    for (std::string line; std::getline(log, line);) {
      const auto at = line.find("world digest ");
      if (at != std::string::npos) result.loggedDigests.push_back(line.substr(at));
    }
    keepLogInMemory(false);
    resetLog();
    inputShutdown();
    input().reset();
    platform::dinput::setInputBackend(nullptr);
    platform::resetClock();
    return result;
  }

  // A fresh level state between the runs, keeping the recorded demo.
  void restart() {
    LevelLoadTest::TearDown();
    LevelLoadTest::SetUp();
  }
};

TEST_F(ReplayTest, ARecordedRunReplaysWithTheSameDigestsEveryStep) {
  // The same level left alone, for the machine's start and the world it leads to.
  const RunResult idle = run(RunKind::RECORD_IDLE);
  ASSERT_EQ(idle.steps, STEPS);
  restart();

  const RunResult recorded = run(RunKind::RECORD_SCRIPT);
  ASSERT_NE(getProjData()->demoFileName[0], '\0');
  // The fresh start copies the game folder again, whose own demo has the same name.
  std::string demoPath = getProjData()->demoFileName;
  std::replace(demoPath.begin(), demoPath.end(), '\\', '/');
  const std::string recording = dir.readFile(demoPath);
  ASSERT_FALSE(recording.empty());
  ASSERT_EQ(recorded.steps, STEPS);
  // The script reached the game: the pad's presses show in player 0's map.
  EXPECT_NE(std::count_if(recorded.inputs.begin(), recorded.inputs.end(), [](std::uint64_t v) { return v != 0; }), 0);
  // The unload logs the level's last digest (earlier lines may have rolled out of the log).
  ASSERT_FALSE(recorded.loggedDigests.empty());
  char last[64];
  std::snprintf(last, sizeof last, "world digest %016llx at step %u",
                static_cast<unsigned long long>(recorded.digests.back()), STEPS);
  EXPECT_EQ(recorded.loggedDigests.back().substr(0, std::strlen(last)), last);

  // The input drove the machine: it walked away from where the idle one stands and turned,
  // and the world ends in another digest.
  ASSERT_FALSE(idle.machineRecordLine.empty());
  ASSERT_FALSE(recorded.machineRecordLine.empty());
  const Vector3 walked = recorded.machinePosition - idle.machinePosition;
  // A few strides: the walk starts slowly, through its animation.
  EXPECT_GT(std::hypot(walked.x, walked.y), 25.0f) << "the machine barely moved";
  const float turnedCos = recorded.machineFront.x * idle.machineFront.x + recorded.machineFront.y * idle.machineFront.y;
  EXPECT_LT(turnedCos, 0.98f) << "the machine did not turn";
  EXPECT_NE(recorded.digests.back(), idle.digests.back());
#ifdef QUARNEL_PYTHON3
  // The machine's position and heading are what its share of the digest hashes.
  for (const RunResult* r : {&idle, &recorded}) {
    dir.writeFile("machine.txt", r->machineRecordLine);
    const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_DIGEST_ORACLE + " " + dir.path() +
                                "/machine.txt > " + dir.path() + "/machine_digest.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%016llx\n", static_cast<unsigned long long>(r->machineRecordHash));
    EXPECT_EQ(dir.readFile("machine_digest.txt"), expected) << r->machineRecordLine;
  }
#endif

  for (int replay = 0; replay < 2; ++replay) {
    SCOPED_TRACE(replay);
    restart();
    dir.writeFile(demoPath, recording);
    const RunResult replayed = run(RunKind::REPLAY);
    EXPECT_EQ(replayed.steps, recorded.steps);
    EXPECT_EQ(replayed.digests, recorded.digests);
    EXPECT_EQ(replayed.inputs, recorded.inputs);
    EXPECT_EQ(replayed.machineRecordLine, recorded.machineRecordLine);
    ASSERT_FALSE(replayed.loggedDigests.empty());
    EXPECT_EQ(replayed.loggedDigests.back(), recorded.loggedDigests.back());
  }
}

// Keys mean what the recording's bindings made of them. The recording is a front-end game in
// the keyboard-and-mouse style whose player moved the jump to J; the replay is a game without
// the front end, whose data\ControlConfig.txt jumps with the space bar: J must still jump.
constexpr int KEY_W = 0x11, KEY_J = 0x24;

void keyboardScript(std::uint32_t step) {
  platform::dinput::HeadlessInput& in = platform::dinput::headlessInput();
  switch (step) {
    case 5: in.pressKey(KEY_W); break;
    case 30: in.pressKey(KEY_J); break;
    case 36: in.releaseKey(KEY_J); break;
    case 100: in.releaseKey(KEY_W); break;
    default: break;
  }
}

TEST_F(ReplayTest, AKeyboardAndMouseDemoReplaysThroughTheBindingsItWasRecordedWith) {
  constexpr std::uint32_t NONE = 0x137, LMB = 285, RMB = 286;
  const auto frontEndGame = [] {
    getProjData()->BypassFrontEnd = 0;
    CFEGameLink& link = feLink();
    // The sample world's keyboard table (A, D, W, S, E, Q, 1 to 4, the mouse's buttons), jump on J.
    const std::uint32_t suit[18] = {0x1E, 0x20, 0x11, 0x1F, 0x12, 0x10, 0x02, 0x03, 0x04,
                                    0x05, LMB,  RMB,  0x24, NONE, NONE, NONE, NONE, NONE};
    const std::uint32_t jet[18] = {0x1E, 0x20, 0x11, 0x1F, 0x12, 0x10, 0x02, 0x03, 0x04,
                                   0x05, LMB,  RMB,  NONE, 0x1D, 0x39, NONE, NONE, NONE};
    std::copy(suit, suit + 18, link.KeyTable[0][0]);
    std::copy(jet, jet + 18, link.KeyTable[0][1]);
    link.Player0ControlStyleIdx = 0;
    link.PlayerControlStyle[0] = 5;
    link.BuildBindings();
  };
  const auto bypassedGame = [] { feLink().PlayerControlStyle[0] = 5; };

  const RunResult recorded = run(RunKind::RECORD_SCRIPT, frontEndGame, keyboardScript);
  ASSERT_EQ(recorded.steps, STEPS);
  // J pressed the jump's action bit in the recording.
  EXPECT_NE(std::count_if(recorded.inputs.begin(), recorded.inputs.end(), [](std::uint64_t v) { return v & 0x10u; }),
            0);
  std::string demoPath = getProjData()->demoFileName;
  std::replace(demoPath.begin(), demoPath.end(), '\\', '/');
  const std::string recording = dir.readFile(demoPath);
  ASSERT_FALSE(recording.empty());

  restart();
  dir.writeFile(demoPath, recording);
  const RunResult replayed = run(RunKind::REPLAY, bypassedGame);
  EXPECT_EQ(replayed.steps, recorded.steps);
  EXPECT_EQ(replayed.inputs, recorded.inputs);
  EXPECT_EQ(replayed.digests, recorded.digests);
  EXPECT_EQ(replayed.machineRecordLine, recorded.machineRecordLine);
}

// A replay's Escape is a press made since the last read, as the menus take theirs: a tap let
// go between two steps ends it at the next step, as won, and leaves no press for the screens
// that follow it.
constexpr int KEY_ESCAPE = 0x01;
constexpr std::uint32_t ESCAPE_STEP = 60;

void escapeTapScript(std::uint32_t step) {
  if (step == ESCAPE_STEP) platform::dinput::headlessInput().tapKey(KEY_ESCAPE);
}

TEST_F(ReplayTest, AnEscapeTapBetweenTwoStepsEndsTheReplayAndActsNowhereElse) {
  const RunResult recorded = run(RunKind::RECORD_SCRIPT);
  ASSERT_EQ(recorded.steps, STEPS);
  std::string demoPath = getProjData()->demoFileName;
  std::replace(demoPath.begin(), demoPath.end(), '\\', '/');
  const std::string recording = dir.readFile(demoPath);

  restart();
  dir.writeFile(demoPath, recording);
  const RunResult replayed = run(RunKind::REPLAY_SCRIPT, {}, escapeTapScript);
  EXPECT_EQ(replayed.stepsPlaying, ESCAPE_STEP) << "the replay did not end at the step after the tap";
  EXPECT_TRUE(replayed.won);
  EXPECT_FALSE(replayed.menuPressLeft);
}

// A keyboard-and-mouse recording replays through the style it was recorded with wherever the
// player's settings name a pad style, and the player's style comes back after it.
TEST_F(ReplayTest, AKeyboardAndMouseDemoReplaysInItsStyleWhateverThePlayersStyle) {
  constexpr std::int32_t KEYBOARD_MOUSE = 5;
  const RunResult recorded = run(
      RunKind::RECORD_SCRIPT, [] { feLink().PlayerControlStyle[0] = KEYBOARD_MOUSE; }, keyboardScript);
  ASSERT_EQ(recorded.steps, STEPS);
  std::string demoPath = getProjData()->demoFileName;
  std::replace(demoPath.begin(), demoPath.end(), '\\', '/');
  const std::string recording = dir.readFile(demoPath);
  ASSERT_FALSE(recording.empty());

  // Pad styles a settings file may name: twin stick and single stick among them.
  for (std::int32_t padStyle : {0, 1, 2, 3}) {
    SCOPED_TRACE(padStyle);
    restart();
    dir.writeFile(demoPath, recording);
    const RunResult replayed = run(RunKind::REPLAY, [padStyle] { feLink().PlayerControlStyle[0] = padStyle; });
    EXPECT_EQ(replayed.replayStyle, KEYBOARD_MOUSE);
    EXPECT_EQ(replayed.inputs, recorded.inputs);
    EXPECT_EQ(replayed.digests, recorded.digests);
    EXPECT_EQ(feLink().PlayerControlStyle[0], padStyle) << "the player's own style did not come back";
  }
}

}  // namespace

}  // namespace replay_test
