// The script-object manager: definitions, the pool and table limits, release of foreign
// entries, and the reading faults that refuse an object or an entry.
#include "ScriptLevel.h"

#include "GameObjects/ScriptFilterObjects.h"
#include "GameObjects/ScriptFlowObjects.h"
#include "GameObjects/ScriptMissionObjects.h"
#include "GameObjects/ScriptObjectResourceManager.h"
#include "GameObjects/ScriptPositionalObjects.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "support/ComsRecorder.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace script_object_manager_test {

namespace {

using script_level::Level;
using M = CScriptObjectResourceManager;

// Gives the smallest timer block these tests load: the time, the three input switches and an
// output list with no recipients. Tests that need many objects, or just one plain object, vary
// nothing but the name.
std::string timer(const std::string& name) {
  return "Timer_Obj\n{\n\tinstancename\t" + name +
         "\n\tTime\t100\n\tInput_OnOn\t1\n\tInput_OnOff\t0\n\tInput_OnReset\t0\n"
         "\tOnFinished\n\t{\n\t\tnum_array_items\t0\n\t}\n}\n";
}

TEST(ScriptObjectManager, DefinitionsAreTheTwentyTwoNamesMatchedWithoutRegardToCase) {
  Level level;
  M* m = level.scripts;
  ASSERT_EQ(m->getNumDefinitions(), 22u);
  TObjectDefinition d;
  const struct {
    std::uint32_t index;
    const char* name;
    std::uint32_t typeId;
  } cases[] = {{0, "Timer_Obj", M::SCRIPT_TIMER},           {3, "Filter_Death", M::SCRIPT_TYPE_FILTER},
               {8, "Mssg_Obj", M::SCRIPT_MSSG},             {9, "Sphere_Container_Obj", M::SCRIPT_SPHERE_CONTAINER},
               {14, "StopGo_Obj", M::SCRIPT_STOPGO},        {20, "Sound_Emitter_Obj", M::SCRIPT_SOUND_EMITTER},
               {21, "Filter_SetBrainLimit", M::SCRIPT_TYPE_FILTER}};
  // The cases sample the table at its first and last index and between them. Indices 3 and 21
  // share one type id, which shows that several names can lead to the same class.
  for (const auto& c : cases) {
    m->getDefinition(&d, c.index);
    EXPECT_STREQ(d.name, c.name);
    EXPECT_EQ(d.typeId, c.typeId);
  }
  std::uint32_t typeId = 0;
  // The lookup ignores case, so swapped letters still find the type.
  EXPECT_TRUE(m->getTypeIdByName("fILTER_dEATH", &typeId));
  EXPECT_EQ(typeId, M::SCRIPT_TYPE_FILTER);
  EXPECT_TRUE(m->getTypeIdByName("and_obj", &typeId));
  EXPECT_EQ(typeId, M::SCRIPT_AND);
  // The whole name must match; a common prefix of the filter names is not enough.
  EXPECT_FALSE(m->getTypeIdByName("Filter", &typeId));
  // At this point d still holds the last case, index 21, while the name passed is that of index 0.
  // The call is expected to be refused.
  EXPECT_FALSE(m->addDefinition("Timer_Obj", &d));
  // A filter block makes a type filter, whatever its name.
  ASSERT_TRUE(level.load("Filter_Death\n{\n\tinstancename\tf\n\tInput_Default\t1\n\tInput_OnOn\t0\n\tInput_OnOff\t0\n"
                         "\tOnDeath\n\t{\n\t\tnum_array_items\t0\n\t}\n}\n"));
  // Finding the object by its instance name shows that it was really created, which the result of
  // load alone does not tell.
  CGameObject* filter = level.find("f");
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->GetType(), M::SCRIPT_TYPE_FILTER);
  EXPECT_STREQ(filter->getTypeName(), "ScriptTypeFilter");
  // The object manager finds the script's class the same way: a block named in other letter
  // case is made, not reported as an unknown class.
  std::uint32_t viaObjects = 0;
  EXPECT_TRUE(level.manager->getTypeIdByName("stopgo_OBJ", &viaObjects));
  EXPECT_EQ(viaObjects, M::SCRIPT_STOPGO);
  ASSERT_TRUE(level.load("filter_death\n{\n\tinstancename\tlower\n\tInput_Default\t1\n\tInput_OnOn\t0\n"
                         "\tInput_OnOff\t0\n\tOnDeath\n\t{\n\t\tnum_array_items\t0\n\t}\n}\n"));
  CGameObject* lower = level.find("lower");
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(lower->GetType(), M::SCRIPT_TYPE_FILTER);
}

