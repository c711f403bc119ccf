// The link's engine operations on the sample world's door scripts, on the headless device:
// the doors' lookups and start element per return code, the door sequence's retargeting,
// waiting for the exit message, the disclaimer and the key test of the skippable movies.
#include "../FrontEnd/SampleScriptFixture.h"

#include "../Audio/RecordingBackEnd.h"
#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/PadReader.h"
#include "FrontEnd/FEButton.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/SceneCore.h"
#include "WinCore/WinCore.h"
#include "utility/InputDevices.h"
#include "utility/LList.h"

#include <filesystem>

namespace link_engine_test {

using namespace fe_test;
using testing_support::AssertCapture;

namespace {

bool noKeyboard(std::uint8_t*) { return false; }
bool noPad(int, JoystickState*) { return false; }

class LinkEngineTest : public SampleScriptTest {
 protected:
  void SetUp() override {
    setUpSampleScripts("data/frontend/main_frontend/doorsmain.fe", {"data/frontend"});
    // A skip or fatal failure in the base set-up returns only from that function. Without this
    // check the rest would carry on with no sample scripts loaded.
    if (IsSkipped() || HasFatalFailure()) return;
    resetPadReader();
    setPadReaderDevices({noKeyboard, noPad});
    link.AudioManager = &audio;
    std::strcpy(link.Language, "english");
  }
  void TearDown() override {
    link.AudioManager = nullptr;  // the fixture's
    // The engines are unloaded before the base class takes its own set-up down. The check is
    // needed because a test may leave them unloaded or never load them.
    if (doors.IsInitialised()) doors.Unload();
    if (link.OwnFE.IsInitialised()) link.OwnFE.Unload();
    resetPadReader();
    SampleScriptTest::TearDown();
  }

  // Finds an element's index by name in the loaded script, so expectations follow the script
  // instead of fixed numbers.
  std::int32_t element(const char* screen, const char* name) {
    std::int32_t s = -1, e = -1;
    EXPECT_TRUE(doors.FindScreen(screen, &s)) << screen;
    EXPECT_TRUE(doors.GetScreen(s)->FindElement(name, &e)) << name;
    return e;
  }
  // Where the Select list of the doors' start button goes.
  std::vector<std::int32_t> startButtonTargets() {
    // The cast is unchecked: InitLoadingDoors must have run first, so that DoorsScreen and
    // PreStartButtonElement point at the button.
    auto* button = static_cast<frontendelement_button*>(
        doors.GetScreen(link.DoorsScreen)->GetElement(link.PreStartButtonElement));
    std::vector<std::int32_t> targets;
    const FECommandList& list = button->List(FE_SELECT);
    for (std::int32_t i = 0; i < list.NumCommands; ++i)
      if (list.Command[i].Code == FE_GOTO || list.Command[i].Code == FE_SWITCH) targets.push_back(list.Command[i].ID);
    return targets;
  }

