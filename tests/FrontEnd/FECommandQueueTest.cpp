// The command language: the parser's table (separators, continuations, limits, every
// report of a bad list), and the queue and ring on a frame clock the test moves.
#include "FrontEndFixture.h"

#include <algorithm>
#include <cstring>

namespace fe_command_queue_test {

using namespace fe_test;

namespace {

const char* const MENU = "data\\frontend\\menu\\menu.fe";
const char* const PARSE = "data\\frontend\\probe\\parse.fe";

struct Cmd {
  std::int32_t code, id, screen;
  float param;
};

std::vector<Cmd> commands(const FECommandList& list) {
  std::vector<Cmd> out;
  for (std::int32_t i = 0; i < list.NumCommands; ++i)
    out.push_back({list.Command[i].Code, list.Command[i].ID, list.Command[i].ScreenID, list.Command[i].Param});
  return out;
}

bool operator==(const Cmd& a, const Cmd& b) {
  return a.code == b.code && a.id == b.id && a.screen == b.screen && a.param == b.param;
}
std::ostream& operator<<(std::ostream& os, const Cmd& c) {
  return os << "{" << c.code << "," << c.id << "," << c.screen << "," << c.param << "}";
}

TEST_F(FrontEndTest, ParserReadsSeparatorsContinuationsCaseAndValues) {
  ASSERT_TRUE(load(PARSE)) << reports();
  // Main: a 0, c 1, ind 2; Other: x 0.
  struct Case {
    const char* element;
    std::vector<Cmd> expected;
  };
  const Case cases[] = {
      {"p1", {{FE_SET, 1, 0, -1}}},                            // Set ... disabled
      {"p2", {{FE_FORCESET, 1, 0, 0}}},                        // ForceSet reads "disabled" as a number
      {"p3", {{FE_SET, 1, 0, 5}, {FE_WAIT, -1, -1, 0.5f}}},    // parentheses and semicolons
      {"p4", {{FE_SET, 1, 0, 5}, {FE_WAIT, -1, -1, 0.5f}}},    // the same, bare
      {"p5", {{FE_INCREMENT, 1, 0, 0}, {FE_DECREMENT, 1, 0, 0}, {FE_CHANGE, 1, 0, 0}}},  // list, list1, list3
      {"p6", {{FE_SET, 0, 1, -1}}},
      {"p7", {{FE_SET, 1, 0, 2}, {FE_GOTO, 0, 0, 0}}},         // names in any case
      {"p8", {{FE_INCREMENT, 1, 0, 0}, {FE_DECREMENT, 1, 0, 0}, {FE_CHANGE, 1, 0, 0}}},
      {"p11", {{FE_SET, 1, 0, 0}}},  // checked below
      {"p12",
       {{FE_BACKENABLE, -1, -1, 0},
        {FE_NOSKIP, -1, -1, 0},
        {FE_SKIP, -1, -1, 0},
        {FE_NEVERSKIP, -1, -1, 0},
        {FE_EXITFRONTEND, -1, -1, 0},
        {FE_SAMPLE, -1, -1, 0},
        {FE_STOPSAMPLE, -1, -1, 0},
        {FE_WAIT, -1, -1, 2.5f}}},
      {"p13",
       {{FE_GET, 1, 0, 0},
        {FE_CLONE, 1, 0, 0},
        {FE_GOTOSCREEN, -1, 1, 0},
        {FE_SWITCHSCREEN, -1, 0, 0},
        {FE_GOTOSCREENINDIRECT, -1, -1, 2}}},
      {"p14", {{FE_APPENDTEXT, 1, 0, 0}, {FE_CLONE, 0, 1, 0}, {FE_RESETANIM, 0, 1, 0}, {FE_SWITCH, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    RecordingElement* e = recording(fe, "Main", c.element);
    ASSERT_NE(e, nullptr) << c.element;
    std::vector<Cmd> got = commands(e->selectList);
    if (std::string(c.element) == "p11") {
      // 255 ones: a long number, but a legal token.
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].code, FE_SET);
      EXPECT_GT(got[0].param, 1e30f);
      continue;
    }
    EXPECT_EQ(got, c.expected) << c.element;
    for (const FECommand* k = e->selectList.Command; k && k < e->selectList.Command + e->selectList.NumCommands; ++k) {
      EXPECT_EQ(k->SenderID, e->Index);
      EXPECT_EQ(k->SenderScreen, 0);
    }
  }
}

TEST_F(FrontEndTest, ParserRefusesWhatPassesTheFormatsLimits) {
  ASSERT_TRUE(load(PARSE));
  // 65 commands: the first 64 kept, the 65th reported.
  EXPECT_EQ(recording(fe, "Main", "p9")->selectList.NumCommands, 64);
  EXPECT_TRUE(capture.sawMessage("Frontend Script: More than 64 commands in commandlist <list>\nBlock: Main->p9\nFile: " +
                                 std::string(PARSE)));
  // A 256-character parameter: that command is refused, the rest of the list read.
  const std::vector<Cmd> p10 = commands(recording(fe, "Main", "p10")->selectList);
  ASSERT_EQ(p10.size(), 1u);
  EXPECT_EQ(p10[0].code, FE_INCREMENT);

  // A joined text must leave room for every value, its blank and the terminator.
  capture.clear();
  RecordingElement* p5 = recording(fe, "Main", "p5");
  CBlock block("b");
  block.addString("k", std::string(100, 'a').c_str());
  block.addString("k1", std::string(100, 'b').c_str());
  char text[FE_COMMAND_TEXT_SIZE];
  EXPECT_TRUE(p5->CollectCommandLines(&block, "k", 203, text));
  EXPECT_EQ(std::strlen(text), 202u);
  EXPECT_EQ(capture.count(), 0u);
  EXPECT_TRUE(p5->CollectCommandLines(&block, "k", 202, text));
  EXPECT_EQ(std::strlen(text), 101u);  // the second value refused
  EXPECT_TRUE(capture.sawMessage("Output buffer too small for command line"));
  EXPECT_FALSE(p5->CollectCommandLines(&block, "absent", sizeof text, text));
  // A text of 4097 bytes with its terminator is refused whole; 4096 is read.
  capture.clear();
  std::string joined;
  while (joined.size() < 4096) joined += "Inc c ";
  std::int32_t count = -1;
  FECommand* refused = p5->ParseCommandList(joined.substr(0, 4096).c_str(), "k", &count);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(capture.sawMessage("Output buffer too small for command line"));
  std::string fits = joined.substr(0, 4095);
  FECommand* kept = p5->ParseCommandList(fits.c_str(), "k", &count);
  EXPECT_EQ(count, 64);
  delete[] kept;
}

TEST_F(FrontEndTest, EveryBadListIsReportedVerbatim) {
  // probeNN.fe: the element "probe" of screen Main holds the list; a button a, image b,
  // indirector ind, text c; screen Other; sample click.
  struct Case {
    int probe;
    std::vector<std::string> reports;  // "#" = "\nCommandList: list" + T; "@" = T
  };
  const Case cases[] = {
      {0, {"Frontend Script: Error in command list list@"}},
      {1, {"Frontend Script: Illegal command <Jump> in commandlist <list>@"}},
      {2, {"Frontend Script: Error reading parameter 1 for command <Set>\nCommandlist: list@"}},
      {3,
       {"Frontend Script: Error in Increment() Element <ghost> not found#",
        "Frontend Script: Parameter error for <Inc> in commandlist <list>@"}},
      {4, {"Frontend Script: Error in Decrement() Element <ghost> not found#"}},
      {5,
       {"Frontend Script: Error in ChangeFull() Screen <Nowhere> not found#",
        "Frontend Script: Parameter error for <ChangeFull> in commandlist <list>@"}},
      {6, {"Frontend Script: Error in ChangeFull() Element <ghost> not found#"}},
      {7, {"Frontend Script: Error in Set() Element <ghost> not found#"}},
      {8, {"Frontend Script: Error in Get() Element <ghost> not found#"}},
      {9, {"Frontend Script: Error in ForceSet() Element <ghost> not found#"}},
      {10, {"Frontend Script: Error in SetFull() Screen <Nowhere> not found#"}},
      {11, {"Frontend Script: Error in SetFull() Element <ghost> not found#"}},
      {12,
       {"Frontend Script: Undefined button <ghost> in goto command in commandlist <list>@",
        "Frontend Script: Error in Goto() Element <ghost> not found#",
        "Frontend Script: Parameter error for <Goto> in commandlist <list>@"}},
      {13,
       {"Frontend Script: Undefined button <ghost> in switch command in commandlist <list>@",
        "Frontend Script: Error in Switch() Element <ghost> not found#",
        "Frontend Script: Parameter error for <Switch> in commandlist <list>@"}},
      {14, {"Frontend Script:  Illegal Goto(c) - c isn't a button#"}},
      {15, {"Frontend Script:  Illegal Switch(b) - b isn't a button#"}},
      {16,
       {"Frontend Script: Error in GotoScreen() Screen <Nowhere> not found#",
        "Frontend Script: Parameter error for <GotoScreen> in commandlist <list>@"}},
      {17,
       {"Frontend Script: Error in SwitchScreen() Screen <Nowhere> not found#",
        "Frontend Script: Parameter error for <SwitchScreen> in commandlist <list>@"}},
      {18, {"Frontend Script: Error in GotoScreenIndirect() element <ghost> not found#"}},
      {19, {"Frontend Script: Error in GotoScreenIndirect() element <c> isn't an indirector#"}},
      {20, {"Frontend Script: Error in CloneFull() Screen <Nowhere> not found#"}},
      {21, {"Frontend Script: Error in resetanim() Element <ghost> not found#"}},
      {22, {"Frontend Script: Error in ResetAnimFull() Screen <Nowhere> not found#"}},
      {23, {"Frontend Script: Error in resetanimfull() Element <ghost> not found#"}},
      {24, {"Frontend Script: Error in AppendText() Element <ghost> not found#"}},
      {25,
       {"Frontend Script: Error in AppendText() Element <ghost> not found#",
        "Frontend Script: Parameter error for <AppendText> in commandlist <list>@"}},
      {26, {"Frontend Script: Error in DeleteText() Element <ghost> not found#"}},
      {27, {"Frontend Script: Error in AppendSpace() Element <ghost> not found#"}},
      {28, {"Frontend Script: Error in ClearText() Element <ghost> not found#"}},
      {29, {"Frontend Script: Increment not supported by element<b>#"}},
      {30, {"Frontend Script: Decrement not supported by element<b>#"}},
      {31, {"Frontend Script: Change not supported by element<b>#"}},
      {32, {"Frontend Script: Set not supported by element<b>#"}},
      {33, {"Frontend Script: ForceSet not supported by element<b>#"}},
      {34, {"Frontend Script: Clone not supported by element<b>#"}},
      {35, {"Frontend Script: resetanim not supported by element<b>#"}},
      {36, {"Frontend Script: AppendText not supported by element<b>#"}},
      {37, {"Frontend Script: DeleteText not supported by element<b>#"}},
      {38, {"Frontend Script: AppendSpace not supported by element<b>#"}},
      {39, {"Frontend Script: ClearText not supported by element<b>#"}},
      {40, {"Frontend Script: Disable not supported by element<b>#"}},
      {41, {"Failed to find sampleid boom"}},
      {42, {"Failed to find sampleid boom"}},
      {43, {"Frontend Script: Illegal value for wait command in commandlist <list>@"}},
      {44, {"Frontend Script: Illegal value for BackEnable command in commandlist <list>@"}},
      {45, {"Frontend Script: Negative parameter for <Set> in commandlist <list>@"}},
  };
  for (const Case& c : cases) {
    capture.clear();
    char path[64];
    std::snprintf(path, sizeof path, "data\\frontend\\probe\\probe%02d.fe", c.probe);
    const std::string tail = std::string("\nBlock: Main->probe\nFile: ") + path;
    ASSERT_TRUE(load(path)) << c.probe << reports();
    for (std::string expected : c.reports) {
      for (std::size_t at; (at = expected.find('#')) != std::string::npos;)
        expected.replace(at, 1, "\nCommandList: list" + tail);
      for (std::size_t at; (at = expected.find('@')) != std::string::npos;) expected.replace(at, 1, tail);
      EXPECT_TRUE(capture.sawMessage(expected)) << "probe " << c.probe << " missing\n" << expected << "\nall:\n"
                                                << reports();
    }
    // A command whose names could not be resolved is not kept.
    const FECommandList& list = recording(fe, "Main", "probe")->selectList;
    for (std::int32_t i = 0; i < list.NumCommands; ++i) {
      const FECommand& k = list.Command[i];
      const bool namesElement = k.Code != FE_WAIT && k.Code != FE_SAMPLE && k.Code != FE_STOPSAMPLE &&
                                k.Code != FE_BACKENABLE && k.Code != FE_GOTOSCREENINDIRECT &&
                                k.Code != FE_GOTOSCREEN && k.Code != FE_SWITCHSCREEN;
      if (namesElement) {
        EXPECT_GE(k.ID, 0) << "probe " << c.probe;
      }
    }
    fe.Unload();
  }
}

// ---- the queue on the frame clock ----

class FrontEndQueueTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(load(MENU)) << reports();
    fe.GotoScreen(-1);
    messageLog().clear();
    backEnd->calls.clear();
  }
  // One frame: the clock moves, then the queue runs as the frame step runs it.
  void frameAt(std::uint64_t ms) {
    ManualFrameClock::set(ms);
    fe.ProcessCommandQueue(false);
  }
  int plays() const { return backEnd->count("play "); }
  std::vector<FEGameMessage> drain() {
    std::vector<FEGameMessage> out;
    FEGameMessage m;
    while (fe.ReadGameMessage(&m)) out.push_back(m);
    return out;
  }
};

TEST_F(FrontEndQueueTest, PressListPlaysAtTheNextFrameAndWaitsFromItsQueueing) {
  // Sample(click) Wait(1) GotoScreen(Options), pressed at 1000 ms; and the same with a second
  // input at 1500 ms, which finishes the list at once.
  struct Case {
    const char* name;
    bool secondInput;
  };
  for (const Case& c : {Case{"waits", false}, Case{"second input flushes", true}}) {
    fe.GotoScreen(0);
    ManualFrameClock::set(1000);
    backEnd->calls.clear();
    fe.Input(FEINPUT_PRESS, 1);
    EXPECT_EQ(plays(), 0) << c.name;
    frameAt(1000);
    EXPECT_EQ(plays(), 1) << c.name;
    EXPECT_EQ(fe.CurrentScreen, 0) << c.name;
    if (c.secondInput) {
      ManualFrameClock::set(1500);
      fe.Input(FEINPUT_LEFT, 0);
      EXPECT_EQ(fe.CurrentScreen, 1) << c.name;
      continue;
    }
    frameAt(1999);
    EXPECT_EQ(fe.CurrentScreen, 0) << c.name;
    frameAt(2000);
    EXPECT_EQ(fe.CurrentScreen, 1) << c.name;
    EXPECT_EQ(plays(), 1) << c.name;
  }
  // The new screen's start element was selected by its activation and ran its own list:
  // Set(volume, 3) then Get(volume).
  EXPECT_NE(std::find(messageLog().begin(), messageLog().end(), "volume:0:-1:-1:0"), messageLog().end());
  EXPECT_NE(std::find(messageLog().begin(), messageLog().end(), "volume:12:1:0:3"), messageLog().end());
  EXPECT_NE(std::find(messageLog().begin(), messageLog().end(), "volume:setstate:3"), messageLog().end());
}

TEST_F(FrontEndQueueTest, AWaitHoldsItsListPastTheFrameItRanInHoweverSlowTheFrame) {
  // A list queued by a press carries the last frame's time; when the next frame comes later
  // than the wait's end, the wait still holds the list through that frame: its owner reads
  // the press's game messages after the frame, and a Goto the handler retargets waits for it.
  fe.GotoScreen(0);
  ManualFrameClock::set(1000);
  fe.Input(FEINPUT_PRESS, 1);
  frameAt(2500);
  EXPECT_EQ(plays(), 1);
  EXPECT_EQ(fe.CurrentScreen, 0);
  frameAt(2540);
  EXPECT_EQ(fe.CurrentScreen, 1);
}

TEST_F(FrontEndQueueTest, NoSkipBlocksInputUntilTheListEndsOrSkips) {
  struct Case {
    const char* element;
    std::uint64_t inputBlockedUntil;  // the list's Skip or end
  };
  for (const Case& c : {Case{"slow", 2000}, Case{"skipper", 2000}}) {
    fe.GotoScreen(0);
    ManualFrameClock::set(1000);
    fe.QueueCommandList(&recording(fe, "Title", c.element)->pressList);
    EXPECT_TRUE(fe.NoSkip) << c.element;  // at once, before any frame
    frameAt(1000);
    messageLog().clear();
    ManualFrameClock::set(1500);
    fe.Input(FEINPUT_LEFT, 0);
    EXPECT_TRUE(messageLog().empty()) << c.element;
    EXPECT_EQ(fe.CurrentScreen, 0) << c.element;
    frameAt(c.inputBlockedUntil);
    EXPECT_FALSE(fe.NoSkip) << c.element;
  }
  // "skipper" is waiting in its second Wait, skippable now: an input finishes it.
  fe.Input(FEINPUT_LEFT, 0);
  EXPECT_EQ(fe.CurrentScreen, 2);
  // AllowSkip lets input through a NoSkip list.
  fe.GotoScreen(0);
  fe.AllowSkip = true;
  fe.QueueCommandList(&recording(fe, "Title", "slow")->pressList);
  fe.Input(FEINPUT_LEFT, 0);
  EXPECT_EQ(fe.CurrentScreen, 2);
}

TEST_F(FrontEndQueueTest, ExitWaitsForTheOtherListAndTheLowerOfTwoExitsGoesOn) {
  FECommandList* play = &recording(fe, "Title", "play")->pressList;
  FECommandList* quit = &recording(fe, "Title", "quit")->pressList;
  ManualFrameClock::set(1000);
  fe.QueueCommandList(play);
  fe.QueueCommandList(quit);
  frameAt(1000);
  EXPECT_TRUE(drain().empty());
  frameAt(1500);
  EXPECT_TRUE(drain().empty());
  frameAt(2000);  // play ends with its screen change, then the exit goes
  std::vector<FEGameMessage> got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Code, FE_EXITFRONTEND);
  EXPECT_EQ(fe.CurrentScreen, 1);
  EXPECT_EQ(messageLog().back(), "volume:1:-1:-1:0");  // the exit deselected the current element
  EXPECT_FALSE(fe.AnyListQueued());

