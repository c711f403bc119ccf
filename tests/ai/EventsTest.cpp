// The event table's limits and set-up, and the refusals of additions beyond the fixed arrays.
#include "EventsFixture.h"

#include "support/AssertCapture.h"

#include <functional>
#include <tuple>
#include <string>

namespace events_test {

using namespace events_test;
using testing_support::AssertCapture;

namespace {

// Every test of this suite starts with an empty table of DEFAULT_MAX_HANDLERS records, an empty
// trace and a new object manager.
class EventsTableTest : public EventsFixture {};

}  // namespace

// The table warns one record early. The first 619 allocations are silent, the 620th fails the
// check (619+1)<620 but is still given out, and the next one gets null and leaves the count at
// 620.
TEST_F(EventsTableTest, TheLastFreeRecordIsReportedButGivenAndAFullTableGivesNull) {
  // The fixture has already set up a table, and a set-up on top of a live one is reported, so it
  // is cleared first.
  CEvents::clearAll();
  CEvents::initialise(620);
  AssertCapture capture;
  for (std::uint32_t i = 1; i < 620; ++i) ASSERT_NE(CEvents::allocate(0x01000000 + i), nullptr) << i;
  EXPECT_EQ(capture.count(), 0u);

  CEvents* last = CEvents::allocate(0x02000001);
  EXPECT_NE(last, nullptr);
  EXPECT_EQ(capture.count(), 1u);
  EXPECT_TRUE(capture.sawExpression("(s_numHandlers+1)<s_maxHandlers"));
  EXPECT_EQ(CEvents::s_numHandlers, 620u);

  // Drops the report of the last free record, so that the next check sees the refusal alone.
  capture.clear();
  EXPECT_EQ(CEvents::allocate(0x02000002), nullptr);
  EXPECT_TRUE(capture.sawExpression("0"));
  EXPECT_EQ(CEvents::s_numHandlers, 620u);
}

TEST_F(EventsTableTest, ClearAllFreesEveryRecordsProcessesAndTheTable) {
  // Records with every kind of process: ASan reports anything left behind.
  for (std::uint32_t i = 1; i <= 50; ++i) {
    CEvents* events = CEvents::allocate(0x01000000 + i);
    ASSERT_NE(events, nullptr);
    // The remainder keeps the id below MAX_EVENTS, which addInProcess requires, while i runs on to
    // 50.
    events->addInProcess(i % CEvents::MAX_EVENTS, handlerFor(0));
    // The records get from zero to four processes of each outgoing kind. Record 7 has ids 0 and 1
    // (7 % 5 = 2), while record 5 has none, so partly filled records are cleared as well.
    for (std::uint32_t p = 0; p < i % 5; ++p) {
      events->addOutProcess(p, nullptr, false);
      // The out-process with this id must exist before a recipient can be added to it, so the
      // order of these calls matters.
      events->addOutRecipient(p, "someone");
      events->addTimedOutProcess(p, &answerTest, 100, nullptr, true);
    }
  }
  CEvents::clearAll();
  EXPECT_EQ(CEvents::s_handlers, nullptr);
  EXPECT_EQ(CEvents::s_numHandlers, 0u);

  // Until the next set-up nothing can be allocated; clearing again is harmless.
  AssertCapture capture;
  // With the table pointer null, allocate reports it and gives null instead of reaching for a
  // record.
  EXPECT_EQ(CEvents::allocate(0x01000001), nullptr);
  EXPECT_TRUE(capture.sawExpression("s_handlers"));
  CEvents::clearAll();

  // A size of 0 keeps the last one.
  CEvents::initialise(0);
  // clearAll leaves s_maxHandlers alone, so the size set by the fixture is still there for the 0
  // to fall back on. The second round shows the same with 1000, which proves that the last size is
  // kept and not the default restored.
  EXPECT_EQ(CEvents::s_maxHandlers, CEvents::DEFAULT_MAX_HANDLERS);
  CEvents::clearAll();
  CEvents::initialise(1000);
  CEvents::clearAll();
  CEvents::initialise(0);
  EXPECT_EQ(CEvents::s_maxHandlers, 1000u);
}

// A set-up without a clearAll before it is reported but still carried out: the count returns to 0
// and the slots are empty. The events pointer led into the earlier table, so it is not used after
// the second initialise.
TEST_F(EventsTableTest, ASecondSetUpIsReportedAndStartsAFreshTable) {
  CEvents* events = CEvents::allocate(0x01000001);
  ASSERT_NE(events, nullptr);
  events->addOutProcess(CEvents::ON_DIED, nullptr, false);
  AssertCapture capture;
  CEvents::initialise(CEvents::DEFAULT_MAX_HANDLERS);
  EXPECT_TRUE(capture.sawExpression("s_handlers==NULL"));
  EXPECT_EQ(CEvents::s_numHandlers, 0u);
  ASSERT_NE(CEvents::s_handlers, nullptr);
  // A fresh slot has owner handle 0. Since allocate refuses 0 as an owner, no record that was
  // given out can look like this.
  EXPECT_EQ(CEvents::s_handlers[0].getOwnerHandle(), 0u);
}

// The refusal comes before anything is taken, so the number of used records stays at 0.
TEST_F(EventsTableTest, AnOwnerlessRecordIsRefused) {
  AssertCapture capture;
  EXPECT_EQ(CEvents::allocate(0), nullptr);
  EXPECT_TRUE(capture.sawExpression("ownerHandle!=0"));
  EXPECT_EQ(CEvents::s_numHandlers, 0u);
}

// Each case fills a record of its own up to a limit without any report, then tries one addition
// more. That addition must be refused, must be reported with the given expression, and must leave
// the count as it was.
TEST_F(EventsTableTest, AdditionsBeyondTheLimitsAreRefusedAndReported) {
  // MAX_NAME_LENGTH is 32 and includes the terminator, so 31 characters are the longest name that
  // fits.
  const std::string longest(CEvents::MAX_NAME_LENGTH - 1, 'n');
  const std::string tooLong(CEvents::MAX_NAME_LENGTH, 'n');
  struct Case {
    const char* name;
    std::function<void(CEvents*)> fill;     // up to the limit, all accepted
    std::function<bool(CEvents*)> refused;  // the addition beyond it
    const char* expression;
    std::function<std::uint32_t(CEvents*)> count;
    std::uint32_t countAfter;
  };
  // Some of these functions capture longest and tooLong by reference, so both strings have to be
  // declared before the table and outlive it.
  const Case cases[] = {
      {"a 17th out-process",
       [](CEvents* e) {
         // An accepted addition returns the new number of processes, here 1 to 16, which leaves 0
         // free to mean refused. The 17th call below uses id 3, a valid one, so it is the count
         // that stops it.
         for (std::uint32_t i = 0; i < CEvents::MAX_EVENTS; ++i) ASSERT_EQ(e->addOutProcess(i, nullptr, false), i + 1);
       },
       [](CEvents* e) { return e->addOutProcess(3, nullptr, false) == 0; }, "d_numOutProcesses<CEvents::MAX_EVENTS",
       [](CEvents* e) { return e->getNumOutProcesses(); }, CEvents::MAX_EVENTS},
      {"a 17th timed out-process",
       [](CEvents* e) {
         // Timed processes have an array and a count of their own, with the same limit and the
         // same return values.
         for (std::uint32_t i = 0; i < CEvents::MAX_EVENTS; ++i)
           ASSERT_EQ(e->addTimedOutProcess(i, &answerTest, 10, nullptr, false), i + 1);
       },
       [](CEvents* e) { return e->addTimedOutProcess(3, &answerTest, 10, nullptr, false) == 0; },
       "d_numTimedOutProcesses<CEvents::MAX_EVENTS", [](CEvents* e) { return e->getNumTimedOutProcesses(); },
       CEvents::MAX_EVENTS},
      {"a 16th recipient",
       [](CEvents* e) {
         e->addOutProcess(CEvents::ON_DIED, nullptr, false);
         // The names run from r0 to r14, which makes 15, so r15 is the first that no longer fits.
         for (std::uint32_t i = 0; i < CEvents::MAX_RECIPIENTS; ++i)
           ASSERT_TRUE(e->addOutRecipient(CEvents::ON_DIED, ("r" + std::to_string(i)).c_str()));
       },
       [](CEvents* e) { return !e->addOutRecipient(CEvents::ON_DIED, "r15"); },
       "d_pOutProcesses[i]->numRecipients<CEvents::MAX_RECIPIENTS",
       [](CEvents* e) { return e->getOutProcess(0)->numRecipients; }, CEvents::MAX_RECIPIENTS},
      {"a 16th timed recipient",
       [](CEvents* e) {
         // Timed recipients belong to the timed process with the same id, so that process has to
         // be added first here too.
         e->addTimedOutProcess(CEvents::ON_DAMAGED, &answerTest, 500, nullptr, false);
         for (std::uint32_t i = 0; i < CEvents::MAX_RECIPIENTS; ++i)
           ASSERT_TRUE(e->addTimedOutRecipient(CEvents::ON_DAMAGED, ("r" + std::to_string(i)).c_str()));
       },
       [](CEvents* e) { return !e->addTimedOutRecipient(CEvents::ON_DAMAGED, "r15"); },
       "d_pTimedOutProcesses[i]->numRecipients<CEvents::MAX_RECIPIENTS",
       [](CEvents* e) { return e->getTimedOutProcess(0)->numRecipients; }, CEvents::MAX_RECIPIENTS},
      {"a name of 32 characters",
       [&](CEvents* e) {
         e->addOutProcess(CEvents::ON_HIDDEN, nullptr, false);
         // The longest name is accepted here, so the count after the refusal is 1 and not 0. The
         // checks after the loop read this name back.
         ASSERT_TRUE(e->addOutRecipient(CEvents::ON_HIDDEN, longest.c_str()));
       },
       [&](CEvents* e) { return !e->addOutRecipient(CEvents::ON_HIDDEN, tooLong.c_str()); },
       "strlen(pInstanceName)<CEvents::MAX_NAME_LENGTH", [](CEvents* e) { return e->getOutProcess(0)->numRecipients; },
       1},
      {"a timed name of 32 characters",
       [](CEvents* e) { e->addTimedOutProcess(CEvents::ON_CONTAINS, &answerTest, 0, nullptr, false); },
       [&](CEvents* e) { return !e->addTimedOutRecipient(CEvents::ON_CONTAINS, tooLong.c_str()); },
       "strlen(pInstanceName)<CEvents::MAX_NAME_LENGTH",
       [](CEvents* e) { return e->getTimedOutProcess(0)->numRecipients; }, 0},
      {"a recipient for an id without a process",
       [](CEvents* e) { e->addOutProcess(CEvents::ON_GO, nullptr, false); },
       [](CEvents* e) { return !e->addOutRecipient(CEvents::ON_STOP, "x"); }, "0",
       [](CEvents* e) { return e->getOutProcess(0)->numRecipients; }, 0},
      {"a recipient before any process", [](CEvents*) {},
       [](CEvents* e) { return !e->addOutRecipient(CEvents::ON_STOP, "x"); }, "d_numOutProcesses>0",
       [](CEvents* e) { return e->getNumOutProcesses(); }, 0},
      {"an event id of 16 for an in-process", [](CEvents*) {},
       [](CEvents* e) { return e->addInProcess(CEvents::MAX_EVENTS, handlerFor(0)) == 0; },
       "eventId<CEvents::MAX_EVENTS", [](CEvents* e) { return e->getNumInProcesses(); }, 0},
  };
  std::uint32_t owner = 0x01000100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The limits hold for each record separately, so every case starts with an empty one. The
    // owner is raised before use, which makes the first handle 0x01000101.
    CEvents* events = CEvents::allocate(++owner);
    ASSERT_NE(events, nullptr);
    {
      // This capture ends with its block, so the silence of the filling and the report of the
      // refusal are checked apart.
      AssertCapture quiet;
      c.fill(events);
      EXPECT_EQ(quiet.count(), 0u);
    }
    AssertCapture capture;
    EXPECT_TRUE(c.refused(events));
    // The expression is compared as the text of the failed check, so rewording a condition in
    // CEvents means changing the table above too.
    EXPECT_TRUE(capture.sawExpression(c.expression));
    EXPECT_EQ(c.count(events), c.countAfter);
  }
  // The refused names were never stored: the last slot written holds the longest allowed.
  const CEvents::TOutProcess* hidden = CEvents::s_handlers[4].getOutProcess(0);
  // Index 4 is the fifth case, the name of 32 characters: records are handed out in order from
  // slot 0, one for each case. A case inserted before it would shift this index.
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(std::string(hidden->recipientNames[0]), longest);
  // An empty second slot shows that not even the beginning of the refused name was copied.
  EXPECT_EQ(hidden->recipientNames[1][0], '\0');
}

