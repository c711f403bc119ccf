// The Water object: its block, its surface and collision shape, splashes, wading and layers.
#include "WaterFixture.h"

#include "D3DCore8/DisplayList.h"
#include "GameObjects/CollisionWater.h"
#include "RecordingDevice.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace water_test::water_object_test {
namespace {

::testing::AssertionResult sameVector(const Vector3& got, const Vector3& want) {
  if (std::fabs(got.x - want.x) < 1e-4f && std::fabs(got.y - want.y) < 1e-4f && std::fabs(got.z - want.z) < 1e-4f)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") is not (" << want.x
                                       << ", " << want.y << ", " << want.z << ")";
}

bool reported(const testing_support::AssertCapture& asserts, const std::string& text) {
  for (const auto& failure : asserts.failures())
    if (failure.message.find(text) != std::string::npos || failure.expression.find(text) != std::string::npos)
      return true;
  return false;
}

std::string without(std::string text, const std::string& part) {
  const std::size_t at = text.find(part);
  if (at != std::string::npos) text.erase(at, part.size());
  return text;
}

// Rows "110" and "011" of a 3 x 2 grid: row 0 is the top (largest y), character k column k.
TEST_F(WaterTest, TheSampleBlockLoadsItsSurfaceAndCollisionShapeFromTheRows) {
  testing_support::AssertCapture asserts;
  CWater* water = load(block());
  EXPECT_EQ(asserts.count(), 0u);
  ASSERT_NE(water, nullptr);
  auto* shape = dynamic_cast<CCollisionWater*>(water->d_pCollisionObject);
  ASSERT_NE(shape, nullptr);
  EXPECT_TRUE(sameVector(shape->minCorner, Vector3(85, 90, 300)));
  EXPECT_EQ(shape->m_numXTiles, 3u);
  EXPECT_EQ(shape->m_numYTiles, 2u);
  std::vector<std::pair<int, int>> wet;
  for (std::uint32_t iy = 0; iy < 2; ++iy)
    for (std::uint32_t ix = 0; ix < 3; ++ix)
      if (shape->m_pTileMask[iy * 3 + ix]) wet.emplace_back(ix, iy);
  EXPECT_EQ(wet, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {0, 1}, {1, 1}}));
  // A ray down through each tile's middle agrees with the mask.
  for (int iy = 0; iy < 2; ++iy)
    for (int ix = 0; ix < 3; ++ix) {
      Vector3 p(85 + 10 * ix + 5.0f, 90 + 10 * iy + 5.0f, 400), down(0, 0, -1), point, normal;
      CCollisionRay ray(&p, &down, 200.0f);
      const bool wetTile = std::find(wet.begin(), wet.end(), std::make_pair(ix, iy)) != wet.end();
      EXPECT_EQ(ray.intersect(shape, &point, &normal, nullptr), wetTile) << ix << " " << iy;
    }
  // The bounding sphere spans the kept vertices: all 3 x 2 tiles' corners here.
  EXPECT_TRUE(sameVector(shape->centre, Vector3(100, 100, 300)));
  EXPECT_FLOAT_EQ(shape->radius, std::sqrt(15.0f * 15.0f + 10.0f * 10.0f));
  ASSERT_NE(water->surfaceDisplayList, nullptr);
  EXPECT_EQ(water->surfaceDisplayList->Entries, 1u);
  EXPECT_EQ(water->numMaterials, 1u);
  EXPECT_NE(water->smallSplashSample, 0u);
  EXPECT_NE(water->rippleSample, 0u);
  ASSERT_NE(water->rippleEffect, nullptr);
  EXPECT_TRUE(water->rippleEffect->getLiveEffect()->IsEmitterPaused());
  EXPECT_EQ(madeDefinitions(), std::vector<int>{RIPPLE});
}

TEST_F(WaterTest, LayersAreClampedAndANonCollidableWaterHasNoShape) {
  struct Case {
    const char* extra;
    std::int32_t layers;
    float step;
    bool down;
  };
  const Case cases[] = {{"", 1, -5.0f, false},
                        {"  num_layers 0\n", 1, -5.0f, false},
                        {"  num_layers 11\n", 1, -5.0f, false},
                        {"  num_layers 10\n  layer_dist 2\n  render_down 1\n", 10, -2.0f, true}};
  for (const Case& c : cases) {
    CWater* water = load(block(c.extra));
    ASSERT_NE(water, nullptr) << c.extra;
    EXPECT_EQ(water->numLayers, c.layers) << c.extra;
    EXPECT_EQ(water->layerStep, c.step) << c.extra;
    EXPECT_EQ(water->renderDown, c.down) << c.extra;
  }
  CWater* dry = load(block("  collidable 0\n"));
  ASSERT_NE(dry, nullptr);
  ASSERT_NE(dry->d_pCollisionObject, nullptr);
  EXPECT_EQ(dry->d_pCollisionObject->getType(), CCollisionObject::COLLISION_NONE);
  // Contacts are ignored while not collidable.
  Unit unit(Vector3(100, 100, 300), 2.0f, 0x02000001);
  madeEffects().clear();
  dry->onCollision(&unit, Vector3(100, 100, 300), Vector3(0, 0, 1), nullptr);
  EXPECT_TRUE(madeEffects().empty());
}

