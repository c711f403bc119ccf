// The game logic over a bare object manager: no step without a running game-info object,
// the input frames applied to the players of their controller slots (absent, unowned and
// foreign slots skipped, the mouse sampled once per step in the mouse scheme), the view
// states' free-camera chain, the players' set-up from the front-end link, the camera of
// player 0 when none is current, and the 254 that ends each recorded step.
#include "Fenwold/flow/DemoFile.h"
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/flow/WorldDigest.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/InertGameObject.h"
#include "R3Adudez/SceneCore.h"
#include "global/DebugText.h"
#include "global/ProjectData.h"
#include "utility/LList.h"
#include "utility/Log.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/InputFixture.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace game_logic_test {

namespace {

using testing_support::AssertCapture;

// Counts the object manager's steps through an object that is updated once per step.
class StepCounter final : public CInertGameObject {
 public:
  StepCounter() : CInertGameObject(0x01000099) {}
  const char* getTypeName() const override { return "StepCounter"; }
  // The elapsed time is ignored, so the count rises by one per call however long the step is.
  void update(std::uint32_t) override { ++steps; }
  bool initialise(std::uint32_t, std::va_list*) override { return true; }
  bool readParameters(CBlock*, std::uint32_t) override { return true; }
  int steps = 0;
};

// Each test gets its own fixture object, so the counter starts at 0, while the project data, the
// front-end link and the in-game frame state are globals that SetUp has to reset.
class GameLogicTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    // The list element pool is shared by the tests and TearDown leaves it alone, so it is created
    // only when absent. It must exist before the counter is inserted into a list below.
    if (!pElementMem) initListElementPool();
    resetProjData();
    resetFELink();
    resetInGameFrameState();
    // The pointers are fetched after the reset and are good only until TearDown resets the project
    // data again.
    proj = getProjData();
    proj->setFrameTime(33);
    objects = proj->createLevelObjectManager();
    logic = proj->getGameLogic();
    counter.d_enabled = true;
    objects->activeObjects->insertAfterCurrent(&counter);
  }
  void TearDown() override {
    // The list holds the address of a fixture member, so it is emptied while the object manager is
    // still there and before the counter is destroyed.
    objects->activeObjects->removeAllListElements();
    resetProjData();
    resetFELink();
    InputTest::TearDown();
  }

  // A frame with button 0 pressed on the given slots.
  static TInputFrame frameWithButton0(std::initializer_list<std::uint32_t> slots) {
    TInputFrame frame{};
    // In DirectInput a hat value of 0 means pushed forward and 0xFFFFFFFF means centred, so the
    // zeroed frame would otherwise report four hats held up.
    for (auto& pad : frame.pads) pad.rgdwPOV[0] = pad.rgdwPOV[1] = pad.rgdwPOV[2] = pad.rgdwPOV[3] = 0xFFFFFFFFu;
    for (std::uint32_t slot : slots) {
      // DirectInput marks a pressed button by the high bit of its byte. Button 0 arrives in a
      // player's map as bit 0, the 0x1 the tests look for.
      frame.pads[slot].rgbButtons[0] = 0x80;
      frame.present[slot] = 1;
    }
    return frame;
  }
  // The clock moves first, by the 33 set in SetUp, so the logic finds one new step of game time to
  // run.
  void step() {
    proj->advanceGameTime();
    logic->update();
  }

  CGlobal* proj = nullptr;
  CGameObjectManager* objects = nullptr;
  CGameLogic* logic = nullptr;
  StepCounter counter;
};

