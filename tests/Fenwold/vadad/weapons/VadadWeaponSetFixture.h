/*
 * Puts a weapon set to work on a fake machine whose answers are plain fields and whose calls are
 * written down. A test changes the fake's pose or the input, calls the weapon set, then reads the
 * recorded sounds, events and weapons. The pose points to the fixture's mech data, controls and
 * input, so a change to any of them counts from the next call on. Radio requests and banners go to
 * global lists instead, which SetUp empties before each test.
 */
#pragma once
// The player machine's weapon set on the weapons' test world, over a machine of plain values
// that records what the weapon set does to it. Radio requests and weapon banners are
// recorded by this test program's own definitions of RequestMessage and HudShowWeaponBanner.
#include "VadadWeaponsFixture.h"

#include "Fenwold/hud/ComsManager.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/MechData.h"
#include "Fenwold/vadad/weapons/MeleeWeapon.h"
#include "Fenwold/vadad/VadadControls.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"

#include <string>
#include <vector>

namespace vadad_weapons_test {

// A radio request as the weapon set made it.
struct TRadioRequest {
  std::uint32_t type;
  std::int32_t textId;
  std::string sample;
  float x, y;
  std::int32_t wrapWidth;
};
// Only declared here: a program that includes this header must define both lists, together with
// the two functions that fill them.
std::vector<TRadioRequest>& radioRequests();
std::vector<std::uint32_t>& weaponBanners();

inline void expectNear(const Vector3& a, const Vector3& b, float tolerance = 0.01f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Stands between the weapon set and the machine. Calls that ask something return a field the test
// can set beforehand; calls that do something append to a list, raise a counter or store the
// pointers handed over.
class FakeWeaponMachine : public CVadadWeaponMachine {
 public:
  // The whole pose is copied out at each call, so a test may edit it between two calls but not
  // during one.
  void readPose(TVadadWeaponPose* out) override { *out = pose; }
  void raiseAnimationEvent(std::int32_t id) override { events.push_back(id); }
  // The hold flag is folded into the sign: state 3 held is recorded as -3, not held as 3. State 0
  // reads the same either way.
  void requestMeleeAnimation(std::int32_t state, bool hold) override { meleeAnimations.push_back(hold ? -state : state); }
  void startSecondaryWeaponAction() override { ++secondaryActions; }
  void storeRecoil(std::uint32_t, std::int32_t) override {}
  void closeSecondaryWeaponLater() override {}
  const char* leftHandWeaponName() override { return "left hand"; }
  std::int32_t playSound(std::int32_t id, const Vector3&) override {
    sounds.push_back(id);
    // Handles count up from 1, so no two sounds share one and 0 is not handed out.
    return nextSoundHandle++;
  }
  bool soundFinished(std::int32_t) override { return soundsFinished; }
  bool playHint(std::int32_t id, const char*) override {
    hints.push_back(id);
    return hintsPlay;
  }
  bool isPickupInRange() override { return pickupInRange; }
  // Hands out the byte itself, so a mark that the weapon set writes is still there at the next
  // call.
  std::uint8_t& pickupHintGiven() override { return pickupHint; }
  std::uint8_t& secondaryHintGiven() override { return secondaryHint; }
  void setAutoAimParams(const TAutoAim&) override { ++autoAimChanges; }
  void currentWeaponsChanged(WeaponDesc* mech, WeaponDesc* plane) override {
    currentMech = mech;
    currentPlane = plane;
  }
  void setContactWeapons(WeaponDesc* jet, WeaponDesc* gso) override {
    contact[0] = jet;
    contact[1] = gso;
  }

  TVadadWeaponPose pose;
  std::vector<std::int32_t> events, meleeAnimations, sounds, hints;
  std::int32_t nextSoundHandle = 1;
  bool soundsFinished = false;
  bool hintsPlay = true;
  bool pickupInRange = false;
  std::uint8_t pickupHint = 0, secondaryHint = 0;
  std::int32_t secondaryActions = 0, autoAimChanges = 0;
  WeaponDesc* currentMech = nullptr;
  WeaponDesc* currentPlane = nullptr;
  WeaponDesc* contact[2] = {nullptr, nullptr};
};

// Input bits of the actions the weapon set reads.
constexpr std::uint32_t SELECT_BITS[4] = {1u << 0, 1u << 1, 1u << 2, 1u << 3};
constexpr std::uint32_t FIRE_BIT = 1u << 4;
constexpr std::uint32_t PLANE_FIRE_BIT = 1u << 5;
constexpr std::uint32_t FREE_AIM_BIT = 1u << 6;

class VadadWeaponSetTest : public VadadWeaponsTest {
 protected:
  // The weapon set's melee object is of this kind, so the factory has to know it before a set is
  // built.
  void registerFactoryKinds() override { ASSERT_TRUE(MeleeWeapon::registerWithFactory()); }
  void SetUp() override {
    VadadWeaponsTest::SetUp();
    radioRequests().clear();
    weaponBanners().clear();
    AnimalVadad* vadad = machine();
    ASSERT_NE(vadad, nullptr);
    mechData.WorldUnitsPerMeter = 100.0f;
    mechData.WalkingCollisionCylinderHeight = 3.0f;
    mechData.MeleeAttackCollisionLength = 2.0f;
    mechData.UseSecondariesTotalDamage = 500;
    // The actions are tied to the input by these masks: the weapon set looks up an action's mask
    // and tests the input's bits with it. Each action gets a bit of its own, so tests can press
    // them separately.
    std::uint32_t* mask = controls.mask;
    for (int i = 0; i < 4; ++i) mask[VC_SELECT_WEAPON_1 + i] = SELECT_BITS[i];
    mask[VC_FIRE_PRIMARY] = FIRE_BIT;
    mask[VC_PLANE_FIRE_PRIMARY] = PLANE_FIRE_BIT;
    mask[VC_FREE_AIM] = FREE_AIM_BIT;
    TVadadWeaponPose& p = fake.pose;
    p.handle = vadad->getResourceHandle();
    p.mechData = &mechData;
    p.controls = &controls;
    p.input = &input;
    p.frameTimeMs = 20;
    p.position = Vector3(1000.0f, 1000.0f, 300.0f);
    // All mounts lie in one point, with the aim point 1000 units ahead along x, so directions are
    // easy to work out.
    p.rightMount = p.leftMount = p.launchPoint = p.position;
    p.aimPoint = p.position + Vector3(1000.0f, 0.0f, 0.0f);
    // There is no brain behind this set; what it needs from the machine comes through the fake.
    // The creation is replaced before anything is loaded, so its weapons are fakes too.
    weapons = std::make_unique<CVadadWeaponSet>(nullptr, &fake);
    weapons->creation = fakeCreation();
  }
  void TearDown() override {
    // The weapon set goes first, while the base fixture's world is still up.
    weapons.reset();
    VadadWeaponsTest::TearDown();
  }

  // Held actions pushed that far; pressed ones only pressed (no push); the rest released.
  void press(std::uint32_t held, std::uint32_t pressed = 0, float strength = 500.0f) {
    input.reset();
    input.m_held0 = held;
    input.m_pressed0 = pressed;
    // A held bit gets the given push, a bit that is only pressed gets 0, so pressed and pushed can
    // be tested apart.
    for (std::uint32_t bit = 0; bit < 31; ++bit)
      input.m_analog0[bit] = (held & (1u << bit)) ? strength : 0.0f;
  }
  // Fills a list through its pickups: files a.txt, b.txt, ... (none of them marked).
  void fillList(CVadadWeaponList& list, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
      std::int32_t index = -1;
      // Index 0 gives a.txt and index 19 gives t.txt; the names stay letters up to n = 26.
      const std::string name = std::string(1, static_cast<char>('a' + i)) + ".txt";
      list.addWeapon(name.c_str(), weapons->creation, &index);
    }
  }
  // The set keeps a reference to its melee object rather than a pointer, so it is looked up at
  // each call; the result is null if the lookup leaves it unset.
  MeleeWeapon* melee() {
    MeleeWeapon* m = nullptr;
    weapons->acquireMeleeObject(weapons->meleeObject, &m);
    return m;
  }

  CMechData mechData;
  CVadadControlRecord controls;
  CInputMap input;
  FakeWeaponMachine fake;
  // Declared last and so destroyed first, before the fake and the records it works on.
  std::unique_ptr<CVadadWeaponSet> weapons;
};

}  // namespace vadad_weapons_test