TEST_F(EventsTableTest, ASecondInProcessOfAnIdReplacesTheFirst) {
  CEvents* events = CEvents::allocate(0x01000001);
  EXPECT_EQ(events->addInProcess(CEvents::ON_STOP, handlerFor(1)), 1u);
  // The return value goes up to 2, so the second handler is counted as an addition, yet looking up
  // the id gives the later one.
  EXPECT_EQ(events->addInProcess(CEvents::ON_STOP, handlerFor(2)), 2u);
  ASSERT_NE(events->getInProcess(CEvents::ON_STOP), nullptr);
  EXPECT_EQ(events->getInProcess(CEvents::ON_STOP)->handler, handlerFor(2));
  EXPECT_EQ(events->getInProcess(CEvents::ON_GO), nullptr);
}

// The record is allocated but never given an in-process. handleEvent then reports this and returns
// false, and the empty trace shows that no handler ran.
TEST_F(EventsTableTest, ARecordWithoutInProcessesTakesNothing) {
  EventObject* object = create("mute");
  CEvents* events = record(object);
  AssertCapture capture;
  EXPECT_FALSE(events->handleEvent(CEvents::ON_DIED, nullptr, object));
  EXPECT_TRUE(capture.sawExpression("d_pInProcesses"));
  EXPECT_TRUE(trace().empty());
}