  // Two lists both at ExitFrontEnd: neither waits for ever.
  fe.QueueCommandList(quit);
  fe.QueueCommandList(quit);
  frameAt(2100);
  EXPECT_EQ(drain().size(), 2u);
  EXPECT_FALSE(fe.AnyListQueued());
}

TEST_F(FrontEndQueueTest, ScreenChangesIndirectionAndBack) {
  // Credits' "go" runs GotoScreenIndirect(route); route points at Options.
  fe.GotoScreen(2);
  RecordingElement* route = recording(fe, "Credits", "route");
  route->state = STATE_DISABLED;
  fe.QueueCommandList(&recording(fe, "Credits", "go")->pressList);
  fe.FlushCommandQueue();
  EXPECT_EQ(fe.CurrentScreen, 2);  // disabled: nowhere to go
  route->state = 0;
  fe.QueueCommandList(&recording(fe, "Credits", "go")->pressList);
  fe.FlushCommandQueue();
  EXPECT_EQ(fe.CurrentScreen, 1);

  // Options has a back button and BackButtonSwitch: Back presses it without a deselect.
  messageLog().clear();
  fe.Input(FEINPUT_BACK, 7);
  EXPECT_EQ(messageLog().front(), "sysbackbutton:2:-1:-1:7");
  EXPECT_EQ(fe.GetScreen(1)->CurrentElement, 1);
  fe.FlushCommandQueue();
  EXPECT_EQ(fe.CurrentScreen, 0);
  // Title has neither back button nor error sample: Back does nothing.
  messageLog().clear();
  backEnd->calls.clear();
  fe.Input(FEINPUT_BACK, 0);
  EXPECT_TRUE(messageLog().empty()) << messageLog().front();
  EXPECT_TRUE(backEnd->calls.empty());
  // With BackEnable off nothing happens either.
  fe.GotoScreen(1);
  fe.BackEnable = false;
  fe.FlushCommandQueue();  // the start element's own list
  messageLog().clear();
  fe.Input(FEINPUT_BACK, 0);
  EXPECT_TRUE(messageLog().empty());
}