  // The order of these members matters: the back end is installed into audio, which must already
  // exist, and audio is destroyed after the link that points to it.
  CAudioManager audio;
  RecordingBackEnd* backEnd = RecordingBackEnd::install(audio);
  CFEGameLink link;
  CFrontEnd doors;
};

TEST_F(LinkEngineTest, MainDoorsStartClosedOnlyAfterAGame) {
  for (std::int32_t code : {0, 1, 2, 3, 4, 5}) {
    // The same engine object serves all six codes, so the previous case's script is unloaded
    // before the next load.
    if (doors.IsInitialised()) doors.Unload();
    link.FrontEndReturnCode = code;
    AssertCapture asserts;
    link.InitLoadingDoors("data\\frontend\\main_frontend\\doorsmain.fe", &link, &doors, false);
    EXPECT_EQ(asserts.count(), 0u) << code;
    // Codes 1, 2, 4 and 5 start on the forced-closed element with the doors' element in state 0.
    // Codes 0 and 3 start on the button with state 1.
    const bool afterGame = code == 1 || code == 2 || code == 4 || code == 5;
    CFEScreen* screen = doors.GetScreen(link.DoorsScreen);
    EXPECT_EQ(screen->StartElement, element("Doors", afterGame ? "DoorsForcedClosed" : "PreStartButton")) << code;
    EXPECT_EQ(screen->GetElement(link.DoorsElement)->GetState(), afterGame ? 0 : 1) << code;
    EXPECT_NE(link.ScrollerMatHandleDoors, NO_STATEBLOCK_HANDLE);
    EXPECT_GE(link.DoorsOpeningScreen, 0);
  }
}

TEST_F(LinkEngineTest, DoorSequencesRetargetTheStartButtonAndOtherModesChangeNothing) {
  AssertCapture asserts;
  link.InitLoadingDoors("data\\frontend\\loading_frontend\\doorsgame.fe", &link, &doors, true);
  EXPECT_EQ(asserts.count(), 0u);
  const std::vector<std::int32_t> before = startButtonTargets();
  // An empty list would let the target loops below pass without checking anything.
  ASSERT_FALSE(before.empty());
  // 3 and -1 lie just outside the modes 0 to 2 and must leave the button's targets alone.
  link.SetDoorsSequence(3, &doors);
  link.SetDoorsSequence(-1, &doors);
  EXPECT_EQ(startButtonTargets(), before);
  const struct {
    std::int32_t mode;
    const char* target;
  } cases[] = {{0, "DoorsOpening"}, {1, "DoorsClosing"}, {2, "DoorsClosed"}};
  for (const auto& c : cases) {
    link.SetDoorsSequence(c.mode, &doors);
    for (std::int32_t target : startButtonTargets()) EXPECT_EQ(target, element("Doors", c.target)) << c.mode;
  }
}

TEST_F(LinkEngineTest, WaitingForTheExitMessageLeavesLaterMessages) {
  link.InitLoadingDoors("data\\frontend\\loading_frontend\\doorsgame.fe", &link, &doors, true);
  FEGameMessage message;
  // Empties the queue of whatever loading left there, so the next call meets no exit message and
  // returns 1.
  while (doors.ReadGameMessage(&message)) {
  }
  EXPECT_EQ(link.UpdateUntilExitMessage(&doors, false, false), 1);
  // The exit message stands between two others. The wait takes 5 and passes over it, returns 2 at
  // the exit, and leaves 7 for the next reader.
  for (std::int32_t code : {5, static_cast<std::int32_t>(FE_EXITFRONTEND), 7}) {
    FEGameMessage m;
    m.Code = code;
    doors.WriteGameMessage(m);
  }
  EXPECT_EQ(link.UpdateUntilExitMessage(&doors, false, false), 2);
  ASSERT_TRUE(doors.ReadGameMessage(&message));
  EXPECT_EQ(message.Code, 7);
  EXPECT_TRUE(doors.IsInitialised());
  FEGameMessage exit;
  exit.Code = FE_EXITFRONTEND;
  doors.WriteGameMessage(exit);
  // The last argument asks for the engine to be unloaded once the exit arrives; with false, as
  // above, the doors stay loaded.
  EXPECT_EQ(link.UpdateUntilExitMessage(&doors, false, true), 2);
  EXPECT_FALSE(doors.IsInitialised());
}

TEST_F(LinkEngineTest, TheDisclaimerLoadsIntoTheLinksOwnEngine) {
  AssertCapture asserts;
  link.LoadDisclaimer();
  EXPECT_TRUE(link.OwnFE.IsInitialised());
  EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(LinkEngineTest, AnyKeyPressedClearsOnlyTheTypedCharacters) {
  // WinCore is shared by the whole program, so characters counted earlier are dropped before the
  // first check.
  WinCore.clearCharCounts();
  EXPECT_FALSE(link.anyKeyPressed());
  // A count of 2 still gives a single true: the call that sees the characters clears them all, so
  // the next call returns false.
  WinCore.charCounts['a'] = 2;
  EXPECT_TRUE(link.anyKeyPressed());
  EXPECT_FALSE(WinCore.anyCharTyped());
  EXPECT_FALSE(link.anyKeyPressed());
  WinCore.charCounts['b'] = 1;
  // Drops the waiting characters without telling the caller whether there were any.
  link.clearKeyPresses();
  EXPECT_FALSE(WinCore.anyCharTyped());
}

TEST(LinkLanguageVariants, EveryLanguagesCopyIsOfferedAndANameWithoutTheLanguageAddsNothing) {
  CFEGameLink link;
  std::strcpy(link.Language, "english");
  link.SupportedLanguages = 2;
  std::strcpy(link.LanguageNames[0], "english");
  std::strcpy(link.LanguageNames[1], "french");
  // The path holds neither "english" nor "french", so there is no part to swap for another
  // language: the call returns 0 and reports the name. It is a writable array because the function
  // takes a plain char pointer.
  char name[] = "data\\frontend\\languages\\plain.txt";
  testing_support::AssertCapture asserts;
  EXPECT_EQ(CFEGameLink::AddLanguageVariants(reinterpret_cast<std::uintptr_t>(&link), name), 0);
  EXPECT_TRUE(asserts.sawMessage("data\\frontend\\languages\\plain.txt doesn't contain a language as part of it's name"));
}

}  // namespace

}  // namespace link_engine_test