TEST_F(WaterTest, MissingOrBrokenKeysFailWithTheirMessages) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;  // null: fails silently
  };
  const std::string full = block();
  auto withTiles = [](std::string text, const char* value) {
    text.replace(text.find("X_Tiles 3"), 9, value);
    return text;
  };
  const Case cases[] = {
      {"no Position", without(full, "  Position 100, 100, 300\n"), nullptr},
      {"MechEffects without RippleEffect", without(full, "    RippleEffect ripple\n"),
       "No ripple effect specified for water"},
      {"MechEffects without RippleZOffset", without(full, "    RippleZOffset 2\n"),
       "RippleZOffset missing from water instance block"},
      {"no Tile_Width", without(full, "  Tile_Width 10\n"), "Tile_Width missing from water instance block"},
      {"no Y_Tiles", without(full, "  Y_Tiles 2\n"), "Y_Tiles missing from water instance block"},
      {"no material", without(full, "  material data\\water.mtl\n"), "material missing from water instance block"},
      {"no edge_alpha", without(full, "  edge_alpha 0\n"), "edge_alpha missing from water instance block"},
      {"no shadowed colour", without(full, "  shadowed_color\n  {\n    red 0\n    green 0\n    blue 0.5\n  }\n"),
       "shadowed_color missing from water instance block"},
      {"no green", without(full, "    green 0.4\n"), "green missing from non_shadowed_color in water instance block"},
      {"no Texture block", without(full, "  Texture\n  {\n    num_array_items 1\n    Texture0\n    {\n      texture "
                                         "data\\water.tga\n    }\n  }\n"),
       "Texture block missing from water instance block"},
      {"no texture-set count", without(full, "    num_array_items 1\n    Texture_Set0"),
       "Texture sets block in water instantiation does not include number of texture sets"},
      {"no second row", without(full, "  Tile_Mask1 011\n"), nullptr},
      {"masks without a 1", block("", "  Tile_Mask0 000\n  Tile_Mask1 0a0\n"), "no wet tile"},
      // Refused before any row is read: a row that long would not fit the row buffer.
      {"X_Tiles 256", withTiles(full, "X_Tiles 256"),
       "1 to 255"},
      {"X_Tiles 0", withTiles(full, "X_Tiles 0"), "1 to 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::AssertCapture asserts;
    EXPECT_EQ(load(c.text), nullptr);
    if (c.message) {
      EXPECT_TRUE(reported(asserts, c.message)) << c.message;
    }
  }
  // Nothing of the refused objects stays behind: only the effects' blank and definitions.
  EXPECT_EQ(factory->getNumLive(), 0u);
  EXPECT_EQ(collision->getNumCollisionObjects(), 0u);
}

TEST_F(WaterTest, FaultsThatOnlyReportLeaveTheWaterUsable) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  std::string shortRow = block("", "  Tile_Mask0 11\n  Tile_Mask1 011\n");
  std::string unTiled = without(block(), "      Tiled 1\n");
  std::string nineTextures = block();
  nineTextures.replace(nineTextures.find("num_array_items 1\n    Texture0"), 17, "num_array_items 9");
  std::string badAlpha = block();
  badAlpha.replace(badAlpha.find("non_edge_alpha 255"), 18, "non_edge_alpha 999");
  const Case cases[] = {
      {"a row shorter than X_Tiles", shortRow, "shorter than X_Tiles"},
      {"a texture set without Tiled", unTiled, "the set is not tiled"},
      {"nine textures", nineTextures, "the first 8 are used"},
      {"an alpha out of range", badAlpha, "water's edge_alpha is outside range"},
      {"a broken projectile set", without(block(), "    smallEffectThreshold 5\n"), "Failed to create projectile effects"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::AssertCapture asserts;
    EXPECT_NE(load(c.text), nullptr);
    EXPECT_TRUE(reported(asserts, c.message));
  }
  // The short row's missing third character is a dry tile: (2, 1) stays dry.
  CWater* water = load(shortRow);
  auto* shape = static_cast<CCollisionWater*>(water->d_pCollisionObject);
  EXPECT_EQ(shape->m_pTileMask[1 * 3 + 2], 0);
  EXPECT_EQ(shape->m_pTileMask[1 * 3 + 1], 1);
}