TEST_F(FrontEndQueueTest, NothingRunsWhileTheDeviceIsLost) {
  fe.QueueCommandList(&recording(fe, "Title", "quit")->pressList);
  D3DCore.DeviceLost = 1;
  fe.Render();
  D3DCore.DeviceLost = 0;
  EXPECT_TRUE(fe.AnyListQueued());
  FEGameMessage m;
  EXPECT_FALSE(fe.ReadGameMessage(&m));
}

TEST_F(FrontEndQueueTest, BlockedInputDoesNothingNotEvenAFlush) {
  ManualFrameClock::set(1000);
  fe.QueueCommandList(&recording(fe, "Title", "play")->pressList);
  fe.BlockInput(500);
  ManualFrameClock::set(1499);
  fe.Input(FEINPUT_PRESS, 0);
  EXPECT_TRUE(fe.AnyListQueued());
  EXPECT_TRUE(messageLog().empty());
  ManualFrameClock::set(1500);
  fe.Input(FEINPUT_UP, 0);
  EXPECT_FALSE(fe.AnyListQueued());
  EXPECT_EQ(fe.InputWaitUntil, 0.0);
}

TEST_F(FrontEndQueueTest, QueueLimitsEndTheirCalls) {
  // 65 lists: the 65th is dropped with its report.
  FECommandList* quit = &recording(fe, "Title", "quit")->pressList;
  for (int i = 0; i < FE_QUEUE_SLOTS; ++i) fe.QueueCommandList(quit);
  EXPECT_EQ(capture.count(), 0u);
  fe.QueueCommandList(quit);
  EXPECT_TRUE(capture.sawMessage("FrontEnd: Command queue overflow!"));
  fe.GotoScreen(0);  // empties the queue and the ring
  EXPECT_FALSE(fe.AnyListQueued());

  // Two buttons whose Select lists Goto each other: each call ends after 500 commands.
  fe.Unload();
  ASSERT_TRUE(load(PARSE));
  fe.GotoScreen(2);
  capture.clear();
  fe.ProcessCommandQueue(false);
  EXPECT_TRUE(capture.sawMessage("Failed to process command queue. Too much recursion!"));
  capture.clear();
  fe.FlushCommandQueue();
  EXPECT_TRUE(capture.sawMessage("Failed to flush command queue. Too much recursion!"));
  EXPECT_FALSE(fe.NoSkip);
}

