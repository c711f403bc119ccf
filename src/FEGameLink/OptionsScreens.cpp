// The three options screens the main and in-game menu scripts share (Control, Control2
// and Video): finding their elements once a script is loaded, and the link's answer to
// the messages their elements post.
#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/KeyAssignments.h"
#include "FrontEnd/FEButton.h"
#include "FrontEnd/FEText.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <cstdio>
#include <cstring>

namespace {

// A screen id of -1 is not handed to GetScreen, and a missing element asserts and also gives -1.
// The message handling takes a negative id as "not there", so one absent element disables its own
// option and leaves the rest working.
std::int32_t optionsScreensFindElement(CFrontEnd* engine, std::int32_t screen, const char* name) {
  std::int32_t index = -1;
  const bool found = screen >= 0 && engine->GetScreen(screen)->FindElement(name, &index);
  ASSERT_TEXT(found, "OK");
  return found ? index : -1;
}

// Rows count from 0 here and from 1 in the script: row 0 with "Suit%02dButton" looks up
// "Suit01Button", and row 9 looks up "Suit10Button".
std::int32_t findRowElement(CFrontEnd* engine, std::int32_t screen, const char* format, std::int32_t row) {
  char name[32];
  std::snprintf(name, sizeof name, format, row + 1);
  return optionsScreensFindElement(engine, screen, name);
}

// Gives null for a null engine, a negative id or a screen past the engine's count, so callers need
// to test only the result. The upper bound of the element index is left to GetElement.
frontendelement* optionElement(CFrontEnd* engine, std::int32_t screen, std::int32_t element) {
  if (!engine || screen < 0 || screen >= engine->GetNumScreens() || element < 0) return nullptr;
  return engine->GetScreen(screen)->GetElement(element);
}

// The row of a Suit or Jet button of Control2, or -1.
std::int32_t rowOf(const std::int32_t (&buttons)[OPTION_ROWS], std::int32_t element) {
  for (std::int32_t row = 0; row < OPTION_ROWS; ++row) {
    if (buttons[row] == element) return row;
  }
  return -1;
}

}  // namespace

// The row arrays are filled with -1 because 0 is a valid element index: left at zero, rowOf would
// take element 0 for a button of the first row.
TOptionsScreenIds::TOptionsScreenIds() {
  for (std::int32_t row = 0; row < OPTION_ROWS; ++row)
    suitButton[row] = jetButton[row] = desc[row] = suitKey[row] = jetKey[row] = -1;
}

