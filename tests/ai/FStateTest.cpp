// The state machine's dispatch, by a table of scripted machines, and its debug lines.
#include "ScriptedState.h"

#include "ai/FState.h"
#include "global/ProjectData.h"
#include "global/DebugText.h"
#include "support/AssertCapture.h"
#include "utility/FatalStop.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace f_state_test {

using fstate_test::Answer;
using fstate_test::ScriptedState;
using testing_support::AssertCapture;

namespace {

// Drives CFStateMgr with scripted states that log their calls, then checks the order of the calls,
// the type left in the state data and the current state. A test builds a machine, points it at a
// local CFStateData, registers states and calls update(). The states write to the fixture's shared
// trace as an id and a letter: t for test, b for begin, d for during, e for end, so "0t 0b" means
// state 0 accepted and began.
constexpr std::int32_t SELECT = CFStateData::SELECT;
constexpr std::int32_t BEGIN = CFStateData::BEGIN;
constexpr std::int32_t DURING = CFStateData::DURING;
constexpr std::int32_t END = CFStateData::END;

class FStateMgrTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The pool is a global that outlives a single test, so it is set up just once per process.
    if (!pElementMem) initListElementPool();
    resetProjData();
  }
  void TearDown() override { resetProjData(); }

  // Adds a state that the machine does not own; the test keeps it.
  ScriptedState* add(CFStateMgr& machine, bool isDefault = false) {
    // The id is the number of states added before, so it equals the index in this vector. Holding
    // them by unique_ptr keeps the addresses given to the machine valid when the vector grows.
    states.push_back(std::make_unique<ScriptedState>(static_cast<std::int32_t>(states.size()), &trace));
    machine.addState(states.back().get(), isDefault);
    return states.back().get();
  }

  std::vector<std::unique_ptr<ScriptedState>> states;
  std::vector<std::string> trace;
};

std::string joined(const std::vector<std::string>& calls) {
  std::string out;
  for (const std::string& c : calls) out += (out.empty() ? "" : " ") + c;
  return out;
}

}  // namespace