TEST_F(FrontEndQueueTest, SixteenWritesLeaveFifteenReadable) {
  capture.clear();
  for (int i = 0; i < 16; ++i) {
    FEGameMessage m;
    m.Code = FE_PRESS;
    m.Value = i;
    fe.WriteGameMessage(m);
  }
  EXPECT_TRUE(capture.sawMessage("Frontend Error: GameMessage buffer overflow"));
  std::vector<FEGameMessage> got = drain();
  ASSERT_EQ(got.size(), 15u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)].Value, i);
  // The ring wraps and goes on.
  for (int round = 0; round < 3; ++round) {
    FEGameMessage m;
    m.Value = 100 + round;
    fe.WriteGameMessage(m);
    FEGameMessage r;
    ASSERT_TRUE(fe.ReadGameMessage(&r));
    EXPECT_EQ(r.Value, 100 + round);
  }
}

TEST_F(FrontEndQueueTest, ElementsPostTheirMessagesAndSetDisabledGoesThrough) {
  fe.Unload();
  ASSERT_TRUE(load(PARSE));
  fe.GotoScreen(0);
  RecordingElement* c = recording(fe, "Main", "c");
  struct Case {
    const char* list;
    std::int32_t state;
  };
  for (const Case& k : {Case{"p1", -1}, Case{"p3", 5}, Case{"p2", 0}}) {
    fe.QueueCommandList(&recording(fe, "Main", k.list)->selectList);
    fe.FlushCommandQueue();
    EXPECT_EQ(c->state, k.state) << k.list;
  }
  // BackEnable(0), NoSkip, Skip, NeverSkip, ExitFrontEnd, Sample, StopSample, Wait.
  backEnd->calls.clear();
  fe.QueueCommandList(&recording(fe, "Main", "p12")->selectList);
  fe.FlushCommandQueue();
  EXPECT_FALSE(fe.BackEnable);
  EXPECT_FALSE(fe.NoSkip);
  EXPECT_FALSE(fe.NeverSkip);
  std::vector<FEGameMessage> got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Code, FE_EXITFRONTEND);
  EXPECT_EQ(plays(), 1);
  EXPECT_EQ(backEnd->count("stopSampleEffects"), 1);
  // A Message-flagged element's messages reach the owner.
  fe.Unload();
  ASSERT_TRUE(load(MENU));
  fe.GotoScreen(0);
  drain();
  recording(fe, "Title", "label")->Message(FE_SET, -1, -1, 3.0f, 0);
  got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Code, FE_SET);
  EXPECT_EQ(got[0].ElementID, 2);
  EXPECT_EQ(got[0].ScreenID, 0);
}

TEST_F(FrontEndQueueTest, ButtonListsAskTheButtonKindForTheirTarget) {
  fe.Unload();
  ASSERT_TRUE(load(PARSE));
  fe.GotoScreen(0);
  FECommandList* list = &recording(fe, "Main", "p7")->selectList;  // set(C, 2) GOTO(A)
  list->FromButton = true;
  static std::int32_t answer = -1;
  setFEEnabledTargetFinder([](const FECommandList&) { return answer; });
  struct Case {
    std::int32_t found;
    std::int32_t selected;
  };
  // -1 and -2: as written (a); an index: that button.
  const std::int32_t p5 = recording(fe, "Main", "p5")->Index;
  for (const Case& c : {Case{-1, 0}, Case{-2, 0}, Case{p5, p5}}) {
    answer = c.found;
    fe.GetScreen(0)->CurrentElement = 1;
    fe.QueueCommandList(list);
    fe.FlushCommandQueue();
    EXPECT_EQ(fe.GetScreen(0)->CurrentElement, c.selected) << c.found;
  }
}

}  // namespace

}  // namespace fe_command_queue_test
