// The player machine's weapon set: loading from the machine's weapons file, selection by the
// four actions and by cycling, the hand that goes with the weapon, fire requests, pickups
// with their radio messages, the death weapons and what the HUD and camera read.
#include "VadadWeaponSetFixture.h"

#include "FEGameLink/FEGameLink.h"
#include "Fenwold/vadad/weapons/TwinWeaponAim.h"
#include "ai/WorldMgr.h"
#include "global/MultiplayerInfo.h"
#include "global/ProjectData.h"
#include "support/AssertCapture.h"
#include "utility/Log.h"
#include "utility/SimpleList.h"
#include "utility/blockFile.h"
#include "weapons/WeaponDesc.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace vadad_weapons_test;
using testing_support::AssertCapture;

// This program's radio and banner: recorded, not shown.
namespace vadad_weapons_test {
// Built on first use and kept for the whole program, so entries of one test would reach the next
// if the fixture did not clear them.
std::vector<TRadioRequest>& radioRequests() {
  static std::vector<TRadioRequest> s;
  return s;
}
std::vector<std::uint32_t>& weaponBanners() {
  static std::vector<std::uint32_t> s;
  return s;
}
}  // namespace vadad_weapons_test

// Takes the place of the game's radio at link time. The strings are copied, because the request
// and its path belong to the caller, and a null path is stored as an empty string.
void RequestMessage(const ComsRequest* r) {
  radioRequests().push_back({r->type, r->textId, r->samplePath ? r->samplePath : "", r->x, r->y, r->wrapWidth});
}
void HudShowWeaponBanner(std::uint32_t machineHandle) { weaponBanners().push_back(machineHandle); }

