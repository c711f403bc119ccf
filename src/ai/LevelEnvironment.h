#pragma once
// A level's surroundings, four records the world manager embeds: the sky (dome, cloud layer,
// optional far rim and up to six further sky objects), the sun (one light effect and the
// sunlight each drawn model gets from the AI height map's shadow depths), the mist models and
// the TREES settings the tree clumps read. Each binds its section of the level file in load
// part 1, makes its models or light in load part 2 and lets them go at unload.
//
//   sky.registerItems(ini); ... ini->load(levelFile);   // load part 1
//   sky.load(); sun.load(); mist.load();                // load part 2
//   sky.drawSkyDome(); ... sky.drawSkyLayers(false);    // each rendered view
//   sky.free(); mist.free(); sun.free();                // unload
#include "Fenwold/lights/LightEffects.h"
#include "utility/vectormath.h"

#include <cstddef>
#include <cstdint>

class CAIMap;
class CIniManager;
class CModel;
class CModelInst;

constexpr std::size_t LEVEL_TEXT_SIZE = 512;
constexpr std::uint32_t MAX_SKY_OBJECTS = 6;
constexpr std::uint32_t MAX_MIST_MODELS = 10;

// A model loaded for the level with its one instance.
struct TLevelModel {
  CModel* pModel = nullptr;
  CModelInst* pModelInst = nullptr;
  // Loads name and makes its instance; false (reported) when either fails.
  bool load(const char* name);
  // Destroys both; true when there was something to destroy.
  bool release();
};

struct TSkyObject {
  TLevelModel model;
  char name[LEVEL_TEXT_SIZE] = "";
  std::int32_t zlinked = 0;       // placed at the eye
  std::int32_t afterclouds = 0;   // drawn with the sky layers instead of the dome
  std::int32_t cameralinked = 0;  // follows the eye's x and y
  std::int32_t landlinked = 0;    // stands at the sky's ground level
  std::int32_t foggable = 0;      // drawn under the land fog
};

class CSky {
 public:
  void registerItems(CIniManager* pIniMgr);
  void load();
  void free();
  // Before the landscape of each view.
  void drawSkyDome();
  // After the scene; with onlyBelowClouds the cloud layer is left out once the eye is above it.
  void drawSkyLayers(bool onlyBelowClouds);

  // The turn of a layer with rpm turns a minute at a game time, in radians.
  static float turnAngle(std::uint32_t gameTimeMs, float rpm);
  // Where a sky object stands for an eye (ground level from the sky record).
  Vector3 placeSkyObject(const TSkyObject& object, const Vector3& eye, const Vector3& own) const;

  char d_skyDomeFileName[LEVEL_TEXT_SIZE] = "";
  char d_skyCloudFileName[LEVEL_TEXT_SIZE] = "";
  char d_skyRimFileName[LEVEL_TEXT_SIZE] = "";
  char d_skyCloudMatName[LEVEL_TEXT_SIZE] = "";
  char d_skyRimMatName[LEVEL_TEXT_SIZE] = "";
  TLevelModel d_dome;
  float d_domeRPM = 0.0f;
  TLevelModel d_cloud;
  float d_cloudRPM = 0.0f;
  TLevelModel d_rim;
  std::uint32_t d_cloudStateBlock = 0, d_cloudLayer0 = 0, d_cloudLayer1 = 0;
  std::uint32_t d_rimStateBlock = 0, d_rimLayer0 = 0, d_rimLayer1 = 0;
  float d_cloud0ScrollX = 0.0f, d_cloud0ScrollY = 0.0f, d_cloud1ScrollX = 0.0f, d_cloud1ScrollY = 0.0f;
  float d_cloudHeight = 0.0f;
  TSkyObject d_skyObjects[MAX_SKY_OBJECTS];
  std::int32_t d_numSkyObjects = 0;
  float d_groundLevel = 0.0f;
  std::int32_t d_farRimIndex = -1;

 private:
  // The eye of the current player's view; (0, 0, 0) when it has none.
  static Vector3 eye();
  // The sky objects of one pass (afterclouds 0 or 1), fog switched per foggable change.
  void drawSkyObjects(const Vector3& eye, std::int32_t afterclouds);
};

class CSun {
 public:
  CSun();
  ~CSun();
  CSun(const CSun&) = delete;
  CSun& operator=(const CSun&) = delete;

  void registerItems(CIniManager* pIniMgr);
  // Creates the light effect from the properties (reported when the pool refuses it).
  void load();
  void free();
  // Switches the light effect on.
  void enableSunLight();
  // Step time = now - the last update's time.
  void update(std::uint32_t nowMs);
  void getSunDirection(Vector3* out) const;
  void getSunProperties(LightEffectProperties* out) const;
  // The sunlight of an instance at P with radius r from the map's shadow depth there, moving
  // from previous towards it at 1 per second of step time (at once with snap); dims the
  // light effect when below 1. Without a map the instance is in full sun.
  float computeInstanceSunlight(const CAIMap* map, const Vector3& P, std::int32_t r, float previous, bool snap);
  // The undimmed colours back, applied only when they were dimmed.
  void restoreSunLight();

  std::uint16_t d_lightHandle = INVALID_LIGHT;
  LightEffectProperties* d_pSunProperties = nullptr;
  float d_cachedDiffuse[3] = {};
  float d_cachedAmbient[3] = {};
  float d_stepTime = 0.0f;
  std::uint32_t d_lastUpdateTime = 0;
  bool d_sunApplied = false;

 private:
  void cacheColours();
};

// The factor of step 2 alone: how much of an instance of radius r with its bottom at
// bottom stays lit under a shadow whose top is at top (1 when not in shadow).
float sunlightFactor(bool inShadow, float top, float bottom, std::int32_t r);

struct TMistModel {
  char name[LEVEL_TEXT_SIZE] = "";
  TLevelModel model;
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

class CMist {
 public:
  ~CMist();
  void registerItems(CIniManager* pIniMgr);
  void load();
  void free();

  char d_mistMatName[LEVEL_TEXT_SIZE] = "";
  std::uint32_t d_stateBlock = 0, d_layer0 = 0, d_layer1 = 0;
  std::int32_t d_numModels = 0;
  TMistModel d_models[MAX_MIST_MODELS];
};

// The TREES section: what the tree clumps read of the level.
struct TTreeSettings {
  void registerItems(CIniManager* pIniMgr);

  char sourcefile[LEVEL_TEXT_SIZE] = "";
  char destinationfile[LEVEL_TEXT_SIZE] = "";
  char shadowfile[LEVEL_TEXT_SIZE] = "";
  char shadowonlyfile[LEVEL_TEXT_SIZE] = "";
  char scriptfile[LEVEL_TEXT_SIZE] = "";
  char scriptfilehi[LEVEL_TEXT_SIZE] = "";
  float minintensity = 0.0f;
  float colourvariation = 0.0f;
  float collisionsizefudge = 1.0f;
  std::int32_t normalstate = 0;
  std::int32_t trunkstate = 0;
  std::int32_t shotoncestate = 0;
  std::int32_t shottwicestate = 0;
  std::int32_t burntstate = 0;
  std::int32_t burnttrunkstate = 0;
  float scale = 1.0f;
  // A level without the ripple keys keeps these gentle sway values.
  float rippleamplitude = 0.2f;
  float ripplesinfactor = 0.1f;
  float ripplecosfactor = 0.4f;
  float ripplespeedfactor = 0.001f;
  float ripplephasefactor = 0.01f;
};