TEST_F(EventsTableTest, TriggerWithoutOutProcessesTouchesNothing) {
  // The owner does not even exist: it is not looked for.
  CEvents* events = CEvents::allocate(0x01000030);
  // Only a timed process is added. triggerEvent works on the plain out-processes, so it returns
  // before the test or value function is called, and fired stays false.
  events->addTimedOutProcess(CEvents::ON_DAMAGED, &answerTest, 10, &countingValue, true);
  AssertCapture capture;
  EXPECT_FALSE(events->triggerEvent(CEvents::ON_DIED));
  EXPECT_EQ(capture.count(), 0u);
  EXPECT_TRUE(trace().empty());
  EXPECT_FALSE(events->getTimedOutProcess(0)->fired);
}

TEST_F(EventsTableTest, ARecipientWithoutARecordIsReportedByName) {
  EventObject* sender = create("sender");
  // Only the sender gets a record. This object can be found by its name but has no message
  // handler, which is the case to be reported.
  EventObject* plain = create("plain_target");
  ASSERT_TRUE(sender && plain);
  CEvents* events = record(sender);
  events->addOutProcess(CEvents::ON_REVEALED, &countingValue, false);
  events->addOutRecipient(CEvents::ON_REVEALED, "plain_target");
  AssertCapture capture;
  // False means that no recipient took the event, although an out-process for the id was found.
  EXPECT_FALSE(events->triggerEvent(CEvents::ON_REVEALED));
  EXPECT_TRUE(capture.sawExpression("pObj->getMssgHandler()!=NULL"));
  EXPECT_TRUE(capture.sawMessage("plain_target"));
  // Nothing was computed for a recipient that could not take it.
  EXPECT_EQ(sender->values, 0u);
}

