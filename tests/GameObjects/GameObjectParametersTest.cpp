/*
 * Checks how a game object reads its parameter block, from plain keys to script connections.
 * Helpers build block text, parse turns it into a CBlock, and readParameters fills the object and,
 * when there is something to connect, gives it a CEvents entry. The entry takes its owner from the
 * object's resource handle, so tests that expect one set the handle before reading. Tests without
 * connections also check that the global handler count is zero.
 */
#include "GameObjects/GameObjectInputs.h"
#include "TestKinds.h"
#include "support/AssertCapture.h"
#include "utility/blockFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace game_object_parameters_test {

using namespace game_object_test;
using testing_support::AssertCapture;

namespace {

// The parser advances a pointer through writable text, so it works on a terminated copy that is
// gone once this returns. The caller owns the resulting block; null means the text did not parse.
std::unique_ptr<CBlock> parse(const std::string& text) {
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back('\0');
  char* p = copy.data();
  CBlock* block = nullptr;
  if (!parseBlock(&p, &block, 0, 64)) return nullptr;
  return std::unique_ptr<CBlock>(block);
}

// The script part of a parameter block; each key can be dropped or changed by name.
std::string scriptKeys(int trigger, int inputs, int deaths, int damaged, int hidden, int revealed,
                       const char* skip = "") {
  // Returns nothing for the key named by skip, which removes the whole line instead of leaving a
  // key with no value.
  auto line = [&](const std::string& key, const std::string& value) {
    return key == skip ? std::string() : key + " " + value + "\n";
  };
  // For OnDeath with a count of 1 this writes a sub-block holding "num_array_items 1" and
  // "OnDeath0 OnDeath_target0". A count of 0 still writes the sub-block, which is different from
  // skipping it.
  auto sub = [&](const std::string& name, int count) {
    if (name == skip) return std::string();
    std::string text = name + "\n{\nnum_array_items " + std::to_string(count) + "\n";
    for (int i = 0; i < count; ++i) text += name + std::to_string(i) + " " + name + "_target" + std::to_string(i) + "\n";
    return text + "}\n";
  };
  // The trigger is written as a percentage and read back as a fraction: 40 becomes 0.4.
  std::string text = line("OnDamaged_trgr_%", std::to_string(trigger));
  for (const char* key : {"Input_OnDeath", "Input_OnHidden", "Input_OnRevealed", "Input_OnStop", "Input_OnGo",
                          "Input_OnGotosleep", "Input_OnWakeup", "Input_OnDefault"})
    text += line(key, std::to_string(inputs));
  // OnDeath must stay the first sub-block, because a later test edits the first num_array_items it
  // finds. The text order also differs from the order in which outputs are registered.
  return text + sub("OnDeath", deaths) + sub("OnDamaged", damaged) + sub("OnHidden", hidden) +
         sub("OnRevealed", revealed);
}

std::string blockText(const std::string& body) { return "Object\n{\n" + body + "}\n"; }

}  // namespace

class GameObjectParameters : public GameObjectFixture {};

