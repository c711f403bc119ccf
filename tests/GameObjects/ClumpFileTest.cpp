// Clump files: every version step read as the writer wrote it, hostile and truncated files
// refused with their message and without leaks, and the objects settled on the ground.
#include "ClumpFixture.h"

#include "GameManagement/GameMemoryManager.h"

#include <cmath>
#include <vector>

namespace clump_file_test {

namespace {

struct ExpectedType {
  std::uint32_t numClumps, flags, team, objectType;
  float fadeNear, fadeFar, nearNear, nearFar, hitPoints;
  std::uint32_t fallSound;
  float soundRange, soundVolume;
  std::string weapon;
  std::uint32_t stateSounds[6];
  std::uint32_t hasEffect[6];
};
// One placement. type, clump and index locate it in the loaded manager, and dz is its height above
// the ground, not an absolute z.
struct ExpectedObject {
  std::uint32_t type, clump, index;
  float x, y, dz, angle;
  std::uint32_t colour, state;
};
struct Expected {
  std::uint32_t sounds = 0, emptySounds = 0;
  std::vector<ExpectedType> types;
  std::vector<ExpectedObject> objects;
};

// Reads whitespace-separated records, each led by a keyword; words it does not know are skipped. A
// missing file gives empty text and so an Expected without types.
Expected parse(const std::string& text) {
  Expected e;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    if (word == "sounds") {
      in >> e.sounds >> e.emptySounds;
    } else if (word == "type") {
      // Zeroed first, so that fields a short line does not supply stay 0.
      ExpectedType t{};
      // The index is read only to step over it: a type's place in the vector is its order in the
      // text, so the type lines must come in index order.
      std::uint32_t index;
      in >> index >> t.numClumps >> t.flags >> t.team >> t.objectType >> t.fadeNear >> t.fadeFar >> t.nearNear >>
          t.nearFar >> t.hitPoints >> t.fallSound >> t.soundRange >> t.soundVolume >> t.weapon;
      for (auto& s : t.stateSounds) in >> s;
      for (auto& s : t.hasEffect) in >> s;
      e.types.push_back(t);
    } else if (word == "clump") {
      // Clump lines are consumed and dropped; object lines carry their own clump number.
      std::uint32_t a, b, c;
      in >> a >> b >> c;
    } else if (word == "object") {
      ExpectedObject o{};
      in >> o.type >> o.clump >> o.index >> o.x >> o.y >> o.dz >> o.angle >> o.colour >> o.state;
      e.objects.push_back(o);
    }
  }
  return e;
}

TEST_F(ClumpTest, EveryVersionStepReadsWhatTheWriterWrote) {
  if (!writeFiles()) GTEST_SKIP() << "no Python to write the files";
  for (const int version : {3, 4, 5, 6, 7, 8, 9, 11}) {
    SCOPED_TRACE(version);
    const Expected want = parse(readText("data/clumps/v" + std::to_string(version) + ".expect"));
    // Also stops here if the .expect file could not be read, before types[0] and types[1] are used
    // below.
    ASSERT_EQ(want.types.size(), 2u);
    // The back end outlives the managers, so its calls are cleared to make the counts below belong
    // to this version alone.
    backEnd->calls.clear();
    // Taken before the load, to be compared after free() and show that the fire weapons gave their
    // slots back.
    const std::uint32_t weaponSlotsFree = WeaponSystemMemoryManager::ElementManagedMemory->getNumFree();
    CClumpManager* m = fresh();
    testing_support::AssertCapture asserts;
    ASSERT_TRUE(m->load(("data\\clumps\\v" + std::to_string(version) + ".cgn").c_str()));
    EXPECT_EQ(m->getVersion(), static_cast<std::uint32_t>(version));
    // An effect name that does not resolve is reported but does not fail the load; the state keeps
    // effect id -1.
    EXPECT_TRUE(asserts.sawMessage("Failed to get resource ID for clump particle effect"));
    EXPECT_EQ(asserts.sawMessage("Clump specified an empty sound"), want.emptySounds > 0);
    EXPECT_EQ(m->getNumSounds(), want.sounds);
    EXPECT_EQ(backEnd->count("loadSample3D hit.wav 1"), version >= 7 ? 1 : 0);
    ASSERT_EQ(m->getNumModels(), 2u);
    EXPECT_EQ(m->getModel(0)->visibilityType, CModel::VISIBLE_CUSTOM);
    ASSERT_EQ(m->getNumClumpTypes(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      const ExpectedType& w = want.types[i];
      const CClumpType* t = m->getClumpType(i);
      EXPECT_EQ(t->numClumps, w.numClumps);
      EXPECT_EQ(t->flags, w.flags);
      EXPECT_EQ(t->team, w.team);
      EXPECT_EQ(t->objectType, w.objectType);
      EXPECT_FLOAT_EQ(t->fadeNear, w.fadeNear);
      EXPECT_FLOAT_EQ(t->fadeFar, w.fadeFar);
      EXPECT_FLOAT_EQ(t->nearModelNear, w.nearNear);
      EXPECT_FLOAT_EQ(t->nearModelFar, w.nearFar);
      // For version 3 the hit points are left unchecked.
      if (version >= 4) {
        EXPECT_FLOAT_EQ(t->hitPoints, w.hitPoints);
      }
      EXPECT_EQ(t->fallSound, w.fallSound);
      EXPECT_FLOAT_EQ(t->soundRange, w.soundRange);
      EXPECT_FLOAT_EQ(t->soundVolume, w.soundVolume);
      // The text uses "-" for no weapon, since an empty field would vanish when reading by
      // whitespace and shift the numbers after it.
      EXPECT_EQ(std::string(t->fireWeaponName), w.weapon == "-" ? "" : w.weapon);
      EXPECT_EQ(t->pFireWeapon != nullptr, w.weapon != "-");
      if (t->pFireWeapon) {
        EXPECT_EQ(t->pFireWeapon->infiniteAmmo, 1);
      }
      for (std::uint32_t s = 0; s < 6; ++s) {
        EXPECT_EQ(t->stateSounds[s], w.stateSounds[s]);
        // hasEffect is a flag, not an id: 1 means the state resolved to "fireball", 0 means -1.
        EXPECT_EQ(t->stateEffectIds[s], w.hasEffect[s] ? static_cast<std::int32_t>(FIREBALL) : -1);
      }
      EXPECT_EQ(t->hasMergedModels, i == 0);
    }
    // Placements: x and y as written, z on the ground, every element in state 0.
    std::uint32_t stateZeroEffects = 0;
    for (const ExpectedObject& o : want.objects) {
      SCOPED_TRACE(o.index);
      CClump& clump = m->getClumpType(o.type)->pClumpList[o.clump];
      // Must come before the instance array is indexed with a number taken from the text.
      ASSERT_LT(o.index, clump.d_numInstances);
      const CModelInst* inst = clump.d_ppModelInst[o.index];
      EXPECT_FLOAT_EQ(inst->transform.translation.x, o.x);
      EXPECT_FLOAT_EQ(inst->transform.translation.y, o.y);
      // The fixture's ground is flat at 250, so a dz of 5 gives z = 255.
      EXPECT_FLOAT_EQ(inst->transform.translation.z, GROUND + o.dz);
      // The file rotation, kept on level ground even for types that tilt.
      Matrix3x3 file;
      // A turn about z as a quaternion uses half the angle: for 90 degrees it is (0, 0, 0.707,
      // 0.707).
      quaternionToMatrix(Quaternion(0.0f, 0.0f, std::sin(o.angle / 2), std::cos(o.angle / 2)), file);
      for (int k = 0; k < 9; ++k) EXPECT_NEAR(inst->transform.rotation.M[k], file.M[k], 1e-5f) << k;
      EXPECT_EQ(clump.getElementState(o.index), 0);
      EXPECT_EQ(clump.getClumpType(), m->getClumpType(o.type));
      // Adds 1 for an object whose type has an effect in state 0. The sum can match liveEffects()
      // only while it fits in the effect ring.
      stateZeroEffects += want.types[o.type].hasEffect[0];
    }
    // Every element has had its state-0 effect and sound started after reading.
    EXPECT_EQ(liveEffects(), stateZeroEffects);
    EXPECT_EQ(backEnd->count("play "), version >= 7 ? 4 : 0);
    m->free();
    EXPECT_EQ(ModelManager::GetNumModels(), 0u);
    EXPECT_EQ(ModelManager::GetNumInstances(), 0u);
    EXPECT_EQ(WeaponSystemMemoryManager::ElementManagedMemory->getNumFree(), weaponSlotsFree);
    EXPECT_EQ(backEnd->count("releaseSample"), version >= 7 ? 1 : 0);
    manager->releaseEffects();
  }
}

// Each file must make load() return false with the message of the check that stopped it. free() is
// then called on the partly loaded manager and must leave no models or instances.
TEST_F(ClumpTest, HostileFilesFailWithTheirMessage) {
  if (!writeFiles()) GTEST_SKIP() << "no Python to write the files";
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"missing", "Clump file not found"},
      {"bad_header", "CGEN header not found, probably an out of date clump file"},
      {"old_version", "FATAL: Wrong version clump file, please rebuild it with the latest clumpgen"},
      {"seven_states", "Some sort of error in the clump file"},
      {"effect_33", "Some sort of error in the clump file"},
      {"effect_huge", "Some sort of error in the clump file"},
      {"type_index", "Some sort of error in the clump file"},
      {"model_index", "Some sort of error in the clump file"},
      {"weapon_long", "Failed to read clump fire weapon name"},
      {"no_model", "Some sort of error in the clump file"},
      {"name_short", "Some sort of error in the clump file"},
      {"name_long", "Some sort of error in the clump file"},
      {"models_lie", "Some sort of error in the clump file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CClumpManager* m = fresh();
    testing_support::AssertCapture asserts;
    // EXPECT rather than ASSERT, so that a failure here still reaches the clean-up and the
    // remaining cases.
    EXPECT_FALSE(m->load((std::string("data\\clumps\\") + c.file + ".cgn").c_str()));
    EXPECT_TRUE(asserts.sawMessage(c.message));
    m->free();
    manager->releaseEffects();
    EXPECT_EQ(ModelManager::GetNumModels(), 0u);
    EXPECT_EQ(ModelManager::GetNumInstances(), 0u);
  }
}

// Faults the loader survives. An empty weapon name gives the same message as the overlong one in
// the test above, but here the load goes on without a weapon.
TEST_F(ClumpTest, AnEmptyWeaponNameOrAMisfitStateCostsOnlyThatAndTheFileLoads) {
  if (!writeFiles()) GTEST_SKIP() << "no Python to write the files";
  {
    SCOPED_TRACE("weapon_empty");
    CClumpManager* m = fresh();
    testing_support::AssertCapture asserts;
    ASSERT_TRUE(m->load("data\\clumps\\weapon_empty.cgn"));
    EXPECT_TRUE(asserts.sawMessage("Failed to read clump fire weapon name"));
    EXPECT_FALSE(asserts.sawMessage("Some sort of error in the clump file"));
    ASSERT_EQ(m->getNumClumpTypes(), 2u);
    const CClumpType* t = m->getClumpType(0);
    EXPECT_STREQ(t->fireWeaponName, "");
    EXPECT_EQ(t->pFireWeapon, nullptr);
    EXPECT_FLOAT_EQ(t->fadeNear, 100.0f);  // read on from the field after the name
    EXPECT_FLOAT_EQ(t->hitPoints, 300.0f);
    EXPECT_EQ(t->numClumps, 2u);
    // The second type still has its one clump, so reading stayed in step past the fault in the
    // first.
    EXPECT_EQ(m->getClumpType(1)->numClumps, 1u);
    m->free();
    manager->releaseEffects();
  }
  {
    // State 1 of the first type is a model of one vertex more than states 0 and 2.
    SCOPED_TRACE("state_vertices");
    CClumpManager* m = fresh();
    testing_support::AssertCapture asserts;
    ASSERT_TRUE(m->load("data\\clumps\\state_vertices.cgn"));
    EXPECT_TRUE(asserts.sawMessage("Each clump state RSM must have same vertex count"));
    EXPECT_FALSE(asserts.sawMessage("Some sort of error in the clump file"));
    ASSERT_EQ(m->getNumClumpTypes(), 2u);
    CClump& clump = m->getClumpType(0)->pClumpList[0];
    ASSERT_EQ(clump.d_numInstances, 3u);
    CClumpElement& first = clump.d_pClump->pElementList[0];  // made of state 0's model
    // Only the misfit state is left out: its mesh and model are null, while state 2 after it is
    // kept.
    EXPECT_EQ(first.GetData()->GetOriginalDSM(1), nullptr);
    EXPECT_NE(first.GetData()->GetOriginalDSM(2), nullptr);
    EXPECT_EQ(first.pModelList[1], nullptr);
    EXPECT_EQ(first.pModelList[2], m->getModel(0));
    // Switching to state 2 must work although state 1 has no model. The null position and false
    // ask for no effect or sound.
    clump.setElementState(0, 2, 0x1F, nullptr, false);
    EXPECT_EQ(clump.getElementState(0), 2);
    EXPECT_EQ(m->getClumpType(1)->numClumps, 1u);
    m->free();
    manager->releaseEffects();
  }
  EXPECT_EQ(ModelManager::GetNumModels(), 0u);
  EXPECT_EQ(ModelManager::GetNumInstances(), 0u);
}

TEST_F(ClumpTest, TruncatedFilesFailAndLeaveNothing) {
  if (!writeFiles()) GTEST_SKIP() << "no Python to write the files";
  const std::string whole = readText("data/clumps/v11.cgn");
  // Sizes run 0, 7, 14 and so on, always below the full length, so each cut lacks at least one
  // byte and must fail. As 7 is odd, the cuts fall at all four offsets within a 4-byte step: 0, 3,
  // 2, 1.
  for (std::size_t size = 0; size < whole.size(); size += 7) {
    SCOPED_TRACE(size);
    dir.writeFile("data/clumps/cut.cgn", whole.substr(0, size));
    CClumpManager* m = fresh();
    testing_support::AssertCapture asserts;
    EXPECT_FALSE(m->load("data\\clumps\\cut.cgn"));
    // Needed after a failed load too: whatever was built before the cut has to be released for the
    // counts to reach zero.
    m->free();
    manager->releaseEffects();
    EXPECT_EQ(ModelManager::GetNumModels(), 0u);
    EXPECT_EQ(ModelManager::GetNumInstances(), 0u);
  }
}

}  // namespace

}  // namespace clump_file_test
