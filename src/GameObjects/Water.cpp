// The water object's life: creation, loading from its block, the surface and the collision
// shape, and what it gives back.
#include "GameObjects/Water.h"

#include "Audio/AudioManager.h"
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/DisplayList.h"
#include "D3DCore8/StateBlocks.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionWater.h"
#include "GameObjects/GameEffect.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "GameObjects/WaterMesh.h"
#include "MatCore8/MatCore.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {
// The object manager keys resources by these ids: EFFECT_OBJECTS picks where an effect name is
// looked up or an effect is made, and BLANK_EFFECT is one type id within it.
constexpr std::uint32_t EFFECT_OBJECTS = 0x05000000;
constexpr std::uint32_t BLANK_EFFECT = 0x05FFFFFF;
constexpr std::uint32_t COLLISION_OBJECTS = 0x81000000;
constexpr std::int32_t SAMPLE_CATEGORY = 1;
// X_Tiles characters and the terminator fit in a row buffer this long.
constexpr std::size_t ROW_BUFFER = 256;
// Used for names read from the block; reportf adds 96 characters to it for the message text around
// a name.
constexpr std::size_t NAME_BUFFER = 260;

void waterReport(const char* text) { assertFailedMsg(text, "0", __FILE__, __LINE__); }

// The format must hold exactly one %s. Text that does not fit is cut off by snprintf, so a long
// name shortens the message and cannot overrun the buffer.
void reportf(const char* format, const char* argument) {
  char text[NAME_BUFFER + 96];
  std::snprintf(text, sizeof text, format, argument);
  waterReport(text);
}

// The result may be null, so callers test it; a water without an audio manager loads and runs
// silently.
CAudioManager* audio() { return getProjData()->getAudioManager(); }

// An effect definition by name: looked up, else added by name.
bool effectTypeId(const char* name, std::uint32_t* out) {
  if (!theObjectManager) return false;
  // Looking up first means a definition that is already registered is used again, and the add is
  // tried just for a name not yet known. A false return tells the caller that out holds no usable
  // id.
  if (theObjectManager->getTypeIdByNameInManager(EFFECT_OBJECTS, name, out)) return true;
  return theObjectManager->addDefinitionToManager(EFFECT_OBJECTS, name, out);
}

// A splash block: the three optional effect names, then the three thresholds, all required.
bool readSplashSet(const CBlock* block, CWater::TSplashSet* set) {
  static const char* const EFFECT_KEYS[3] = {"smallEffect", "mediumEffect", "largeEffect"};
  static const char* const THRESHOLD_KEYS[3] = {"smallEffectThreshold", "mediumEffectThreshold",
                                                "largeEffectThreshold"};
  static const char* const FAILURES[3] = {"Unable to create small weapon effect",
                                          "Unable to create medium weapon effect",
                                          "Unable to create large weapon effect"};
  // A size without a name is skipped and keeps effect id 0, which splashOfSize takes as sound
  // without an effect.
  for (int size = 0; size < 3; ++size) {
    char name[NAME_BUFFER] = {};
    if (!block->parseString(EFFECT_KEYS[size], name, sizeof name)) continue;
    if (!effectTypeId(name, &set->effect[size])) {
      // Returning here leaves the thresholds unread at their defaults. The caller reports the
      // failure but goes on, so the id is cleared to keep splashOfSize from using it.
      set->effect[size] = 0;
      waterReport(FAILURES[size]);
      return false;
    }
  }
  // Read in the order small, medium, large, since sizeFor compares against them as an ascending
  // row. The first missing one ends the read, and the ones after it stay at 0.
  for (int size = 0; size < 3; ++size)
    if (!block->parseFloat(THRESHOLD_KEYS[size], &set->threshold[size])) return false;
  return true;
}

// A colour block {red, green, blue}; every missing part fails with its message.
bool readColour(const CBlock* parent, const char* key, float out[3]) {
  CBlock* block = nullptr;
  if (!parent->findSubBlock(key, &block) || !block) {
    reportf("%s missing from water instance block", key);
    return false;
  }
  static const char* const CHANNELS[3] = {"red", "green", "blue"};
  // A missing channel fails the whole colour, and with it the load of the surface.
  for (int c = 0; c < 3; ++c) {
    if (!block->parseFloat(CHANNELS[c], &out[c])) {
      char text[160];
      std::snprintf(text, sizeof text, "%s missing from %s in water instance block", CHANNELS[c], key);
      waterReport(text);
      return false;
    }
    // Written as a negated range test so that NaN is reported as well. A value out of range is
    // reported but kept, and the load goes on.
    if (!(out[c] >= 0.0f && out[c] <= 1.0f)) waterReport("water's base vertex color is outside range");
  }
  return true;
}

