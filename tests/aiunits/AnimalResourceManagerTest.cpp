// The animal resource manager: its table of 512 units and their handles, the type names
// and the classes built for each type id.
#include "AnimalFixture.h"
#include "ai/AnimalClasses.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "support/AssertCapture.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace animal_resource_manager_test {

using testing_support::AssertCapture;

// Works on an empty manager, so the slots come out in index order and each handle can be foretold
// from the loop counter. The refused call is then checked twice: by its output and by the units
// already in the table.
TEST(AnimalResourceManagerTest, FillsItsTableAndRefusesTheNextWithoutChangingIt) {
  CAnimalResourceManager manager;
  std::vector<std::uint32_t> handles;
  for (std::uint32_t i = 0; i < CAnimalResourceManager::MAX_ANIMALS; ++i) {
    std::uint32_t handle = 0;
    ASSERT_TRUE(manager.instantiateResource(ANIMAL_STEG, &handle, 1)) << i;
    // The top byte is the animals' id 0x02, the next byte the slot's reuse counter, still 0 here,
    // and the low 16 bits the slot index: unit 5 gets 0x02000005.
    EXPECT_EQ(handle, 0x02000000u | i);
    handles.push_back(handle);
  }
  // A marker instead of 0, so that a write to the output by the refused call shows.
  std::uint32_t extra = 0xABCD;
  // Captures from here on, after the table is full: running out of slots is an ordinary refusal
  // and must raise no assert.
  AssertCapture capture;
  EXPECT_FALSE(manager.instantiateResource(ANIMAL_BLOKE_EF, &extra, 1));
  EXPECT_EQ(capture.count(), 0u);
  EXPECT_EQ(extra, 0xABCDu);
  EXPECT_EQ(manager.liveCount(), CAnimalResourceManager::MAX_ANIMALS);
  // The refused call asked for a different type, so a slot overwritten by it would no longer
  // answer as ANIMAL_STEG.
  for (std::uint32_t handle : handles) {
    CResource* resource = nullptr;
    ASSERT_TRUE(manager.acquireResource(handle, &resource));
    EXPECT_EQ(resource->getResourceHandle(), handle);
    EXPECT_EQ(static_cast<CGameObject*>(resource)->GetType(), ANIMAL_STEG);
  }
}

// Everything happens in slot 0, the only one used. The first handle is 0x02000000; the release
// raises the counter, so the next unit in the slot gets 0x02010000.
TEST(AnimalResourceManagerTest, ReleasedHandlesGoStaleAndTheSlotsNewHandleWorks) {
  CAnimalResourceManager manager;
  std::uint32_t first = 0, second = 0;
  ASSERT_TRUE(manager.instantiateResource(ANIMAL_BLOKE_ISC, &first, 1));
  EXPECT_TRUE(manager.releaseResource(first));
  // The repeated release must fail and must not count again, since the next handle is expected
  // just one counter step higher.
  EXPECT_FALSE(manager.releaseResource(first));
  ASSERT_TRUE(manager.instantiateResource(ANIMAL_CIVILIAN, &second, 1));
  EXPECT_EQ(second & 0xFFFF, first & 0xFFFF);
  EXPECT_EQ(second, first + 0x10000);
  // Never dereferenced: a non-null marker that shows a failed acquire leaves the pointer as it
  // was.
  CResource* resource = reinterpret_cast<CResource*>(0x1);
  EXPECT_FALSE(manager.acquireResource(first, &resource));
  EXPECT_EQ(resource, reinterpret_cast<CResource*>(0x1));
  ASSERT_TRUE(manager.acquireResource(second, &resource));
  EXPECT_STREQ(resource->getTypeName(), "Animal_Civilian");
  // After 256 releases of one slot the counter wraps and an old handle matches again.
  for (int i = 0; i < 255; ++i) {
    std::uint32_t h = 0;
    // Rebuilds the slot's live handle from its counter. That is 1 on the first round, and the 255
    // releases here take it through 255 back to 0, which makes the live handle equal to first
    // again.
    ASSERT_TRUE(manager.releaseResource(0x02000000u | (static_cast<std::uint32_t>(manager.counterOf(0)) << 16)));
    ASSERT_TRUE(manager.instantiateResource(ANIMAL_STEG, &h, 1));
  }
  EXPECT_TRUE(manager.acquireResource(first, &resource));
  AssertCapture capture;
  // Index 0x200 is 512, one past the last slot, which is reported with the handle in hex.
  EXPECT_FALSE(manager.acquireResource(0x02000200, &resource));
  EXPECT_TRUE(capture.sawMessage("bad resource handle 2000200"));
}