// Element ids are indices into one loaded script, so this has to run again for each engine that is
// loaded. The old ids are dropped before the null check, so a call without an engine leaves none
// of them behind. The screens are looked up first because each element search needs its screen's
// index, and InitVideoOptions comes last, when all the ids are in place.
void CFEGameLink::SetupOptionsScreens(CFrontEnd* engine) {
  Options = TOptionsScreenIds{};
  if (!engine) return;
  TOptionsScreenIds& o = Options;
  auto screen = [engine](const char* name) {
    std::int32_t index = -1;
    const bool found = engine->FindScreen(name, &index);
    ASSERT_TEXT(found, "OK");
    return found ? index : -1;
  };
  o.control = screen("Control");
  o.control2 = screen("Control2");
  o.video = screen("Video");

  o.controlHelp = optionsScreensFindElement(engine, o.control, "HelpText");
  o.controlStyleGame = optionsScreensFindElement(engine, o.control, "ControlStyleGame");
  o.controlStyleChoice = optionsScreensFindElement(engine, o.control, "ControlStyleChoice");
  o.sensitivityValue = optionsScreensFindElement(engine, o.control, "SensitivityValue");
  o.sensitivityButton = optionsScreensFindElement(engine, o.control, "SensitivityButton");
  o.showSensitivity = optionsScreensFindElement(engine, o.control, "ShowSensitivity");
  o.hideSensitivity = optionsScreensFindElement(engine, o.control, "HideSensitivity");
  // The same element as sensitivityValue, kept under a second id: OnOptionsMessage matches
  // messages against the first and shows or hides the element through this one.
  o.sensitivityValue2 = optionsScreensFindElement(engine, o.control, "SensitivityValue");

  o.control2Help = optionsScreensFindElement(engine, o.control2, "HelpText");
  o.invertChoice = optionsScreensFindElement(engine, o.control2, "InvertChoice");
  o.invertImage = optionsScreensFindElement(engine, o.control2, "InvertVerticalAimImage");
  o.invertText = optionsScreensFindElement(engine, o.control2, "InvertVerticalAimText");
  o.invertFlasher = optionsScreensFindElement(engine, o.control2, "InvertVerticalAimFlasher");
  // Looks up the same element as invertChoice, so both ids hold the same index.
  o.invertChoice2 = optionsScreensFindElement(engine, o.control2, "InvertChoice");
  o.invertLeftArrow = optionsScreensFindElement(engine, o.control2, "InvertLeftArrow");
  o.invertRightArrow = optionsScreensFindElement(engine, o.control2, "InvertRightArrow");
  o.invertButton = optionsScreensFindElement(engine, o.control2, "InvertVerticalAimButton");
  for (std::int32_t row = 0; row < OPTION_ROWS; ++row) {
    o.suitButton[row] = findRowElement(engine, o.control2, "Suit%02dButton", row);
    o.jetButton[row] = findRowElement(engine, o.control2, "Jet%02dButton", row);
    o.desc[row] = findRowElement(engine, o.control2, "Desc%02d", row);
    o.suitKey[row] = findRowElement(engine, o.control2, "SuitKey%02d", row);
    o.jetKey[row] = findRowElement(engine, o.control2, "JetKey%02d", row);
  }
  o.yesButton = optionsScreensFindElement(engine, o.control2, "YesButton");

  o.brightnessValue = optionsScreensFindElement(engine, o.video, "BrightnessValue");
  o.videoHelp = optionsScreensFindElement(engine, o.video, "HelpText");
  o.resolutionChoice = optionsScreensFindElement(engine, o.video, "ResolutionChoice");
  o.resolutionButton = optionsScreensFindElement(engine, o.video, "ResolutionButton");
  o.videoQualityChoice = optionsScreensFindElement(engine, o.video, "VideoQualityChoice");
  o.videoQualityButton = optionsScreensFindElement(engine, o.video, "VideoQualityButton");
  o.antialiasingChoice = optionsScreensFindElement(engine, o.video, "AntialiasingChoice");
  o.antialiasingButton = optionsScreensFindElement(engine, o.video, "AntialiasingButton");
  o.bitDepthChoice = optionsScreensFindElement(engine, o.video, "BitDepthChoice");
  o.bitDepthButton = optionsScreensFindElement(engine, o.video, "BitDepthButton");
  o.aspectRatioChoice = optionsScreensFindElement(engine, o.video, "AspectRatioChoice");

  InitVideoOptions(engine);
}

// The names are indexed by multisample type: type 4 gives "4x", while 0 and 1 have fixed texts of
// their own. Name 0 is then replaced by the text of the Video screen's "None" element, and each
// early return leaves the fixed text standing.
void CFEGameLink::SetMultisampleNames(CFrontEnd* engine) {
  std::snprintf(MultisampleName[0], sizeof MultisampleName[0], "None-nonlocalised");
  std::snprintf(MultisampleName[1], sizeof MultisampleName[1], "Error");
  for (std::uint32_t t = 2; t < MULTISAMPLE_TYPES; ++t)
    std::snprintf(MultisampleName[t], sizeof MultisampleName[t], "%ux", t);
  std::int32_t video = -1;
  std::int32_t none = -1;
  if (!engine || !engine->FindScreen("Video", &video) || !engine->GetScreen(video)->FindElement("None", &none)) return;
  frontendelement* e = engine->GetScreen(video)->GetElement(none);
  if (!e || e->GetType() != ET_TEXT) return;
  const FETextAtom& atom = e->AsText()->Atom;
  // Only a non-Unicode text with at least one line replaces the fixed name. It goes through "%s"
  // so that a percent sign in the script's text is not read as a format, and a text too long for
  // the array is cut.
  if (!atom.Unicode && !atom.Text.empty())
    std::snprintf(MultisampleName[0], sizeof MultisampleName[0], "%s", atom.Text[0].c_str());
}