// The key doubles as the text of the report, so a failed load names what the block lacks. Callers
// give up on false.
bool readRequiredFloat(const CBlock* block, const char* key, float* out) {
  if (block->parseFloat(key, out)) return true;
  reportf("%s missing from water instance block", key);
  return false;
}

bool readRequiredInt(const CBlock* block, const char* key, std::int32_t* out) {
  if (block->parseInt(key, out)) return true;
  reportf("%s missing from water instance block", key);
  return false;
}

// Everything the surface is made from, as the block gives it.
struct TSurfaceBlock {
  float tileWidth = 0.0f, tileHeight = 0.0f;
  std::int32_t numX = 0, numY = 0;
  char material[NAME_BUFFER] = {};
  TWaterColours colours;
  TextureNames textures;
  // The count as the block claims it, compared later with the material's own. The tiled list can
  // be shorter, because reading stops at FVF_MAX_TEXSETS.
  std::int32_t numTextureSets = 0;
  std::vector<bool> tiled;
  // Owns the mask text; readSurface takes raw pointers into these strings, so the vector must not
  // change while those are in use.
  std::vector<std::string> rows;
};

// A missing Texture or Texture_Set block fails the load, while a single bad entry inside one is
// reported and passed over.
bool readTextures(const CBlock* block, TSurfaceBlock* surface) {
  CBlock* textures = nullptr;
  if (!block->findSubBlock("Texture", &textures) || !textures) {
    waterReport("Texture block missing from water instance block");
    return false;
  }
  std::int32_t count = 0;
  if (!textures->parseInt("num_array_items", &count)) {
    waterReport("failed to read num_array_items for texture names");
    // An unreadable count is taken as no textures; the texture sets are still read afterwards.
    count = 0;
  }
  if (count > static_cast<std::int32_t>(CWater::MAX_TEXTURES)) {
    waterReport("The water's Texture block names more than 8 textures: the first 8 are used");
    // The cap bounds the writes into the fixed name table below.
    count = CWater::MAX_TEXTURES;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string name = "Texture" + std::to_string(i);
    CBlock* entry = nullptr;
    if (!textures->findSubBlock(name.c_str(), &entry) || !entry) {
      reportf("failed to find block = %s", name.c_str());
      continue;
    }
    // The slot is the next free one, not number i, so skipped entries leave no gap: with Texture1
    // missing, Texture0 and Texture2 land in slots 0 and 1.
    char* slot = surface->textures.Name[surface->textures.TotalNames];
    if (!entry->parseString("texture", slot, MAXTEXTURENAME)) {
      reportf("failed to find texture name in block = %s", name.c_str());
      // TotalNames has not moved on, so the next good entry takes this same slot; clearing it
      // keeps a failed last entry from leaving text behind.
      slot[0] = '\0';
      continue;
    }
    ++surface->textures.TotalNames;
  }

  CBlock* sets = nullptr;
  if (!block->findSubBlock("Texture_Set", &sets) || !sets) {
    waterReport("Texture_Set block missing from water instance block");
    return false;
  }
  if (!sets->parseInt("num_array_items", &surface->numTextureSets)) {
    waterReport("Texture sets block in water instantiation does not include number of texture sets");
    return false;
  }
  // Sets past the material's eight are never written, however many the block claims.
  const std::int32_t readable = std::min<std::int32_t>(surface->numTextureSets, FVF_MAX_TEXSETS);
  // A negative claimed count runs no turn of this loop and leaves the tiled list empty.
  for (std::int32_t i = 0; i < readable; ++i) {
    const std::string name = "Texture_Set" + std::to_string(i);
    CBlock* entry = nullptr;
    std::int32_t tiled = 0;
    if (!sets->findSubBlock(name.c_str(), &entry) || !entry || !entry->parseInt("Tiled", &tiled)) {
      reportf("The water's %s block or its Tiled key is missing: the set is not tiled", name.c_str());
      tiled = 0;
    }
    // Pushed for a missing set too, so that the index in the list stays equal to the set number.
    surface->tiled.push_back(tiled != 0);
  }
  return true;
}
}  // namespace