TEST(AnimalResourceManagerTest, TypeNamesAnswerInAnyCaseAndBuildTheirClasses) {
  CAnimalResourceManager manager;
  // The count is fixed on purpose: a new definition changes it, the loop's bound and the index 42
  // used further down as the first one out of range.
  ASSERT_EQ(manager.getNumDefinitions(), 42u);
  for (std::uint32_t i = 0; i < 42; ++i) {
    TObjectDefinition def;
    manager.getDefinition(&def, i);
    std::string lower = def.name, upper = def.name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // Each name has to lead back to its own type id in all three spellings, so two definitions
    // with different ids may not have names that differ only in case.
    for (const std::string& name : {std::string(def.name), lower, upper}) {
      std::uint32_t typeId = 0;
      ASSERT_TRUE(manager.getTypeIdByName(name.c_str(), &typeId)) << name;
      EXPECT_EQ(typeId, def.typeId) << name;
    }
  }
  std::uint32_t typeId = 0;
  EXPECT_TRUE(manager.getTypeIdByName("animal_emu", &typeId));
  EXPECT_EQ(typeId, ANIMAL_STEG);
  // Only the first 32 characters count.
  EXPECT_TRUE(manager.getTypeIdByName("Animal_Rocket_Helicopter_ISC", &typeId));
  EXPECT_FALSE(manager.getTypeIdByName("Animal_Raptor", &typeId));
  TObjectDefinition none;
  // Set beforehand so that the clearing of the record for an index past the end can be seen.
  none.typeId = 7;
  manager.getDefinition(&none, 42);
  EXPECT_EQ(none.typeId, 0u);
  EXPECT_STREQ(none.name, "");

  struct Expected {
    std::uint32_t typeId;
    const char* typeName;
    // What GetType() answers. It differs from the id asked for with ANIMAL_ISCVADAD and
    // ANIMAL_EFVADAD, which build an AnimalVadad that reports ANIMAL_VADAD and are told apart by
    // team alone.
    std::uint32_t reported;
    std::int32_t team;  // as constructed; the unit classes store theirs at initialisation
  };
  const Expected classes[] = {
      {ANIMAL_STEG, "AnimalSteg", ANIMAL_STEG, 2},
      {ANIMAL_BLOKE_ISC, "Animal_Bloke_ISC", ANIMAL_BLOKE_ISC, 2},
      {ANIMAL_VADAD, "AnimalVadad", ANIMAL_VADAD, 3},
      {ANIMAL_BLOKE_EF, "Animal_Bloke_EF", ANIMAL_BLOKE_EF, 2},
      {ANIMAL_LANDVEHICLE_EF, "Animal_Landvehicle_EF", ANIMAL_LANDVEHICLE_EF, 2},
      {ANIMAL_LANDVEHICLE_ISC, "Animal_Landvehicle_ISC", ANIMAL_LANDVEHICLE_ISC, 2},
      {ANIMAL_AIRVEHICLE_EF, "Animal_Airvehicle_EF", ANIMAL_AIRVEHICLE_EF, 2},
      {ANIMAL_AIRVEHICLE_ISC, "Animal_Airvehicle_ISC", ANIMAL_AIRVEHICLE_ISC, 2},
      {ANIMAL_DOODLEBUG, "Animal_Doodlebug", ANIMAL_DOODLEBUG, 2},
      {ANIMAL_CIVILIAN, "Animal_Civilian", ANIMAL_CIVILIAN, 2},
      {ANIMAL_CIVILIAN_CAR, "Animal_Civilian_Car", ANIMAL_CIVILIAN_CAR, 2},
      {ANIMAL_ISCVADAD, "AnimalVadad", ANIMAL_VADAD, 1},
      {ANIMAL_EFVADAD, "AnimalVadad", ANIMAL_VADAD, 0},
  };
  for (const Expected& e : classes) {
    std::uint32_t handle = 0;
    ASSERT_TRUE(manager.instantiateResource(e.typeId, &handle, 1)) << std::hex << e.typeId;
    CResource* resource = nullptr;
    ASSERT_TRUE(manager.acquireResource(handle, &resource));
    auto* unit = static_cast<CGameObject*>(resource);
    EXPECT_STREQ(unit->getTypeName(), e.typeName);
    EXPECT_EQ(unit->GetType(), e.reported);
    EXPECT_EQ(unit->d_team, e.team) << e.typeName;
  }
  // Unlike a full table, a type that cannot be built is reported. ANIMAL_RAPTOR has a constant but
  // no class here, and 0x0200000E is one past the last id that counts as an animal.
  AssertCapture capture;
  std::uint32_t handle = 0;
  EXPECT_FALSE(manager.instantiateResource(ANIMAL_RAPTOR, &handle, 1));
  EXPECT_FALSE(manager.instantiateResource(0x0200000E, &handle, 1));
  EXPECT_GE(capture.count(), 2u);
}

// Three answers are possible: an animal, a known object of another kind, which is a quiet no, and
// an unknown id, which is a no with an assert.
TEST(AnimalResourceManagerTest, IsAnimalKnowsTheOtherObjectKinds) {
  struct Case {
    std::uint32_t typeId;
    bool animal;
    bool reported;
  };
  const Case cases[] = {
      {0x02000000, true, false}, {0x0200000D, true, false}, {0x02000003, true, false},
      {0x0200000E, false, true}, {0x01000000, false, false}, {0x01000007, false, false},
      {0x01000008, false, true}, {0x01000009, false, false}, {0x0100000A, false, true},
      {0x0100000B, false, false}, {0x04000000, false, false}, {0x04000001, false, false},
      {0x06000000, false, true}, {0x06000001, false, false}, {0x06000006, false, false},
      {0x03000000, false, true},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so that an earlier report is not counted again.
    AssertCapture capture;
    EXPECT_EQ(CAnimal::isAnimal(c.typeId), c.animal) << std::hex << c.typeId;
    EXPECT_EQ(capture.count() != 0, c.reported) << std::hex << c.typeId;
  }
  AssertCapture capture;
  CAnimal::isAnimal(0x01000008);
  // The id is printed in decimal here: 0x01000008 is 16777216 + 8.
  EXPECT_TRUE(capture.sawMessage("unknown object type 16777224"));
}

}  // namespace animal_resource_manager_test
