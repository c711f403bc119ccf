// The weapon panes: the carousel sliding forward to the selection, one-weapon lists, the
// ammunition bars and readout, the list switch of a transformation and an empty list.
#include "HudElementsFixture.h"

#include "Fenwold/hud/HudWeaponPanes.h"
#include "Fenwold/vadad/weapons/VadadWeaponList.h"
#include "weapons/ElementController.h"
#include "weapons/ElementKinds.h"
#include "weapons/WeaponDesc.h"
#include "weapons/WeaponsCreator.h"

#include <new>

namespace hud_weapon_panes_test {

using namespace hud_elements_test;
using overlay_recorder::Call;

// Feeds made-up weapon lists to a HudWeaponPanes and checks what it draws. SetUp points the
// described machine at the fixture's lists, mech and jet. After that a frame is update followed by
// render, and frameOf returns the calls recorded in between. The tests pick those calls out by
// page and sprite number and also read the panes' own fields. Slides and fades carry on from one
// frame to the next, so a test that needs a settled picture runs many frames first.
class HudWeaponPanesTest : public HudElementsTest {
 protected:
  void SetUp() override {
    HudElementsTest::SetUp();
    // The game logic of the project data started the weapon pools.
    panes.init(&frame);
    auto& m = overlay_recorder::machine();
    m.hasWeapons = true;
    // The machine gets the addresses of the lists, so a later change to mech or jet shows up in
    // the next frame without setting the machine again.
    m.weapons.mech = &mech;
    m.weapons.jet = &jet;
    m.weapons.name = "Lock-on Lancer";
    m.weapons.infoText = "hold to lock";
    m.state.transformState = 0;
  }
  void TearDown() override {
    panes.free();
    mech.clear();
    jet.clear();
    HudElementsTest::TearDown();
  }

  // A weapon with its icon, shots in the magazine and magazines in all.
  static WeaponDesc* weapon(std::int32_t icon, std::int32_t shots = 10, std::int32_t magazines = 3) {
    auto* w = new (allocateWeaponDesc(sizeof(WeaponDesc))) WeaponDesc;
    auto* e = new Element_PROJECTILE;
    auto* controller = new LinearController;
    controller->targeting = new SetDirectionTargeting;
    e->controller = controller;
    e->TotalMagazines = magazines;
    e->spareMagazines = magazines;
    // The magazine size is fixed at 20, so a full load is 20 times the magazines: 40 for a weapon
    // made with 2.
    e->ShotsPerMagazine = 20;
    e->NumberElementsPerShot = 1;
    e->createShotRecords();
    e->reload(false);
    // Set after reload, so that the requested count stands whatever reload put in the magazine.
    e->shotsLeft = shots;
    w->elements[0] = e;
    w->uniqueWeaponIconID = icon;
    return w;
  }
  // Icons are numbered on from firstIcon, so an icon tells which weapon was drawn: fill(jet, 2, 5)
  // gives icons 5 and 6.
  static void fill(CVadadWeaponList& list, std::int32_t count, std::int32_t firstIcon) {
    for (std::int32_t i = 0; i < count; ++i) list.weapons[i] = weapon(firstIcon + i);
    list.count = count;
    list.current = 0;
  }
  std::vector<Call> frameOf(std::uint32_t dt = 50) {
    // Without this the result would also hold the calls of earlier frames and the counts would be
    // wrong.
    overlay_recorder::calls().clear();
    panes.update(&vadad);
    panes.render(dt);
    return overlay_recorder::calls();
  }
  std::vector<Call> icons(const std::vector<Call>& calls) const {
    // The icon page and the one of cursorPage differ only by the folder in their names, and pageOf
    // matches the whole name.
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.kind == Call::SPRITE && c.page == overlay_recorder::pageOf("data\\hudii\\pips.mtl")) out.push_back(c);
    return out;
  }
  static std::vector<Call> sprites(const std::vector<Call>& calls, std::int32_t sprite, std::int32_t page) {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.kind == Call::SPRITE && c.sprite == sprite && c.page == page) out.push_back(c);
    return out;
  }
  std::int32_t cursorPage() const { return overlay_recorder::pageOf("pips.mtl"); }

  HudWeaponPanes panes;
  CVadadWeaponList mech, jet;
};

TEST_F(HudWeaponPanesTest, TheCarouselOnlySlidesForwardToTheSelection) {
  fill(mech, 5, 1);
  frameOf();
  EXPECT_TRUE(panes.bannerVisible);
  // The ring holds list indices with the selection in slot 1. With weapon 0 of 5 selected, slot 0
  // wraps back to 4.
  EXPECT_EQ(std::vector<std::int32_t>(panes.ring, panes.ring + 4), (std::vector<std::int32_t>{4, 0, 1, 2}));

  // From 2 to 1 the carousel can't step back: it passes 3, 4 and 0 before 1, which makes four
  // slots. Selecting 1 again moves nothing.
  struct Step {
    std::int32_t select;
    float slots;  // how far the carousel slides
  } steps[] = {{2, 2.0f}, {1, 4.0f}, {1, 0.0f}};
  float target = 0.0f;
  for (const Step& s : steps) {
    mech.current = s.select;
    std::int32_t centre = panes.ringCentre, advanced = 0;
    // A hundred frames of 50 ms give 5 s, enough for the longest slide of four slots to finish.
    for (int f = 0; f < 100; ++f) {
      frameOf();
      if (panes.ringCentre != centre) {
        EXPECT_EQ(panes.ringCentre, (centre + 1) % 5);  // one slot at a time, forward
        centre = panes.ringCentre;
        ++advanced;
      }
    }
    // scrollTarget is a running total that isn't wrapped to the list: 2, then 6, then still 6.
    target += s.slots;
    EXPECT_FLOAT_EQ(panes.scrollTarget, target) << s.select;
    EXPECT_EQ(advanced, static_cast<std::int32_t>(s.slots)) << s.select;
    EXPECT_EQ(panes.ringCentre, s.select);
    EXPECT_EQ(panes.ring[1], s.select);
  }
}