TEST(ScriptObjectManager, TheSixHundredAndFirstObjectIsRefused) {
  Level level;
  std::string script;
  // Names run from t0 to t600, so t599 is the six hundredth object and t600 the one too many.
  for (int i = 0; i < 601; ++i) script += timer("t" + std::to_string(i));
  testing_support::AssertCapture asserts;
  // Load still succeeds, because it reports the scan of the text and not the fate of single
  // objects.
  ASSERT_TRUE(level.load(script));
  EXPECT_EQ(level.scripts->getNumLive(), 600u);
  EXPECT_NE(level.find("t599"), nullptr);
  EXPECT_EQ(level.find("t600"), nullptr);
  std::uint32_t handle = 0;
  // The limit also holds for a direct request that does not go through a script.
  EXPECT_FALSE(level.scripts->instantiateResource(M::SCRIPT_TIMER, &handle, 1));
}

TEST(ScriptObjectManager, TypeIdsPastTheElevenClassesAreRefused) {
  Level level;
  std::uint32_t handle = 0;
  // Class ids count up from 0x84000000, so the eleven classes end at 0x8400000a and this is the
  // first id past them.
  EXPECT_FALSE(level.scripts->instantiateResource(0x8400000b, &handle, 1));
  EXPECT_TRUE(level.scripts->instantiateResource(M::SCRIPT_SOUND_EMITTER, &handle, 1));
  // A handle is the base 0x84000000 plus the table index, and the first object takes index 0. That
  // it is index 0 also shows that the refused request before it used up no entry.
  EXPECT_EQ(handle, 0x84000000u);
  EXPECT_TRUE(level.scripts->releaseResource(handle));
  EXPECT_EQ(level.scripts->getNumLive(), 0u);
}

TEST(ScriptObjectManager, HandlesOutsideTheTableAreReportedAndRefused) {
  Level level;
  std::uint32_t handle = 0;
  // Fills entry 0, so the checks below can tell a used entry from an empty one and from an index
  // outside the table.
  ASSERT_TRUE(level.scripts->instantiateResource(M::SCRIPT_BONUS, &handle, 1));
  testing_support::AssertCapture asserts;
  CResource* out = nullptr;
  // The table has entries 0 to 599, so 600 is the first index outside it. The bound is checked
  // with an assert as well as a false result, and the output pointer stays null.
  EXPECT_FALSE(level.scripts->acquireResource(0x84000000 | 600, &out));
  EXPECT_TRUE(asserts.sawExpression("resource < MAX_SCRIPT_OBJECTS"));
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(level.scripts->acquireResource(0x84000001, &out));  // an empty entry
  // Sets all 24 low bits, the largest index a handle can carry, to try the release path far beyond
  // the table.
  EXPECT_FALSE(level.scripts->releaseResource(0x84000000 | 0xFFFFFF));
  // The entry that was filled at the start must still be reachable after the refused calls.
  EXPECT_TRUE(level.scripts->acquireResource(handle, &out));
  level.scripts->releaseResource(handle);
}

TEST(ScriptObjectManager, ReleasingAnEntryWhoseObjectIsNotAScriptTypeAssertsAndKeepsIt) {
  Level level;
  std::uint32_t handle = 0;
  ASSERT_TRUE(level.scripts->instantiateResource(M::SCRIPT_COUNTER, &handle, 1));
  CResource* object = nullptr;
  ASSERT_TRUE(level.scripts->acquireResource(handle, &object));
  auto* counter = static_cast<CScriptCounter*>(object);
  // Overwrites the type id with that of a Unit, so the entry now holds an object that the script
  // manager does not recognise as its own.
  counter->d_typeId = 0x01000001;
  {
    testing_support::AssertCapture asserts;
    EXPECT_FALSE(level.scripts->releaseResource(handle));
    // The captured text is the asserted expression itself, so a plain assert on 0 is looked up as
    // "0".
    EXPECT_TRUE(asserts.sawExpression("0"));
  }
  CResource* again = nullptr;
  EXPECT_TRUE(level.scripts->acquireResource(handle, &again));
  // The same pointer comes back, so the refused release neither freed the object nor emptied its
  // entry.
  EXPECT_EQ(again, object);
  // The real type id has to be restored first, or the final release would be refused like the one
  // above and the object would stay in the table.
  counter->d_typeId = M::SCRIPT_COUNTER;
  EXPECT_TRUE(level.scripts->releaseResource(handle));
}

