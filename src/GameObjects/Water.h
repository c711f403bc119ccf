#pragma once
// CWater: the level-placed water game object (factory type 0x01000007, "Water"). One block of
// the instantiation script makes a lake or river: a flat tiled see-through surface drawn in up
// to ten layers, its collision shape of the same outline (CCollisionWater), and the splashes
// (sounds and effects) when shots, the player machine or other objects touch it, with a
// looping ripple effect and sound while the player machine wades. It never moves and hurts
// nothing.
//
// Each step: update clears the step's contact, the contacts run the splash handler, animate
// ends the wading once the machine has left. Splash effects are started and given up at once
// (they free themselves when they have played); the ripple effect lives as long as the water.
#include "GameObjects/LocalGameObject.h"
#include "utility/vectormath.h"

#include <cstdint>

class CAudioManager;
class CBlock;
class CParticleSystemEffect;
struct DisplayList;

class CWater : public CLocalGameObject {
 public:
  static constexpr std::uint32_t TYPE_ID = 0x01000007;
  static constexpr std::int32_t MAX_LAYERS = 10;
  static constexpr std::uint32_t MAX_TEXTURES = 8;
  // The player machine appearing this far below the surface is already in it: no entry splash.
  static constexpr float DEEP_ENTRY = 5.0f;
  // At or below this speed the wading machine stands still.
  static constexpr float STANDING_SPEED = 0.1f;

  // Effect definitions and thresholds of one splash block. A value at or below the small
  // threshold makes no splash; up to the medium one a small splash, up to the large one a
  // medium splash, above it a large one.
  struct TSplashSet {
    enum Size { NONE = -1, SMALL = 0, MEDIUM = 1, LARGE = 2 };
    std::uint32_t effect[3] = {0, 0, 0};
    float threshold[3] = {0.0f, 0.0f, 0.0f};
    Size sizeFor(float value) const;
  };

  CWater();
  // Gives back the display list, the samples, the ripple effect and the collision shape.
  ~CWater() override;

  // Gives the game-object factory its constructor and block size.
  static bool registerWithFactory();

  const char* getTypeName() const override { return "Water"; }
  void update(std::uint32_t stepMs) override;
  void onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList* list) override;
  void onContact(CGameObject* other) override;
  // Ends the wading when the machine touched nothing this step; never moves.
  bool animate(std::uint32_t stepMs) override;
  void render() override;
  bool initialise(std::uint32_t, std::va_list*) override { return false; }
  bool readParameters(CBlock* block, std::uint32_t ownerHandle) override;
  void initialiseForNetwork() override {}
  bool GetCurrentPosition(Vector3& out) override {
    out = surfacePosition;
    return true;
  }
  bool isStatic() override { return true; }

  // The splash of a set at q for a value: its sample once as a 3D sound, an effect of its
  // definition started there and given up. Nothing for a value at or below the small threshold.
  void splash(const Vector3& q, float value, const TSplashSet& set);
  void splashOfSize(const Vector3& q, TSplashSet::Size size, const TSplashSet& set);
  // The contact handler: the other object touched the surface at p with normal n.
  void handleContact(CGameObject* other, const Vector3& p, const Vector3& n);

  DisplayList* surfaceDisplayList = nullptr;
  std::uint32_t numMaterials = 0;
  Vector3 surfacePosition;
  bool mechInWater = false;
  bool contactThisStep = false;
  TSplashSet projectileEffects, flameEffects, energyEffects, bombEffects, mechEffects;
  std::uint32_t rippleEffectId = 0;
  std::uint32_t smallSplashSample = 0, mediumSplashSample = 0, largeSplashSample = 0;
  std::uint32_t rippleEffectHandle = 0;
  CParticleSystemEffect* rippleEffect = nullptr;
  std::uint32_t rippleSample = 0;
  std::int32_t rippleSound = -1;
  bool rippleSoundStopped = true;
  Vector3 ripplePosition{0.0f, 0.0f, 0.0f};
  Matrix3x3 rippleOrientation;
  float rippleZOffset = 0.0f;
  std::int32_t numLayers = 1;
  float layerStep = -5.0f;
  bool renderDown = false;
  float mechDamagePerSecond = 0.0f;
  std::uint32_t collisionHandle = 0;

 private:
  // The wading logic of the player machine at each contact.
  void wade(CGameObject* machine, const Vector3& q, const Vector3& n);
  void stopRipple();
  std::int32_t playAt(std::uint32_t sample, bool loop, const Vector3& at);
  bool readEffects(CBlock* block);
  bool startRipple();
  bool readSurface(CBlock* block);
  bool makeCollision(const Vector3& centre, float radius, const Vector3& minCorner, const std::uint8_t* mask,
                     std::uint32_t numX, std::uint32_t numY, float width, float height);
};

// A fired weapon element that has stopped makes no splash.
bool isStoppedWeaponElement(CGameObject* element);
