// The button kind: the walk past disabled buttons, samples by list and by inhibit, the back
// button's samples, FE_CLONE, retargeted Gotos, game messages; and the mapping lists.
#include "FrontEndFixture.h"
#include "FrontEnd/FEButton.h"

#include <algorithm>

namespace fe_button_test {

using namespace fe_test;

namespace {

class ButtonTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    if (IsSkipped()) return;
    resetFEElementConstructors();  // the real button; recording kinds for the rest
    for (std::int32_t t = ET_IMAGE; t < ET_NUMTYPES; ++t) setFEElementConstructor(t, makeRecording);
    ASSERT_TRUE(load("data\\frontend\\probe\\buttons.fe")) << reports();
    fe.GotoScreen(-1);
    fe.FlushCommandQueue();
    messageLog().clear();
    backEnd->calls.clear();
  }
  frontendelement_button* button(const char* name, const char* screen = "Nav") {
    std::int32_t s = -1, e = -1;
    if (!fe.FindScreen(screen, &s) || !fe.GetScreen(s)->FindElement(name, &e)) return nullptr;
    return fe.GetScreen(s)->GetElement(e)->AsButton();
  }
  std::int32_t index(const char* name) { return button(name)->GetIndex(); }
  // Sends an event to a button and runs what it queued; the samples it played.
  std::vector<std::string> send(const char* name, std::int32_t code, const char* screen = "Nav") {
    backEnd->calls.clear();
    std::int32_t s = -1;
    fe.FindScreen(screen, &s);
    fe.GetScreen(s)->CurrentElement = button(name, screen)->GetIndex();
    button(name, screen)->Message(code, -1, -1, 1.0f, 0);
    fe.FlushCommandQueue();
    std::vector<std::string> plays;
    for (const std::string& c : backEnd->calls)
      if (c.rfind("play ", 0) == 0) plays.push_back(c.substr(5, c.find(' ', 5) - 5));
    return plays;
  }
  bool logged(const std::string& line) const {
    return std::find(messageLog().begin(), messageLog().end(), line) != messageLog().end();
  }
};

// Sample handles in declaration order: click 100, back 101, err 102.
TEST_F(ButtonTest, NavigationWalksPastDisabledButtonsAndPlaysItsSample) {
  ASSERT_EQ(fe.NumSamples, 3);
  // b1 Left: Goto(b2), b2 disabled, its Left Goto(b3): the selection moves to b3, and b2's
  // Select list never runs.
  EXPECT_EQ(button("b1")->FindEnabledTarget(button("b1")->List(FE_LEFT)), index("b3"));
  EXPECT_EQ(send("b1", FE_LEFT), std::vector<std::string>{"100"});
  EXPECT_EQ(fe.GetScreen(0)->CurrentElement, index("b3"));
  EXPECT_FALSE(logged("counter:9:0:" + std::to_string(index("b2")) + ":0"));

  // b4 Right: a cycle of disabled buttons ends at the hop limit; only the sample plays.
  capture.clear();
  EXPECT_EQ(send("b4", FE_RIGHT), std::vector<std::string>{"100"});
  EXPECT_TRUE(capture.sawMessage("Too much recursion while finding non-disabled button!"));
  EXPECT_EQ(fe.GetScreen(0)->CurrentElement, index("b4"));
  // b6 Down: its only target is disabled and leads nowhere: the sample and nothing else.
  EXPECT_EQ(button("b6")->FindEnabledTarget(button("b6")->List(FE_DOWN)), -2);
  EXPECT_EQ(send("b6", FE_DOWN), std::vector<std::string>{"100"});
  EXPECT_EQ(fe.GetScreen(0)->CurrentElement, index("b6"));
  // b1 Up holds no Goto: queued as it is; LeftT plays nothing.
  messageLog().clear();
  EXPECT_EQ(send("b1", FE_UP), std::vector<std::string>{"100"});
  EXPECT_TRUE(logged("counter:9:0:0:0"));
  EXPECT_TRUE(send("b6", FE_LEFTT).empty());
  EXPECT_EQ(button("b6")->FindEnabledTarget(button("b6")->List(FE_LEFTT)), -1);
  // Without an Up list no sound, unless the element names an upsample itself.
  EXPECT_TRUE(send("b7", FE_UP).empty());
  EXPECT_EQ(send("b8", FE_UP), std::vector<std::string>{"100"});
}

