// The weapon lists: both loaders with their markers, gaps, limit and failures; pickups;
// selection; ammunition; and the twin-weapon aiming object.
#include "VadadWeaponsFixture.h"

#include "Fenwold/vadad/MechData.h"
#include "Fenwold/vadad/weapons/TwinWeaponAim.h"
#include "support/AssertCapture.h"
#include "utility/blockFile.h"

#include <cmath>
#include <memory>

namespace vadad_weapon_list_test {

using namespace vadad_weapons_test;
using testing_support::AssertCapture;

namespace {

// Reads a slot only below the count, so an index past the end gives "(none)" instead of a leftover
// pointer. A negative index is not caught.
std::string nameAt(const CVadadWeaponList& list, std::int32_t i) {
  return i < list.count && list.weapons[i] ? list.weapons[i]->name : "(none)";
}

}  // namespace

// For the tests that load real block files. These are written by a Python script, so without
// Python the tests are skipped from SetUp and their bodies do not run.
class WeaponListTest : public VadadWeaponsTest {
 protected:
  void SetUp() override {
    VadadWeaponsTest::SetUp();
    if (!writeListFiles()) GTEST_SKIP() << "no Python to write the block files";
  }
  // The loader hands back a raw block through its out parameter; wrapping it here frees it at the
  // end of the test. A failed load gives null, which the caller has to check.
  std::unique_ptr<CBlock> firstBlock(const std::string& name) {
    CBlock* raw = nullptr;
    if (!loadFirstBlock(file(name).c_str(), &raw, MAX_BLOCK_NESTING)) return nullptr;
    return std::unique_ptr<CBlock>(raw);
  }
};

// The same gap is read in two ways. From a block the entry after it is still found and moves up,
// so c.txt lands at index 1; from a file the loader stops there and keeps only a.txt.
TEST_F(WeaponListTest, ASettingsBlockSkipsGapsAndAFileStopsAtTheFirst) {
  CVadadWeaponList list;
  std::unique_ptr<CBlock> block = firstBlock("gap.txt");
  ASSERT_TRUE(block);
  ASSERT_TRUE(list.loadWeaponsFromBlock(block.get(), "MechWeapon", fakeCreation()));
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(nameAt(list, 0), "a.txt");
  EXPECT_EQ(nameAt(list, 1), "c.txt");

  // Forgets the weapons made by the block load, so that the list compared below holds the file
  // load's alone. The weapon list itself is reused, and its count falls from 2 to 1: a load
  // replaces what was held.
  created().clear();
  ASSERT_TRUE(list.loadWeaponsFromFile(file("gap.txt").c_str(), "MechWeapons", "MechWeapon", fakeCreation()));
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(created(), std::vector<std::string>{"a.txt"});
}

// Five weapons are created but only four are listed: left.txt becomes the twin partner, kept
// outside the array, and right.txt is the entry that twinIndex points to.
TEST_F(WeaponListTest, MarkersNameTheMeleeWeaponAndTheTwinPartnerBeforeItsEntry) {
  CVadadWeaponList list;
  ASSERT_TRUE(list.loadWeaponsFromFile(file("markers.txt").c_str(), "MechWeapons", "MechWeapon", fakeCreation()));
  ASSERT_EQ(list.count, 4);
  EXPECT_EQ(nameAt(list, 0), "melee.txt");
  EXPECT_EQ(nameAt(list, 1), "right.txt");
  EXPECT_EQ(nameAt(list, 2), "plain.txt");
  // Text before a marker is ignored; the last melee entry wins.
  EXPECT_EQ(nameAt(list, 3), "club.txt");
  // Both melee.txt at index 0 and club.txt at index 3 carry the melee marker, and the later one
  // overwrites the index.
  EXPECT_EQ(list.meleeIndex, 3);
  EXPECT_EQ(list.twinIndex, 1);
  ASSERT_NE(list.twinPartner, nullptr);
  EXPECT_STREQ(list.twinPartner->name, "left.txt");
  // The partner is created just before the entry it belongs to, so left.txt comes ahead of
  // right.txt here.
  EXPECT_EQ(created(), (std::vector<std::string>{"melee.txt", "left.txt", "right.txt", "plain.txt", "club.txt"}));
}

// A failed load returns false but does not empty the list: the weapons made before the failure
// stay and are counted. With 21 entries the first 20 are kept and the limit's assertion fires; a
// failed creation after one good entry leaves 1.
TEST_F(WeaponListTest, LoadFailuresKeepWhatWasMadeAndNameTheFile) {
  struct Case {
    const char* what;
    const char* fileName;
    const char* blockName;
    std::int32_t count;
    const char* assertion;  // expression or message expected among the reports
  };
  fakes()["broken.txt"].fails = true;
  const Case cases[] = {
      {"21 entries", "limit.txt", "MechWeapons", 20, "i < MAX_WEAPONS"},
      {"a failed creation", "failing.txt", "MechWeapons", 1, nullptr},
      {"a missing block", "gap.txt", "PlaneWeapons", 0, nullptr},
      {"a missing file", "nothing.txt", "MechWeapons", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new capture for each row, so that a report from an earlier row cannot satisfy this one.
    AssertCapture capture;
    CVadadWeaponList list;
    EXPECT_FALSE(list.loadWeaponsFromFile(file(c.fileName).c_str(), c.blockName, "MechWeapon", fakeCreation()));
    EXPECT_EQ(list.count, c.count);
    if (c.assertion) {
      EXPECT_TRUE(capture.sawExpression(c.assertion));
    }
    // Which report names the file is left open; one among all those captured is enough.
    bool named = false;
    for (const auto& f : capture.failures()) named = named || f.message.find(c.fileName) != std::string::npos;
    EXPECT_TRUE(named) << "no report names " << c.fileName;
  }
}

// A reload goes through the file in the same order as the load and refills the weapons in place,
// the twin partner included, without changing the count.
TEST_F(WeaponListTest, ReloadsRefillTheHeldWeaponsInOrder) {
  CVadadWeaponList list;
  ASSERT_TRUE(list.loadWeaponsFromFile(file("markers.txt").c_str(), "MechWeapons", "MechWeapon", fakeCreation()));
  ASSERT_TRUE(list.reloadWeaponsFromFile(file("markers.txt").c_str(), "MechWeapons", "MechWeapon", fakeCreation()));
  EXPECT_EQ(refilled(), (std::vector<std::string>{"melee.txt->melee.txt", "left.txt->left.txt", "right.txt->right.txt",
                                                  "plain.txt->plain.txt", "club.txt->club.txt"}));
  EXPECT_EQ(list.count, 4);
  // A longer list than the one held has nothing to refill.
  AssertCapture capture;
  // The file has 21 entries against the 4 held, so the reload fails when it runs out of weapons to
  // refill.
  EXPECT_FALSE(list.reloadWeaponsFromFile(file("limit.txt").c_str(), "MechWeapons", "MechWeapon", fakeCreation()));
}

TEST_F(VadadWeaponsTest, APickupOfAHeldWeaponRefillsItAndReportsItsIndex) {
  CVadadWeaponList list;
  // 99 is neither a list index nor the -1 of a failure, so the 0 below proves that addWeapon wrote
  // the value.
  std::int32_t index = 99;
  fakes()["b.txt"].empty = true;
  ASSERT_TRUE(list.addWeapon("a.txt", fakeCreation(), &index));
  EXPECT_EQ(index, 0);
  ASSERT_TRUE(list.addWeapon("b.txt", fakeCreation(), &index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.weapons[1]->isAmmoFull());

  // Another file of the same display name is the same weapon.
  fakes()["b2.txt"].name = "b.txt";
  // The return value is true only for a weapon newly added. A refill also returns false, and
  // callers tell it from a failure by the index: 1 here for the held weapon, -1 when nothing was
  // done.
  EXPECT_FALSE(list.addWeapon("b2.txt", fakeCreation(), &index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(list.count, 2);
  EXPECT_TRUE(list.weapons[1]->isAmmoFull());

  // A failed creation is checked before any name is compared.
  fakes()["gone.txt"].fails = true;
  EXPECT_FALSE(list.addWeapon("gone.txt", fakeCreation(), &index));
  EXPECT_EQ(index, -1);

  // Two weapons are held already, so counting from 2 fills the list exactly to its limit and the
  // next new name is refused.
  for (std::int32_t n = 2; n < CVadadWeaponList::MAX_WEAPONS; ++n)
    ASSERT_TRUE(list.addWeapon(("w" + std::to_string(n)).c_str(), fakeCreation(), &index));
  EXPECT_FALSE(list.addWeapon("extra.txt", fakeCreation(), &index));
  EXPECT_EQ(index, -1);
  EXPECT_EQ(list.count, CVadadWeaponList::MAX_WEAPONS);
}

// A selection takes two steps: the select methods move only next, and commitSelection copies it to
// current and returns true if that changed anything.
TEST_F(VadadWeaponsTest, SelectionSkipsEmptyWeaponsAndCommitReportsChanges) {
  CVadadWeaponList list;
  std::int32_t index = 0;
  fakes()["b.txt"].empty = true;
  fakes()["c.txt"].empty = true;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) ASSERT_TRUE(list.addWeapon(name, fakeCreation(), &index));

  // Every other weapon empty: the selection comes back to the current one.
  list.selectNextWithAmmo();
  // From index 0 the search passes the empty 1 and 2 and wraps round to 0, so there is nothing to
  // commit.
  EXPECT_EQ(list.next, 0);
  EXPECT_FALSE(list.commitSelection());
  // Index 1 is refused because its weapon is empty, index 3 because the list ends at 2.
  EXPECT_FALSE(list.selectIndex(1));
  EXPECT_FALSE(list.selectIndex(3));

  // Spare magazines alone count as ammunition.
  list.weapons[2]->elements[0]->spareMagazines = 1;
  list.selectNextWithAmmo();
  EXPECT_EQ(list.next, 2);
  EXPECT_TRUE(list.commitSelection());
  EXPECT_EQ(list.current, 2);
  // From 2 the search wraps past the end to 0, but current stays 2 without a commit. Selecting 2
  // again therefore succeeds and leaves the commit with no change to report.
  list.selectNextWithAmmo();
  EXPECT_EQ(list.next, 0);
  EXPECT_TRUE(list.selectIndex(2));
  EXPECT_FALSE(list.commitSelection());

  // A selection beyond the list is reported and refused.
  AssertCapture capture;
  // Written directly, since selectIndex would refuse it. The commit has to check the range again
  // itself and leave current at 2.
  list.next = 7;
  EXPECT_FALSE(list.commitSelection());
  EXPECT_TRUE(capture.sawExpression("i< NumberOfWeapons"));
  EXPECT_EQ(list.current, 2);
}

TEST_F(VadadWeaponsTest, AmmunitionReachesEveryWeaponAndTheTwinPartner) {
  CVadadWeaponList list;
  // With no weapons at all there is nothing left to fill, so an empty list counts as full.
  EXPECT_TRUE(list.isAmmoFullForAll());
  std::int32_t index = 0;
  fakes()["a.txt"].empty = true;
  ASSERT_TRUE(list.addWeapon("a.txt", fakeCreation(), &index));
  ASSERT_TRUE(list.addWeapon("b.txt", fakeCreation(), &index));
  // The partner is not in the weapons array and does not raise the count, so both the fullness
  // check and the refill must visit it separately.
  list.twinPartner = fakeCreate("partner.txt", fakeCreation());
  list.twinPartner->elements[0]->shotsLeft = 0;
  EXPECT_FALSE(list.isAmmoFullForAll());
  list.addAmmoToAll(1.0f);
  EXPECT_TRUE(list.isAmmoFullForAll());
  EXPECT_TRUE(list.twinPartner->isAmmoFull());
}

TEST_F(VadadWeaponsTest, TwinAimKeepsTheAnglesWithSineAndCosineAndTheTimesInWholeMilliseconds) {
  CMechData data;
  data.TwinWeaponsMaximumYaw = 0.5f;
  data.TwinWeaponsHoldOnPressTime = 0.2999f;
  data.TwinWeaponsHoldOnReleaseTime = 1.5f;
  data.TwinWeaponsExpandYawRate = 1.2f;
  data.TwinWeaponsRetractYawRate = 1.7f;
  TAutoAim autoAim;
  autoAim.moveOntoTargetDelay = 0.2f;
  autoAim.moveOffTargetDelay = 0.5f;
  autoAim.horizontalThreshold = 0.3f;
  autoAim.verticalThreshold = 1.1f;
  autoAim.minDistance = 40.0f;
  autoAim.maxDistance = 4000.0f;
  autoAim.pitchSpeed = 1.5f;
  CWorldObjectBuffer* buffer = reinterpret_cast<CWorldObjectBuffer*>(&data);  // only kept
  CTwinWeaponAim aim(nullptr, nullptr, autoAim, data, buffer);
  // The times are cut off, not rounded: 0.2999 s is 299.9 ms and becomes 299.
  EXPECT_EQ(aim.holdOnPressMs, 299);
  EXPECT_EQ(aim.holdOnReleaseMs, 1500);
  EXPECT_EQ(aim.maximumYaw, 0.5f);
  EXPECT_EQ(aim.expandYawRate, 1.2f);
  EXPECT_EQ(aim.retractYawRate, 1.7f);
  EXPECT_EQ(aim.factor, 1.0f);
  EXPECT_EQ(aim.buffer, buffer);
  for (const CAutoAimTracker& t : aim.trackers) {
    // Each threshold is an angle in radians kept next to its sine and cosine: 0.3 gives 0.2955 and
    // 0.9553, 1.1 gives 0.8912 and 0.4536.
    EXPECT_EQ(t.horizontalThreshold, 0.3f);
    EXPECT_FLOAT_EQ(t.horizontalSine, 0.29552020f);
    EXPECT_FLOAT_EQ(t.horizontalCosine, 0.95533649f);
    EXPECT_FLOAT_EQ(t.verticalSine, 0.89120736f);
    EXPECT_FLOAT_EQ(t.verticalCosine, 0.45359612f);
    EXPECT_EQ(t.moveOntoTargetDelay, 0.2f);
    EXPECT_EQ(t.moveOffTargetDelay, 0.5f);
    EXPECT_EQ(t.minDistance, 40.0f);
    EXPECT_EQ(t.maxDistance, 4000.0f);
    EXPECT_EQ(t.pitchSpeed, 1.5f);
    // None of the parameters sets the range; the trackers start with this value of their own.
    EXPECT_EQ(t.range, 50000.0f);
  }

  aim.factor = 3.0f;
  struct Case {
    Vector3 v;
    float expected;
  };
  const Vector3 direction(1.0f, 0.0f, 0.0f);
  // The sign of the dot product with the direction decides. (2, 5, 0) gives 2 and (0, 1, 0) gives
  // exactly 0, and both scale 2 by the factor 3 to 6; (-0.1, 0, 9) gives -0.1 and leaves the 2 as
  // it is.
  for (const Case& c : {Case{{2.0f, 5.0f, 0.0f}, 6.0f}, Case{{0.0f, 1.0f, 0.0f}, 6.0f}, Case{{-0.1f, 0.0f, 9.0f}, 2.0f}})
    EXPECT_EQ(aim.scaleIfFacing(direction, c.v.x, c.v.y, c.v.z, 2.0f), c.expected);
}

}  // namespace vadad_weapon_list_test