TEST_F(EventsTableTest, ALevelScriptsDeathOutputReachesTheRecipientsDeathInput) {
  // The connections as the instance script gives them: the tank's OnDeath names the bunker,
  // whose Input_OnDeath makes the event call its die (which this kind reports it cannot).
  auto script = [](const char* name, int deathInput, const char* deathRecipient) {
    // Every input is written as 0 except the death input, and every output as an empty array
    // except OnDeath when a recipient is given. The tank's block therefore holds "num_array_items
    // 1" and "OnDeath0 bunker".
    std::string text = std::string("EventObject\n{\ninstancename ") + name + "\nOnDamaged_trgr_% 25\n";
    for (const char* key : {"Input_OnHidden", "Input_OnRevealed", "Input_OnStop", "Input_OnGo", "Input_OnGotosleep",
                            "Input_OnWakeup"})
      text += std::string(key) + " 0\n";
    text += "Input_OnDeath " + std::to_string(deathInput) + "\n";
    text += deathRecipient ? std::string("OnDeath\n{\nnum_array_items 1\nOnDeath0 ") + deathRecipient + "\n}\n"
                           : std::string("OnDeath\n{\nnum_array_items 0\n}\n");
    for (const char* block : {"OnDamaged", "OnHidden", "OnRevealed"})
      text += std::string(block) + "\n{\nnum_array_items 0\n}\n";
    return text + "}\n";
  };
  using Object = std::tuple<const char*, int, const char*>;
  // The tank is created while the bunker it names does not exist yet. This works because a
  // connection is kept as a name and looked up when the event is triggered.
  for (auto [name, input, recipient] : {Object{"tank", 0, "bunker"}, Object{"bunker", 1, nullptr}}) {
    std::string text = script(name, input, recipient);
    // The parser moves this cursor through the text, so it needs writable characters and a string
    // that lives until parsing is done.
    char* cursor = text.data();
    CBlock* block = nullptr;
    ASSERT_TRUE(parseBlock(&cursor, &block, 0, 8));
    ASSERT_TRUE(manager->createObjectOfTypeFromBlock(EVENT_OBJECT, block, 0));
    // The block is the test's to delete, and this is done before any event is triggered, so the
    // connections must not depend on it.
    delete block;
  }
  std::uint32_t tank = 0;
  ASSERT_TRUE(manager->findHandleByName("tank", &tank));
  CResource* resource = nullptr;
  ASSERT_TRUE(manager->acquireResource(tank, &resource));
  // The record was made while the object was created from its block, not by the fixture's
  // record(), so its existence is part of what is tested.
  CEvents* events = static_cast<CGameObject*>(resource)->getMssgHandler();
  ASSERT_NE(events, nullptr);

  AssertCapture capture;
  // True because the bunker took the event. The message comes from its death input trying to make
  // it die, which shows that the event arrived at the other end.
  EXPECT_TRUE(events->triggerEvent(CEvents::ON_DIED));
  EXPECT_TRUE(capture.sawMessage("I cannot die"));
  EXPECT_FALSE(events->triggerEvent(CEvents::ON_HIDDEN));  // no such output
}

}  // namespace events_test