TEST_F(ButtonTest, PressSamplesInhibitsAndTheBackButton) {
  struct Case {
    const char* name;
    const char* screen;
    bool inhibit;
    const char* sample;
    bool listRuns;
  };
  const Case cases[] = {
      {"b1", "Nav", false, "100", true},             // its press sample, then the list
      {"b1", "Nav", true, "102", false},             // inhibited: the error sample, no list
      {"b7", "Nav", false, "102", false},            // no Press list: the error sample
      {"sysbackbutton", "Nav", false, "101", true},  // the back sample with a Press list
      {"sysbackbutton", "Plain", false, "102", false},
  };
  for (const Case& c : cases) {
    fe.GotoScreen(c.screen == std::string("Nav") ? 0 : 1);
    fe.FlushCommandQueue();
    button(c.name, c.screen)->SetEventInhibit(FE_PRESS, c.inhibit);
    messageLog().clear();
    const std::vector<std::string> plays = send(c.name, FE_PRESS, c.screen);
    EXPECT_EQ(plays, std::vector<std::string>{c.sample}) << c.name << " " << c.screen << " " << c.inhibit;
    const bool ran = logged("counter:9:0:0:0") || fe.CurrentScreen == 1;
    if (std::string(c.name) != "sysbackbutton" || std::string(c.screen) == "Nav") {
      EXPECT_EQ(ran, c.listRuns) << c.name;
    }
    button(c.name, c.screen)->SetEventInhibit(FE_PRESS, false);
  }
  // Back on Nav presses its back button (deselecting the current one first).
  fe.GotoScreen(0);
  fe.FlushCommandQueue();
  fe.Input(FEINPUT_BACK, 1);
  fe.FlushCommandQueue();
  EXPECT_EQ(fe.CurrentScreen, 1);
}

TEST_F(ButtonTest, CloneDisablesFromStateMinusOneAndMessagesReachTheOwner) {
  RecordingElement* source = recording(fe, "Nav", "clonesrc");
  frontendelement_button* b3 = button("b3");
  struct Case {
    std::int32_t state;
    bool disabled;
  };
  for (const Case& c : {Case{-1, true}, Case{0, false}, Case{2, false}, Case{-5, false}}) {
    source->state = c.state;
    b3->Message(FE_CLONE, 0, source->GetIndex(), 0.0f, 0);
    EXPECT_EQ(b3->Disabled, c.disabled) << c.state;
  }
  EXPECT_TRUE(capture.sawExpression("NewState >= -1"));
  // b1 reports every message it receives, before handling it.
  FEGameMessage m;
  while (fe.ReadGameMessage(&m)) {
  }
  button("b1")->Message(FE_UP, -1, -1, 7.9f, 0);
  ASSERT_TRUE(fe.ReadGameMessage(&m));
  EXPECT_EQ(m.Code, FE_UP);
  EXPECT_EQ(m.ElementID, 0);
  EXPECT_EQ(m.ScreenID, 0);
  EXPECT_EQ(m.Value, 7);
  // Buttons refuse states and other codes; a bad default is reported and leaves it enabled.
  capture.clear();
  b3->SetState(1);
  EXPECT_TRUE(capture.sawMessage("Can't set state for button"));
  EXPECT_FALSE(button("b7")->Disabled);
  EXPECT_FALSE(b3->Supported(FE_SET));
  EXPECT_TRUE(b3->Supported(FE_CLONE));
  EXPECT_EQ(recording(fe, "Nav", "counter")->AsButton(), nullptr);
}

TEST_F(ButtonTest, GotoTargetsAreRetargetedWithinTheScreen) {
  frontendelement_button* b6 = button("b6");
  EXPECT_TRUE(b6->SetGotoTarget(FE_DOWN, index("b3")));
  EXPECT_EQ(b6->FindEnabledTarget(b6->List(FE_DOWN)), index("b3"));
  send("b6", FE_DOWN);
  EXPECT_EQ(fe.GetScreen(0)->CurrentElement, index("b3"));
  EXPECT_FALSE(b6->SetGotoTarget(FE_LEFTT, index("b3")));  // no Goto in that list
  capture.clear();
  EXPECT_FALSE(b6->SetGotoTarget(FE_DOWN, recording(fe, "Nav", "counter")->GetIndex()));
  EXPECT_EQ(capture.count(), 1u);
}

TEST_F(ButtonTest, MappingListsMapTheirValues) {
  frontendelement* owner = button("b1");
  CBlock block("e");
  block.addString("inmap", "disable, 0, 0, 1");
  block.addString("outmap", "leave 3 (-4)");
  block.addString("empty", " ,, ");
  block.addString("long", "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17");
  std::vector<std::int32_t> map;
  ParseMapList(owner, &block, "inmap", &map);
  EXPECT_EQ(map, (std::vector<std::int32_t>{-1, 0, 0, 1}));
  const std::int32_t expected[][2] = {{-1, -1}, {0, 0}, {1, 0}, {2, 1}, {3, 3}, {7, 7}};
  for (const auto& e : expected) EXPECT_EQ(MapThrough(map, e[0]), e[1]) << e[0];
  capture.clear();
  EXPECT_EQ(MapThrough(map, -2), -2);
  EXPECT_TRUE(capture.sawExpression("Value >= -1"));
  ParseMapList(owner, &block, "outmap", &map);
  EXPECT_EQ(map, (std::vector<std::int32_t>{-2, 3, -4}));
  EXPECT_TRUE(capture.sawMessage("FrontEnd Script: Invalid map value -4\nBlock: \nFile:data\\frontend\\probe\\buttons.fe"));
  ParseMapList(owner, &block, "empty", &map);
  EXPECT_TRUE(map.empty());
  EXPECT_TRUE(capture.sawMessage("FrontEnd Script: No mapping values\nBlock: \nFile:data\\frontend\\probe\\buttons.fe"));
  ParseMapList(owner, &block, "long", &map);
  EXPECT_EQ(map.size(), 16u);
  ParseMapList(owner, &block, "absent", &map);
  EXPECT_TRUE(map.empty());
}

}  // namespace

}  // namespace fe_button_test
