// The state-chain runner: when states are entered, updated and exited, what the runner hands
// back, the repeat flag and the context every state sees.
#include "Fenwold/vadad/StateChain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace state_chain_test {

namespace {

// Writes every call into a shared log as "<name>.<call>" ("a.update(5,7)" for updates).
class LoggedState : public CStateChain {
 public:
  // Every logged state has id 1, so the log tells them apart by name.
  LoggedState(const char* name, std::vector<std::string>* log) : CStateChain(1), name(name), log(log) {}
  void enter() override { log->push_back(name + ".enter"); }
  void exit() override { log->push_back(name + ".exit"); }
  std::int32_t update(std::intptr_t input, std::intptr_t context) override {
    log->push_back(name + ".update(" + std::to_string(input) + "," + std::to_string(context) + ")");
    // The hand-over happens once: the target is cleared, so a state entered again later stays
    // current unless the case sets a new one. The repeat flag is set in the same update, as the
    // runner looks at it after update returns.
    if (handOverTo) {
      chainNext(handOverTo);
      handOverTo = nullptr;
      m_repeat = repeatOnHandOver;
    }
    return result;
  }
  std::string name;
  std::vector<std::string>* log;
  CStateChain* handOverTo = nullptr;
  bool repeatOnHandOver = false;
  std::int32_t result = 0;
};

using Log = std::vector<std::string>;

TEST(StateChainTest, IdsLinksAndFlagsStartClear) {
  CStateChain none;
  CStateChain seven(7, 99);
  CStateChainRunner runner;
  EXPECT_EQ(none.getId(), 0xFFFF);
  EXPECT_EQ(seven.getId(), 7);
  EXPECT_EQ(runner.getId(), 0xFFFF);
  EXPECT_EQ(seven.m_next, nullptr);
  EXPECT_FALSE(seven.m_finished || seven.m_repeat || seven.m_enterPending);
  // chainNext returns its argument, sets the back link on the target and marks the caller
  // finished; reset undoes the caller's side.
  EXPECT_EQ(&none, seven.chainNext(&none));
  EXPECT_EQ(none.m_previous, &seven);
  EXPECT_TRUE(seven.m_finished);
  seven.reset();
  EXPECT_EQ(seven.m_next, nullptr);
  EXPECT_FALSE(seven.m_finished);
}

TEST(StateChainTest, RunnerCallOrderTable) {
  struct Case {
    const char* what;
    bool handOver, repeat;
    Log afterFirst, afterSecond;
  };
  // Without repeat, the exit and the next enter wait for the following runner update. With repeat,
  // they run within the same call, along with the new state's first update.
  const Case cases[] = {
      {"stays", false, false, {"a.enter", "a.update(5,7)"}, {"a.update(5,7)"}},
      {"hands over next call", true, false, {"a.enter", "a.update(5,7)"}, {"a.exit", "b.enter", "b.update(5,7)"}},
      {"hands over at once with repeat",
       true,
       true,
       {"a.enter", "a.update(5,7)", "a.exit", "b.enter", "b.update(5,7)"},
       {"b.update(5,7)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Log log;
    LoggedState a("a", &log), b("b", &log);
    a.result = 11;
    b.result = 22;
    if (c.handOver) a.handOverTo = &b;
    a.repeatOnHandOver = c.repeat;
    CStateChainRunner runner;
    runner.start(&a, 7);
    EXPECT_TRUE(log.empty()) << "start calls nothing";
    EXPECT_EQ(a.m_context, 7);
    // The second argument does not reach the states: the log shows context 7, given at start, and
    // not 1234.
    const std::int32_t first = runner.update(5, 1234);
    EXPECT_EQ(log, c.afterFirst);
    // The runner returns the result of the last state it updated, so a repeat yields b's 22 and
    // hides a's 11.
    EXPECT_EQ(first, c.repeat ? 22 : 11);
    log.clear();
    const std::int32_t second = runner.update(5);
    EXPECT_EQ(log, c.afterSecond);
    EXPECT_EQ(second, c.handOver ? 22 : 11);
    EXPECT_FALSE(a.m_finished || a.m_repeat) << "leaving a state clears its flags";
  }
}

TEST(StateChainTest, ARunnerNeverStartedCallsNothing) {
  CStateChainRunner runner;
  // With no current state, the result is 0.
  EXPECT_EQ(runner.update(3), 0);
}

TEST(StateChainTest, ALaterContextReachesStatesMadeCurrentAfterIt) {
  Log log;
  LoggedState a("a", &log), b("b", &log);
  CStateChainRunner runner;
  runner.start(&a, 1);
  // The new value is passed to a's update at once, but a's stored context stays 1, because it is
  // written when a state is made current.
  runner.setContext(2);
  a.handOverTo = &b;
  runner.update(0);
  runner.update(0);
  EXPECT_EQ(a.m_context, 1);
  EXPECT_EQ(b.m_context, 2);
  EXPECT_EQ(log, (Log{"a.enter", "a.update(0,2)", "a.exit", "b.enter", "b.update(0,2)"}));
}

TEST(StateChainTest, ALeftStateCanBeChainedToAgain) {
  Log log;
  LoggedState a("a", &log), b("b", &log);
  CStateChainRunner runner;
  runner.start(&a, 0);
  a.handOverTo = &b;
  runner.update(0);
  // The two states now link to each other. The third update can settle on a only because a's own
  // target was used up and its flags were cleared when it was left.
  b.handOverTo = &a;
  runner.update(0);
  log.clear();
  runner.update(0);
  EXPECT_EQ(log, (Log{"b.exit", "a.enter", "a.update(0,0)"}));
  EXPECT_EQ(runner.getCurrent(), &a);
}

}  // namespace

}  // namespace state_chain_test
