// The model (rsm) element on the headless device with model files of the loader's
// independent writer: its clamp tables, Change and ResetAnim, the 640 x 480 viewport mapped
// onto the target (narrowed in wide-screen mode), the draw callback handed the instance,
// an animation shared by two elements rebinding to each in turn, and states whose model or
// viewport failed drawn as nothing.
#include "StateElementFixture.h"

#include "R3Adudez/LightManager.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/SceneCore.h"
#include "animation/ModelAnim.h"
#include "utility/LList.h"

#include <cstdlib>

namespace fersm_element_test {

using namespace fe_test;

namespace {

// The body must bring its own tabs and end in a newline, because the closing brace is appended
// straight after it.
std::string elementBlock(const std::string& body) { return "\t\tElement\n\t\t{\n" + body + "\t\t}\n"; }
// Builds one numbered state block, its index joined to the keyword without a space, as in state0.
std::string state(int i, const std::string& body) {
  return "\t\t\tstate" + std::to_string(i) + "\n\t\t\t{\n" + body + "\t\t\t}\n";
}
const std::string MODEL = "\t\t\t\tnamefull\tdata\\models\\draw.rsm\n";
// The four numbers are edges (left, top, right, bottom), not a position and a size.
const std::string FULL = "\t\t\t\tviewport\t0, 0, 640, 480\n";

// Globe is the element under test. Its change list is Inc(counter), which is what makes a run of
// that list visible. States 0 and 4 lie outside the clamp range 1 to 3, so the tests can tell
// stepping from Set. The first inmap entry stands for -1 and the second for 0, so disabling goes
// through while Set 0 leaves the state alone. Twin names the same animation file in another case
// and with its full path, but asks for another play mode.
const std::string SCREENS =
    "\tScreen\n\t{\n\t\tID\tMain\n\t\tstartelement\tcounter\n" + elementBlock("\t\t\tID\tcounter\n\t\t\tType\tbutton\n") +
    elementBlock("\t\t\tID\tsrc\n\t\t\tType\tbutton\n") +
    elementBlock("\t\t\tID\tglobe\n\t\t\tType\trsm\n\t\t\tstates\t5\n\t\t\tdefault\t1\n\t\t\tminclamp\t1\n"
            "\t\t\tmaxclamp\t3\n\t\t\tCallback\ttrue\n\t\t\tinmap\tdisable, leave\n\t\t\tchange\tInc(counter)\n"
            "\t\t\tWideScreenAdjust\ttrue\n" +
            state(0, MODEL + FULL) + state(1, MODEL + FULL + "\t\t\t\tanim\tturn.txt\n\t\t\t\tplaytype\tpingpong\n") +
            state(2, MODEL + "\t\t\t\tviewportid\tFULL\n\t\t\t\tWideScreenAdjust\tfalse\n") + state(3, MODEL + FULL) +
            state(4, MODEL + FULL)) +
    elementBlock("\t\t\tID\ttwin\n\t\t\tType\trsm\n\t\t\tstates\t1\n\t\t\tdefault\t0\n\t\t\tclearz\ttrue\n" +
            state(0, MODEL + "\t\t\t\tviewport\t320, 240, 640, 480\n\t\t\t\tanimfull\tdata\\fe\\TURN.txt\n"
                             "\t\t\t\tplaytype\tonce\n")) +
    "\t}\n";

// Adds to the state element fixture what model drawing needs: model files written by a Python
// script, the class, model and light managers, and a small animation file. Without Python the
// tests are skipped.
class RSMElementTest : public StateElementTest {
 protected:
  void SetUp() override {
    StateElementTest::SetUp();
#if defined(QUARNEL_PYTHON3) && defined(QUARNEL_RSM_WRITER)
    const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_RSM_WRITER + " fixtures " + dir.path();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
#else
    GTEST_SKIP() << "no Python to write the model files";
#endif
    // The list element pool is global and may be left from an earlier test, so it is made only
    // once.
    if (!pElementMem) initListElementPool();
    ResetSceneState();
    resetModelManager();
    ASSERT_TRUE(ModelClassManager::Init());
    ASSERT_TRUE(ModelClassManager::LoadClassFile("classdef\\rig.def"));
    ASSERT_TRUE(ModelManager::Init());
    ASSERT_TRUE(CLightManager::GetInstance()->Init(32, 0));
    // Two position keys, at 0 and 1000, are all the motion in this animation.
    dir.writeFile("data/fe/turn.txt",
                  "#HIERARCHY\n\"r\" \"\"\n\"arm\" \"root\"\n\"hand\" \"arm\"\n#NAME:\"root\"\n"
                  "#TRACK:POS #CONTROLLER:Linear\n0,[0,0,0],1000,[0,0,10]\n");
    // Set last, because GoogleTest calls TearDown even after a skipped or failed SetUp. TearDown
    // then leaves alone managers that were not fully started.
    loaded = true;
  }
  void TearDown() override {
    // The front end unloads before the managers are reset, so that its models and animations are
    // released while those managers are still up.
    if (fe.IsInitialised()) fe.Unload();
    if (loaded) {
      resetModelManager();
      CLightManager::ResetInstance();
      resetModelClassManager();
      ResetSceneState();
    }
    StateElementTest::TearDown();
  }
  // Draws one element in a scene of its own, bypassing the screen's Render, so that callbacks,
  // clears and draws recorded meanwhile belong to that element.
  void draw(frontendelement_rsm* e) {
    D3DCore.BeginScene(false, false);
    e->Render();
    D3DCore.EndScene(true);
  }