// With thresholds 10, 20 and 30, a value of 10 gives NONE, 20 gives SMALL, 25 gives MEDIUM and 31
// gives LARGE. The negated first test sends NaN to NONE. A set left at its default zeros gives
// LARGE for anything above 0, since such a value passes all three comparisons.
CWater::TSplashSet::Size CWater::TSplashSet::sizeFor(float value) const {
  if (!(value > threshold[SMALL])) return NONE;
  if (value <= threshold[MEDIUM]) return SMALL;
  if (value <= threshold[LARGE]) return MEDIUM;
  return LARGE;
}

// Sets just the type id; the resources come with readParameters, and until then the members hold
// their empty defaults.
CWater::CWater() { d_typeId = TYPE_ID; }

// Copes with a load that stopped half way: each resource is tested before it is given back,
// because readParameters can return false with some already taken and leaves the cleaning up to
// this destructor.
CWater::~CWater() {
  if (surfaceDisplayList) D3DCore.DeleteDisplayList(surfaceDisplayList);
  surfaceDisplayList = nullptr;
  if (CAudioManager* manager = audio()) {
    for (std::uint32_t* sample : {&smallSplashSample, &mediumSplashSample, &largeSplashSample, &rippleSample}) {
      if (*sample) manager->releaseSample(*sample);
      *sample = 0;
    }
  }
  if (theObjectManager) {
    // Both objects are given back by handle. The rippleEffect and d_pCollisionObject pointers
    // merely refer to them, so they are cleared below and not deleted.
    if (rippleEffectHandle) theObjectManager->releaseResource(rippleEffectHandle);
    if (collisionHandle) theObjectManager->releaseResource(collisionHandle);
  }
  rippleEffect = nullptr;
  rippleEffectHandle = collisionHandle = 0;
  d_pCollisionObject = nullptr;
}

bool CWater::registerWithFactory() {
  // The factory provides the memory, of the size given here, and the lambda constructs the water
  // in place in it. A class derived from CWater with more members would need its own registration.
  return CSampleObjectResourceManager::setConstructor(
      TYPE_ID, sizeof(CWater), [](void* block, std::uint32_t) -> CGameObject* { return new (block) CWater; });
}

// The order matters: surfacePosition must be known before readSurface places the grid, and
// readEffects must have set rippleEffectId before startRipple chooses the effect. False means that
// the load failed; what was taken by then stays in the members for the destructor.
bool CWater::readParameters(CBlock* block, std::uint32_t ownerHandle) {
  if (!CGameObject::readParameters(block, ownerHandle)) return false;
  if (!block->parseVector("Position", &surfacePosition)) return false;

  // The optional settings below share this variable. It is set to the default before each parse
  // and the parse result is not checked.
  std::int32_t value = 1;
  block->parseInt("collidable", &value);
  d_collisionFlags.d_collidable = value != 0;
  value = 1;
  block->parseInt("num_layers", &value);
  // A count out of range falls back to one layer and is not clamped: 12 gives 1, not 10.
  numLayers = value < 1 || value > MAX_LAYERS ? 1 : value;
  float layerDistance = 5.0f;
  block->parseFloat("layer_dist", &layerDistance);
  // The block gives a distance and the member holds a signed step, so a layer_dist of 5 becomes
  // -5.
  layerStep = -layerDistance;
  value = 0;
  block->parseInt("render_down", &value);
  renderDown = value != 0;

  const struct {
    const char* key;
    std::uint32_t* sample;
  } sounds[] = {{"SmallSplashWav", &smallSplashSample},
                {"MediumSplashWav", &mediumSplashSample},
                {"LargeSplashWav", &largeSplashSample},
                {"RippleWav", &rippleSample}};
  for (const auto& sound : sounds) {
    char name[NAME_BUFFER] = {};
    if (!block->parseString(sound.key, name, sizeof name)) continue;
    // Without a name or an audio manager the sample stays 0, which playAt takes as nothing to play
    // and the destructor as nothing to release.
    if (CAudioManager* manager = audio()) *sound.sample = manager->loadSample3D(name, SAMPLE_CATEGORY);
  }

  if (!readEffects(block)) return false;
  if (!startRipple()) return false;
  block->parseFloat("MechDamagePerSecond", &mechDamagePerSecond);
  return readSurface(block);
}