namespace vadad_weapon_set_test {

namespace {

std::string weaponName(const WeaponDesc* w) { return w ? w->name : "(none)"; }

// Loads from block files written for the test and is skipped if they cannot be written. In pack
// mode 2 the walker's and jet's lists come from the machine's weapons file; a test that wants the
// game settings changes the mode itself.
class WeaponSetLoadTest : public VadadWeaponSetTest {
 protected:
  void SetUp() override {
    VadadWeaponSetTest::SetUp();
    if (!writeListFiles()) GTEST_SKIP() << "no Python to write the block files";
    std::snprintf(mechData.WeaponsFile, sizeof(mechData.WeaponsFile), "%s", "machine_weapons.txt");
    getProjData()->packMode = 2;  // the lists come from the weapons file
  }
};

}  // namespace

TEST_F(WeaponSetLoadTest, LoadsEveryWeaponOfTheFileAndSaysSoInOrder) {
  // The log is the only trace of the order of loading, so all its channels are opened for the load
  // and closed again straight after.
  debugMask = 0xFFFFFFFF;
  setDebugFileName("debug.txt");
  weapons->loadWeapons();
  debugMask = 0;

  // Compared letter for letter with what the weapon set logs, so the spelling here has to follow
  // the log's.
  const std::vector<std::string> expected = {"befin load mech weapons", "end load mech weapons",
                                             "befin load plane secondary", "befin load mech secondary",
                                             "befin load left hand weapons", "begin load twin weapons",
                                             "setup weapon positions", "end load weapons"};
  // The lists' own lines ("loading ...") come between; only the weapon set's are compared.
  std::ifstream file("debug.txt");
  std::vector<std::string> steps;
  for (std::string line; std::getline(file, line);) {
    // A text log may end its lines with a carriage return, which would make every comparison fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Keeps known lines in the order they were read, repeats included, so a step that is missing,
    // doubled or out of place shows as a difference.
    if (std::find(expected.begin(), expected.end(), line) != expected.end()) steps.push_back(line);
  }
  EXPECT_EQ(steps, expected);

  CVadadWeaponSet& w = *weapons;
  // Of the four walker entries, index 1 carries the melee marker and index 2 the twin marker. The
  // left-hand weapon is not counted among them.
  EXPECT_EQ(w.mechList.count, 4);
  EXPECT_EQ(w.mechList.meleeIndex, 1);
  EXPECT_EQ(w.mechList.twinIndex, 2);
  EXPECT_EQ(w.planeList.count, 2);
  EXPECT_EQ(weaponName(w.mechSecondary), "mech_secondary.txt");
  EXPECT_EQ(weaponName(w.planeSecondary), "plane_secondary.txt");
  EXPECT_EQ(weaponName(w.planeDeathWeapon), "plane_death.txt");
  EXPECT_EQ(weaponName(w.walkDeathWeapon), "walk_death.txt");
  EXPECT_EQ(weaponName(w.fallDeathWeapon), "fall_death.txt");
  EXPECT_EQ(weaponName(fake.contact[0]), "jet_contact.txt");
  EXPECT_EQ(weaponName(fake.contact[1]), "gso_contact.txt");
  // The twin pair: the left-hand weapon first, the marked entry second.
  ASSERT_NE(w.twinWeapon, nullptr);
  EXPECT_EQ(weaponName(w.twinWeapon->firstWeapon), "left.txt");
  EXPECT_EQ(weaponName(w.twinWeapon->secondWeapon), "right.txt");
  // The brain and the torso hear of the current weapons.
  EXPECT_EQ(weaponName(fake.currentMech), "a.txt");
  EXPECT_EQ(weaponName(fake.currentPlane), "p1.txt");
  // The auto-aim parameters are passed on once for the whole load, not once per weapon.
  EXPECT_EQ(fake.autoAimChanges, 1);
  float accuracy = 0.0f;
  ASSERT_TRUE(w.mechSecondary->getAccuracy(&accuracy));
  EXPECT_FLOAT_EQ(accuracy, 1.0f);
  ASSERT_NE(melee(), nullptr);
  // The melee object learns the machine's handle as its owner during the load.
  EXPECT_EQ(melee()->owner, fake.pose.handle);
}

TEST_F(WeaponSetLoadTest, OutsideAPackBuildTheListsComeFromTheGameSettings) {
  SimpleList<CBlock*> settings;
  ASSERT_TRUE(loadBlockFile("gameconfig_weapons.txt", settings, MAX_BLOCK_NESTING));
  // Overrides the pack mode of SetUp, so the two lists are read from the blocks set below.
  getProjData()->packMode = 0;
  getProjData()->PlayerWeaponsParamBlock = findWeaponsFileBlock(settings, "MechWeapons");
  getProjData()->PlayerPlaneWeaponsParamBlock = findWeaponsFileBlock(settings, "PlaneWeapons");
  weapons->loadWeapons();
  CVadadWeaponSet& w = *weapons;
  // The entry between s1 and s3 is missing in the settings. A block load skips the gap and closes
  // it, so s3.txt sits at index 1.
  ASSERT_EQ(w.mechList.count, 2);
  EXPECT_EQ(weaponName(w.mechList.weapons[0]), "s1.txt");
  EXPECT_EQ(weaponName(w.mechList.weapons[1]), "s3.txt");
  ASSERT_EQ(w.planeList.count, 1);
  EXPECT_EQ(weaponName(w.planeList.weapons[0]), "sp.txt");
  // The rest still comes from the machine's weapons file.
  EXPECT_EQ(weaponName(w.mechSecondary), "mech_secondary.txt");
  EXPECT_EQ(weaponName(w.walkDeathWeapon), "walk_death.txt");

  // Applying the mech data again refills every list (the Grisk meter's once the spawn has
  // filled it) and both secondaries in place.
  ASSERT_TRUE(w.griskMeter.loadWeapons("machine_weapons.txt", w.creation));
  // Drops what the loads recorded, so that the comparison below sees the reload alone.
  refilled().clear();
  w.reloadWeaponLists();
  // The order is walker list, Grisk meter, jet list, then the jet's secondary before the walker's.
  // The lists still come from the settings blocks, the rest from the weapons file.
  const std::vector<std::string> expected = {"s1.txt->s1.txt", "s3.txt->s3.txt", "g.txt->g.txt", "sp.txt->sp.txt",
                                             "plane_secondary.txt->plane_secondary.txt",
                                             "mech_secondary.txt->mech_secondary.txt"};
  EXPECT_EQ(refilled(), expected);
  // The project data only borrows the blocks, which the settings list deletes on the next line;
  // the pointers go first so that none outlives its block.
  getProjData()->PlayerWeaponsParamBlock = getProjData()->PlayerPlaneWeaponsParamBlock = nullptr;
  settings.deleteAllItems();
}

// The mech data can be applied before the weapons exist. The call must then neither refill nor
// load anything.
TEST_F(VadadWeaponSetTest, ReloadingBeforeTheWeaponsAreLoadedDoesNothing) {
  weapons->reloadWeaponLists();
  EXPECT_TRUE(refilled().empty());
  EXPECT_EQ(weapons->mechList.count, 0);
}

// Three sources are tried in turn, and 0 means that a source says nothing. The mission's allowance
// counts in single player only: the same 4 and 6 that win in the first row lose to the level's 7
// and 8 in multiplayer. With no source left, the weapon keeps its own 10.
TEST_F(WeaponSetLoadTest, SecondaryAmmunitionFollowsTheMissionThenTheLevel) {
  struct Case {
    const char* what;
    std::int32_t gameType;
    std::int32_t planeAllowance, mechAllowance;
    std::int32_t planeOverride, mechOverride;
    std::int32_t planeShots, mechShots;
  };
  // The fake weapons hold 10 shots a magazine of their own.
  const Case cases[] = {
      {"single player: the mission's allowance", 0, 4, 6, 7, 8, 4, 6},
      {"single player without allowance: the level's", 0, 0, 0, 7, 8, 7, 8},
      {"multiplayer: the level's even with an allowance", 1, 4, 6, 7, 8, 7, 8},
      {"neither: the weapon's own", 0, 0, 0, 0, 0, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    getMultiplayerInfo()->gameType = c.gameType;
    // Slot 0 holds the jet's allowance and slot 1 the walker's.
    feLink().MissileAllowance[0] = c.planeAllowance;
    feLink().MissileAllowance[1] = c.mechAllowance;
    getWorldMgr()->d_planeSecondaryWeaponAmmo = c.planeOverride;
    getWorldMgr()->d_mechSecondaryWeaponAmmo = c.mechOverride;
    // The amounts are applied while loading, so every row needs a new weapon set; changing them
    // afterwards would not show.
    weapons = std::make_unique<CVadadWeaponSet>(nullptr, &fake);
    weapons->creation = fakeCreation();
    weapons->loadWeapons();
    std::int32_t plane = 0, mech = 0;
    ASSERT_TRUE(weapons->planeSecondary->getShotsPerMagazine(&plane));
    ASSERT_TRUE(weapons->mechSecondary->getShotsPerMagazine(&mech));
    EXPECT_EQ(plane, c.planeShots);
    EXPECT_EQ(mech, c.mechShots);
  }
  // These settings are shared by the whole program and would otherwise carry over to later tests.
  getMultiplayerInfo()->gameType = 0;
  getWorldMgr()->d_planeSecondaryWeaponAmmo = getWorldMgr()->d_mechSecondaryWeaponAmmo = 0;
}

// The weapons file here names only the lists. The secondaries, the death weapons and the contact
// weapon stay null, and the steps that use them have to check for that in every move mode.
TEST_F(WeaponSetLoadTest, MissingWeaponsStayNullAndEveryStepRunsWithoutThem) {
  std::snprintf(mechData.WeaponsFile, sizeof(mechData.WeaponsFile), "%s", "lists_only.txt");
  weapons->loadWeapons();
  CVadadWeaponSet& w = *weapons;
  EXPECT_EQ(w.mechSecondary, nullptr);
  EXPECT_EQ(w.planeSecondary, nullptr);
  EXPECT_EQ(w.planeDeathWeapon, nullptr);
  EXPECT_EQ(w.walkDeathWeapon, nullptr);
  EXPECT_EQ(w.fallDeathWeapon, nullptr);
  EXPECT_EQ(fake.contact[0], nullptr);
  // Dying, a secondary press and a frame in every mode go on without the missing weapons;
  // the empty secondary only clicks.
  for (std::int32_t mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    fake.pose.moveMode = mode;
    fake.sounds.clear();
    fake.soundsFinished = true;
    w.fireDeathWeapon();
    w.updateDeathWeapons();
    w.fireSecondary();
    w.update();
    // The refusal sounds on foot (0) and as a jet (3), but not during the two changes between them
    // (1 and 2), and then only once.
    const bool clicks = mode == 0 || mode == 3;
    EXPECT_EQ(std::count(fake.sounds.begin(), fake.sounds.end(), CVadadWeaponSet::SFX_REFUSED), clicks ? 1 : 0);
  }
  // Missing secondaries count as full; otherwise a machine without them could never be full.
  EXPECT_TRUE(w.areWeaponsFull());
}

TEST_F(VadadWeaponSetTest, AnEmptyWalkerListBuildsNoTwinPairAndRefusesEverySelection) {
  // No weapons file and no settings block: nothing to load.
  {
    AssertCapture capture;
    weapons->loadWeapons();
  }
  EXPECT_EQ(weapons->mechList.count, 0);
  EXPECT_EQ(weapons->twinWeapon, nullptr);
  press(0, SELECT_BITS[1]);
  weapons->selectWeaponByInput(input);
  EXPECT_EQ(fake.sounds, std::vector<std::int32_t>{CVadadWeaponSet::SFX_REFUSED});
  EXPECT_EQ(weaponBanners(), std::vector<std::uint32_t>{fake.pose.handle});
  // With no weapon to fire, the request must not stay behind: the frame takes it back, so it
  // cannot go off later when a weapon is picked up.
  weapons->requestPrimaryFire();
  weapons->update();
  EXPECT_EQ(weapons->fireRequest, CVadadWeaponSet::FIRE_NONE);
}

// A press and a push do not share one mapping. Pressed, the third action takes index 3 and the
// fourth index 2; pushed, they take 2 and 3. A push also counts only if the actions were let go
// before.
TEST_F(VadadWeaponSetTest, SelectionActionsPickTheirIndexPressedOrPushed) {
  fillList(weapons->mechList, 5);
  struct Case {
    const char* what;
    std::uint32_t held, pressed;
    bool released;  // the update saw every selection action let go before
    std::int32_t selected;
  };
  const Case cases[] = {
      {"first pressed", 0, SELECT_BITS[0], false, 0},
      {"second pressed", 0, SELECT_BITS[1], false, 1},
      {"third pressed", 0, SELECT_BITS[2], false, 3},
      {"fourth pressed", 0, SELECT_BITS[3], false, 2},
      {"third pushed", SELECT_BITS[2], 0, true, 2},
      {"fourth pushed", SELECT_BITS[3], 0, true, 3},
      {"second pushed", SELECT_BITS[1], 0, true, 1},
      {"pushed while still held from before", SELECT_BITS[1], 0, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No action picks index 4, so a selection always shows as a change, and a 4 afterwards means
    // that nothing was selected.
    weapons->mechList.next = 4;
    weapons->selectionReleased = c.released ? 1 : 0;
    fake.sounds.clear();
    press(c.held, c.pressed);
    weapons->selectWeaponByInput(input);
    EXPECT_EQ(weapons->mechList.next, c.selected);
    // The switch waits for the animation: the current weapon is still the first.
    EXPECT_EQ(weapons->mechList.current, 0);
    const bool changed = c.selected != 4;
    EXPECT_EQ(fake.sounds, changed ? std::vector<std::int32_t>{CVadadWeaponSet::SFX_SELECTED} : std::vector<std::int32_t>{});
  }
  EXPECT_TRUE(weaponBanners().empty());
}

// The update sets selectionReleased when no selection action is pushed and clears it while one is.
// This keeps a push held over several frames from selecting again and again.
TEST_F(VadadWeaponSetTest, APushSelectsOnceUntilTheActionsAreLetGo) {
  fillList(weapons->mechList, 4);
  press(0);
  weapons->update();  // nothing pushed: released
  press(SELECT_BITS[1]);
  weapons->selectWeaponByInput(input);
  EXPECT_EQ(weapons->mechList.next, 1);
  // Put back by hand, so that a second selection by the same push would be noticed.
  weapons->mechList.next = 0;
  weapons->update();  // still pushed
  EXPECT_EQ(weapons->selectionReleased, 0);
  weapons->selectWeaponByInput(input);
  EXPECT_EQ(weapons->mechList.next, 0);
  // A push short of 450 counts as let go.
  press(SELECT_BITS[1], 0, 449.0f);
  weapons->update();
  EXPECT_EQ(weapons->selectionReleased, 1);
  // The limit itself counts as pushed: 449 is let go, 450 is not.
  press(SELECT_BITS[1], 0, 450.0f);
  weapons->update();
  EXPECT_EQ(weapons->selectionReleased, 0);
}

// Refused means that next stays where it was, with one sound and one banner. The third action
// pressed asks for index 3, which is past the end of the walker's three weapons and of the jet's
// single one.
TEST_F(VadadWeaponSetTest, ARefusedSelectionShowsTheBannerAndPlaysTheRefusal) {
  fakes()["b.txt"].empty = true;
  fillList(weapons->mechList, 3);
  struct Case {
    const char* what;
    std::uint32_t pressed;
    std::int32_t moveMode;
  };
  const Case cases[] = {
      {"a weapon without ammunition", SELECT_BITS[1], 0},
      {"an index past the list", SELECT_BITS[2], 0},
      {"the jet's list past its end", SELECT_BITS[2], 3},
  };
  fillList(weapons->planeList, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.pose.moveMode = c.moveMode;
    fake.sounds.clear();
    weaponBanners().clear();
    press(0, c.pressed);
    weapons->selectWeaponByInput(input);
    EXPECT_EQ(weapons->mechList.next, 0);
    EXPECT_EQ(fake.sounds, std::vector<std::int32_t>{CVadadWeaponSet::SFX_REFUSED});
    EXPECT_EQ(weaponBanners(), std::vector<std::uint32_t>{fake.pose.handle});
  }
}

// On foot the hands must first change the weapon, so next and current stay apart until the
// animation asks for the reselect. The jet has nothing to wait for and commits in the same call.
TEST_F(VadadWeaponSetTest, TheJetSwitchesAtOnceTheWalkerAfterItsAnimation) {
  fillList(weapons->mechList, 3);
  fillList(weapons->planeList, 3);
  // Cycling the walker only picks the next weapon.
  weapons->cycleWeapon();
  EXPECT_EQ(weapons->mechList.next, 1);
  EXPECT_EQ(weapons->mechList.current, 0);
  // The jet takes it at once, by cycling and by a selection.
  fake.pose.moveMode = 3;
  weapons->cycleWeapon();
  EXPECT_EQ(weapons->planeList.current, 1);
  // The fourth action pressed stands for index 2, which is c.txt.
  press(0, SELECT_BITS[3]);
  weapons->selectWeaponByInput(input);
  EXPECT_EQ(weapons->planeList.current, 2);
  EXPECT_EQ(weaponName(fake.currentPlane), "c.txt");
  // One sound each for the walker's cycling, the jet's cycling and the jet's selection.
  EXPECT_EQ(fake.sounds, (std::vector<std::int32_t>{12, 12, 12}));
  // Back on foot, the walker's switch animation asks for the reselect and the frame applies it.
  fake.pose.moveMode = 0;
  fake.events.clear();
  // The walker's next is still 1 from the first cycling while current is 0, so this frame raises
  // the event for the switch but leaves current alone.
  weapons->update();
  EXPECT_EQ(fake.events, std::vector<std::int32_t>{11});
  // Set by hand in place of the animation. The next frame commits the selection, tells the machine
  // and clears the request, so it is applied once.
  weapons->reselectRequest = 1;
  weapons->update();
  EXPECT_EQ(weapons->mechList.current, 1);
  EXPECT_EQ(weapons->reselectRequest, 0);
  EXPECT_EQ(weaponName(fake.currentMech), "b.txt");
}

// On foot, or changing to it, the hand comes from the current index: 2 at meleeIndex, 3 at
// twinIndex, 0 for the rest. As a jet it is 0 even with the melee weapon current in the walker's
// list, and while changing to the jet it is left alone.
TEST_F(VadadWeaponSetTest, TheHandFollowsTheWeaponAndTheMeleeWeaponIsLiveOnlyInHand) {
  // a.txt, the melee weapon, the twin pair.
  std::int32_t index = -1;
  CVadadWeaponList& list = weapons->mechList;
  list.addWeapon("a.txt", weapons->creation, &index);
  list.addWeapon("blade.txt", weapons->creation, &index);
  list.addWeapon("right.txt", weapons->creation, &index);
  list.meleeIndex = 1;
  list.twinIndex = 2;
  ASSERT_NE(melee(), nullptr);
  struct Case {
    const char* what;
    std::int32_t moveMode, current, handBefore, hand;
  };
  const Case cases[] = {
      {"walker, gun", 0, 0, 2, 0},
      {"walker, melee weapon", 0, 1, 0, 2},
      {"walker, twin pair", 0, 2, 0, 3},
      {"changing to the walker, melee weapon", 2, 1, 0, 2},
      {"jet", 3, 1, 2, 0},
      {"changing to the jet: the hand stays", 1, 1, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.pose.moveMode = c.moveMode;
    list.current = list.next = c.current;
    // The hand before differs from the expected one in all rows but the last, so a reselect that
    // did nothing would be noticed.
    weapons->setHandMode(c.handBefore);
    weapons->reselectCurrentWeapon();
    EXPECT_EQ(weapons->handMode, c.hand);
    // The active flag has to go off as well as on, which is why rows that start with the melee
    // hand end without it.
    EXPECT_EQ(melee()->active, c.hand == CVadadWeaponSet::HAND_MELEE ? 1 : 0);
  }
}

// The primary posts request 3 for the twin pair and 1 otherwise. The secondary asks the secondary
// weapon, except with the melee weapon in hand on foot, where it posts the strike, 4, instead. The
// hand alone is not enough: as a jet the left-over melee hand is ignored.
TEST_F(VadadWeaponSetTest, FireRequestsFollowTheHand) {
  struct Case {
    const char* what;
    std::int32_t moveMode, hand;
    std::int32_t primary;                 // the request a primary press posts
    std::int32_t secondary;               // the request a secondary press posts
    std::uint8_t secondaryRequest;        // whether it asks the secondary weapon
    std::int32_t meleeState;              // the melee weapon's sequencer after it
  };
  const Case cases[] = {
      {"guns", 0, 0, 1, 0, 1, CMeleeAttackSequencer::IDLE},
      {"twin pair", 0, 3, 3, 0, 1, CMeleeAttackSequencer::IDLE},
      {"melee weapon in hand: a strike", 0, 2, 1, 4, 0, CMeleeAttackSequencer::IDLE},
      {"jet with the melee hand left over", 3, 2, 1, 0, 1, CMeleeAttackSequencer::IDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.pose.moveMode = c.moveMode;
    weapons->handMode = c.hand;
    weapons->fireRequest = 0;
    weapons->secondaryFireRequest = 0;
    weapons->requestPrimaryFire();
    EXPECT_EQ(weapons->fireRequest, c.primary);
    // A posted request alone makes the set busy, before any frame has acted on it.
    EXPECT_FALSE(weapons->isIdle());
    weapons->fireRequest = 0;
    EXPECT_TRUE(weapons->isIdle());
    weapons->fireSecondary();
    EXPECT_EQ(weapons->fireRequest, c.secondary);
    EXPECT_EQ(weapons->secondaryFireRequest, c.secondaryRequest);
    // A strike presses the melee weapon: its next advance starts the first blow.
    melee()->sequencer.advance(20, false);
    EXPECT_EQ(melee()->sequencer.state, c.secondary == 4 ? CMeleeAttackSequencer::FIRST_BLOW : c.meleeState);
    // Back to idle, so a blow begun in one row does not run on into the next.
    melee()->sequencer = CMeleeAttackSequencer{};
  }
}

// What the idle walker asks before it lets the controls move it: only the third blow holds it.
TEST_F(VadadWeaponSetTest, OnlyTheThirdBlowCountsAsTheHandWeaponsThirdBlow) {
  ASSERT_NE(melee(), nullptr);
  // Relies on the states being numbered in a row from the first blow to the return.
  for (std::int32_t state = CMeleeAttackSequencer::FIRST_BLOW; state <= CMeleeAttackSequencer::RETURN; ++state) {
    SCOPED_TRACE(state);
    melee()->sequencer.state = state;
    EXPECT_EQ(weapons->isHandWeaponInThirdBlow(), state == CMeleeAttackSequencer::THIRD_BLOW);
  }
  melee()->sequencer = CMeleeAttackSequencer{};
}

TEST_F(VadadWeaponSetTest, PickupsRefillOrAddAndSayWhichOnTheRadio) {
  getProjData()->comsSampleFolder[0] = 0;
  std::snprintf(getProjData()->Language, sizeof(getProjData()->Language), "%s", "english");
  fakes()["cannon.txt"] = {"", 3, 10, false, false, 40, "Cannon.wav"};
  fakes()["silent.txt"] = {"", 3, 10, false, false, 60, ""};
  TPickupType cannon;
  std::snprintf(cannon.weaponName, sizeof(cannon.weaponName), "%s", "cannon.txt");
  TPickupType silent;
  std::snprintf(silent.weaponName, sizeof(silent.weaponName), "%s", "silent.txt");

  weapons->givePickupWeapon(false, cannon);
  ASSERT_EQ(weapons->mechList.count, 1);
  WeaponDesc* held = weapons->mechList.weapons[0];
  // Emptied down to one shot and no spare magazine, so the full ammunition below can only come
  // from the second pickup.
  held->elements[0]->shotsLeft = 1;
  held->elements[0]->spareMagazines = 0;
  weapons->givePickupWeapon(false, cannon);  // the same name: a refill
  EXPECT_EQ(weapons->mechList.count, 1);
  EXPECT_TRUE(held->isAmmoFull());
  // The flag chooses the jet's list. The weapon is added like any other; only its missing sample
  // keeps the radio quiet.
  weapons->givePickupWeapon(true, silent);  // no sample: no message
  EXPECT_EQ(weapons->planeList.count, 1);

  // Three pickups make two messages. The text tells them apart, 50 for the cannon added and 90 for
  // the cannon refilled, while the sample is the same.
  ASSERT_EQ(radioRequests().size(), 2u);
  EXPECT_EQ(radioRequests()[0].textId, 50);
  EXPECT_EQ(radioRequests()[1].textId, 90);
  for (const TRadioRequest& r : radioRequests()) {
    EXPECT_EQ(r.type, ComsRequest::TYPE_VITAL);
    EXPECT_EQ(r.sample, "data\\coms\\samples\\english\\Cannon.wav");
  }

  // Ammunition from a crate: always said, whatever was added.
  radioRequests().clear();
  weapons->addWeaponAmmo(0.5f);
  ASSERT_EQ(radioRequests().size(), 1u);
  EXPECT_EQ(radioRequests()[0].textId, 166);
  EXPECT_EQ(radioRequests()[0].sample, "data\\coms\\samples\\english\\AmmoIncreased.wav");
}

// At 20 weapons a new name is neither added nor a refill, so there is nothing to announce,
// although this weapon does have a sample.
TEST_F(VadadWeaponSetTest, APickupForAFullListChangesNothingAndSaysNothing) {
  fakes()["extra.txt"] = {"", 3, 10, false, false, 40, "Extra.wav"};
  fillList(weapons->mechList, 20);
  TPickupType extra;
  std::snprintf(extra.weaponName, sizeof(extra.weaponName), "%s", "extra.txt");
  weapons->givePickupWeapon(false, extra);
  EXPECT_EQ(weapons->mechList.count, 20);
  EXPECT_TRUE(radioRequests().empty());
}

TEST_F(VadadWeaponSetTest, WeaponsAreFullOnlyWhenEveryListAndSecondaryIs) {
  fillList(weapons->mechList, 2);
  fillList(weapons->planeList, 1);
  // Only the walker's secondary is made. The jet's stays null and must not keep the set from being
  // full.
  weapons->mechSecondary = weapons->creation.create("ms.txt", weapons->creation);
  EXPECT_TRUE(weapons->areWeaponsFull());
  struct Case {
    const char* what;
    WeaponDesc* weapon;
  };
  const Case cases[] = {{"a walker weapon", weapons->mechList.weapons[1]},
                        {"a jet weapon", weapons->planeList.weapons[0]},
                        {"the walker's secondary", weapons->mechSecondary}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A single missing shot is enough. The full load given afterwards also restores the weapon for
    // the next row, so each row tests one weapon alone.
    c.weapon->elements[0]->shotsLeft -= 1;
    EXPECT_FALSE(weapons->areWeaponsFull());
    weapons->addWeaponAmmo(1.0f);
    EXPECT_TRUE(weapons->areWeaponsFull());
  }
}

// The zoom runs linearly from a push of 100 to 500, up to the weapon's maximum of 2. A push of 300
// is (300 - 100) / 400 = half way and gives 1; below 100 it stays 0 instead of turning negative.
TEST_F(VadadWeaponSetTest, CameraZoomGrowsWithTheFreeAimPush) {
  fakes()["scope.txt"].maxCameraZoom = 2.0f;
  std::int32_t index = -1;
  weapons->mechList.addWeapon("scope.txt", weapons->creation, &index);
  const struct {
    float push, zoom;
  } cases[] = {{0.0f, 0.0f}, {99.0f, 0.0f}, {100.0f, 0.0f}, {300.0f, 1.0f}, {500.0f, 2.0f}};
  for (const auto& c : cases) {
    press(FREE_AIM_BIT, 0, c.push);
    EXPECT_FLOAT_EQ(weapons->getCameraZoom(), c.zoom) << "push " << c.push;
  }
}

TEST_F(VadadWeaponSetTest, HudNamesComeFromTheListOfTheMachinesMode) {
  fillList(weapons->mechList, 2);
  fillList(weapons->planeList, 3);
  weapons->mechList.meleeIndex = 1;
  // The jet's current weapon is still the first, a.txt, so c.txt in the jet rows shows that its
  // name is taken from next.
  weapons->planeList.next = 2;  // selected, not yet current
  struct Case {
    const char* what;
    std::int32_t moveMode, transformState, mechCurrent;
    std::string name;
  };
  // The transform state matters in mode 1, where 1 means the jet's list and 0 still the walker's.
  // The left hand's name replaces the melee weapon's only in plain walking; in mode 2 the list's
  // own b.txt is shown.
  const Case cases[] = {
      {"walker", 0, 0, 0, "a.txt"},
      {"walker with the melee weapon: the left hand's", 0, 0, 1, "left hand"},
      {"changing to the walker with the melee weapon", 2, 0, 1, "b.txt"},
      {"changing modes, not to the jet", 1, 0, 0, "a.txt"},
      {"changing to the jet", 1, 1, 0, "c.txt"},
      {"jet", 3, 0, 0, "c.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.pose.moveMode = c.moveMode;
    fake.pose.transformState = c.transformState;
    weapons->mechList.current = c.mechCurrent;
    const char* name = weapons->getCurrentWeaponName();
    EXPECT_EQ(std::string(name ? name : "(null)"), c.name);
  }
}

TEST_F(VadadWeaponSetTest, TheDeathWeaponFitsHowTheMachineDies) {
  weapons->planeDeathWeapon = weapons->creation.create("plane_death.txt", weapons->creation);
  weapons->walkDeathWeapon = weapons->creation.create("walk_death.txt", weapons->creation);
  weapons->fallDeathWeapon = weapons->creation.create("fall_death.txt", weapons->creation);
  // Base point 0 above ground at 0 with no offset; a fall needs more than 3 m (300 units).
  struct Case {
    const char* what;
    std::int32_t moveMode;
    float height;
    bool onObject;
    const char* weapon;
  };
  // Height decides only on foot and while changing to the jet. The limit is exclusive: 300 is
  // still a walking death, 301 a fall. Standing on an object counts as a fall even at height 0,
  // and modes 2 and 3 take the jet's weapon at any height.
  const Case cases[] = {
      {"walking on the ground", 0, 0.0f, false, "walk_death.txt"},
      {"walking, just at the limit", 0, 300.0f, false, "walk_death.txt"},
      {"walking in the air", 0, 301.0f, false, "fall_death.txt"},
      {"standing on an object", 0, 0.0f, true, "fall_death.txt"},
      {"changing to the jet on the ground", 1, 0.0f, false, "walk_death.txt"},
      {"changing to the walker", 2, 0.0f, false, "plane_death.txt"},
      {"jet", 3, 0.0f, false, "plane_death.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.pose.moveMode = c.moveMode;
    fake.pose.position = Vector3(5000.0f, 5000.0f, c.height);
    fake.pose.groundHeight = 0.0f;
    fake.pose.standingOnObject = c.onObject;
    EXPECT_EQ(weaponName(weapons->chooseDeathWeapon(fake.pose)), c.weapon);
  }
  // The shot goes from the base point 100 units ahead.
  fake.pose.moveMode = 3;
  fake.pose.position = Vector3(5000.0f, 5000.0f, 800.0f);
  // The base point is the position less the offset, 800 - 50 = 750. The target lies 100 units
  // along the front vector, so y goes from 5000 to 5100 and the height stays.
  fake.pose.offset = Vector3(0.0f, 0.0f, 50.0f);
  fake.pose.front = Vector3(0.0f, 1.0f, 0.0f);
  weapons->fireDeathWeapon();
  WeaponDesc* w = weapons->planeDeathWeapon;
  expectNear(w->launchPosition, Vector3(5000.0f, 5000.0f, 750.0f));
  Vector3 target;
  w->elements[0]->getTargeting()->getTargetPosition(target);
  expectNear(target, Vector3(5000.0f, 5100.0f, 750.0f));
}

}  // namespace vadad_weapon_set_test