// Without MechEffects the ripple is the blank effect: nothing shows and nothing is refused.
TEST_F(WaterTest, AWaterWithoutMechEffectsHoldsTheBlankRipple) {
  std::string text = block();
  const std::size_t from = text.find("  MechEffects"), to = text.find("  ProjectileEffects");
  text.erase(from, to - from);
  testing_support::AssertCapture asserts;
  CWater* water = load(text);
  ASSERT_NE(water, nullptr);
  EXPECT_EQ(water->rippleEffectHandle, CEffectObjectResourceManager::BLANK_HANDLE);
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_TRUE(madeEffects().empty());
}

// A shot's value A = MaxDamageValue + ImpactDamage is split between the projectile, flame
// and energy sets; each chooses its own size.
TEST_F(WaterTest, AShotSplashesByItsDamageSplitAcrossTheSets) {
  CWater* water = load(block());
  ASSERT_NE(water, nullptr);
  struct Case {
    const char* name;
    float maxDamage, impact, incendiary, plasma;
    std::vector<int> effects;
  };
  const Case cases[] = {
      {"40 at incendiary 0.25: projectile 30, flame 10", 0, 40, 0.25f, 0, {PROJECTILE_MEDIUM, FLAME_MEDIUM}},
      {"60 plain: a large projectile splash", 20, 40, 0, 0, {PROJECTILE_LARGE}},
      {"10 of plasma: energy only", 0, 10, 0, 1, {ENERGY_MEDIUM}},
      {"4 plain: below every threshold", 0, 4, 0, 0, {}},
      {"3 each way", 0, 9, 1.0f / 3, 1.0f / 3, {FLAME_SMALL, ENERGY_SMALL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    madeEffects().clear();
    DamageRecord record;
    record.MaxDamageValue = c.maxDamage;
    record.ImpactDamage = c.impact;
    record.Incendiary = c.incendiary;
    record.PlasmaEnergy = c.plasma;
    TestElement shot(Vector3(96, 104, 300.2f), record);
    water->onContact(&shot);
    EXPECT_EQ(madeDefinitions(), c.effects);
    for (const TMadeEffect& e : madeEffects()) EXPECT_TRUE(sameVector(e.at, Vector3(96, 104, 300)));
  }
  // No damage record: no splash.
  madeEffects().clear();
  DamageRecord record;
  record.ImpactDamage = 40;
  TestElement silent(Vector3(96, 104, 300.2f), record);
  silent.damageEnabled = false;
  water->onContact(&silent);
  // A shot over a dry tile does not touch the water at all.
  TestElement dry(Vector3(106, 104, 300.2f), record);
  water->onContact(&dry);
  EXPECT_TRUE(madeEffects().empty());
}

TEST_F(WaterTest, AnyOtherObjectMakesAMediumProjectileSplashAtEveryContact) {
  CWater* water = load(block());
  ASSERT_NE(water, nullptr);
  Unit unit(Vector3(96, 92, 299), 3.0f, 0x02000001);
  madeEffects().clear();
  step(water, {&unit});
  step(water, {&unit});
  EXPECT_EQ(madeDefinitions(), (std::vector<int>{PROJECTILE_MEDIUM, PROJECTILE_MEDIUM}));
  for (const TMadeEffect& e : madeEffects()) EXPECT_TRUE(sameVector(e.at, Vector3(96, 92, 300)));
  // The game camera passes through without a splash.
  Unit camera(Vector3(96, 92, 299), 3.0f, 0x06000006);
  step(water, {&camera});
  EXPECT_EQ(madeEffects().size(), 2u);
}

// The player machine wading: one entry splash and the ripple sound started once; standing
// still stops it; walking on starts it again; leaving stops it at the end of that step.
TEST_F(WaterTest, TheWadingMachineStartsAndStopsTheRippleAsItMoves) {
  CWater* water = load(block());
  ASSERT_NE(water, nullptr);
  madeEffects().clear();
  Machine machine(Vector3(96, 92, 301), 2.0f);
  machine.setTopSpeed(2.0f, 1.5f);
  CEffect* ripple = water->rippleEffect->getLiveEffect();
  auto sounding = [&] { return !water->rippleSoundStopped && !audio.isEffectFinished(water->rippleSound); };

  machine.setSpeed(2.4f);  // ratio 0.8: a medium entry splash
  step(water, {&machine});
  EXPECT_EQ(madeDefinitions(), std::vector<int>{MECH_MEDIUM});
  EXPECT_TRUE(sounding());
  EXPECT_FALSE(ripple->IsEmitterPaused());
  EXPECT_TRUE(sameVector(*ripple->GetPosition(), Vector3(96, 92, 302)));  // RippleZOffset 2 along the normal
  const std::int32_t firstSound = water->rippleSound;

  machine.position = Vector3(98, 92, 301);
  step(water, {&machine});
  EXPECT_TRUE(sounding());
  EXPECT_EQ(water->rippleSound, firstSound);
  EXPECT_TRUE(sameVector(*ripple->GetPosition(), Vector3(98, 92, 302)));

  machine.setSpeed(0.05f);
  step(water, {&machine});
  EXPECT_FALSE(sounding());
  EXPECT_TRUE(audio.isEffectFinished(firstSound));
  EXPECT_TRUE(ripple->IsEmitterPaused());

  machine.setSpeed(1.0f);
  step(water, {&machine});
  EXPECT_TRUE(sounding());
  EXPECT_NE(water->rippleSound, firstSound);
  EXPECT_FALSE(ripple->IsEmitterPaused());

  // Out of the water: this step has no contact, and the sound is over when it ends.
  const std::int32_t secondSound = water->rippleSound;
  step(water, {});
  EXPECT_TRUE(audio.isEffectFinished(secondSound));
  EXPECT_TRUE(ripple->IsEmitterPaused());
  EXPECT_FALSE(water->mechInWater);
  EXPECT_EQ(madeDefinitions(), std::vector<int>{MECH_MEDIUM});  // one entry splash in all

  // Walking in again is a new entry.
  machine.setSpeed(0.45f);  // ratio 0.15: at or below the small threshold, no splash, no ripple
  step(water, {&machine});
  EXPECT_EQ(madeEffects().size(), 1u);
  EXPECT_FALSE(sounding());
}

TEST_F(WaterTest, AMachineAppearingDeepInTheWaterMakesNoEntrySplash) {
  CWater* water = load(block());
  ASSERT_NE(water, nullptr);
  madeEffects().clear();
  struct Case {
    float z;
    bool splash;
  };
  // A sphere of radius 2: its lowest point z - 2 against the surface 300 less 5.
  for (const Case& c : {Case{298.0f, true}, Case{297.1f, true}, Case{296.9f, false}}) {
    CWater* w = load(block());
    madeEffects().clear();
    Machine machine(Vector3(96, 92, c.z), 2.0f);
    machine.setSpeed(3.0f);
    step(w, {&machine});
    EXPECT_EQ(madeEffects().size(), c.splash ? 1u : 0u) << c.z;
    EXPECT_EQ(w->rippleSoundStopped, !c.splash) << c.z;
    EXPECT_TRUE(w->mechInWater) << c.z;
  }
  (void)water;
}

// Layers go below the surface from -(n - 1) L, or above it from 0, one draw per material each.
TEST_F(WaterTest, LayersAreDrawnAtTheirOffsetsWithoutAutomaticTransparency) {
  struct Case {
    const char* extra;
    std::vector<float> offsets;
  };
  const Case cases[] = {{"  num_layers 3\n", {-10, -15, -20}},
                        {"  num_layers 3\n  render_down 1\n", {0, 5, 10}},
                        {"  num_layers 2\n  layer_dist 4\n", {-4, -8}},
                        {"", {0}}};
  IDirect3DDevice8* real = DXInterface.ID3DDevice;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    CWater* water = load(block(c.extra));
    ASSERT_NE(water, nullptr);
    RecordingDevice recorder(real);
    recorder.recordStates = true;
    DXInterface.ID3DDevice = &recorder;
    D3DCore.GlobalAlphaEnabled = 1;
    water->render();
    DXInterface.ID3DDevice = real;
    std::vector<float> offsets;
    for (const D3DMATRIX& m : recorder.worldMatrices) offsets.push_back(m._43);
    EXPECT_EQ(offsets, c.offsets);
    EXPECT_EQ(D3DCore.GlobalAlphaEnabled, 1);
    EXPECT_EQ(D3DCore.LastPassStates, nullptr);
  }
}

TEST_F(WaterTest, TheObjectManagerMakesTheWaterFromItsBlockByName) {
  std::string text = block();
  char* cursor = text.data();
  CBlock* parsed = nullptr;
  ASSERT_TRUE(parseBlock(&cursor, &parsed, 0, 8));
  std::unique_ptr<CBlock> owned(parsed);
  ASSERT_TRUE(objects->createObjectByName("Water", parsed, 0));
  std::uint32_t handle = 0;
  ASSERT_TRUE(objects->findHandleByName("lake", &handle));
  CResource* resource = nullptr;
  ASSERT_TRUE(objects->acquireResource(handle, &resource));
  auto* water = dynamic_cast<CWater*>(resource);
  ASSERT_NE(water, nullptr);
  EXPECT_STREQ(water->getTypeName(), "Water");
  EXPECT_TRUE(water->isStatic());
  const std::uint32_t shapes = collision->getNumCollisionObjects();
  EXPECT_EQ(shapes, 1u);
  // Released with the level: its shape and ripple go back.
  objects->releaseAllObjects();
  EXPECT_EQ(collision->getNumCollisionObjects(), 0u);
  EXPECT_EQ(factory->getNumLive(), 0u);
}

}  // namespace
}  // namespace water_test::water_object_test