// Bad splash sets are reported and the load goes on, with whatever part of the set was read. The
// ripple keys are stricter: once a MechEffects block is there, a missing RippleEffect or
// RippleZOffset makes the load fail.
bool CWater::readEffects(CBlock* block) {
  CBlock* mech = nullptr;
  if (block->findSubBlock("MechEffects", &mech) && mech) {
    if (!readSplashSet(mech, &mechEffects)) waterReport("Failed to create mech effects");
    char name[NAME_BUFFER] = {};
    if (!mech->parseString("RippleEffect", name, sizeof name)) {
      waterReport("No ripple effect specified for water");
      return false;
    }
    if (!effectTypeId(name, &rippleEffectId)) {
      waterReport("Unable to create ripple effect");
      return false;
    }
    if (!mech->parseFloat("RippleZOffset", &rippleZOffset)) {
      waterReport("RippleZOffset missing from water instance block");
      return false;
    }
  }
  const struct {
    const char* key;
    TSplashSet* set;
    const char* failure;
  } sets[] = {{"ProjectileEffects", &projectileEffects, "Failed to create projectile effects"},
              {"FlameEffects", &flameEffects, "Failed to create flame effects"},
              {"EnergyEffects", &energyEffects, "Failed to create energy effects"},
              {"BombEffects", &bombEffects, "Failed to create bomb effects"}};
  // A set whose block is absent is left at its defaults without a report.
  for (const auto& entry : sets) {
    CBlock* sub = nullptr;
    if (block->findSubBlock(entry.key, &sub) && sub && !readSplashSet(sub, entry.set)) waterReport(entry.failure);
  }
  return true;
}

// The ripple effect lives as long as the water, switched off until the machine wades. A
// water without MechEffects gets the blank effect, which shows nothing.
bool CWater::startRipple() {
  const std::uint32_t typeId = rippleEffectId ? rippleEffectId : BLANK_EFFECT;
  if (!theObjectManager || !theObjectManager->instantiateByTypeId(EFFECT_OBJECTS, typeId, &rippleEffectHandle)) {
    // Zero marks that nothing was made, so the destructor releases nothing. The failures further
    // down keep the handle, because by then there is an instance to give back.
    rippleEffectHandle = 0;
    waterReport("Failed to instantiate ripple effect for water body");
    return false;
  }
  CResource* resource = nullptr;
  if (!theObjectManager->acquireResource(rippleEffectHandle, &resource) || !resource) {
    waterReport("Failed to acquire recently instantiated ripple effect");
    return false;
  }
  ASSERT_TEXT(resource->getResourceType() == CResource::RESOURCETYPE_EFFECT,
              "pResource->getResourceType() == CResource::RESOURCETYPE_EFFECT");
  rippleEffect = dynamic_cast<CParticleSystemEffect*>(resource);
  // An effect of another class cannot be switched on, off or moved by the wading code, so the load
  // ends here.
  if (!rippleEffect) return false;
  if (!rippleEffect->start(ripplePosition, rippleOrientation, nullptr)) waterReport("Failed to initialise ripple effect");
  // Started first and then switched off, so that wading needs no more than setPosition and turnOn.
  // The place given to start is of no account, since wade moves the effect to the machine.
  rippleEffect->turnOff();
  return true;
}