TEST(ScriptObjectManager, ScriptObjectsAreFiledAsScriptObjectsWithoutPosition) {
  Level level;
  ASSERT_TRUE(level.load(timer("clock")));
  CGameObject* clock = level.find("clock");
  ASSERT_NE(clock, nullptr);
  // The object manager files the timer in its separate list for script objects.
  EXPECT_EQ(level.manager->scriptObjects->getNumItems(), 1u);
  Vector3 p;
  // A timer has no place in the world, so asking for its position fails. Near-queries in the
  // level's tree skip an object that answers this way.
  EXPECT_FALSE(clock->GetCurrentPosition(p));
  testing_support::AssertCapture asserts;
  clock->update(33);
  clock->render();
  // One assert comes from update and one from render, as neither call is expected on a script
  // object.
  EXPECT_EQ(asserts.count(), 2u);
}

// Required keys: each missing one refuses the object.
TEST(ScriptObjectManager, AMissingKeyOrRecipientRefusesTheObject) {
  // Each block leaves out or spoils one thing. The Start_Obj case, for example, announces two
  // recipients but supplies just OnFinished0, so reading the second one fails.
  const struct {
    const char* what;
    const char* block;
  } cases[] = {
      {"timer without Time",
       "Timer_Obj\n{\n\tInput_OnOn\t1\n\tInput_OnOff\t0\n\tInput_OnReset\t0\n\tOnFinished\n\t{\n\t\tnum_array_items\t0\n\t}\n}\n"},
      {"counter without OnFinished",
       "Counter_Obj\n{\n\tCount\t1\n\tInput_OnOn\t1\n\tInput_OnOff\t0\n\tInput_OnReset\t0\n\tInput_Default\t1\n}\n"},
      {"start with a missing recipient key",
       "Start_Obj\n{\n\tInput_OnOn\t0\n\tInput_OnOff\t0\n\tOnFinished\n\t{\n\t\tnum_array_items\t2\n\t\tOnFinished0\tx\n\t}\n}\n"},
      {"filter without an output block or Limit",
       "Filter_On\n{\n\tInput_Default\t1\n\tInput_OnOn\t0\n\tInput_OnOff\t0\n}\n"},
      {"default filter without Turn_on",
       "Filter_FlashRadar\n{\n\tInput_Default\t1\n\tInput_OnOn\t0\n\tInput_OnOff\t0\n\tOnDefault\n\t{\n\t\tnum_array_items\t0\n\t}\n}\n"},
      {"message whose sample is not in the WAVID table",
       "Mssg_Obj\n{\n\tWav_file\tdata\\coms\\nothing.wav\n\tInput_OnOn\t0\n\tInput_OnOff\t0\n\tInput_Default\t1\n"
       "\tOnFinished\n\t{\n\t\tnum_array_items\t0\n\t}\n}\n"},
      {"container without Instances",
       "Sphere_Container_Obj\n{\n\tRadius\t10\n\tPosition\t0, 0, 0\n\tCheck_team\t1\n\tTeam\t1\n\tFire_once_only\t0\n"
       "\tClass_names\n\t{\n\t\tnum_array_items\t0\n\t}\n}\n"},
  };
  for (const auto& c : cases) {
    // A fresh level for each case keeps the counts below from being affected by the case before.
    Level level;
    testing_support::AssertCapture asserts;
    // The text is well formed, so load succeeds; the refusal is seen in the two counts.
    ASSERT_TRUE(level.load(c.block)) << c.what;
    // Both places are checked: the refused object must leave the script manager's pool and must
    // not remain in the object manager's list.
    EXPECT_EQ(level.scripts->getNumLive(), 0u) << c.what;
    EXPECT_EQ(level.manager->scriptObjects->getNumItems(), 0u) << c.what;
  }
}