TEST_F(GameObjectParameters, CommonKeysTable) {
  struct Case {
    const char* name;
    const char* body;
    bool enabled;
    std::int32_t passThru;
    bool flashRadar;
    bool alwaysWreck;
  };
  // Switches do not treat odd values alike: initialstate 5 still enables, while flash_radar 2 and
  // Always_wreck 3 count as off. An absent passThru gives 1, but the out-of-range values 3 and -1
  // fall to 0, not back to that default.
  const Case cases[] = {
      {"only instancename", "instancename crate_01\n", true, 1, false, false},
      {"initialstate 0", "initialstate 0\n", false, 1, false, false},
      {"initialstate 5", "initialstate 5\n", true, 1, false, false},
      {"passThru 3", "passThru 3\n", true, 0, false, false},
      {"passThru -1", "passThru -1\n", true, 0, false, false},
      {"passThru 2", "passThru 2\n", true, 2, false, false},
      {"passThru 0", "passThru 0\n", true, 0, false, false},
      {"flash_radar 1", "flash_radar 1\n", true, 1, true, false},
      {"flash_radar 2", "flash_radar 2\n", true, 1, false, false},
      {"Always_wreck 1", "Always_wreck 1\n", true, 1, false, true},
      {"Always_wreck 3", "Always_wreck 3\n", true, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto block = parse(blockText(c.body));
    ASSERT_TRUE(block);
    PlainObject* object = new PlainObject;
    object->d_enabled = !c.enabled;  // the reading decides either way
    // The second argument is stored as the owner handle, which is separate from the resource
    // handle that script entries use.
    EXPECT_TRUE(object->readParameters(block.get(), 0x01000005));
    EXPECT_EQ(object->d_enabled, c.enabled);
    EXPECT_EQ(object->passThru, c.passThru);
    EXPECT_EQ(object->d_flashRadar, c.flashRadar);
    EXPECT_EQ(object->d_alwaysWreck, c.alwaysWreck);
    EXPECT_EQ(object->d_ownerHandle, 0x01000005u);
    // Without script keys no entry is made, so users of getMssgHandler have to expect null.
    EXPECT_EQ(object->getMssgHandler(), nullptr);
    delete object;
  }
  EXPECT_EQ(CEvents::s_numHandlers, 0u);
}

TEST_F(GameObjectParameters, OnlyInstanceNameKeepsEveryDefault) {
  auto block = parse(blockText("instancename crate_01\n"));
  PlainObject* object = new PlainObject;
  ASSERT_TRUE(object->readParameters(block.get(), 0));
  ASSERT_NE(object->getInstanceName(), nullptr);
  EXPECT_STREQ(object->getInstanceName(), "crate_01");
  EXPECT_TRUE(object->d_enabled);
  EXPECT_TRUE(object->showEnergyBar);
  EXPECT_FLOAT_EQ(object->mass, 1.0f);
  EXPECT_FLOAT_EQ(object->energyToDamage, 1.0f);
  EXPECT_FLOAT_EQ(object->energyToDamageStationary, 1.0f);
  EXPECT_FLOAT_EQ(object->damageThreshold, 0.0f);
  EXPECT_FLOAT_EQ(object->maxVelocity, 0.0f);
  EXPECT_FLOAT_EQ(object->maxKnockbackVelocity, 100.0f);
  EXPECT_EQ(object->passThru, CGameObject::PENETRABLE_SLOWED);
  EXPECT_TRUE(object->movable);
  EXPECT_FLOAT_EQ(object->d_damageTrigger, 1.0f);
  // -1 marks that no health has been recorded yet; the first health check of a living object
  // replaces it.
  EXPECT_EQ(object->d_lastDamageMssgHealth, -1);
  EXPECT_EQ(object->d_team, 2);
  EXPECT_EQ(object->getMssgHandler(), nullptr);
  EXPECT_EQ(CEvents::s_numHandlers, 0u);
  delete object;
}

TEST_F(GameObjectParameters, NumbersAndSwitchesAreRead) {
  // Each value differs from the default listed in the test above, so a key that was skipped cannot
  // pass unnoticed.
  auto block = parse(blockText(
      "mass 4.5\nenergyToDamage 2\nenergyToDamageStationary 3\ndamageThreshold 7\nmaxVelocity 12\n"
      "maxKnockbackVelocity 30\nmovable 0\nshowenergybar 0\n"));
  PlainObject* object = new PlainObject;
  ASSERT_TRUE(object->readParameters(block.get(), 0));
  // With no instancename key the name stays null rather than becoming an empty string.
  EXPECT_EQ(object->getInstanceName(), nullptr);
  EXPECT_FLOAT_EQ(object->getMass(), 4.5f);
  EXPECT_FLOAT_EQ(object->getEnergyToDamage(), 2.0f);
  EXPECT_FLOAT_EQ(object->getEnergyToDamageStationary(), 3.0f);
  EXPECT_FLOAT_EQ(object->getDamageThreshold(), 7.0f);
  EXPECT_FLOAT_EQ(object->getMaxVelocity(), 12.0f);
  EXPECT_FLOAT_EQ(object->getMaxKnockbackVelocity(), 30.0f);
  EXPECT_FALSE(object->isMovable());
  EXPECT_FALSE(object->getShowEnergyBar());
  delete object;
}

// Each required key or sub-block, when missing, leaves the object without
// connections; the trigger read first stays.
TEST_F(GameObjectParameters, AMissingScriptKeyLeavesNoConnectionsButKeepsTheTrigger) {
  // The sample takes an input key and a sub-block from different places in the sequence, so
  // stopping early and stopping late must both end without an entry.
  for (const char* missing : {"OnRevealed", "Input_OnWakeup", "OnDeath", "Input_OnDeath"}) {
    SCOPED_TRACE(missing);
    auto block = parse(blockText(scriptKeys(40, 1, 1, 1, 1, 1, missing)));
    ASSERT_TRUE(block);
    PlainObject* object = new PlainObject;
    // Missing script keys are not an error: the read still succeeds, and only the null handler
    // tells that the object has no connections.
    EXPECT_TRUE(object->readParameters(block.get(), 0));
    EXPECT_FLOAT_EQ(object->d_damageTrigger, 0.4f);
    EXPECT_EQ(object->getMssgHandler(), nullptr);
    delete object;
  }
  // Without the trigger key nothing is read at all.
  auto block = parse(blockText(scriptKeys(40, 1, 1, 1, 1, 1, "OnDamaged_trgr_%")));
  PlainObject* object = new PlainObject;
  EXPECT_TRUE(object->readParameters(block.get(), 0));
  // The default of 1.0 remains, although the other script keys are all present in this block.
  EXPECT_FLOAT_EQ(object->d_damageTrigger, 1.0f);
  EXPECT_EQ(object->getMssgHandler(), nullptr);
  delete object;
  EXPECT_EQ(CEvents::s_numHandlers, 0u);
}

TEST_F(GameObjectParameters, ScriptKeysWithNothingToConnectAllocateNoEntry) {
  // Everything required is present but all counts are 0, and only the optional key is dropped. The
  // trigger is therefore read while no entry is taken.
  auto block = parse(blockText(scriptKeys(25, 0, 0, 0, 0, 0, "Input_OnDefault")));
  PlainObject* object = new PlainObject;
  EXPECT_TRUE(object->readParameters(block.get(), 0));
  EXPECT_FLOAT_EQ(object->d_damageTrigger, 0.25f);
  EXPECT_EQ(object->getMssgHandler(), nullptr);
  EXPECT_EQ(CEvents::s_numHandlers, 0u);
  delete object;
}

TEST_F(GameObjectParameters, FullScriptBlockRegistersInputsAndOutputsInOrder) {
  // One of each input, one OnDeath and one OnRevealed recipient, and two each for OnDamaged and
  // OnHidden. The uneven counts reveal outputs that swap their recipients.
  auto block = parse(blockText("instancename gate\n" + scriptKeys(25, 1, 1, 2, 2, 1)));
  PlainObject* object = new PlainObject;
  // The entry must report this handle as its owner and not the 0 passed to readParameters.
  object->setResourceHandle(0x01000003);
  ASSERT_TRUE(object->readParameters(block.get(), 0));
  CEvents* events = object->getMssgHandler();
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(events->getOwnerHandle(), 0x01000003u);

  // Inputs are filed by event id.
  const std::uint32_t inIds[] = {0, 4, 5, 11, 12, 13, 14, 8};
  // Runs parallel to inIds: the handler at index i belongs to the event id at index i, so both
  // arrays have to be changed together.
  const EventInHandler inHandlers[] = {&onDeathInput,  &onHiddenInput, &onRevealedInput,  &onStopInput,
                                       &onGoInput,     &onWakeupInput, &onGotosleepInput, &onDefaultInput};
  ASSERT_EQ(events->getNumInProcesses(), 8u);
  for (std::uint32_t i = 0; i < 8; ++i) {
    // Inputs are looked up by event id, whereas outputs below are fetched by their position in the
    // list.
    const CEvents::TInProcess* in = events->getInProcess(inIds[i]);
    ASSERT_NE(in, nullptr) << inIds[i];
    EXPECT_EQ(in->eventId, inIds[i]);
    EXPECT_EQ(in->handler, inHandlers[i]) << inIds[i];
  }

  struct Out {
    std::uint32_t eventId;
    std::vector<std::string> recipients;
  };
  // The order here is the order of registration: hidden, revealed, then death. It is not the order
  // of the sub-blocks in the text, where OnDeath comes first.
  const Out outs[] = {
      {4, {"OnHidden_target0", "OnHidden_target1"}},
      {5, {"OnRevealed_target0"}},
      {0, {"OnDeath_target0"}},
  };
  ASSERT_EQ(events->getNumOutProcesses(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const CEvents::TOutProcess* p = events->getOutProcess(i);
    EXPECT_EQ(p->eventId, outs[i].eventId);
    EXPECT_EQ(p->valueFn, nullptr);
    EXPECT_FALSE(p->repeat);
    ASSERT_EQ(p->numRecipients, outs[i].recipients.size());
    for (std::uint32_t r = 0; r < p->numRecipients; ++r) EXPECT_EQ(p->recipientNames[r], outs[i].recipients[r]);
  }
  // OnDamaged is the polled output, tested every 500 ms by the health check.
  ASSERT_EQ(events->getNumTimedOutProcesses(), 1u);
  const CEvents::TTimedOutProcess* damaged = events->getTimedOutProcess(0);
  EXPECT_EQ(damaged->eventId, 1u);
  EXPECT_EQ(damaged->period, 500u);
  EXPECT_EQ(damaged->shouldTrigger, &damageTrigger);
  EXPECT_EQ(damaged->valueFn, nullptr);
  ASSERT_EQ(damaged->numRecipients, 2u);
  EXPECT_STREQ(damaged->recipientNames[0], "OnDamaged_target0");
  EXPECT_STREQ(damaged->recipientNames[1], "OnDamaged_target1");
  delete object;
}

TEST_F(GameObjectParameters, InputOnDefaultIsOptionalAndAMissingRecipientStopsTheOutputs) {
  // Input_OnDefault absent: the other inputs are still registered.
  auto block = parse(blockText(scriptKeys(25, 1, 0, 0, 0, 0, "Input_OnDefault")));
  PlainObject* object = new PlainObject;
  object->setResourceHandle(0x01000004);  // a record needs an owner
  ASSERT_TRUE(object->readParameters(block.get(), 0));
  ASSERT_NE(object->getMssgHandler(), nullptr);
  // Eight inputs less the absent Input_OnDefault.
  EXPECT_EQ(object->getMssgHandler()->getNumInProcesses(), 7u);
  delete object;

  // OnDeath claims two recipients but names one: it keeps the one it has and
  // OnDamaged, which comes after it, is never added.
  std::string text = scriptKeys(25, 0, 1, 1, 1, 1);
  // 17 is the length of "num_array_items 1", so exactly the count line is exchanged. The sub-block
  // now promises a second recipient that has no key.
  text.replace(text.find("num_array_items 1"), 17, "num_array_items 2");  // the first count is OnDeath's
  auto second = parse(blockText(text));
  object = new PlainObject;
  object->setResourceHandle(0x01000005);
  ASSERT_TRUE(object->readParameters(second.get(), 0));
  CEvents* events = object->getMssgHandler();
  ASSERT_NE(events, nullptr);
  ASSERT_EQ(events->getNumOutProcesses(), 3u);  // OnHidden, OnRevealed, then OnDeath cut short
  EXPECT_EQ(events->getOutProcess(2)->eventId, 0u);
  EXPECT_EQ(events->getOutProcess(2)->numRecipients, 1u);
  // OnDamaged has a valid recipient in this block; it is missing only because the broken OnDeath
  // ended the registration before its turn.
  EXPECT_EQ(events->getNumTimedOutProcesses(), 0u);
  delete object;
}

TEST_F(GameObjectParameters, InputHandlersCallTheirOperation) {
  // Overrides each operation to log its name instead of asserting, so the log shows which virtual
  // function a handler reached.
  struct Recorder : PlainObject {
    std::vector<std::string> calls;
    void die(void*) override { calls.push_back("die"); }
    void hide(void*) override { calls.push_back("hide"); }
    void reveal(void*) override { calls.push_back("reveal"); }
    void stop(void*) override { calls.push_back("stop"); }
    void go(void*) override { calls.push_back("go"); }
    void wakeUp(void*) override { calls.push_back("wakeUp"); }
    void goToSleep(void*) override { calls.push_back("goToSleep"); }
    void onDefault(void*) override { calls.push_back("onDefault"); }
  };
  // Inputs only: all eight handlers are registered and there are no outputs to get in the way.
  auto block = parse(blockText(scriptKeys(25, 1, 0, 0, 0, 0)));
  Recorder* object = new Recorder;
  object->setResourceHandle(0x01000004);
  ASSERT_TRUE(object->readParameters(block.get(), 0));
  CEvents* events = object->getMssgHandler();
  ASSERT_NE(events, nullptr);
  // The ids follow the order of the expected names, with 8 for onDefault at the end. A handler
  // wired to the wrong operation shows up as a wrong name at its position.
  for (std::uint32_t id : {0u, 4u, 5u, 11u, 12u, 13u, 14u, 8u}) events->getInProcess(id)->handler(nullptr, object);
  const std::vector<std::string> expected = {"die", "hide", "reveal", "stop", "go", "wakeUp", "goToSleep", "onDefault"};
  EXPECT_EQ(object->calls, expected);

  // Created after the valid calls, so the count covers just the two null calls below.
  AssertCapture capture;
  onDeathInput(nullptr, nullptr);
  // With no object the health check asserts and answers false, so nothing is triggered. Together
  // with the null input call that makes two assertions.
  EXPECT_FALSE(damageTrigger(nullptr));
  EXPECT_EQ(capture.count(), 2u);
  EXPECT_TRUE(capture.sawExpression("pThis"));
  delete object;
}

}  // namespace game_object_parameters_test