// Reads and checks the whole description, then builds mask and mesh, then fills the display list,
// and makes the collision shape last. Bad input in the first two stages therefore returns before a
// display list exists.
bool CWater::readSurface(CBlock* block) {
  TSurfaceBlock s;
  if (!readRequiredFloat(block, "Tile_Width", &s.tileWidth) || !readRequiredFloat(block, "Tile_Height", &s.tileHeight))
    return false;
  // The upper limit below follows from the corners: 255 by 255 tiles have 256 x 256 = 65,536
  // corners, as many as a 16-bit index can number.
  if (!readRequiredInt(block, "X_Tiles", &s.numX) || !readRequiredInt(block, "Y_Tiles", &s.numY)) return false;
  // The rows are read into fixed buffers: a grid wider or deeper than one vertex list's
  // 16-bit indices allow is refused before any row is read.
  if (s.numX < 1 || s.numX > 255 || s.numY < 1 || s.numY > 255) {
    waterReport("water's X_Tiles and Y_Tiles must each be 1 to 255");
    return false;
  }
  if (!block->parseString("material", s.material, sizeof s.material)) {
    waterReport("material missing from water instance block");
    return false;
  }
  std::int32_t fade = 0;
  for (const char* key : {"fade_ypos", "fade_yneg", "fade_xpos", "fade_xneg"}) block->parseInt(key, &fade);

  // The alphas are required, but one outside 0 to 255 is just reported and goes on unchanged to
  // writeWaterVertices.
  if (!readRequiredInt(block, "edge_alpha", &s.colours.edgeAlpha)) return false;
  if (s.colours.edgeAlpha < 0 || s.colours.edgeAlpha > 255) waterReport("water's edge_alpha is outside range");
  if (!readRequiredInt(block, "non_edge_alpha", &s.colours.nonEdgeAlpha)) return false;
  if (s.colours.nonEdgeAlpha < 0 || s.colours.nonEdgeAlpha > 255) waterReport("water's edge_alpha is outside range");
  if (!readColour(block, "shadowed_color", s.colours.shadowed)) return false;
  if (!readColour(block, "non_shadowed_color", s.colours.unshadowed)) return false;
  if (!readTextures(block, &s)) return false;

  for (std::int32_t r = 0; r < s.numY; ++r) {
    const std::string key = "Tile_Mask" + std::to_string(r);
    char row[ROW_BUFFER] = {};
    // A missing row fails the load, whereas a short one is accepted. The longest row allowed, 255
    // characters, fills the buffer exactly with its terminator.
    if (!block->parseString(key.c_str(), row, sizeof row)) return false;
    if (std::strlen(row) < static_cast<std::size_t>(s.numX))
      reportf("The water's %s row is shorter than X_Tiles: the missing tiles are dry", key.c_str());
    s.rows.emplace_back(row);
  }

  // The surface: the grid is centred on Position, at its height.
  const auto numX = static_cast<std::uint32_t>(s.numX), numY = static_cast<std::uint32_t>(s.numY);
  // For 4 by 2 tiles of 10 by 10 at Position (100, 50, 3), the half sizes are 20 and 10 and the
  // corner is (80, 40, 3).
  const Vector3 minCorner = surfacePosition - Vector3(static_cast<float>(numX) * s.tileWidth * 0.5f,
                                                      static_cast<float>(numY) * s.tileHeight * 0.5f, 0.0f);
  std::vector<const char*> rows;
  for (const std::string& row : s.rows) rows.push_back(row.c_str());
  // This one mask goes to both the mesh and the collision shape, which is what keeps the drawn
  // outline and the touched outline the same.
  const std::vector<std::uint8_t> mask = buildWaterWorkingMask(rows, numX);
  std::vector<Vector3> positions;
  std::vector<std::uint16_t> indices;
  if (!buildWaterMesh(s.tileWidth, s.tileHeight, numX, numY, mask.data(), minCorner, &positions, &indices))
    return false;
  // A water without a single wet tile is refused here, before any bounds are computed or a display
  // list is made.
  if (indices.empty()) {
    waterReport("The water's Tile_Mask rows hold no wet tile (\"1\")");
    return false;
  }
  Vector3 boundingCentre;
  float boundingRadius = 0.0f;
  // Taken from the mesh's vertices and not from Position and the grid size; the result is handed
  // to the collision shape.
  computeBoundingSphere(positions.data(), static_cast<std::uint32_t>(positions.size()), &boundingCentre,
                        &boundingRadius);

  MultiBlock material;
  // A failed load is reported and does not stop the water: the tests of StateBlock[0] below skip
  // the drawing part, and the collision shape is still made.
  if (!MatCore.LoadMultiMaterial(s.material, s.textures, &material)) waterReport("Failed to load the water's material");
  if (s.numTextureSets != static_cast<std::int32_t>(material.MainFVF.TexSets))
    waterReport("Num texture sets specified in water instantiation block does not match material");
  numMaterials = material.Blocks;

  // Made even when no material was loaded; the list then simply stays without triangles.
  surfaceDisplayList = D3DCore.CreateDisplayList();
  ASSERT_TEXT(surfaceDisplayList, "DispHandle");
  if (surfaceDisplayList && material.StateBlock[0] != NO_STATEBLOCK) {
    AddTrisConfig config;
    // The counts must match the arrays built above, because the writes into the buffers that
    // AddTris hands back run over the full length of those arrays.
    config.Vertices = static_cast<std::uint32_t>(positions.size());
    config.Indices = static_cast<std::uint32_t>(indices.size());
    config.ListType = D3DPT_TRIANGLELIST;
    void* vertexData = nullptr;
    std::uint16_t* indexData = nullptr;
    if (VertexList* list = D3DCore.AddTris(surfaceDisplayList, material, config, &vertexData, &indexData, nullptr)) {
      TWaterSurface surface;
      surface.tileWidth = s.tileWidth;
      surface.tileHeight = s.tileHeight;
      surface.numXTiles = numX;
      surface.numYTiles = numY;
      surface.minCorner = minCorner;
      surface.colours = s.colours;
      surface.tiled = s.tiled;
      surface.aiMap = getWorldMgr()->getAIMap();
      // Vertices and indices have to be written between AddTris and EndAddTris, while the pointers
      // are on loan.
      writeWaterVertices(material, surface, positions, vertexData);
      if (indexData) std::memcpy(indexData, indices.data(), indices.size() * sizeof(std::uint16_t));
      D3DCore.EndAddTris();
      // The first state block decides for the whole list: one with a material sorted polygon by
      // polygon is left as written.
      const StateBlock* first = GetSB(material.StateBlock[0]);
      if (!(first && first->GMaterial && first->GMaterial->DelayedSort == SORT_POLY)) list->Optimise();
    }
  }
  // Gives back this function's own hold on the material, and must come after AddTris and the look
  // at its state block. The test matches the one above: nothing is released that was not loaded.
  if (material.StateBlock[0] != NO_STATEBLOCK) material.Release();

  return makeCollision(boundingCentre, boundingRadius, minCorner, mask.data(), numX, numY, s.tileWidth,
                       s.tileHeight);
}