  bool loaded = false;
};

// What the draw callback last received and the viewport in force at that moment. The -1 and null
// defaults mean that no call has come.
struct Seen {
  int calls = 0;
  std::int32_t screen = -1, element = -1;
  void* value = nullptr;
  DWORD x = 0, y = 0, width = 0, height = 0;
};
// Global because the callback is a plain function. It outlives a test, so each test that registers
// the callback resets it first.
Seen g_seen;
void seeDraw(void*, std::int32_t screen, std::int32_t element, void* value) {
  ++g_seen.calls;
  g_seen.screen = screen;
  g_seen.element = element;
  g_seen.value = value;
  // The viewport has to be copied here, during the call, since the engine's own view is put back
  // once the element is drawn.
  g_seen.x = D3DCore.LastViewPort.X;
  g_seen.y = D3DCore.LastViewPort.Y;
  g_seen.width = D3DCore.LastViewPort.Width;
  g_seen.height = D3DCore.LastViewPort.Height;
}

}  // namespace

TEST(RSMViewportTest, ScreenSpaceMapsOntoTheTargetAndNarrowsWhenWide) {
  // Input is left, top, right, bottom in 640 x 480 space; output is x, y, width, height in target
  // pixels. Wide mode keeps three quarters of the width about the viewport's own centre and leaves
  // the height alone. At 800 x 600 the full view is 800 wide, becomes 600, and starts at (800 -
  // 600) / 2 = 100. In the last row 7 becomes 5.25, and x is 10 + 1.75 / 2 = 10.875.
  const struct {
    std::int32_t viewport[4];
    std::uint32_t w, h;
    bool wide;
    std::int32_t out[4];
  } cases[] = {
      {{0, 0, 640, 480}, 800, 600, false, {0, 0, 800, 600}},
      {{0, 0, 640, 480}, 800, 600, true, {100, 0, 600, 600}},
      {{320, 240, 640, 480}, 640, 480, false, {320, 240, 320, 240}},
      {{1, 1, 3, 3}, 1024, 768, false, {1, 1, 3, 3}},  // 1.6 and 4.8 truncate
      {{10, 0, 17, 5}, 640, 480, true, {10, 0, 5, 5}},   // 10.875 and 5.25 truncate
  };
  for (const auto& c : cases) {
    std::int32_t out[4];
    MapRSMViewport(c.viewport, c.w, c.h, c.wide, out);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.out[i]) << c.viewport[0] << "," << c.viewport[2] << " part " << i;
  }
}

