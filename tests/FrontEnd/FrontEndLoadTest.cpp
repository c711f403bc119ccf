// Loading scripts: the two passes with references across screens, every loader report
// verbatim with loading going on, the view mapping, stream paths and the language choice.
#include "FrontEndFixture.h"

#include <cmath>
#include <vector>

namespace front_end_load_test {

using namespace fe_test;

namespace {

// The script most tests here load; ScriptFolder is expected to be this path up to and including
// its last backslash.
const char* const MENU = "data\\frontend\\menu\\menu.fe";

// Screen numbers follow the script: Title is 0, Options 1 and Credits 2, and the numeric
// expectations here rest on that order.
TEST_F(FrontEndTest, ThreeScreensLoadInTwoPassesWithReferencesAcrossThem) {
  ASSERT_TRUE(load(MENU)) << reports();
  // A load can succeed and still have reported faults, as the broken scripts below show, so the
  // count is checked apart from the result.
  EXPECT_EQ(capture.count(), 0u) << reports();
  ASSERT_EQ(fe.GetNumScreens(), 3);
  EXPECT_EQ(fe.StartScreen, 0);
  // Loading enters no screen: CurrentScreen stays -1 until the first GotoScreen, though
  // StartScreen is already resolved.
  EXPECT_EQ(fe.CurrentScreen, -1);
  EXPECT_STREQ(fe.ScriptFolder, "data\\frontend\\menu\\");

  // Title's press list names Options, a screen read after it.
  const FECommandList& press = recording(fe, "title", "PLAY")->pressList;
  // Fatal, because the entries are indexed right after it.
  ASSERT_EQ(press.NumCommands, 3);
  EXPECT_EQ(press.Command[0].Code, FE_SAMPLE);
  EXPECT_EQ(press.Command[0].Param, 0.0f);
  EXPECT_EQ(press.Command[1].Code, FE_WAIT);
  EXPECT_EQ(press.Command[1].Param, 1.0f);
  EXPECT_EQ(press.Command[2].Code, FE_GOTOSCREEN);
  EXPECT_EQ(press.Command[2].ScreenID, 1);
  EXPECT_EQ(press.Command[2].SenderScreen, 0);
  EXPECT_EQ(press.Command[2].SenderID, 0);
  // The list came from a lookup of "title" and "PLAY", its owner from "Title" and "play"; both
  // must give the same element, so names match whatever their case.
  EXPECT_EQ(press.Owner, recording(fe, "Title", "play"));

  // Credits' indirection is resolved to its element's index; the indirector found Options.
  const FECommandList& go = recording(fe, "Credits", "go")->pressList;
  ASSERT_EQ(go.NumCommands, 1);
  EXPECT_EQ(go.Command[0].Code, FE_GOTOSCREENINDIRECT);
  EXPECT_EQ(go.Command[0].Param, 1.0f);
  // RecordingElement::Load fills this in pass 1 from the block's screenid0 key; it holds -1 before
  // that lookup.
  EXPECT_EQ(recording(fe, "Credits", "route")->indirectScreen, 1);

  const CFEScreen* title = fe.GetScreen(0);
  EXPECT_TRUE(title->HasBackground);
  EXPECT_EQ(title->BackgroundR, 10);  // truncated
  EXPECT_EQ(title->BackgroundG, 20);
  EXPECT_EQ(title->BackgroundB, 30);
  EXPECT_EQ(title->StartElement, 0);
  EXPECT_EQ(title->BackButton, -1);
  EXPECT_EQ(title->Samples.PressSample, 0);  // the script's default "click"
  const CFEScreen* options = fe.GetScreen(1);
  EXPECT_TRUE(options->BackButtonSwitch);
  EXPECT_EQ(options->BackButton, 1);
  EXPECT_EQ(options->ErrorSample, -1);  // "none" overrides
  EXPECT_TRUE(recording(fe, "Title", "label")->MessageFlag);

  // Samples 1 and 2 are read, 4 is not (3 is missing); the plain one is loaded at once.
  ASSERT_EQ(fe.NumSamples, 2);
  EXPECT_EQ(fe.SampleName[0], "click");
  EXPECT_FALSE(fe.SampleIsStream[0]);
  EXPECT_NE(fe.SampleHandle[0], 0u);
  EXPECT_TRUE(backEnd->called("loadSample2D data\\sounds\\click.wav 0"));
  EXPECT_TRUE(fe.SampleIsStream[1]);
  // The folder is the language name in lower case, although a new engine's LanguageName is
  // "English".
  EXPECT_EQ(fe.SampleStreamName[1], "data\\audio\\english\\theme.wma");
  EXPECT_EQ(fe.GetNumTexts(), 2);

  fe.Unload();
  EXPECT_FALSE(fe.IsInitialised());
  EXPECT_EQ(fe.NumSamples, 0);
  EXPECT_TRUE(backEnd->called("releaseSample 100"));
  // An engine loads again after an unload.
  ASSERT_TRUE(load(MENU));
  EXPECT_EQ(fe.GetNumScreens(), 3);
}

// The same string goes to the loader and into the expected reports, so it has to be spelled just
// as the engine prints it.
std::string broken(const char* name) { return std::string("data\\frontend\\broken\\") + name + ".fe"; }

TEST_F(FrontEndTest, BrokenScriptsAreReportedVerbatimAndLoadingGoesOn) {
  struct Case {
    const char* name;
    // What Load must return: many faults are reported and still leave a usable engine.
    bool loads;
    // Each of these must turn up, in no particular order; a report that is not listed does not
    // fail the case.
    std::vector<std::string> reports;  // with "$" for the script path
  };
  // The texts are compared as they stand, so their uneven spacing ("File: $" in some, "File:$" in
  // others) is part of the expectation and must not be tidied here alone.
  const Case cases[] = {
      {"missing", false, {"FrontEnd Script: Failed to read file\nFile: $"}},
      {"twomain", true, {"FrontEnd Script: There must be 1 and only 1 main block\nFile: $"}},
      // No main block at all: nothing to go on with.
      {"nomain", false, {}},
      {"nokeys",
       true,
       {"FrontEnd script: inputspacex not defined in global block",
        "FrontEnd script: inputspacey not defined in global block",
        "FrontEnd script: nearplane not defined in global block", "FrontEnd script: farplane not defined in global block",
        "FrontEnd script: zplane not defined in global block", "FrontEnd script: viewportx not defined in global block",
        "FrontEnd script: viewporty not defined in global block",
        "FrontEnd script: texturesize not defined in global block",
        "FrontEnd script: language file not specified in global block",
        "FrontEnd script: Position File not specified in global block"}},
      {"noscreens", false, {"Must be at least 1 screen!\nFile: $", "FrontEnd Script: StartScreen S doesn't exist\nBlock: \nFile: $"}},
      {"blocktype", true, {"Unexpected block type <Scren>\nFile: $"}},
      {"noscreenid", true, {"FrontEnd Script: Error reading screen ID\nBlock: Screen0\nFile:$"}},
      {"noelements", true, {"FrontEnd Script: Screen must contain at least 1 element\nBlock: S\nFile: $"}},
      {"nostartelement", true, {"FrontEnd Script: Error reading start element\nBlock: S\nFile:$"}},
      {"badstartelement", true, {"FrontEnd Script: StartElement ghostdoesn't exist\nBlock: S\nFile: $"}},
      {"noelementid", true, {"FrontEnd Script: Error reading element ID\nBlock: S->Element1\nFile:$"}},
      {"notype", true, {"FrontEnd Script: Missing element type\nBlock: S->t\nFile: $"}},
      {"badtype", true, {"FrontEnd Script: Illegal element type slider\nBlock: S->t\nFile: $"}},
      {"badflags",
       true,
       {"FrontEnd Script: Illegal parameter <maybe> for Invisible\nBlock: S->e\nFile: $",
        "FrontEnd Script: Illegal parameter <yes> for Message\nBlock: S->e\nFile: $",
        "FrontEnd Script: Illegal parameter <1> for WideScreenSelect\nBlock: S->e\nFile: $",
        "FrontEnd Script: Illegal parameter <on> for Callback\nBlock: S->e\nFile: $"}},
      {"badstartscreen", false, {"FrontEnd Script: StartScreen Nowhere doesn't exist\nBlock: \nFile: $"}},
  };
  for (const Case& c : cases) {
    // Without this, a report left from the previous case could satisfy this one.
    capture.clear();
    const std::string path = broken(c.name);
    EXPECT_EQ(load(path.c_str()), c.loads) << c.name << "\n" << reports();
    EXPECT_EQ(fe.IsInitialised(), c.loads) << c.name;
    // Taken by value because the table is const and the "$" is replaced in place: for badtype,
    // "File: $" becomes "File: data\frontend\broken\badtype.fe". The nokeys reports have no "$"
    // and are compared unchanged.
    for (std::string expected : c.reports) {
      const std::size_t at = expected.find('$');
      if (at != std::string::npos) expected.replace(at, 1, path);
      EXPECT_TRUE(capture.sawMessage(expected)) << c.name << ": missing report\n" << expected << "\nall:\n" << reports();
    }
    // One engine serves the whole table, so a script that loaded has to go before the next case.
    if (fe.IsInitialised()) fe.Unload();
  }
}

TEST_F(FrontEndTest, FlagsAndElementsAfterAFaultKeepTheirPlace) {
  // The element with the bad Type leaves an empty slot that nothing uses; the rest loads.
  ASSERT_TRUE(load(broken("badtype").c_str()));
  const CFEScreen* s = fe.GetScreen(0);
  // The count includes the empty slot, so code that walks the elements has to allow for a null
  // one.
  EXPECT_EQ(s->GetNumElements(), 2);
  EXPECT_NE(s->GetElement(0), nullptr);
  EXPECT_EQ(s->GetElement(1), nullptr);
  std::int32_t index = -1;
  EXPECT_FALSE(s->FindElement("t", &index));
  // With -1 the engine enters the start screen. Nothing is compared after this: entering, pressing
  // and unloading only have to get past the null element.
  fe.GotoScreen(-1);
  fe.Input(FEINPUT_PRESS, 1);
  fe.Unload();
  // A start element that does not exist: the screen comes up with no current element, and
  // input, Back, screen changes and an exit have nothing to deselect.
  ASSERT_TRUE(load(broken("badstartelement").c_str()));
  fe.GotoScreen(-1);
  EXPECT_EQ(fe.GetScreen(0)->CurrentElement, -1);
  // Drops whatever loading and entering the screen logged, so that the checks below see later
  // messages alone.
  messageLog().clear();
  // Counts through the input codes, so it relies on those from FEINPUT_LEFT to FEINPUT_BACK being
  // consecutive.
  for (std::int32_t input = FEINPUT_LEFT; input <= FEINPUT_BACK; ++input) fe.Input(input, 1);
  EXPECT_TRUE(messageLog().empty());
  FECommandList exit;
  std::int32_t count = 0;
  // The list is parsed through the screen's one good element and goes back into the same screen
  // before it exits, so both a screen change and an exit happen with CurrentElement at -1.
  FECommand* parsed = static_cast<frontendelement*>(fe.GetScreen(0)->GetElement(0))
                          ->ParseCommandList("GotoScreen(S) ExitFrontEnd", "l", &count);
  exit.Set(parsed, count);
  fe.QueueCommandList(&exit);
  fe.FlushCommandQueue();
  FEGameMessage m;
  // A game message waiting here shows that the list ran; otherwise the empty log below would prove
  // little.
  EXPECT_TRUE(fe.ReadGameMessage(&m));
  // A deselect sent to a recording element would have added a line to the log.
  EXPECT_TRUE(messageLog().empty());
  fe.Unload();
  // A refused flag stays as it was (false).
  ASSERT_TRUE(load(broken("badflags").c_str()));
  const frontendelement* e = fe.GetScreen(0)->GetElement(0);
  EXPECT_FALSE(e->Invisible);
  EXPECT_FALSE(e->MessageFlag);
}

TEST_F(FrontEndTest, ViewMapsInputSpaceOntoTheZPlaneWithAndWithoutOutputSpace) {
  struct Case {
    const char* script;
    // W and H are half the visible plane at zplane: 2 / 2 * 10 / 1 = 10 and 1.5 / 2 * 10 / 1 =
    // 7.5. The wide script's output space is twice the input space both ways, which doubles them
    // to 20 and 15.
    float W, H, outX, outY;
  };
  // 640 x 480 display, zplane 10, near 1, viewport 2 x 1.5, input space 640 x 480.
  const Case cases[] = {{MENU, 10.0f, 7.5f, 640.0f, 480.0f},
                        {"data\\frontend\\menu\\wide.fe", 20.0f, 15.0f, 1280.0f, 960.0f}};
  for (const Case& c : cases) {
    ASSERT_TRUE(load(c.script)) << reports();
    EXPECT_EQ(fe.OutputSpaceX, c.outX);
    float p[3];
    fe.MapPoint(0, 0, p, false);
    // Depth comes first in the result, then the horizontal and the vertical coordinate.
    EXPECT_FLOAT_EQ(p[0], 10.0f) << c.script;
    // Input x = 0 lands on the positive side, since the axis runs against the input's. The plane
    // is 2W wide over outX pixels, so W / outX is half a pixel: 10 / 640 = 0.015625, giving
    // 10.015625.
    EXPECT_FLOAT_EQ(p[1], c.W + c.W / c.outX) << c.script;
    EXPECT_FLOAT_EQ(p[2], c.H + c.H / c.outY) << c.script;
    // The far corner lies 2W and 2H away, on the other side.
    fe.MapPoint(640, 480, p, false);
    // The half pixel keeps its sign at the far corner: -10 + 0.015625 = -9.984375.
    EXPECT_FLOAT_EQ(p[1], -c.W + c.W / c.outX) << c.script;
    EXPECT_FLOAT_EQ(p[2], -c.H + c.H / c.outY) << c.script;
    // Relative points are sizes: no depth, no offset.
    fe.MapPoint(320, 240, p, true);
    EXPECT_FLOAT_EQ(p[0], 0.0f);
    // 320 is half the input width and the full width maps to -2W, so the result is -W.
    EXPECT_FLOAT_EQ(p[1], -c.W);
    EXPECT_FLOAT_EQ(p[2], -c.H);
    // 64 is a tenth of 640, hence -2W / 10 = -W / 5, which is -2 for the menu and -4 for the wide
    // script; 48 of 480 does the same for the height.
    EXPECT_FLOAT_EQ(fe.ScaleX(64), -c.W / 5);
    EXPECT_FLOAT_EQ(fe.ScaleY(48), -c.H / 5);
    fe.Unload();
  }
}

TEST_F(FrontEndTest, StreamSamplesLiveInTheLanguageFolderOrTheCheatFolder) {
  // Set before Load, which builds the stream names and looks for the text file.
  fe.SetLanguage("French");
  ASSERT_TRUE(load(MENU));
  EXPECT_EQ(fe.SampleStreamName[1], "data\\audio\\french\\theme.wma");
  EXPECT_FALSE(backEnd->called("openStream data\\audio\\french\\theme.wma 1 0 1"));  // not opened at load
  // French has no text file beside the script: reported, the table stays empty.
  EXPECT_TRUE(capture.sawMessage("Failed to open language file <data\\frontend\\menu\\Languages\\French\\menu.txt>"));
  // There is no falling back to the English texts, of which the same script loads two, and the
  // load still succeeds.
  EXPECT_EQ(fe.GetNumTexts(), 0);
  fe.Unload();

  // File and flag are both in place before the load; "cheat" then stands where the language folder
  // stood in the path.
  dir.writeFile("data/audio/cheat/theme.wma", "x");
  fe.CheatSamples = true;
  ASSERT_TRUE(load(MENU));
  EXPECT_EQ(fe.SampleStreamName[1], "data\\audio\\cheat\\theme.wma");
}

TEST_F(FrontEndTest, SetLanguageChoosesTheFolderAndGerman) {
  fe.SetLanguage("french");
  EXPECT_STREQ(fe.LanguageName, "french");
  EXPECT_STREQ(fe.LanguageFolder, "Languages\\french");
  fe.SetLanguage("");
  EXPECT_STREQ(fe.LanguageName, "french");
  EXPECT_STREQ(fe.LanguageFolder, "Languages\\english");
  EXPECT_FALSE(fe.German);
  // The comparison with German ignores case, while LanguageName keeps the spelling it was given,
  // as "french" shows above.
  fe.SetLanguage("GERMAN");
  EXPECT_TRUE(fe.German);
  // A second engine, because the calls above have already changed the fixture's language.
  CFrontEnd fresh;
  EXPECT_STREQ(fresh.LanguageName, "English");
  EXPECT_EQ(fresh.StartScreen, -1);
  EXPECT_TRUE(fresh.BackEnable);
}

TEST_F(FrontEndTest, OverlongPathsAreRefused) {
  // 5 + 300 + 3 = 308 characters, more than a 256-byte name can hold.
  const std::string longPath = "data\\" + std::string(300, 'a') + ".fe";
  EXPECT_FALSE(load(longPath.c_str()));
  // This one is short enough but has no backslash, so there is no folder part to take ScriptFolder
  // from.
  EXPECT_FALSE(load("noslash.fe"));
  EXPECT_FALSE(fe.IsInitialised());
  // Reading the name as a C string also requires a terminator within the buffer after the refused
  // loads.
  EXPECT_LT(std::string(fe.ScriptName).size(), 256u);
}

TEST_F(FrontEndTest, ScreenActivationsAreTracedWhenAsked) {
  ASSERT_TRUE(load(MENU));
  // Set after the load and removed before the last change, so the variable has to be looked up at
  // each screen activation and not kept from an earlier time.
  setenv("QUARNEL_TRACE", "1", 1);
  fe.GotoScreen(-1);
  fe.GotoScreen(2);
  unsetenv("QUARNEL_TRACE");
  fe.GotoScreen(1);
  const std::string log = dir.readFile("quarnel.log");
  EXPECT_NE(log.find("trace: screen data\\frontend\\menu\\menu.fe Title"), std::string::npos) << log;
  EXPECT_NE(log.find("trace: screen data\\frontend\\menu\\menu.fe Credits"), std::string::npos) << log;
  EXPECT_EQ(log.find("trace: screen data\\frontend\\menu\\menu.fe Options"), std::string::npos) << log;
}

TEST_F(FrontEndTest, SettingsExportIntoGameconfigAndImportFlushesTheQueue) {
  ASSERT_TRUE(load(MENU));
  // Given null, the engine makes the block itself and the caller owns it, hence the delete at the
  // end.
  CBlock* block = fe.ExportSettings(nullptr);
  EXPECT_STREQ(block->getName(), "gameconfig");
  CBlock named("other");
  // A block passed in is filled and returned, not replaced, and takes the name "gameconfig" in
  // place of its own.
  EXPECT_EQ(fe.ExportSettings(&named), &named);
  EXPECT_STREQ(named.getName(), "gameconfig");
  fe.GotoScreen(-1);
  // Left unflushed on purpose, so that ImportSettings finds a list waiting.
  fe.QueueCommandList(&recording(fe, "Title", "play")->pressList);
  fe.ImportSettings(block);
  EXPECT_FALSE(fe.AnyListQueued());
  // The list was run to its end and not dropped: its sample, wait and GotoScreen commands took the
  // engine from Title (0) to Options (1), with no frame in between.
  EXPECT_EQ(fe.CurrentScreen, 1);
  delete block;
}

}  // namespace

namespace {

TEST_F(FrontEndTest, WideScreenChangesReachTheElementsThatAskAndTheDrawCallbackIsCalled) {
  ASSERT_TRUE(load(MENU));
  messageLog().clear();
  fe.SetWideScreen(false);  // no change: no message
  EXPECT_TRUE(messageLog().empty());
  fe.SetWideScreen(true);
  // The fields are name, code, sending screen, sending element and value; -1:-1 means that no
  // element sent it. Only the strip is logged, as RecordingElement::Supported decides who gets the
  // message.
  EXPECT_EQ(messageLog(), std::vector<std::string>{"strip:24:-1:-1:1"});
  fe.SetWideScreen(true);
  fe.SetWideScreen(false);
  EXPECT_EQ(messageLog().back(), "strip:24:-1:-1:0");
  // Two real changes give two lines; the repeated SetWideScreen(true) adds none.
  EXPECT_EQ(messageLog().size(), 2u);

  fe.CallDrawCallback(0, 1, nullptr);  // none set: nothing
  struct Seen {
    std::int32_t screen = -1, element = -1;
    void* value = nullptr;
  } seen;
  int marker = 0;
  // The lambda captures nothing, so it can serve as a plain function, and the context pointer
  // brings seen back. The engine keeps that pointer, so seen must outlive the last
  // CallDrawCallback.
  fe.SetDrawCallback(&seen, [](void* context, std::int32_t screen, std::int32_t element, void* value) {
    auto* s = static_cast<Seen*>(context);
    s->screen = screen;
    s->element = element;
    s->value = value;
  });
  fe.CallDrawCallback(2, 3, &marker);
  EXPECT_EQ(seen.screen, 2);
  EXPECT_EQ(seen.element, 3);
  EXPECT_EQ(seen.value, &marker);
  // Both persist across loads of the same engine.
  fe.Unload();
  ASSERT_TRUE(load(MENU));
  EXPECT_FALSE(fe.WideScreen);
  fe.CallDrawCallback(1, 1, nullptr);
  EXPECT_EQ(seen.screen, 1);
}

}  // namespace

}  // namespace front_end_load_test