// A water that is not collidable still gets a shape, of the type COLLISION_NONE, so
// d_pCollisionObject is set after a successful load in either case.
bool CWater::makeCollision(const Vector3& centre, float radius, const Vector3& minCorner, const std::uint8_t* mask,
                           std::uint32_t numX, std::uint32_t numY, float width, float height) {
  const bool collidable = d_collisionFlags.d_collidable;
  const std::uint32_t type = collidable ? CCollisionObject::COLLISION_WATER : CCollisionObject::COLLISION_NONE;
  if (!theObjectManager || !theObjectManager->instantiateByTypeId(COLLISION_OBJECTS, type, &collisionHandle)) {
    collisionHandle = 0;
    waterReport(collidable ? "Unable to instantiate water collision object"
                      : "Unable to instantiate null water collision object");
    return false;
  }
  CResource* resource = nullptr;
  if (!theObjectManager->acquireResource(collisionHandle, &resource) || !resource) {
    waterReport("Unable to acquire water collision object (this is potentially *very* bad)");
    return false;
  }
  // The static_cast below checks nothing itself, so the resource type has to be tested first.
  if (resource->getResourceType() != CResource::RESOURCETYPE_COLLISIONOBJECT) {
    waterReport("Water collision object returned from object manager is not a water collision object");
    return false;
  }
  auto* shape = static_cast<CCollisionObject*>(resource);
  if (!collidable) {
    // The null shape has no outline, so it is stored without a setup.
    d_pCollisionObject = shape;
    return true;
  }
  // A second test, now of the kind of shape, is needed before the cast to CCollisionWater. The
  // member is set after it, so a shape of the wrong kind is never stored.
  if (shape->getType() != CCollisionObject::COLLISION_WATER) {
    waterReport("Water collision object returned from object manager is not a water collision object");
    return false;
  }
  d_pCollisionObject = shape;
  // The working mask runs from the grid's far corner (largest x and y) backwards: the
  // shape's reversed copy of it is row-major from the minimum corner.
  return static_cast<CCollisionWater*>(shape)->setup(centre, radius, minCorner, mask, numX, numY, width, height);
}