TEST_F(RSMElementTest, ClampTablesChangeAndResetAnim) {
  ASSERT_TRUE(loadScript(SCREENS)) << reports();
  ASSERT_EQ(capture.count(), 0u) << reports();
  auto* globe = as<frontendelement_rsm>("globe");
  ASSERT_NE(globe, nullptr);
  EXPECT_TRUE(globe->Clamp);
  EXPECT_EQ(globe->Atom[1].PlayType, FE_PLAY_PINGPONG);
  EXPECT_TRUE(globe->Atom[0].WideScreenAdjust);  // from the element block
  EXPECT_FALSE(globe->Atom[2].WideScreenAdjust);
  EXPECT_EQ(globe->Atom[2].Viewport[2], 640);  // from the positions file
  // The last two columns are the state afterwards and how often the change list ran. A step held
  // at a clamp still runs the list, while Set to the present state or Disable when already
  // disabled does not. Without clamp, stepping wraps between 1 and 3, not over all five states.
  // Set 4 succeeds because the clamp bounds only the steps.
  const struct {
    bool clamp;
    std::int32_t from, code;
    float value;
    std::int32_t state;
    int runs;
  } cases[] = {
      {true, 3, FE_INCREMENT, 0, 3, 1},   {true, 1, FE_DECREMENT, 0, 1, 1},  {false, 3, FE_INCREMENT, 0, 1, 1},
      {false, 1, FE_DECREMENT, 0, 3, 1},  {true, 2, FE_CHANGE, 0, 2, 1},     {true, 2, FE_SET, 2, 2, 0},
      {true, 2, FE_SET, 0, 2, 0},  // in-map: leave
      {true, 2, FE_SET, 4, 4, 1},         {true, 2, FE_DISABLE, 0, -1, 1},   {true, -1, FE_DISABLE, 0, -1, 0},
      {true, -1, FE_SET, 3, 3, 1},
  };
  for (const auto& c : cases) {
    globe->Clamp = c.clamp;
    // Written directly, so that reaching the start state sends no message and runs no change list.
    globe->CurrentState = c.from;
    capture.clear();
    EXPECT_EQ(send("globe", c.code, c.value), c.runs) << c.from << " code " << c.code;
    EXPECT_EQ(globe->CurrentState, c.state) << c.from << " code " << c.code;
    EXPECT_EQ(capture.count(), 0u) << reports();
  }
  // Refused: a state it lacks, through Set and the link's SetState.
  globe->CurrentState = 2;
  // The states are 0 to 4, so 5 is the first index past the end of Atom.
  EXPECT_EQ(send("globe", FE_SET, 5), 0);
  globe->SetState(7);
  EXPECT_EQ(globe->CurrentState, 2);
  // ResetAnim without an animation reports and changes nothing; with one it restarts the
  // shared animation in the state's play mode.
  capture.clear();
  // State 2 has no animation key, so there is nothing to restart.
  EXPECT_EQ(send("globe", FE_RESETANIM), 0);
  EXPECT_TRUE(capture.sawMessage("No animation assigned !"));
  globe->CurrentState = 1;
  CModelAnim* anim = fe.GetAnim(globe->Atom[1].Anim);
  ASSERT_NE(anim, nullptr);
  // Any frame other than 0 would do; it makes the rewind visible.
  anim->CurrentFrame = 0.5f;
  send("globe", FE_RESETANIM);
  EXPECT_EQ(anim->CurrentFrame, 0.0f);
  // Nothing has been drawn in this test, so the play mode was set by ResetAnim itself and not by a
  // draw.
  EXPECT_EQ(anim->loopMode, static_cast<std::uint32_t>(FE_PLAY_PINGPONG));
  // The rsm element posts nothing.
  globe->MessageFlag = true;
  send("globe", FE_INCREMENT);
  FEGameMessage m;
  EXPECT_FALSE(fe.ReadGameMessage(&m));
}

