// The light-effect pool on the headless device: handles and lists, the parts an effect's
// properties give (hardware light, splat record, tree tint), fading in and out, death
// after the fade, and the per-view splat pass.
#include "Fenwold/flow/GameFlow.h"
#include "Fenwold/lights/LightEffects.h"
#include "LightFixture.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

namespace light_effects_test {

using testing_support::AssertCapture;

namespace {

// Every test starts with a fresh pool of LEVEL_LIGHT_EFFECTS entries on top of the LightTest
// fixture. Tests build properties with point(), turn them into a handle with create(), then look
// at the entry through PeekLightEffect and at the device through deviceLight. New effects are off,
// and time passes only when a test calls UpdateLightEffects.
class LightEffectsTest : public LightTest {
 protected:
  void SetUp() override {
    LightTest::SetUp();
    // The base fixture has to be set up first. ASSERT stops the set-up here if the pool can't be
    // made.
    ASSERT_TRUE(CreateLightEffects(LEVEL_LIGHT_EFFECTS));
  }

  // Baseline for the tests: a point light 50 above height zero with range 400. It sets no fade
  // delays, so an effect made from it is at full strength at once; tests that fade set a delay
  // themselves.
  static LightEffectProperties point(std::uint16_t effects, float r = 0.8f, float g = 0.4f, float b = 0.2f) {
    LightEffectProperties p;
    p.effects = effects;
    p.type = LightEffectType::Point;
    p.position = Vector3(1000, 1000, 50);
    p.diffuse[0] = r, p.diffuse[1] = g, p.diffuse[2] = b;
    p.ambient[0] = p.ambient[1] = p.ambient[2] = 0.1f;
    p.range = 400;
    p.splatMinWidth = p.splatMinHeight = 60;
    return p;
  }

  // A refused creation fails the test but still returns INVALID_LIGHT, so use this only where
  // creation must succeed. Tests of refusals call CreateLightEffect directly.
  static std::uint16_t create(const LightEffectProperties& p) {
    std::uint16_t h = INVALID_LIGHT;
    EXPECT_TRUE(CreateLightEffect(p, &h));
    return h;
  }

  // Reads the light back from the device instead of the entry, which proves that a change was
  // really sent there. The effect must have a hardware light, since pD3DLight is followed without
  // a check.
  static D3DLIGHT8 deviceLight(const LightEffect* e) {
    D3DLIGHT8 l{};
    EXPECT_EQ(DXInterface.ID3DDevice->GetLight(e->pD3DLight->hardwareIndex, &l), D3D_OK);
    return l;
  }