namespace water_test::water_object_test {
namespace {

// The sample world's pond, from the assembled game folder: its block is one of the level's
// instantiation script (no file of its own), it loads cleanly, its shape holds exactly the
// rows' wet tiles, and a shot in its middle splashes there.
TEST_F(WaterTest, TheSampleWorldsPondLoadsAndSplashes) {
  const std::string game = QUARNEL_GAME_FOLDER;
  EXPECT_FALSE(std::ifstream(game + "/data/sampleworld/vale/water.txt"));
  const char* const files[] = {"data/sampleworld/vale/instancescript1.txt", "data/sampleworld/vale/water.mtl",
                               "data/sampleworld/vale/water.tga", "data/sounds/water/splash_small.wav",
                               "data/sounds/water/splash_medium.wav", "data/sounds/water/splash_large.wav",
                               "data/sounds/water/ripple.wav", "data/particles/splash_small.ps_",
                               "data/particles/splash_medium.ps_", "data/particles/splash_large.ps_",
                               "data/particles/ripple.ps_"};
  for (const char* file : files) {
    std::ifstream in(game + "/" + file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::stringstream bytes;
    bytes << in.rdbuf();
    dir.writeFile(file, bytes.str());
  }
  // The script's top-level blocks close with a brace at the start of a line (line ends
  // made plain first: the script has CR LF).
  std::string script = dir.readFile("data/sampleworld/vale/instancescript1.txt");
  script.erase(std::remove(script.begin(), script.end(), '\r'), script.end());
  const std::size_t from = script.find("\nWater\n{\n");
  ASSERT_NE(from, std::string::npos);
  const std::size_t to = script.find("\n}\n", from + 1);
  ASSERT_NE(to, std::string::npos);
  const std::string text = script.substr(from + 1, to + 3 - (from + 1));
  EXPECT_EQ(script.find("\nWater\n{\n", to), std::string::npos);  // one pond
  testing_support::AssertCapture asserts;
  CWater* pond = load(text);
  ASSERT_NE(pond, nullptr);
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_EQ(pond->numLayers, 3);
  EXPECT_NE(pond->rippleSample, 0u);
  auto* shape = dynamic_cast<CCollisionWater*>(pond->d_pCollisionObject);
  ASSERT_NE(shape, nullptr);
  std::size_t wetInRows = 0;
  for (std::size_t at = text.find("Tile_Mask"); at != std::string::npos; at = text.find("Tile_Mask", at + 1)) {
    const std::size_t from = text.find(' ', at) + 1, to = text.find_first_of("\r\n", from);
    wetInRows += static_cast<std::size_t>(std::count(text.begin() + from, text.begin() + to, '1'));
  }
  std::size_t wetInShape = 0;
  for (std::uint32_t i = 0; i < shape->m_numXTiles * shape->m_numYTiles; ++i) wetInShape += shape->m_pTileMask[i] != 0;
  EXPECT_GT(wetInRows, 0u);
  EXPECT_EQ(wetInShape, wetInRows);

  madeEffects().clear();
  DamageRecord record;
  record.ImpactDamage = 30;
  TestElement shot(pond->surfacePosition + Vector3(0, 0, 0.3f), record);
  pond->onContact(&shot);
  ASSERT_EQ(madeEffects().size(), 1u);
  EXPECT_TRUE(sameVector(madeEffects()[0].at, pond->surfacePosition));
}

}  // namespace
}  // namespace water_test::water_object_test
