// The animation scheduler of one channel on scripts from the Python block writer and a
// scripted channel: program calls, the busy byte, conditions and their events, and the
// reports of bad scripts.
#include "AnimScriptFixture.h"

#include "Fenwold/vadad/AnimScheduleManager.h"

#include <cmath>

namespace anim_schedule_manager_test {

namespace {

using testing_support::AssertCapture;

// One manager drives the legs channel here: the record hands the channel in through instance and
// brings a raised event out through pendingEvent. Between frames a test moves the channel by hand,
// writing to legs.current or legs.finished, and then calls frame().
class AnimScheduleManagerTest : public AnimScriptTest {
 protected:
  void startOn(const char* name) {
    // The channel has to be in the record before start(), which ties each condition's monitor to
    // it; the first test checks that pointer.
    record.instance = &legs;
    manager.start(script(name).c_str(), &record);
  }
  // One frame; the event it raised (or -1), consumed as the control does.
  std::int32_t frame() {
    manager.update(&record);
    const std::int32_t event = record.pendingEvent;
    // Without this reset an event from an earlier frame would be returned again by a later frame
    // that raised nothing.
    record.pendingEvent = -1;
    return event;
  }

  CAnimScheduleRecord record;
  AnimScheduleManager manager;
};

TEST_F(AnimScheduleManagerTest, ReadsStatesWithTheirKeysDefaultsAndConditions) {
  startOn("loop.txt");
  ASSERT_EQ(manager.numStates(), 1u);
  const CAnimStateDescription& s = *manager.state(0);
  EXPECT_STREQ(s.StateName, "Step");
  EXPECT_EQ(s.AnimId, 1);
  EXPECT_FLOAT_EQ(s.AnimPlaySpeed, 0.5f);
  EXPECT_EQ(s.ProgramCall, 5);
  EXPECT_TRUE(s.AnimPlaySpeedFromWalk);
  EXPECT_EQ(s.next, manager.state(0)) << "NextAnimId 1 is the state itself";
  ASSERT_EQ(s.endConditions.size(), 1u);
  const CAnimCondition& end = s.endConditions[0];
  EXPECT_EQ(end.MonitorAnimId, 1) << "an end condition watches the state's own animation";
  EXPECT_EQ(end.Type, 2);
  EXPECT_EQ(end.CallbackEvent, 21);
  EXPECT_FLOAT_EQ(end.monitor.threshold, 0.5f);
  EXPECT_EQ(end.monitor.instance, &legs);
  ASSERT_EQ(s.startConditions.size(), 1u);
  EXPECT_EQ(s.startConditions[0].CallbackEvent, -1);
}

TEST_F(AnimScheduleManagerTest, AProgramCallRunsItsStateAndReturnsToIdleFreeingTheManager) {
  legs.show(0);
  startOn("call3.txt");
  CAnimStateDescription* kick = manager.state(0);
  EXPECT_EQ(kick->next, manager.idleState());
  frame();  // idle entered
  EXPECT_FALSE(manager.isBusy());

  ASSERT_TRUE(manager.requestProgramCall(3));
  EXPECT_TRUE(manager.isBusy());
  EXPECT_FALSE(manager.requestProgramCall(4)) << "a call while busy is refused";
  EXPECT_EQ(manager.pendingProgramCall(), 3);

  // This update only takes the call. The manager still stands in idle and the channel has not been
  // told to play 9; the next update enters the state and does that.
  EXPECT_EQ(frame(), -1);
  EXPECT_EQ(manager.currentState(), manager.idleState()) << "handed over, entered on the next update";
  EXPECT_FALSE(legs.called("play 9"));

  EXPECT_EQ(frame(), 12) << "the start condition's event on entry";
  EXPECT_EQ(manager.currentState(), kick);
  EXPECT_TRUE(legs.called("speed 9 1.25"));
  EXPECT_TRUE(legs.called("time 9 0"));
  EXPECT_TRUE(legs.called("play 9"));
  EXPECT_TRUE(manager.isBusy());

  // Showing 9 at its middle makes it the playing animation but does not end it. The end condition
  // fires only after 9 is put into the finished set below.
  legs.show(9, 0.5f);
  EXPECT_EQ(frame(), -1) << "not finished yet";
  legs.finished.insert(9);
  EXPECT_EQ(frame(), 13) << "the end condition's event";
  EXPECT_TRUE(manager.isBusy());
  // The end event and the return to idle come on separate updates, so the manager stays busy for
  // the frame between them.
  frame();
  EXPECT_EQ(manager.currentState(), manager.idleState());
  EXPECT_FALSE(manager.isBusy());
  EXPECT_TRUE(manager.requestProgramCall(3));
}

TEST_F(AnimScheduleManagerTest, AHalfWayEndConditionFiresOncePerCycleAndRaisesTheSpeed) {
  legs.show(1, 0.0f);
  // This starts below the 0.8 expected at the end, so the last check can pass only if the watching
  // condition raised it.
  legs.current.speed = 0.5f;
  startOn("loop.txt");
  frame();
  ASSERT_TRUE(manager.requestProgramCall(5));
  frame();
  // Two cycles of a looping animation, several frames past the half-way mark in each.
  const float positions[] = {0.1f, 0.3f, 0.6f, 0.6f, 0.8f, 0.95f, 0.2f, 0.4f, 0.7f, 0.9f, 0.99f};
  // With the threshold of 0.5 the first 0.6 fires; the second 0.6, 0.8 and 0.95 belong to the same
  // cycle and stay silent. The drop to 0.2 begins a new cycle, in which 0.7 is the first position
  // past the mark, so 0.9 and 0.99 add nothing.
  std::vector<float> firedAt;
  for (float p : positions) {
    legs.current.position = p;
    if (frame() == 21) firedAt.push_back(p);
  }
  EXPECT_EQ(firedAt, (std::vector<float>{0.6f, 0.7f}));
  EXPECT_FLOAT_EQ(legs.current.speed, 0.8f) << "raised to the minimum while watched";
}

TEST_F(AnimScheduleManagerTest, ACallWaitsForItsStartConditionWhileItsAnimationPlays) {
  legs.show(4, 0.2f);
  startOn("wait.txt");
  frame();
  ASSERT_TRUE(manager.requestProgramCall(6));
  for (float p : {0.3f, 0.5f}) {
    legs.current.position = p;
    frame();
    EXPECT_EQ(manager.pendingProgramCall(), 6) << "still waiting at " << p;
  }
  legs.current.position = 0.65f;
  // At 0.65 the call leaves the pending slot, but its event comes from the following update, the
  // one that enters the state.
  frame();
  EXPECT_EQ(manager.pendingProgramCall(), 0);
  EXPECT_EQ(frame(), 30) << "entered with its start condition's event";
  EXPECT_EQ(manager.currentState(), manager.state(0));

  // With another animation playing the start condition does not hold it back.
  AnimScheduleManager other;
  CAnimScheduleRecord r2;
  r2.instance = &torso;
  // Torso plays 0 while the condition watches the animation that legs played above, so a single
  // update is enough to take the call.
  torso.show(0);
  other.start(script("wait.txt").c_str(), &r2);
  ASSERT_TRUE(other.requestProgramCall(6));
  other.update(&r2);
  EXPECT_EQ(other.pendingProgramCall(), 0);
}

TEST_F(AnimScheduleManagerTest, InitialisationReportsBadScriptsVerbatim) {
  struct Case {
    const char* file;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"empty.txt", {"Attempt to initialise an AnimScheduleManager that has no states"}},
      {"no-such-file.txt", {"Attempt to initialise an AnimScheduleManager that has no states"}},
      {"bare.txt", {"Anim state found with no end condition", "Anim state found with no start condition"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    AssertCapture capture;
    AnimScheduleManager m;
    CAnimScheduleRecord r;
    r.instance = &legs;
    m.start(script(c.file).c_str(), &r);
    // This must be a fatal check, since the loop below indexes failures() by the expected count.
    // The exact count also rules out extra reports.
    ASSERT_EQ(capture.count(), c.messages.size());
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      EXPECT_EQ(capture.failures()[i].message, c.messages[i]);
      EXPECT_EQ(capture.failures()[i].expression, "false");
    }
    m.update(&r);  // runs idle without states
  }
}

TEST_F(AnimScheduleManagerTest, AnUnknownCallIsReportedAndDroppedWithoutLockingTheManager) {
  legs.show(0);
  startOn("call3.txt");
  frame();
  AssertCapture capture;
  // The request is accepted although no state answers to 7: the lookup happens in the next update,
  // which is where the report is raised.
  ASSERT_TRUE(manager.requestProgramCall(7));
  frame();
  ASSERT_EQ(capture.count(), 1u);
  EXPECT_EQ(capture.failures()[0].message, "Failed to find state description for program Anim Call 7\n");
  EXPECT_EQ(capture.failures()[0].expression, "FoundStateDescription");
  EXPECT_EQ(manager.pendingProgramCall(), 0);
  EXPECT_TRUE(manager.requestProgramCall(3)) << "the dropped call does not keep the manager busy";
}

TEST_F(AnimScheduleManagerTest, StatesNamingAnimationsTheChannelLacksAreReportedAndNeverRun) {
  // The id has to be gone before startOn(), because start() is what compares each state's AnimId
  // with the channel and reports the mismatch.
  legs.known.erase(77);
  legs.show(0);
  AssertCapture capture;
  startOn("unknown.txt");
  ASSERT_EQ(manager.numStates(), 3u);
  EXPECT_TRUE(capture.sawMessage("Anim state Missing of " + script("unknown.txt") +
                                 ": AnimId 77 is not an animation of its channel"));
  // A block without AnimId and ProgramCall matches no animation and no call.
  const CAnimStateDescription& nameless = *manager.state(1);
  EXPECT_FALSE(nameless.usable);
  EXPECT_FALSE(legs.hasAnim(nameless.AnimId));
  // 0 is what pendingProgramCall() gives when no call is waiting, so a state without a call must
  // not carry it.
  EXPECT_NE(nameless.ProgramCall, 0);
  // Reading stops at the first missing condition number; NextAnimId of a skipped state is idle.
  const CAnimStateDescription& good = *manager.state(2);
  EXPECT_TRUE(good.usable);
  EXPECT_EQ(good.startConditions.size(), 2u);
  EXPECT_EQ(good.next, manager.idleState());
  EXPECT_EQ(manager.findStateByAnimId(77), nullptr);

  capture.clear();
  frame();
  // Call 7 finds no usable state and is dropped, which frees the manager; otherwise the request
  // for call 8 below would be refused as busy.
  ASSERT_TRUE(manager.requestProgramCall(7));
  frame();
  frame();
  EXPECT_TRUE(capture.sawMessage("Failed to find state description for program Anim Call 7\n"));
  EXPECT_FALSE(legs.called("play 77"));
  ASSERT_TRUE(manager.requestProgramCall(8));
  frame();
  frame();
  EXPECT_TRUE(legs.called("play 5"));
}

TEST_F(AnimScheduleManagerTest, AbortHandsTheRunningStateBackToIdle) {
  legs.show(0);
  startOn("call3.txt");
  frame();
  manager.requestProgramCall(3);
  // Two frames are needed, one to take the call and one to enter its state. Nothing marks the
  // animation as finished, so only the abort can end the state, and it shows on the next update.
  frame();
  frame();
  ASSERT_EQ(manager.currentState(), manager.state(0));
  manager.abort();
  frame();
  EXPECT_EQ(manager.currentState(), manager.idleState());
  EXPECT_FALSE(manager.isBusy());
}

}  // namespace

}  // namespace anim_schedule_manager_test