  static float progress(std::uint16_t h) { return PeekLightEffect(h)->fadeProgress; }
};

TEST_F(LightEffectsTest, TheLevelPoolHolds32AndRefusesTheNext) {
  std::vector<std::uint16_t> handles;
  for (std::uint32_t i = 0; i < LEVEL_LIGHT_EFFECTS; ++i)
    handles.push_back(create(point(LIGHTEFFECT_HARDWARE | LIGHTEFFECT_TREECOLOUR)));
  EXPECT_EQ(GetNumLightEffects(), 32u);
  // The odd start value shows that a refused creation leaves the caller's handle as it was.
  std::uint16_t h = 1234;
  EXPECT_FALSE(CreateLightEffect(point(LIGHTEFFECT_TREECOLOUR), &h));
  EXPECT_EQ(h, 1234u);
  // The free list hands out entries in index order at first, then the newest freed first.
  for (std::uint32_t i = 0; i < handles.size(); ++i) EXPECT_EQ(handles[i], i);
  // Freed in the order 7, 20, so the next two creations get 20 and then 7.
  DestroyLightEffect(7, true);
  DestroyLightEffect(20, true);
  EXPECT_EQ(create(point(LIGHTEFFECT_TREECOLOUR)), 20u);
  EXPECT_EQ(create(point(LIGHTEFFECT_TREECOLOUR)), 7u);
}

TEST_F(LightEffectsTest, HandleOfAFreedEntryIsInvalid) {
  const std::uint16_t h = create(point(LIGHTEFFECT_HARDWARE));
  EXPECT_TRUE(IsLightEffectValid(h));
  DestroyLightEffect(h, true);
  EXPECT_FALSE(IsLightEffectValid(h));
  EXPECT_FALSE(IsLightEffectValid(INVALID_LIGHT));
  EXPECT_FALSE(IsLightEffectValid(5));  // never used
  AssertCapture asserts;
  // 40 lies outside the pool of 32 and raises an assertion, while 5 above is in range and just
  // reports false.
  EXPECT_FALSE(IsLightEffectValid(40));
  EXPECT_TRUE(asserts.sawExpression("lightHandle < d_maxLights"));
  // A stale handle is refused by the entry operations, not applied to the free entry.
  asserts.clear();
  // PeekLightEffect still gives access to the freed entry, which is how the next check sees that
  // its on flag was not touched.
  SetLightEffectOn(h, true);
  EXPECT_TRUE(asserts.sawExpression("pEffect->used"));
  EXPECT_FALSE(PeekLightEffect(h)->on);
  DestroyLightEffects();
  EXPECT_FALSE(IsLightEffectValid(0));
}

// Parts that can't work are dropped from the effect's bits, and creation fails only when none is
// left. For example 0x1F loses bits 8 and 16 and keeps the three named parts, whereas bit 8 alone
// leaves nothing and is refused.
TEST_F(LightEffectsTest, PartsThatCannotTakeEffect) {
  const struct {
    const char* name;
    LightEffectProperties properties;
    bool created;
    std::uint16_t effects;  // what took effect
  } cases[] = {
      {"only bit 8", point(LIGHTEFFECT_UNUSED_8), false, 0},
      {"only bit 16", point(LIGHTEFFECT_UNUSED_16), false, 0},
      {"bits 8 and 4", point(LIGHTEFFECT_UNUSED_8 | LIGHTEFFECT_TREECOLOUR), true, LIGHTEFFECT_TREECOLOUR},
      {"every bit", point(0x1F), true, LIGHTEFFECT_HARDWARE | LIGHTEFFECT_LIGHTMAP | LIGHTEFFECT_TREECOLOUR},
      {"directional splat", [] {
         LightEffectProperties p = point(LIGHTEFFECT_LIGHTMAP);
         p.type = LightEffectType::Directional;
         return p;
       }(), false, 0},
      {"custom lightmap beyond the count", [] {
         LightEffectProperties p = point(LIGHTEFFECT_LIGHTMAP | LIGHTEFFECT_TREECOLOUR);
         p.customLightmap = 1;
         // Index 3 is already too high, while the splat record test uses index 2 with success.
         // Only the splat part is lost here; the tree tint remains.
         p.lightmapIndex = 3;
         return p;
       }(), true, LIGHTEFFECT_TREECOLOUR},
      {"spot splat without range", [] {
         LightEffectProperties p = point(LIGHTEFFECT_LIGHTMAP);
         p.type = LightEffectType::Spot;
         p.range = 0;
         return p;
       }(), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AssertCapture asserts;
    std::uint16_t h = INVALID_LIGHT;
    EXPECT_EQ(CreateLightEffect(c.properties, &h), c.created);
    if (c.created) {
      EXPECT_EQ(PeekLightEffect(h)->properties.effects, c.effects);
      DestroyLightEffect(h, true);
    } else {
      // A refusal must leave the handle alone and raise at least one assertion; the exact number
      // is left open.
      EXPECT_EQ(h, INVALID_LIGHT);
      EXPECT_GT(asserts.count(), 0u);
    }
    // Checked after both outcomes: neither a refusal nor a destroyed effect may keep a pool entry
    // or a light.
    EXPECT_EQ(GetNumLightEffects(), 0u);
    EXPECT_EQ(lm->GetNumLights(), 0u);
  }
}

TEST_F(LightEffectsTest, SplatRecordOfPointAndSpotLights) {
  // Channels are clamped and then truncated: 2.0 and 3.0 stop at 255, and 0.5 * 255 = 127.5
  // becomes 127, or 0x7F.
  LightEffectProperties p = point(LIGHTEFFECT_LIGHTMAP, 2.0f, 0.5f, 3.0f);
  const LightEffect* e = PeekLightEffect(create(p));
  EXPECT_EQ(e->lightmap.nearColour, 0xFFFF7FFFu);  // (255, 127, 255)
  EXPECT_EQ(e->lightmap.type, LightMapType::Point);
  EXPECT_EQ(e->lightmap.Map, 1u);
  EXPECT_EQ(e->lightmap.farColour, 0xFF000000u);
  // The widest splat of a point light follows from its range: 400 * 1.75 = 700. The minimum comes
  // straight from the properties.
  EXPECT_FLOAT_EQ(e->lightmap.maxWidth, 400 * 1.75f);
  EXPECT_FLOAT_EQ(e->lightmap.minWidth, 60.0f);

  p.type = LightEffectType::Spot;
  p.direction = Vector3(0, 0, -1);
  p.innerCone = 0.4f, p.outerCone = 0.8f;
  p.customLightmap = 1, p.lightmapIndex = 2;
  e = PeekLightEffect(create(p));
  EXPECT_EQ(e->lightmap.type, LightMapType::Spot);
  EXPECT_EQ(e->lightmap.Map, 2u);
  // For a spot the cone counts as well: tan(0.3) * 400 * 1.75 is about 216.5. The angle 0.3 lies
  // halfway between the half cones 0.2 and 0.4.
  EXPECT_FLOAT_EQ(e->lightmap.maxHeight, std::tan(0.3f) * 400 * 1.75f);
  EXPECT_EQ(e->lightmap.direction.z, -1.0f);
}

// One set of properties serves all three types, so a zero in the table marks a value that the type
// must ignore, such as the position of a directional light or the direction of a point light.
TEST_F(LightEffectsTest, HardwareLightDescriptionPerType) {
  LightEffectProperties p = point(LIGHTEFFECT_HARDWARE);
  p.priority = 1;
  p.direction = Vector3(0, 1, 0);
  p.innerCone = 0.3f, p.outerCone = 0.6f;
  const struct {
    LightEffectType type;
    std::uint32_t d3dType;
    float attenuation1, falloff, theta, phi, range, px, dy;
  } cases[] = {
      {LightEffectType::Directional, D3DLIGHT_DIRECTIONAL, 0, 0, 0, 0, 0, 0, 1},
      {LightEffectType::Point, D3DLIGHT_POINT, 1 / (400 * 0.15f), 0, 0, 0, 400, 1000, 0},
      {LightEffectType::Spot, D3DLIGHT_SPOT, 4.0f / 400, 1, 0.3f, 0.6f, 400, 1000, 1},
  };
  for (const auto& c : cases) {
    p.type = c.type;
    const LightEffect* e = PeekLightEffect(create(p));
    const CLight* d = e->pD3DLight->GetDescPtr();
    EXPECT_EQ(d->Type, c.d3dType);
    EXPECT_FLOAT_EQ(d->Attenuation1, c.attenuation1);
    EXPECT_EQ(d->Attenuation0, 0.0f);
    EXPECT_EQ(d->Attenuation2, 0.0f);
    EXPECT_EQ(d->Falloff, c.falloff);
    EXPECT_EQ(d->Theta, c.theta);
    EXPECT_EQ(d->Phi, c.phi);
    EXPECT_EQ(d->Range, c.range);
    EXPECT_EQ(d->Position[0], c.px);
    EXPECT_EQ(d->Direction[1], c.dy);
    EXPECT_FLOAT_EQ(d->Colour[0], 0.8f);
    EXPECT_FLOAT_EQ(d->AmbientColour[2], 0.1f);
    EXPECT_TRUE(e->pD3DLight->priority);
    EXPECT_FALSE(e->pD3DLight->IsActive());  // off until switched on
  }
}

TEST_F(LightEffectsTest, FadeInScalesTheHardwareLightAndTheSplat) {
  LightEffectProperties p = point(LIGHTEFFECT_HARDWARE | LIGHTEFFECT_LIGHTMAP);
  // Five updates of 100 fill the delay of 500, so each adds 0.2 to the progress.
  p.fadeInDelay = 500;
  const std::uint16_t h = create(p);
  const LightEffect* e = PeekLightEffect(h);
  EXPECT_EQ(e->fadeProgress, 0.0f);
  // The hardware light becomes active as soon as the fade starts, though its progress is still 0.
  SetLightEffectOn(h, true);
  EXPECT_TRUE(e->on);
  EXPECT_TRUE(e->pD3DLight->IsActive());
  EXPECT_EQ(e->state, LightEffect::STATE_FADINGIN);
  for (int step = 1; step <= 5; ++step) {
    SCOPED_TRACE(step);
    UpdateLightEffects(100);
    const float f = e->fadeProgress;
    if (step < 5) {
      EXPECT_NEAR(f, 0.2f * step, 1e-6f);
      // The fade must not end a step early; the last step then has to land on exactly 1, not just
      // near it.
      EXPECT_LT(f, 1.0f);
    } else {
      EXPECT_EQ(f, 1.0f);
      EXPECT_EQ(e->state, 0u);
    }
    const D3DLIGHT8 l = deviceLight(e);
    EXPECT_FLOAT_EQ(l.Diffuse.r, 0.8f * f);
    EXPECT_FLOAT_EQ(l.Diffuse.b, 0.2f * f);
    EXPECT_FLOAT_EQ(l.Ambient.g, 0.1f * f);
    // The splat colour is clamped before it is scaled and truncated after. At the first step 0.8
    // gives 204 * 0.2 = 40.8, stored as 40. Alpha stays at 0xFF throughout.
    const auto channel = [f](float c) { return static_cast<std::uint32_t>(std::min(c * 255.0f, 255.0f) * f); };
    EXPECT_EQ(e->lightmap.nearColour, 0xFF000000u | channel(0.8f) << 16 | channel(0.4f) << 8 | channel(0.2f));
  }
  // An update after the fade has ended must not push the progress past 1.
  UpdateLightEffects(100);
  EXPECT_EQ(e->fadeProgress, 1.0f);
}

TEST_F(LightEffectsTest, SwitchingOnAndOffWithoutDelays) {
  const std::uint16_t h = create(point(LIGHTEFFECT_HARDWARE | LIGHTEFFECT_LIGHTMAP));
  const LightEffect* e = PeekLightEffect(h);
  // Without a fade-in delay the progress is 1 from creation, even before the effect is switched
  // on.
  EXPECT_EQ(e->fadeProgress, 1.0f);
  SetLightEffectOn(h, true);
  EXPECT_TRUE(e->pD3DLight->IsActive());
  SetLightEffectOn(h, false);
  EXPECT_FALSE(e->on);
  EXPECT_FALSE(e->pD3DLight->IsActive());
  // Switching off without a delay drops the progress to 0, so switching on again has to restore it
  // and send the full colour to the device.
  EXPECT_EQ(e->fadeProgress, 0.0f);
  SetLightEffectOn(h, true);
  EXPECT_EQ(e->fadeProgress, 1.0f);
  EXPECT_EQ(deviceLight(e).Diffuse.r, 0.8f);
}

TEST_F(LightEffectsTest, SwitchedOffWithAFadeOutFadesThenStaysValid) {
  LightEffectProperties p = point(LIGHTEFFECT_HARDWARE);
  p.fadeOutDelay = 300;
  const std::uint16_t h = create(p);
  const LightEffect* e = PeekLightEffect(h);
  SetLightEffectOn(h, true);
  SetLightEffectOn(h, false);
  // The effect counts as on while it fades out; the flag and the hardware light go off only when
  // the progress runs out.
  EXPECT_TRUE(e->on);
  UpdateLightEffects(150);
  // 150 of 300 leaves a progress of 0.5, and the device's red is 0.8 * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(e->fadeProgress, 0.5f);
  EXPECT_FLOAT_EQ(deviceLight(e).Diffuse.r, 0.4f);
  UpdateLightEffects(150);
  EXPECT_FALSE(e->on);
  EXPECT_FALSE(e->pD3DLight->IsActive());
  EXPECT_EQ(e->state, 0u);
  // Switching off ends in an idle effect that keeps its handle. Only destroying gives the entry
  // back.
  EXPECT_TRUE(IsLightEffectValid(h));
}

TEST_F(LightEffectsTest, DestroyAfterFadeKeepsTheHandleUntilTheFadeEnds) {
  LightEffectProperties p = point(LIGHTEFFECT_HARDWARE);
  p.fadeOutDelay = 200;
  const std::uint16_t h = create(p);
  SetLightEffectOn(h, true);
  // The false argument lets the effect fade out first; true, as used elsewhere, frees it at once.
  DestroyLightEffect(h, false);
  EXPECT_TRUE(IsLightEffectValid(h));
  {
    AssertCapture asserts;
    DestroyLightEffect(h, false);
    EXPECT_TRUE(asserts.sawMessage("Tried to destroy a light twice"));
    EXPECT_TRUE(asserts.sawExpression("(pEffect->state & LightEffect::STATE_MARKEDFORDEATH) == 0"));
    asserts.clear();
    SetLightEffectOn(h, true);  // a dying effect can no longer be switched
    EXPECT_EQ(asserts.count(), 1u);
  }
  UpdateLightEffects(100);
  EXPECT_TRUE(IsLightEffectValid(h));
  // 100 of 200 gives 0.5, so neither the second destroy nor the attempt to switch it on restarted
  // or cut short the fade.
  EXPECT_FLOAT_EQ(progress(h), 0.5f);
  UpdateLightEffects(100);
  EXPECT_FALSE(IsLightEffectValid(h));
  EXPECT_EQ(GetNumLightEffects(), 0u);
  EXPECT_EQ(lm->GetNumLights(), 0u);
  AssertCapture asserts;
  DestroyLightEffect(h, true);
  EXPECT_TRUE(asserts.sawMessage("Tried to destroy a non-existent light"));
  // INVALID_LIGHT is accepted silently: the count stays at the one assertion from the stale handle
  // above.
  DestroyLightEffect(INVALID_LIGHT, true);
  EXPECT_EQ(asserts.count(), 1u);
}

TEST_F(LightEffectsTest, ChangingPropertiesAddsAndRemovesTheHardwareLight) {
  const std::uint16_t h = create(point(LIGHTEFFECT_TREECOLOUR));
  EXPECT_EQ(PeekLightEffect(h)->pD3DLight, nullptr);
  // The handle stays the same while the hardware light is created or given back to match the new
  // effect bits.
  EXPECT_TRUE(SetLightEffectProperties(h, point(LIGHTEFFECT_HARDWARE | LIGHTEFFECT_TREECOLOUR)));
  EXPECT_NE(PeekLightEffect(h)->pD3DLight, nullptr);
  EXPECT_EQ(lm->GetNumLights(), 1u);
  EXPECT_TRUE(SetLightEffectProperties(h, point(LIGHTEFFECT_TREECOLOUR, 0.1f)));
  EXPECT_EQ(PeekLightEffect(h)->pD3DLight, nullptr);
  EXPECT_EQ(lm->GetNumLights(), 0u);
  LightEffectProperties got;
  ASSERT_TRUE(GetLightEffectProperties(h, &got));
  EXPECT_EQ(got.diffuse[0], 0.1f);
  AssertCapture asserts;
  // Default properties name no effect at all, which is refused just as it is at creation.
  EXPECT_FALSE(SetLightEffectProperties(h, LightEffectProperties{}));
  EXPECT_TRUE(asserts.sawExpression("lightProperties.effects != 0"));
}

TEST_F(LightEffectsTest, KillAllAndDestroyGiveEveryLightBack) {
  // Each effect has a splat too, but only hardware lights are counted by GetNumLights, hence 5.
  for (int i = 0; i < 5; ++i) SetLightEffectOn(create(point(LIGHTEFFECT_HARDWARE | LIGHTEFFECT_LIGHTMAP)), true);
  EXPECT_EQ(lm->GetNumLights(), 5u);
  EXPECT_TRUE(KillAllLightEffects());
  EXPECT_EQ(GetNumLightEffects(), 0u);
  EXPECT_EQ(lm->GetNumLights(), 0u);
  EXPECT_EQ(create(point(LIGHTEFFECT_HARDWARE)), 0u);  // as new: index order again
  EXPECT_EQ(create(point(LIGHTEFFECT_HARDWARE)), 1u);
  AssertCapture asserts;
  // Two effects are still alive here. Destroying the pool must release their lights without an
  // assertion and shut down LightMaps too.
  DestroyLightEffects();
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_EQ(lm->GetNumLights(), 0u);
  EXPECT_FALSE(LightMaps.IsInitialised());
  // With no pool left the call reports false.
  EXPECT_FALSE(KillAllLightEffects());
}

TEST_F(LightEffectsTest, RenderDrawsTheSplatsOfEffectsThatAreOnNewestFirst) {
  flatMap(40, 0);
  const std::uint16_t a = create(point(LIGHTEFFECT_LIGHTMAP, 0.2f, 0, 0));
  const std::uint16_t b = create(point(LIGHTEFFECT_LIGHTMAP, 0.4f, 0, 0));
  const std::uint16_t off = create(point(LIGHTEFFECT_LIGHTMAP, 0.6f, 0, 0));
  // This one is switched on but has no splat part, while the effect before it has a splat but
  // stays off. Neither may be drawn.
  const std::uint16_t noSplat = create(point(LIGHTEFFECT_HARDWARE, 1.0f, 0, 0));
  (void)off;
  for (std::uint16_t h : {a, b, noSplat}) SetLightEffectOn(h, true);
  D3DCore.BeginScene(false, false);
  // Clears earlier records so that the draws examined below come from the splat pass alone.
  device()->clearRecords();
  RenderLightEffects();
  std::vector<DWORD> factors;
  for (const d3d8::RecordedDraw& d : takeDraws())
    if (d.call.kind == d3d8::DrawKind::IndexedPrimitive) factors.push_back(d.state.renderStates[D3DRS_TEXTUREFACTOR]);
  // 50 above flat ground with range 400: 87.5 % of the near colour.
  const auto red = [](float c) { return 0xFF000000u | static_cast<DWORD>(static_cast<float>(static_cast<int>(c * 255)) * 0.875f) << 16; };
  // The height costs 50 / 400 of the strength. Red 0.4 gives 102 * 0.875 = 89.25, stored as 89,
  // and 0.2 gives 51 * 0.875, stored as 44. The newer effect b comes first.
  EXPECT_EQ(factors, (std::vector<DWORD>{red(0.4f), red(0.2f)}));
  EXPECT_FALSE(LightMaps.IsBegun());
}

TEST_F(LightEffectsTest, TreeColourIsMidGreyWithoutEffectsAndSkipsPriorityAndSpotLights) {
  EXPECT_EQ(CalcLightEffectColour(Vector3(0, 0, 0)), 0x00808080u);
  LightEffectProperties p = point(LIGHTEFFECT_TREECOLOUR, 0.2f, 0.2f, 0.2f);
  p.priority = 1;
  create(p);
  p.priority = 0;
  p.type = LightEffectType::Spot;
  create(p);
  p.effects = LIGHTEFFECT_HARDWARE;
  p.type = LightEffectType::Point;
  create(p);
  // The query is made at the lights' own position, so distance can't be the reason that none of
  // the three adds to the grey.
  EXPECT_EQ(CalcLightEffectColour(Vector3(1000, 1000, 50)), 0x00808080u);
  // A directional light tints everywhere; channels stop at 255.
  LightEffectProperties sun = point(LIGHTEFFECT_TREECOLOUR, 2.0f, 0.0f, 0.1f);
  sun.type = LightEffectType::Directional;
  sun.ambient[0] = sun.ambient[1] = sun.ambient[2] = 0;
  create(sun);
  // The point is far outside the range of 400. Red stops at 0xFF, green has nothing to add and
  // stays at 0x80, and blue rises to 0x93. The light was never switched on, so the tint doesn't
  // depend on that.
  EXPECT_EQ(CalcLightEffectColour(Vector3(-5000, 0, 0)), 0x00FF8093u);
}

#ifdef QUARNEL_TINT_ORACLE
// Compares the tint with an external Python script on 60 random sets of lights, 8 points each.
// Both sides see the same data because the effects are written to a text file as the pool holds
// them.
TEST_F(LightEffectsTest, RandomEffectSetsTintAsTheReferenceSums) {
  // The fixed seed makes a failure repeatable. Adding or moving a draw from rng changes all the
  // data after it.
  std::mt19937 rng(36);
  auto uniform = [&rng](float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(rng() % 10001) / 10000.0f;
  };
  std::ostringstream input, got;
  char line[512];
  for (int set = 0; set < 60; ++set) {
    // Removes the previous set, so the sums cover only this one. With at most 11 effects per set
    // the pool can't run out.
    ASSERT_TRUE(KillAllLightEffects());
    std::vector<std::uint16_t> made;
    const int count = static_cast<int>(rng() % 12);
    for (int i = 0; i < count; ++i) {
      LightEffectProperties p;
      p.effects = static_cast<std::uint16_t>(rng() % 4 == 0 ? LIGHTEFFECT_HARDWARE : LIGHTEFFECT_TREECOLOUR);
      p.type = static_cast<LightEffectType>(rng() % 3);
      p.priority = rng() % 5 == 0;
      p.position = Vector3(uniform(-500, 500), uniform(-500, 500), uniform(-100, 100));
      p.direction = Vector3(0, 0, -1);
      p.range = uniform(10, 600);
      for (int k = 0; k < 3; ++k) p.diffuse[k] = uniform(0, 1.2f), p.ambient[k] = uniform(0, 0.5f);
      p.fadeInDelay = 1000;
      const std::uint16_t h = create(p);
      SetLightEffectOn(h, true);
      made.push_back(h);
    }
    // Steps of 0 to 1199 against a delay of 1000 give effects that are unlit, partly faded in or
    // at full strength.
    UpdateLightEffects(static_cast<std::uint32_t>(rng() % 1200));
    // The used list is newest first: the reference sums in that order.
    input << "set\n";
    // Floating-point sums depend on their order, so the lights are written in the order the pool
    // adds them up.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      const LightEffect* e = PeekLightEffect(*it);
      const LightEffectProperties& p = e->properties;
      // Nine significant digits are enough to restore a float exactly, so the script starts from
      // the same values.
      std::snprintf(line, sizeof line, "light %d %d %d %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n",
                    static_cast<int>(p.type), p.priority, p.effects, e->fadeProgress, p.position.x, p.position.y,
                    p.position.z, p.range, p.diffuse[0], p.diffuse[1], p.diffuse[2], p.ambient[0], p.ambient[1],
                    p.ambient[2]);
      input << line;
    }
    for (int k = 0; k < 8; ++k) {
      const Vector3 at(uniform(-600, 600), uniform(-600, 600), uniform(-150, 150));
      std::snprintf(line, sizeof line, "point %.9g %.9g %.9g\n", at.x, at.y, at.z);
      input << line;
      std::snprintf(line, sizeof line, "%06x\n", CalcLightEffectColour(at));
      got << line;
    }
  }
  dir.writeFile("tints.txt", input.str());
  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_TINT_ORACLE + " " + dir.path() + "/tints.txt";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string expected;
  char buffer[4096];
  // Reads until the script closes its output. The exit status is checked before the texts are
  // compared, so a failed script shows up as such and not as a wrong tint.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) expected.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(got.str(), expected);
}
#endif

}  // namespace

}  // namespace light_effects_test