TEST_F(GameLogicTest, NothingStepsWithoutARunningGameInfo) {
  const struct {
    const char* what;
    bool removeInfo;
  } cases[] = {{"no game-info object", true}, {"its server waiting", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameInfo* saved = logic->gameInfo;
    // Either the pointer is taken away, or the object stays and its state bits are replaced by
    // SERVER_WAITING with the kind bits kept.
    if (c.removeInfo) logic->gameInfo = nullptr;
    else saved->flags = (saved->flags & GameInfo::KIND_MASK) | GameInfo::SERVER_WAITING;
    proj->queueFrame(frameWithButton0({0}));
    const int before = counter.steps;
    step();
    EXPECT_EQ(counter.steps, before);
    EXPECT_EQ(logic->logicTime, 0u);
    EXPECT_EQ(proj->getFrameQueueCount(), 1u);  // the frame waits for a running game
    EXPECT_EQ(logic->players[0].inputMap.m_pressed0, 0u);
    // Both cases share one game-info object, so it is put back and set running. The unread frame
    // is dropped as well, or the second case would count 2 queued frames instead of 1.
    logic->gameInfo = saved;
    saved->setServerRunning();
    proj->clearFrameQueue();
  }
}

TEST_F(GameLogicTest, AnEmptyQueueStillStepsTheObjectsAndLeavesTheMapsAlone) {
  // A value no frame here supplies: if an empty queue were treated as a blank frame, this bit
  // would be cleared.
  logic->players[0].inputMap.m_pressed0 = 0x4;
  step();
  EXPECT_EQ(counter.steps, 1);
  EXPECT_EQ(logic->players[0].inputMap.m_pressed0, 0x4u);
  // The first step starts the logic clock one step behind the game time.
  EXPECT_EQ(logic->logicTime, proj->getGameTime());
}

TEST_F(GameLogicTest, FramesReachOnlyThePlayersOfPresentOwnedSlots) {
  feLink().gametype = 1;
  feLink().numplayers = 2;
  // The link maps player to slot, and set-up turns that round into slot to player: slot 2 gives
  // player 0, slot 0 gives player 1, and slots 1 and 3 stay at 0x7FFF.
  feLink().PlayerController[0] = 2;
  feLink().PlayerController[1] = 0;
  feLink().PlayerTeam[1] = 1;
  ASSERT_TRUE(logic->setupPlayers());
  const struct {
    const char* what;
    std::initializer_list<std::uint32_t> slots;
    std::uint32_t player0, player1;
  } cases[] = {
      {"slot 2 drives player 0", {2}, 0x1, 0},
      {"slot 0 drives player 1", {0}, 0, 0x1},
      {"slot 1 belongs to nobody (0x7FFF)", {1}, 0, 0},
      {"slot 3 present but not owned", {3}, 0, 0},
      {"both owners", {0, 2}, 0x1, 0x1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A player who gets no frame keeps the old map, so without this the 0x1 from the first case
    // would still be in player 0's map during the second.
    for (CGamePlayer& player : logic->players) player.inputMap = CInputMap();
    proj->queueFrame(frameWithButton0(c.slots));
    step();
    EXPECT_EQ(logic->players[0].inputMap.m_pressed0, c.player0);
    EXPECT_EQ(logic->players[1].inputMap.m_pressed0, c.player1);
  }
  // A player beyond numPlayers is never fed, whatever the tables say.
  proj->controllerPlayer[3] = 3;
  // Two players were set up, so index 3 is out of range although the table now names it and the
  // slot is present.
  proj->queueFrame(frameWithButton0({3}));
  step();
  EXPECT_EQ(logic->players[3].inputMap.m_pressed0, 0u);
}

TEST_F(GameLogicTest, TheMouseIsSampledOncePerStepOnlyInTheMouseScheme) {
  // The keyboard's DirectInput object is offered only if initialising the mouse without one fails.
  ASSERT_TRUE(mouseInit(window(), nullptr) || mouseInit(window(), keyboardDirectInput()));
  ASSERT_TRUE(mouseAcquire());
  feLink().gametype = 1;
  feLink().numplayers = 2;
  feLink().PlayerController[0] = 0;
  feLink().PlayerController[1] = 1;
  feLink().PlayerTeam[1] = 1;
  ASSERT_TRUE(logic->setupPlayers());
  for (std::int32_t scheme : {0, 5}) {
    SCOPED_TRACE(scheme);
    feLink().PlayerControlStyle[0] = scheme;
    g_mouseInput = TMouseInput{};
    // A marker that a movement to the right cannot produce: it survives if the mouse is not
    // polled, and the 40 moved below turns it positive if it is.
    g_mouseInput.deltaX = -7.0f;
    input().moveMouse(40, 0);
    // Both slots are present, so two players are served in this one step and a poll for each of
    // them would show up.
    proj->queueFrame(frameWithButton0({0, 1}));
    step();
    if (scheme == 5) {
      // A second poll in the same step would have read no movement.
      EXPECT_GT(g_mouseInput.deltaX, 0.0f);
    } else {
      EXPECT_EQ(g_mouseInput.deltaX, -7.0f);
    }
    mousePoll();  // drop what the other scheme left unread
  }
}

TEST_F(GameLogicTest, TheDebugKeyChainsPlayToTheFreeCameraAndBack) {
  proj->DisableInGameFrontEnd = 1;
  step();  // start: the game runs, play is next
  EXPECT_EQ(logic->viewRunner.getCurrent()->getId(), VIEW_START);
  // The map is written directly and no frame is queued, so the key stays down over the following
  // steps until the test clears it.
  logic->players[0].inputMap.m_pressed0 = 0x200;
  step();  // play sees the key
  // A view state asks for its successor in one step and the change shows in the next, hence the
  // steps in pairs.
  step();
  EXPECT_EQ(logic->viewRunner.getCurrent()->getId(), VIEW_FREE_CAM);
  bool drawn = false;
  for (const TDebugTextLine& line : drawnDebugText())
    drawn = drawn || (line.text == "FREE CAM" && line.x == 320 && line.y == 10);
  EXPECT_TRUE(drawn);
  logic->players[0].inputMap.m_pressed0 = 0;  // the free camera saw the key again: back to play
  step();
  step();
  EXPECT_EQ(logic->viewRunner.getCurrent()->getId(), VIEW_PLAY);

  // Without the switch the key is an ordinary action.
  proj->DisableInGameFrontEnd = 0;
  logic->players[0].inputMap.m_pressed0 = 0x200;
  step();
  step();
  EXPECT_EQ(logic->viewRunner.getCurrent()->getId(), VIEW_PLAY);
}

TEST_F(GameLogicTest, SetupPlayersFillsTheTablesAndTeamsFromTheLink) {
  // Worked example, three players: controllers 1, 0, 3 put player 0 on slot 1, player 1 on slot 0
  // and player 2 on slot 3, giving {1, 0, 0x7FFF, 2}. The fourth controller entry is ignored. Team
  // codes are the team plus 3, so teams 0, 1, 1 become 3, 4, 4. Game type 0 yields one player
  // whatever numplayers says.
  const struct {
    const char* what;
    std::int32_t gameType, numPlayers, controllers[4], teams[4];
    std::uint32_t expectPlayers;
    std::int32_t controllerPlayer[4];
    std::uint32_t teamCodes[4];
    std::size_t asserts;
  } cases[] = {
      {"single player on slot 2", 0, 3, {2, 0, 1, 3}, {1, 1, 1, 1}, 1, {0x7FFF, 0x7FFF, 0, 0x7FFF}, {3, 3, 3, 3}, 0},
      {"single player on the default slot", 0, 1, {-1, 0, 0, 0}, {0, 0, 0, 0}, 1, {0, 0x7FFF, 0x7FFF, 0x7FFF}, {3, 3, 3, 3}, 0},
      {"three players, teams 0 1 1", 1, 3, {1, 0, 3, 2}, {0, 1, 1, 0}, 3, {1, 0, 0x7FFF, 2}, {3, 4, 4, 3}, 0},
      {"a slot outside 0-3 is refused", 1, 2, {0, 7, 0, 0}, {0, 0, 0, 0}, 2, {0, 0x7FFF, 0x7FFF, 0x7FFF}, {3, 3, 3, 3}, 1},
      {"team 5 is reported and plays as team 1", 1, 1, {0, 1, 2, 3}, {5, 0, 0, 0}, 1, {0, 0x7FFF, 0x7FFF, 0x7FFF}, {4, 3, 3, 3}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetFELink();
    CFEGameLink& link = feLink();
    link.gametype = c.gameType;
    link.numplayers = c.numPlayers;
    // Used by the case whose controller is -1: player 0 then lands on slot 0.
    link.defaultController = 0;
    for (int i = 0; i < 4; ++i) {
      link.PlayerController[i] = c.controllers[i];
      link.PlayerTeam[i] = c.teams[i];
    }
    // Codes left by the previous case are wiped. As 3 is also team 0's code, an expected 3 does
    // not tell an untouched player from one set to team 0.
    for (CGamePlayer& player : logic->players) player.teamCode = 3;
    AssertCapture asserts;
    EXPECT_TRUE(logic->setupPlayers());
    EXPECT_EQ(asserts.count(), c.asserts);
    EXPECT_EQ(logic->numPlayers, c.expectPlayers);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(proj->controllerPlayer[i], c.controllerPlayer[i]) << i;
      EXPECT_EQ(logic->players[i].teamCode, c.teamCodes[i]) << i;
    }
  }
  // The table checks only how many asserts fire; this repeats the bad team to check the wording.
  feLink().gametype = 1;
  feLink().PlayerTeam[0] = 5;
  AssertCapture asserts;
  logic->setupPlayers();
  EXPECT_TRUE(asserts.sawMessage("Invalid Team 5 from frontend"));
}

TEST_F(GameLogicTest, NoCurrentPlayerPlacesPlayerZerosCamera) {
  logic->players[0].overviewCamera = Vector3(100.0f, 200.0f, 300.0f);
  logic->players[0].overviewTarget = Vector3(100.0f, 900.0f, 300.0f);
  logic->players[1].overviewCamera = Vector3(-5.0f, -5.0f, -5.0f);
  logic->currentPlayer = CGameLogic::NO_PLAYER;
  logic->applyCurrentPlayerCamera();
  EXPECT_EQ(GetCameraPosition().x, 100.0f);
  EXPECT_EQ(GetCameraPosition().y, 200.0f);
  // The rig takes the fallback view, so what asks where player 0 looks from agrees.
  EXPECT_EQ(logic->players[0].viewPosition().z, 300.0f);
  logic->currentPlayer = 1;
  logic->applyCurrentPlayerCamera();
  EXPECT_EQ(GetCameraPosition().x, -5.0f);
}

TEST_F(GameLogicTest, ARecordedStepEndsWith254AndEveryFiftiethStepLogsADigest) {
  testing_support::ScratchDir dir;
  keepLogInMemory(true);
  std::snprintf(proj->demoFileName, sizeof proj->demoFileName, "%s/steps.dmo", dir.path().c_str());
  CDemoFile& demo = getDemoFile();
  ASSERT_TRUE(demo.openForRecording(false));
  for (int i = 0; i < 50; ++i) step();
  // Closed before reading, so that all recorded bytes are in the file.
  demo.close();
  const std::string bytes = testing_support::fileContents(proj->demoFileName);
  // The first 44 bytes (4 + 40) are left out of the count below, and each of the 50 steps needs at
  // least its end byte. No input is queued, so exactly 50 bytes of 254 are expected after them.
  ASSERT_GE(bytes.size(), 4u + 40u + 50u);
  std::size_t ends = 0;
  for (std::size_t i = 44; i < bytes.size(); ++i) ends += static_cast<unsigned char>(bytes[i]) == 254;
  EXPECT_EQ(ends, 50u);
  EXPECT_NE(memoryLogContents().find("world digest "), std::string::npos);
  EXPECT_NE(memoryLogContents().find(" at step 50"), std::string::npos);
  keepLogInMemory(false);
  resetLog();
}

}  // namespace

namespace {

// An object with a place, a turn, health and flags of its own.
class PlacedObject final : public CInertGameObject {
 public:
  // The turn is in radians about the z axis: the identity keeps M[8] at 1, and only the four x and
  // y elements are overwritten.
  PlacedObject(std::uint32_t type, const Vector3& at, float turn, std::int32_t health) : CInertGameObject(type), at(at) {
    d_health = health;
    orientation.setIdentity();
    orientation.M[0] = orientation.M[4] = std::cos(turn);
    orientation.M[1] = std::sin(turn);
    orientation.M[3] = -std::sin(turn);
  }
  const char* getTypeName() const override { return "PlacedObject"; }
  bool GetCurrentPosition(Vector3& out) override {
    out = at;
    return true;
  }
  // Hands out a pointer to the object's own matrix, valid only as long as the object lives.
  bool getOrientation(const Matrix3x3** out) override {
    *out = &orientation;
    return true;
  }
  bool initialise(std::uint32_t, std::va_list*) override { return true; }
  bool readParameters(CBlock*, std::uint32_t) override { return true; }
  Vector3 at;
  Matrix3x3 orientation;
};

TEST_F(GameLogicTest, TheWorldDigestMatchesAnIndependentHashOfTheObjectRecords) {
  testing_support::ScratchDir dir;
  // The fixture's counter is taken out, so the digest covers just the two objects below.
  objects->activeObjects->removeAllListElements();
  PlacedObject a(0x01000001, Vector3(1.5f, -2.25f, 1e6f), 0.3f, 100);
  // Negative zero and a tiny value test the text form: %.9g writes the first as -0, keeping its
  // sign.
  PlacedObject b(0x83000002, Vector3(-0.0f, 3.0e-7f, 42.0f), -2.0f, -5);
  a.d_enabled = true;
  b.d_queuedForDeletion = true;
  b.d_collisionFlags.d_alwaysMoving = true;
  objects->activeObjects->insertAfterCurrent(&a);
  // One object goes in each list, and the fixture text has them in the same order, active before
  // partial.
  objects->partialObjects->insertAfterCurrent(&b);

  std::string fixture;
  for (PlacedObject* o : {&a, &b}) {
    char line[1024];
    // Nine significant digits are enough to recover any float exactly, so the separate script can
    // hash the same values.
    int n = std::snprintf(line, sizeof line, "%u %u %.9g %.9g %.9g", o->GetType(), o->getResourceHandle(),
                          static_cast<double>(o->at.x), static_cast<double>(o->at.y), static_cast<double>(o->at.z));
    for (float m : o->orientation.M) n += std::snprintf(line + n, sizeof line - n, " %.9g", static_cast<double>(m));
    // The flags are packed one bit each. The ones set above contribute 1 for a, and 2 + 16 = 18
    // for b.
    const std::uint32_t state = (o->d_enabled ? 1u : 0u) | (o->d_queuedForDeletion ? 2u : 0u) |
                                (o->d_collisionFlags.d_collidable ? 4u : 0u) | (o->d_collisionFlags.d_updateWhenActive ? 8u : 0u) |
                                (o->d_collisionFlags.d_alwaysMoving ? 16u : 0u) | (o->d_collisionFlags.d_inDynamicTree ? 32u : 0u);
    std::snprintf(line + n, sizeof line - n, " %d %u\n", o->d_health, state);
    fixture += line;
  }
  dir.writeFile("objects.txt", fixture);
  char expected[32];
  std::snprintf(expected, sizeof expected, "%016llx", static_cast<unsigned long long>(worldDigest(*objects)));
#ifdef QUARNEL_PYTHON3
  const std::string out = dir.path() + "/digest.txt";
  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_DIGEST_ORACLE + " " + dir.path() +
                              "/objects.txt > " + out;
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(dir.readFile("digest.txt"), std::string(expected) + "\n");
#endif
  // A change in any one field changes the digest.
  const std::uint64_t before = worldDigest(*objects);
  a.d_health = 99;
  EXPECT_NE(worldDigest(*objects), before);
  // Health is put back first, so that the next difference can come only from the position.
  a.d_health = 100;
  // The smallest possible change, the next float above 42, about 0.000004 higher.
  b.at.z = std::nextafter(42.0f, 43.0f);
  EXPECT_NE(worldDigest(*objects), before);
  objects->activeObjects->removeAllListElements();
  // TearDown empties only the active list, and both objects are locals of this test, so the
  // partial list has to be cleared here.
  objects->partialObjects->removeAllListElements();
  EXPECT_EQ(worldDigest(*objects), worldDigestOfNothing());
}

}  // namespace

}  // namespace game_logic_test