TEST_F(FStateMgrTest, DispatchCases) {
  // One row of the table: build registers the states, initialType is what the update starts from,
  // and the rest is what a single update must leave behind.
  struct Case {
    const char* name;
    std::function<void(FStateMgrTest&, CFStateMgr&)> build;
    std::int32_t initialType;
    std::string calls;           // of one update
    std::int32_t typeAfter;
    std::int32_t currentAfter;   // index of the current state, -1 for none
    std::size_t assertions;
  };
  const Case cases[] = {
      {"a tie goes to the earlier registered state",
       [](FStateMgrTest& t, CFStateMgr& m) {
         // State 1 would accept too, but the choice stops at the first acceptance, so no "1t"
         // appears.
         t.add(m)->tests = {true};
         t.add(m)->tests = {true};
       },
       SELECT, "0t 0b", BEGIN, 0, 0},
      {"begin that sets DURING and answers false is followed by during in the same update",
       [](FStateMgrTest& t, CFStateMgr& m) {
         t.add(m)->tests = {false};
         ScriptedState* s = t.add(m);
         s->tests = {true};
         // A scripted answer pairs the returned bool with the type to set, -1 leaving the type
         // alone. False asks for another pass and true ends the update, so begin leads on to
         // during here and during stops.
         s->begins = {{false, DURING}};
         s->durings = {{true, -1}};
       },
       SELECT, "0t 1t 1b 1d", DURING, 1, 0},
      {"states hand on through end back to a new choice within one update",
       [](FStateMgrTest& t, CFStateMgr& m) {
         // The test answers are used in turn: state 0 accepts at first, runs through to END and
         // back to SELECT, then refuses, which lets state 1 in. State 1 sets DURING but answers
         // true, so its during waits for the next update.
         ScriptedState* s = t.add(m);
         s->tests = {true, false};
         s->begins = {{false, DURING}};
         s->durings = {{false, END}};
         s->ends = {{false, SELECT}};
         ScriptedState* next = t.add(m);
         next->tests = {true};
         next->begins = {{true, DURING}};
       },
       SELECT, "0t 0b 0d 0e 0t 1t 1b", DURING, 1, 0},
      {"the default's begin and during both run whatever they answer, then the update ends",
       [](FStateMgrTest& t, CFStateMgr& m) {
         t.add(m)->tests = {false};
         // The default is asked in its turn like the others (1t) and is entered after all have
         // refused. Neither answer sets a type, so BEGIN remains.
         ScriptedState* d = t.add(m, true);
         d->tests = {false};
         d->begins = {{true, -1}};    // would stop an ordinary pass
         d->durings = {{false, -1}};  // would ask for another
       },
       SELECT, "0t 1t 1b 1d", BEGIN, 1, 0},
      {"a later default replaces an earlier one",
       [](FStateMgrTest& t, CFStateMgr& m) {
         t.add(m, true)->tests = {false};
         t.add(m, true)->tests = {false};
       },
       SELECT, "0t 1t 1b 1d", BEGIN, 1, 0},
      {"no states: nothing happens", [](FStateMgrTest&, CFStateMgr&) {}, SELECT, "", SELECT, -1, 0},
      {"a running type with no state chosen yet is reported and runs nothing",
       [](FStateMgrTest& t, CFStateMgr& m) { t.add(m)->tests = {true}; }, DURING, "", DURING, -1, 1},
      {"an unknown type asserts in every pass until the pass limit",
       [](FStateMgrTest& t, CFStateMgr& m) { t.add(m)->tests = {true}; }, 7, "", 7, -1,
       CFStateMgr::MAX_PASSES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from an empty vector makes the ids begin at 0 again, which the expected calls and
    // currentAfter depend on.
    states.clear();
    trace.clear();
    CFStateMgr machine(false);
    CFStateData data;
    data.type = c.initialType;
    machine.d_pStateData = &data;
    c.build(*this, machine);
    // Created after build, so the count covers the update alone.
    AssertCapture capture;
    machine.update();
    EXPECT_EQ(joined(trace), c.calls);
    EXPECT_EQ(data.getStateType(), c.typeAfter);
    EXPECT_EQ(machine.d_pCurrent ? machine.d_pCurrent->getId() : -1, c.currentAfter);
    EXPECT_EQ(capture.count(), c.assertions);
  }
}

TEST_F(FStateMgrTest, WithoutStateDataNothingIsAsked) {
  CFStateMgr machine(false);
  // This state would accept if asked, so an empty trace shows that the update never reached the
  // choice.
  add(machine)->tests = {true};
  machine.update();
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(machine.d_pCurrent, nullptr);
}

TEST_F(FStateMgrTest, TheDefaultFlagHoldsForTheUpdateThatEnteredIt) {
  CFStateMgr machine(false);
  CFStateData data;
  machine.d_pStateData = &data;
  ScriptedState* d = add(machine, true);
  // Setting DURING here decides what the second update does: it calls during directly, with no new
  // choice, hence "0d" without "0t".
  d->begins = {{false, DURING}};
  d->durings = {{true, -1}};
  machine.update();
  EXPECT_TRUE(machine.d_inDefault);
  // The next update goes on from the type the default left, as an ordinary current state.
  trace.clear();
  machine.update();
  EXPECT_FALSE(machine.d_inDefault);
  EXPECT_EQ(joined(trace), "0d");
}

TEST_F(FStateMgrTest, AStateThatNeverSettlesIsCutAtTheThousandthPass) {
  CFStateMgr machine(false);
  CFStateData data;
  machine.d_pStateData = &data;
  ScriptedState* s = add(machine);
  s->tests = {true};
  // The single scripted answer serves for all the repeated begin calls.
  s->begins = {{false, -1}};  // stays in BEGIN and asks for another pass, for ever
  AssertCapture capture;
  machine.update();
  // The choice took one pass, begin the other 998 before the limit.
  ASSERT_EQ(trace.size(), CFStateMgr::MAX_PASSES - 1);
  EXPECT_EQ(trace.front(), "0t");
  EXPECT_EQ(trace.back(), "0b");
  // The limit is reported once, in the last pass, which calls no state: 1 choice + 998 begins =
  // 999 calls.
  EXPECT_EQ(capture.count(), 1u);
  EXPECT_TRUE(capture.sawExpression("0"));
  // The next update starts afresh with its own count.
  trace.clear();
  machine.update();
  EXPECT_EQ(trace.size(), CFStateMgr::MAX_PASSES - 1);
}

TEST_F(FStateMgrTest, NoAcceptingStateAndNoDefaultStopsTheProgram) {
  CFStateMgr machine(false);
  CFStateData data;
  machine.d_pStateData = &data;
  add(machine)->tests = {false};
  // The exit check runs the update in a child process, so stopping the program does not end the
  // test run.
  EXPECT_EXIT(machine.update(), testing::ExitedWithCode(FATAL_EXIT_CODE), "");
}

TEST_F(FStateMgrTest, OwnedStatesAreDeletedWithTheMachineAndOthersAreNot) {
  int deletions = 0;
  {
    CFStateMgr owning(true);
    owning.addState(new ScriptedState(0, nullptr, &deletions), false);
    // This one is registered as the default as well; a total of 2 shows that it is still deleted
    // just once.
    owning.addState(new ScriptedState(1, nullptr, &deletions), true);
  }
  EXPECT_EQ(deletions, 2);
  // Lives on the stack, so the machine must not delete it. Its own destructor runs after the last
  // check and leaves that count at 2.
  ScriptedState kept(0, nullptr, &deletions);
  { CFStateMgr lending(false); lending.addState(&kept, false); }
  EXPECT_EQ(deletions, 2);
}

TEST_F(FStateMgrTest, ANullStateIsReportedAndSkippedByTheChoice) {
  CFStateMgr machine(false);
  CFStateData data;
  machine.d_pStateData = &data;
  // Has to exist before addState, because the first of the two reports is made there.
  AssertCapture capture;
  machine.addState(nullptr, false);
  add(machine)->tests = {true};
  // The null entry is counted as registered, although the choice passes over it.
  EXPECT_EQ(machine.getNumStates(), 2u);
  machine.update();
  // The accepting state is second in the machine but has id 0, as the fixture numbers just the
  // states it creates.
  EXPECT_EQ(joined(trace), "0t 0b");
  EXPECT_EQ(capture.count(), 2u);  // once when added, once in the walk
  EXPECT_TRUE(capture.sawExpression("pState"));
  EXPECT_TRUE(capture.sawExpression("pS"));
}

TEST_F(FStateMgrTest, DumpDrawsTheMachineLineThenTheCurrentStates) {
  CFStateMgr machine(false);
  CFStateData data;
  machine.d_pStateData = &data;
  add(machine)->tests = {true};
  // Never chosen, since state 0 accepts first; it is there to make the registered count 2.
  add(machine);
  // Without a current state: one line, the next below it.
  EXPECT_EQ(machine.dump(20, 100), 110);
  ASSERT_EQ(drawnDebugText().size(), 1u);
  EXPECT_EQ(drawnDebugText()[0].text, "CFStateMgr - 2 states registered");
  EXPECT_EQ(drawnDebugText()[0].x, 20);
  EXPECT_EQ(drawnDebugText()[0].y, 100);

  machine.update();
  EXPECT_EQ(machine.dump(20, 100), 120);
  // The drawn lines accumulate: one from the first dump and two from this one, so index 2 is the
  // state's line.
  ASSERT_EQ(drawnDebugText().size(), 3u);
  EXPECT_EQ(drawnDebugText()[2].text, "CFState - no debug data available");
  // The state's line is indented by 4 (20 + 4) and sits 10 below the machine's line (100 + 10);
  // the returned 120 is the next free line.
  EXPECT_EQ(drawnDebugText()[2].x, 24);
  EXPECT_EQ(drawnDebugText()[2].y, 110);
}

}  // namespace f_state_test