TEST(ScriptObjectManager, AMessageSampleIsFoundByItsFileNameAlone) {
  Level level;
  // Must come after the Level is built, since its constructor resets the recorder, and before the
  // load, since the sample is looked up while the block is read.
  coms_recorder::addWavId("Hello.wav", 7);
  ASSERT_TRUE(level.load("Mssg_Obj\n{\n\tinstancename\tm\n\tWav_file\tdata\\coms\\samples\\hello.WAV\n"
                         "\tInput_OnOn\t0\n\tInput_OnOff\t0\n\tInput_Default\t1\n"
                         "\tOnFinished\n\t{\n\t\tnum_array_items\t0\n\t}\n}\n"));
  auto* m = dynamic_cast<CScriptMssg*>(level.find("m"));
  ASSERT_NE(m, nullptr);
  // The folders are dropped and case is ignored, so data\coms\samples\hello.WAV matches Hello.wav
  // and yields its id 7.
  EXPECT_EQ(m->d_wavId, 7);
}

TEST(ScriptObjectManager, ContainerListsKeepTenEntriesShorterThanSixtyFourCharacters) {
  Level level;
  std::string script = "Sphere_Container_Obj\n{\n\tinstancename\tc\n\tRadius\t10\n\tPosition\t1, 2, 3\n\tCheck_team\t0\n"
                       "\tTeam\t0\n\tFire_once_only\t0\n\tCheck_time\t300\n\tInstances\n\t{\n\t\tnum_array_items\t13\n";
  // Exactly 64 characters, one more than the longest name that is accepted.
  const std::string longName(64, 'x');
  for (int i = 0; i < 13; ++i) {
    // Entry 1 gets the overlong name and entry 2 the SYS_NONE marker; the other eleven get usable
    // names, one more than the list can hold.
    const std::string name = i == 1 ? longName : i == 2 ? "SYS_NONE" : "n" + std::to_string(i);
    script += "\t\tInstances" + std::to_string(i) + "\n\t\t{\n\t\t\tname\t" + name + "\n\t\t}\n";
  }
  script += "\t}\n\tClass_names\n\t{\n\t\tnum_array_items\t12\n";
  // Twelve class numbers are written: entry 0 carries the unknown number 99 and the others carry
  // their own index.
  for (int i = 0; i < 12; ++i)
    script += "\t\tClass_names" + std::to_string(i) + "\n\t\t{\n\t\t\tClass_name\t" + std::to_string(i == 0 ? 99 : i) +
              "\n\t\t}\n";
  script += "\t}\n\tInput_OnOn\t1\n\tInput_OnOff\t0\n\tOnEmptyOf\n\t{\n\t\tnum_array_items\t0\n\t}\n"
            "\tOnContains\n\t{\n\t\tnum_array_items\t0\n\t}\n}\n";
  // Set before the load, so that the ground height is in place when the container reads its
  // position.
  level.tree.groundHeight = 40.0f;
  testing_support::AssertCapture asserts;
  ASSERT_TRUE(level.load(script));
  auto* c = dynamic_cast<CScriptSphereContainer*>(level.find("c"));
  ASSERT_NE(c, nullptr);
  // Three separate limits are hit by this one script: the name length, the instance count and the
  // class count.
  EXPECT_TRUE(asserts.sawExpression("strlen(scriptSphereTxt)<64"));
  EXPECT_TRUE(asserts.sawExpression("numInstances<MAX_INSTANCES"));
  EXPECT_TRUE(asserts.sawExpression("numResourceTypes<MAX_INSTANCES"));
  // n0, n3 .. n11: the long name and SYS_NONE are left out, n12 is the eleventh.
  ASSERT_EQ(c->d_numInstances, 10u);
  EXPECT_STREQ(c->d_instanceNames[0], "n0");
  // Skipped names leave no gap, so n3 moves up to index 1 and n11 lands in the last place, index
  // 9.
  EXPECT_STREQ(c->d_instanceNames[1], "n3");
  EXPECT_STREQ(c->d_instanceNames[9], "n11");
  // Twelve entries were offered, so the list stops at its limit of ten.
  ASSERT_EQ(c->d_numResourceTypes, 10u);
  EXPECT_EQ(c->d_resourceTypes[0], 99u);  // unknown: kept unmapped
  EXPECT_EQ(c->d_resourceTypes[1], 0x2000001u);
  EXPECT_EQ(c->d_resourceTypes[3], 0x2000004u);  // the raptor is skipped
  EXPECT_EQ(c->getCheckPeriod(), 300u);
  Vector3 centre;
  ASSERT_TRUE(c->GetCurrentPosition(centre));
  // The script's height of 3 is taken as above the ground, so ground at 40 gives 43.
  EXPECT_FLOAT_EQ(centre.z, 43.0f);
}

