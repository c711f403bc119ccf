#pragma once
// The level's visibility settings (the VISIBILITY section of the level file): land and
// cloud fog, the default fade and draw distances of models, and the distance limit the
// front end's draw-distance choice sets. It switches the device fog and keeps the scene's
// visible distance range, and works out the fade and draw distances of custom models.
#include <cstdint>

class CIniManager;
class CModel;

class CVisMgr {
 public:
  // Binds the VISIBILITY keys.
  void registerItems(CIniManager* pIniMgr);
  // After the level file is read: validate, fog off, visible range from the defaults.
  void applySettings();
  // Colour components to 0..255; a fog start beyond its end becomes the end (both fogs).
  void validate();
  // Land fog onto the device when the level has fog; otherwise the device fog goes off.
  void applyFog();
  void applyCloudFog();
  void fogOff();

  // The fade and draw distances a custom model uses (negative: the level's defaults), under
  // the fog and far clip the device has now: for drawing.
  void computeDistances(float fade, float draw, float* outFade, float* outDraw) const;
  // The same pair as the level's objects are drawn with (its fog when it has one, the game's
  // far clip), from the settings alone. Logic that asks every step (whether a static object
  // has a player near enough to act) decides from these, never from the fog or far clip that
  // a render pass, the sky or a front end drawn over the level happens to have left on the
  // device. (A unit's activation range is taken once, during the load: see CBrain.)
  void computePlayDistances(float fade, float draw, float* outFade, float* outDraw) const;
  // Stores computeDistances' pair in a custom model.
  void setModelDistances(CModel* pModel, float fade, float draw) const;

  void setDistanceLimits(float fadeLimit, float drawLimit);
  void setDistanceLimitOn(bool on);
  // The front end's draw-distance choice: 0 near, 1 far, 2 unlimited; other values are refused.
  void applyDrawDistanceSetting(std::int32_t setting);

  bool d_fogOn = false;
  std::int32_t fogenabled = 0;
  float fogstart = 100.0f, fogend = 5000.0f;
  std::int32_t fogr = 255, fogg = 255, fogb = 255;
  std::int32_t fogcolouredsky = 1;
  float cloudfogstart = 100.0f, cloudfogend = 5000.0f;
  std::int32_t cloudfogr = 255, cloudfogg = 255, cloudfogb = 255;
  float defaultfadedistance = 5000.0f, defaultdrawdistance = 8000.0f;
  bool d_limitOn = false;
  float d_fadeLimit = 8000.0f, d_drawLimit = 10000.0f;

 private:
  void applyVisibleRange();
  void clampDistances(float fade, float draw, bool fogOn, float farZ, float* outFade, float* outDraw) const;
};