// The tests are separate ifs, not a chain, so a message runs through all of them. Where a choice
// is compared with the setting in force, a message that only repeats the current value commits
// nothing.
void CFEGameLink::OnOptionsMessage(CFrontEnd* engine, const FEGameMessage& m) {
  const TOptionsScreenIds& o = Options;
  // The checks for negative ids keep a message that itself carries -1 from matching a screen or
  // element that was not found.
  auto is = [&m](std::int32_t screen, std::int32_t element) {
    return screen >= 0 && element >= 0 && m.ScreenID == screen && m.ElementID == element;
  };
  if (is(o.control2, o.invertChoice) && m.NewState != PlayerInvertAim[0]) CommitSettings(engine);
  if (is(o.control, o.controlStyleGame)) PlayerControlStyle[0] = m.NewState;
  if (is(o.control, o.sensitivityValue) && m.NewState != mousesensitivity) CommitSettings(engine);
  // State 0 is keyboard and mouse: it enables the sensitivity button, posts FE_CHANGE to the
  // showSensitivity element and makes the value visible. Other states disable the button, post to
  // hideSensitivity instead and hide the value.
  if (is(o.control, o.controlStyleChoice)) {
    ApplyControlStyle(m.NewState, engine);
    const bool keyboardMouse = m.NewState == 0;
    if (frontendelement* b = optionElement(engine, o.control, o.sensitivityButton); b && b->GetType() == ET_BUTTON)
      b->AsButton()->Disabled = !keyboardMouse;
    if (frontendelement* e = optionElement(engine, o.control, keyboardMouse ? o.showSensitivity : o.hideSensitivity))
      e->Message(FE_CHANGE, -1, -1, 0.0f, 0);
    if (frontendelement* e = optionElement(engine, o.control, o.sensitivityValue2)) e->Invisible = !keyboardMouse;
  }
  if (is(o.control2, o.yesButton) && m.Code == FE_PRESS) RestoreDefaultKeys(engine);
  // A press starts a key choice only while ChooseKeyState is 0. The second argument of
  // StartChooseKey tells the columns apart, 0 for Suit and 1 for Jet, and the row counts from 0.
  if (m.ScreenID == o.control2 && o.control2 >= 0 && m.Code == FE_PRESS && ChooseKeyState == 0) {
    const std::int32_t suitRow = rowOf(o.suitButton, m.ElementID);
    const std::int32_t jetRow = rowOf(o.jetButton, m.ElementID);
    if (suitRow >= 0) StartChooseKey(engine, 0, suitRow);
    else if (jetRow >= 0) StartChooseKey(engine, 1, jetRow);
  }
  // The choice's states count from 0 and AspectRatio from 1, so state 0 equals AspectRatio 1. The
  // callback is optional and is called after the settings have been committed.
  if (is(o.video, o.aspectRatioChoice) && m.NewState + 1 != AspectRatio) {
    CommitSettings(engine);
    if (aspectRatioChanged) aspectRatioChanged();
  }
  if (is(o.video, o.brightnessValue) && m.NewState != Brightness) CommitSettings(engine);
  if (is(o.video, o.resolutionButton) && m.Code == FE_LEFT) StepResolution(engine, -1);
  if (is(o.video, o.resolutionButton) && m.Code == FE_RIGHT) StepResolution(engine, 1);
  if (is(o.video, o.videoQualityButton) && (m.Code == FE_LEFT || m.Code == FE_RIGHT)) {
    // There are two qualities, so left and right both flip the value: 1 - 0 gives 1 and 1 - 1
    // gives 0.
    VideoQuality = 1 - VideoQuality;
    ShowVideoQuality(engine);
    WriteVideoQuality(VideoQuality);
    SaveSettings();
  }
  if (is(o.video, o.antialiasingButton) && m.Code == FE_LEFT) StepMultisample(engine, -1);
  if (is(o.video, o.antialiasingButton) && m.Code == FE_RIGHT) StepMultisample(engine, 1);
  // The order matters: the screen's values are exported into the link block, ReadSettings takes
  // them from there, and only then is the display mode changed and the result saved.
  // ExportSettings returns the block to use from then on, so its result must be kept.
  if (is(o.video, o.bitDepthChoice) && m.NewState != BitDepthIdx) {
    if (engine) FELinkBlock = engine->ExportSettings(FELinkBlock);
    ReadSettings(FELinkBlock, 0);
    ChangeDisplayMode(engine, -1);
    SaveSettings();
  }
}