TEST(ScriptObjectManager, AnUnwiredObjectIsCreatedWithoutAnEntry) {
  Level level;
  ASSERT_TRUE(level.load("Start_Obj\n{\n\tinstancename\ts\n\tInput_OnOn\t0\n\tInput_OnOff\t0\n"
                         "\tOnFinished\n\t{\n\t\tnum_array_items\t0\n\t}\n}\n"));
  CGameObject* s = level.find("s");
  ASSERT_NE(s, nullptr);
  // With both inputs off and no recipients there is nothing to receive or send, so no event entry
  // is taken. Code that uses a script object must therefore allow for a null handler.
  EXPECT_EQ(s->getMssgHandler(), nullptr);
  // The unwired start object is not queued for the first frame either.
  EXPECT_TRUE(getWorldMgr()->d_firstFrameObjects.empty());
}

}  // namespace

namespace {

// A death filter whose block also carries the common game-object keys: its OnDeath block is
// then the object's own death output too, and each recipient still hears one death per
// default event.
TEST(ScriptTypeFilter, ACommonDeathOutputIsNotDeliveredTwice) {
  Level level;
  // Holds the common keys apart from OnDeath, which the filter's block adds once at its end. Both
  // readers, the common one and the filter's own, then see that same OnDeath block.
  const std::string common =
      "\tOnDamaged_trgr_%\t10\n\tInput_OnDeath\t0\n\tInput_OnHidden\t0\n\tInput_OnRevealed\t0\n\tInput_OnStop\t0\n"
      "\tInput_OnGo\t0\n\tInput_OnWakeup\t0\n\tInput_OnGotosleep\t0\n"
      "\tOnDamaged\n\t{\n\t\tnum_array_items\t0\n\t}\n\tOnHidden\n\t{\n\t\tnum_array_items\t0\n\t}\n"
      "\tOnRevealed\n\t{\n\t\tnum_array_items\t0\n\t}\n";
  // Three objects form a chain: go sends event 8 to f, and f names u as its death recipient. The
  // recorder u logs what it receives.
  ASSERT_TRUE(level.load("Unit\n{\n\tinstancename\tu\n\tInput_All\t1\n}\n"
                         "Unit\n{\n\tinstancename\tgo\n\tSends\n\t{\n\t\tnum_array_items\t1\n\t\tSends0\t8 f\n\t}\n}\n"
                         "Filter_Death\n{\n\tinstancename\tf\n\tInput_Default\t1\n\tInput_OnOn\t0\n\tInput_OnOff\t0\n" +
                         common + "\tOnDeath\n\t{\n\t\tnum_array_items\t1\n\t\tOnDeath0\tu\n\t}\n}\n"));
  CGameObject* filter = level.find("f");
  ASSERT_NE(filter, nullptr);
  ASSERT_NE(filter->getMssgHandler(), nullptr);
  const CEvents* events = filter->getMssgHandler();
  std::uint32_t deathOutputs = 0, recipients = 0;
  for (std::uint32_t i = 0; i < events->getNumOutProcesses(); ++i) {
    // The OnDeath block is stored under the ON_DIED event, so outputs for other events are passed
    // over.
    if (events->getOutProcess(i)->eventId != CEvents::ON_DIED) continue;
    ++deathOutputs;
    recipients += events->getOutProcess(i)->numRecipients;
  }
  // One output with one recipient is the whole point: a second output, or u listed twice, would
  // make u hear two deaths for one default event.
  EXPECT_EQ(deathOutputs, 1u);
  EXPECT_EQ(recipients, 1u);
  // Fires the event through the unit's own output, which exists because the Sends entry named id
  // 8.
  EXPECT_TRUE(level.send("go", CEvents::ON_DEFAULT));
}

}  // namespace

}  // namespace script_object_manager_test