TEST_F(HudWeaponPanesTest, OneWeaponFillsEverySlot) {
  fill(mech, 1, 6);
  const std::vector<Call> drawn = icons(frameOf());
  ASSERT_EQ(drawn.size(), 4u);
  for (const Call& c : drawn) EXPECT_EQ(c.sprite, 6);
}

TEST_F(HudWeaponPanesTest, BarsAndReadoutShowTheAmmunition) {
  mech.weapons[0] = weapon(1, 5, 2);        // 5 of 20 x 2
  // With unlimited magazines the capacity is taken from the shots left, so 7 shots read as 7 of 7.
  mech.weapons[1] = weapon(2, 7, 99999);    // unlimited magazines: a full bar
  mech.count = 2;
  mech.current = 1;
  const std::vector<Call> calls = frameOf();
  const std::vector<Call> fills = sprites(calls, 15, cursorPage());
  ASSERT_EQ(fills.size(), 4u);  // ring: 0, 1, 0, 1
  EXPECT_FLOAT_EQ(fills[0].sx, 1.0f);   // weapon 0 never selected yet: its record as made, 1 of 1
  EXPECT_FLOAT_EQ(fills[1].sx, 1.0f);   // 7 of 7
  EXPECT_EQ(panes.current.capacity, 7);
  std::vector<Call> digits;
  for (const Call& c : calls)
    if (c.kind == Call::TEXT && c.page == overlay_recorder::pageOf("data\\hudII\\fonts\\reserve23.tga")) digits.push_back(c);
  ASSERT_EQ(digits.size(), 1u);
  EXPECT_EQ(digits[0].text, "7");

  // Selecting weapon 0 makes the next frame read its ammunition: 20 x 2 gives 40, with 5 left.
  mech.current = 0;
  frameOf();
  EXPECT_EQ(panes.mechRecords[0].capacity, 40);
  EXPECT_FLOAT_EQ(panes.mechRecords[0].shots, 5.0f);

  // The infinite-ammunition sign instead of digits.
  mech.weapons[0]->showInfiniteAmmo = true;
  const std::vector<Call> infinite = frameOf();
  EXPECT_EQ(sprites(infinite, 35, cursorPage()).size(), 1u);
  for (const Call& c : infinite) EXPECT_FALSE(c.kind == Call::TEXT && c.text == "5");
}

TEST_F(HudWeaponPanesTest, TransformingSwitchesToTheJetListAndTheBannerReturnsAtTheEnd) {
  fill(mech, 3, 1);
  fill(jet, 2, 5);
  // Differs from the mech list's selection of 0, so a centre of 1 shows that the jet list's own
  // selection was taken.
  jet.current = 1;
  for (int f = 0; f < 10; ++f) frameOf();
  EXPECT_EQ(panes.shownList, HudWeaponPanes::SHOWN_MECH);
  EXPECT_FLOAT_EQ(panes.bannerTargetAlpha, 255.0f);

  auto& m = overlay_recorder::machine();
  m.state.transformState = 1;
  frameOf();
  // The switch was pending during the update: the banner fades; the render switched lists.
  EXPECT_FLOAT_EQ(panes.bannerTargetAlpha, 0.0f);
  EXPECT_EQ(panes.shownList, HudWeaponPanes::SHOWN_JET);
  EXPECT_EQ(panes.ringCentre, 1);
  EXPECT_EQ(icons(frameOf())[1].sprite, 6);  // the jet list's current weapon in the middle

  // With moveMode 3 the jet list stays shown once transformState is back at 0.
  m.state.moveMode = 3;
  m.state.transformState = 0;
  frameOf();
  EXPECT_TRUE(panes.bannerVisible);
  EXPECT_FLOAT_EQ(panes.bannerTargetAlpha, 255.0f);
  EXPECT_EQ(panes.shownList, HudWeaponPanes::SHOWN_JET);
}

TEST_F(HudWeaponPanesTest, TheReadoutStaysWhenTheBannerHasGoneAndAnEmptyListShowsNoCarousel) {
  fill(mech, 2, 1);
  for (int f = 0; f < 120; ++f) frameOf();  // 6 s: the banner has faded and gone
  EXPECT_FALSE(panes.bannerVisible);
  std::vector<Call> calls = frameOf();
  EXPECT_TRUE(icons(calls).empty());
  EXPECT_EQ(sprites(calls, 12, cursorPage()).size(), 1u);
  std::vector<std::string> texts;
  for (const Call& c : calls)
    if (c.kind == Call::TEXT) texts.push_back(c.text);
  // The info text is drawn in capitals and 10 is the default shot count. The weapon's name is
  // absent, as the banner has gone.
  EXPECT_EQ(texts, (std::vector<std::string>{"HOLD TO LOCK", "10"}));

  mech.clear();
  // Brings the banner back, so that the missing icons are due to the empty list and not to the
  // fade.
  panes.showBanner();
  calls = frameOf();
  EXPECT_TRUE(icons(calls).empty());
  for (std::int32_t sprite : {18, 14, 15, 16}) EXPECT_TRUE(sprites(calls, sprite, cursorPage()).empty()) << sprite;
  EXPECT_EQ(sprites(calls, 12, cursorPage()).size(), 1u);
}

}  // namespace hud_weapon_panes_test