TEST_F(RSMElementTest, DrawingMapsTheViewportCallsBackAndRebindsTheSharedAnimation) {
  ASSERT_TRUE(loadScript(SCREENS)) << reports();
  auto* globe = as<frontendelement_rsm>("globe");
  auto* twin = as<frontendelement_rsm>("twin");
  ASSERT_TRUE(globe && twin);
  ASSERT_EQ(globe->Atom[1].Anim, twin->Atom[0].Anim);  // one entry for both names
  fe.SetupView();
  fe.SetDrawCallback(nullptr, seeDraw);
  g_seen = Seen{};

  globe->CurrentState = 1;
  draw(globe);
  ASSERT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.value, globe->Atom[1].ModelInst);
  EXPECT_EQ(g_seen.element, globe->GetIndex());
  EXPECT_EQ(g_seen.x, 0u);
  EXPECT_EQ(g_seen.width, 640u);
  // Kept as a reference so that the checks after each later draw read the current binding. Nothing
  // is added to the table in between.
  FEAnimEntry& entry = fe.Anim[static_cast<std::size_t>(globe->Atom[1].Anim)];
  EXPECT_EQ(entry.Instance, globe->Atom[1].ModelInst);
  // The binding is held twice, in the front end's entry and in the animation itself, and both must
  // name the instance being drawn.
  EXPECT_EQ(entry.Anim->modelInst, globe->Atom[1].ModelInst);
  EXPECT_EQ(entry.Anim->loopMode, static_cast<std::uint32_t>(FE_PLAY_PINGPONG));
  // The engine's own view comes back after the element.
  EXPECT_EQ(D3DCore.LastViewPort.Width, 640u);

  // The twin, without Callback, takes the animation over in its own play mode; the globe
  // takes it back.
  // The twin clears the depth buffer first ("clearz"); the globe does not.
  d3d8::HeadlessDevice* device = d3d8::headless().lastDevice();
  // Counted before the draw, so that the difference of one is the twin's own clear. The globe's
  // draw below adds none, which shows that beginning the scene does not clear either.
  const int clears = device->clearCount();
  draw(twin);
  EXPECT_EQ(device->clearCount(), clears + 1);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(entry.Instance, twin->Atom[0].ModelInst);
  EXPECT_EQ(entry.Anim->loopMode, static_cast<std::uint32_t>(FE_PLAY_ONCE));
  draw(globe);
  EXPECT_EQ(device->clearCount(), clears + 1);
  EXPECT_EQ(entry.Instance, globe->Atom[1].ModelInst);

  // Wide-screen narrows the states that adjust: three quarters about the centre.
  fe.SetWideScreen(true);
  draw(globe);
  // 640 * 0.75 = 480 wide, and (640 - 480) / 2 = 80 from the left.
  EXPECT_EQ(g_seen.x, 80u);
  EXPECT_EQ(g_seen.width, 480u);
  // The state's own WideScreenAdjust false overrides the true given in the element block.
  globe->CurrentState = 2;  // does not adjust
  draw(globe);
  EXPECT_EQ(g_seen.x, 0u);
  EXPECT_EQ(g_seen.width, 640u);
  EXPECT_EQ(capture.count(), 0u) << reports();
}

TEST_F(RSMElementTest, StatesWhoseModelOrViewportFailedDrawNothing) {
  // Each state fails in its own way: state 0 names a model file that does not exist, state 1 has
  // no viewport, and state 2 has no model name. The script still loads, with one kind of report
  // for each.
  const std::string screens =
      "\tScreen\n\t{\n\t\tID\tMain\n\t\tstartelement\tbroken\n" +
      elementBlock("\t\t\tID\tbroken\n\t\t\tType\trsm\n\t\t\tstates\t3\n\t\t\tdefault\t0\n\t\t\tCallback\ttrue\n" +
              state(0, "\t\t\t\tnamefull\tdata\\models\\none.rsm\n" + FULL) + state(1, MODEL) +
              state(2, FULL)) +
      "\t}\n";
  ASSERT_TRUE(loadScript(screens));
  EXPECT_TRUE(reported("FrontEnd Script: Failed to load RSM <data\\models\\none.rsm>"));
  EXPECT_TRUE(reported("FrontEnd Script: Missing viewport command"));
  EXPECT_TRUE(reported("FrontEnd Script: Missing name for RSM"));
  auto* broken = as<frontendelement_rsm>("broken");
  ASSERT_NE(broken, nullptr);
  fe.SetDrawCallback(nullptr, seeDraw);
  g_seen = Seen{};
  d3d8::HeadlessDevice* device = d3d8::headless().lastDevice();
  for (std::int32_t s = 0; s < 3; ++s) {
    broken->CurrentState = s;
    // Cleared for each state, so that a draw is blamed on the state that made it.
    device->clearRecords();
    draw(broken);
    EXPECT_TRUE(device->draws().empty()) << s;
  }
  // The element asks for the callback, yet with nothing to draw it is not called for any of the
  // three states.
  EXPECT_EQ(g_seen.calls, 0);
}

}  // namespace fersm_element_test
