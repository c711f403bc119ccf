#pragma once
// The three bases that tie a moving body to what draws it. A body's motion controller is
// a CObjAnimInstance: it keeps the body's physical record (position, orientation, scale,
// speeds) and moves it. What the body looks like is a CAnimInstance, one playing copy of
// the animations of a CObjAnimGroup shared by every body of its kind: the instance reads
// the body's transform from the physical record when it draws and writes the drawn
// bounds back. Boned groups (animation/BonedAnim.h) and flip groups (ai/FlipAnim.h) are
// the two kinds of group.
//
//   CAnimInstance* look = group->createInstance();     // null when the group is full
//   CWalker body(look);                                  // links look to body's record
//   look->playLoop(WALK);
//   look->animate();                                     // once per logic step
//   look->renderInstance(nullptr);                       // drawn where the body stands
//   // ~CWalker gives look back to its group (removeInstance)
#include "ai/FState.h"
#include "animation/ScriptReader.h"
#include "utility/vectormath.h"

#include <cstdint>

class CModel;
class CObjAnimGroup;
struct TCascadedNode;

// Debug-output category of the animation states and the flip animations' frame lines.
constexpr std::uint32_t DEBUG_ANIMATION = 0x100;

// State data shared by every animation instance (boned and flip): the machine's state type,
// what plays and what is wanted, and how fast. Play modes (currentAnimState and
// desiredAnimState): 1 finishing (play on to the moment of switching), 2 hold, 3 loop, 4 once.
struct CAnimationParam : CFStateData {
  std::int32_t currentAnimState = 0;  // 0 before the first animation began
  std::int32_t desiredAnimState = 0;
  // Finish the playing run (to the transition frame, or the boned tween's moment) before
  // switching; the ...Now requests clear it.
  std::uint8_t finish = 1;
  float currentFrame = 0.0f;
  float lastFrame = 0.0f;
  float speedFactor = 1.0f;  // 1 / the speed proportion
  float moveDistance = 0.0f;  // distance the body covers per second, from its controller
  float turnAngle = 0.0f;     // angle the body turns per second, from its controller
  std::int32_t currentAnimId = -1;
  std::int32_t desiredAnimId = -1;
  std::int32_t lastAnimId = -1;
  std::uint32_t lastUpdateTime = 0;  // game time (ms) the frame was last advanced to
  std::uint8_t visible = 0;          // set by the brain; a hidden flip instance does not advance
  std::uint8_t advance = 1;          // frames run forwards
  std::uint8_t blending = 0;         // a blend between two animations is under way
  std::uint32_t tweenStart = 0;      // game time (ms) the flip tween began
  float tweenInterval = 0.0f;        // 0..1 through the flip tween
  std::uint32_t endCount = 0;        // times the frame wrapped or reached the end
  // The boned animation's tween: its moment (ms into the playing run), length and progress.
  std::uint32_t transitionTime = 0;
  float transitionDuration = 0.0f;
  float blendPosition = 0.0f;

  // One line of debug output (category DEBUG_ANIMATION); description may be null.
  void logState(const char* description) const;
};

// The block of a body that its animation reads and writes: where and how it is drawn.
struct TPhysicalRecord {
  Matrix3x3 orientation;  // rows forward, side, up
  // The unit's bounding-sphere offset from the position (its centre is position + this); flip
  // animations write the collision offset of the frame drawn last here.
  Vector3 d_boundsOffset{0.0f, 0.0f, 0.0f};
  Vector3 position{0.0f, 0.0f, 0.0f};
  Vector3 boundsCentre{0.0f, 0.0f, 0.0f};
  float boundsRadius = 0.0f;
  float d_boundsRadius = 100.0f;  // the unit's bounding-sphere radius
  Vector3 scale{0.0f, 0.0f, 0.0f};
  Vector3 forward{1.0f, 0.0f, 0.0f};
  Vector3 heading{1.0f, 0.0f, 0.0f};
  float yawRate = 0.0f, pitchRate = 0.0f, rollRate = 0.0f;
  Vector3 moveDirection{0.0f, 0.0f, 0.0f};
  float demandedSpeed = 0.0f;
  float currentSpeed = 0.0f;
  std::uint32_t lastUpdateTime = 0;
  float fadeDistance = -1.0f, drawDistance = -1.0f;
  std::uint8_t hold = 0;
  std::uint8_t groundContact = 0;
};

// One playing copy of a group's animations for one body. The group creates and owns it.
class CAnimInstance {
 public:
  CAnimInstance() = default;
  CAnimInstance(const CAnimInstance&) = delete;
  CAnimInstance& operator=(const CAnimInstance&) = delete;
  virtual ~CAnimInstance() = default;

  // Requests, taken up by the next animate. hold and the play requests let the running
  // animation finish first; the ...Now variants switch at once.
  virtual void hold() = 0;
  virtual void playOnce(std::int32_t id) = 0;
  virtual void playLoop(std::int32_t id) = 0;
  // Both play modes hold at once; returns the new mode (2).
  virtual std::int32_t holdNow();
  virtual void playOnceNow(std::int32_t id);
  virtual void playLoopNow(std::int32_t id);
  // Advances the animation by one logic step.
  virtual void animate() = 0;
  // Draws at the body's transform, or at transform when given; -2 when nothing was drawn.
  virtual std::int32_t renderInstance(const TCascadedNode* transform) = 0;
  virtual void setSpeedProportion(float proportion) = 0;
  virtual void setMoveDistance(float distance) = 0;
  virtual void setTurnAngle(float angle) = 0;
  // Tints the drawn material named matName (flip animations); others ignore it.
  virtual void setMaterialColour(std::uint8_t /*r*/, std::uint8_t /*g*/, std::uint8_t /*b*/,
                                 const char* /*matName*/) {}

  CAnimationParam& getAnimationParam() { return d_animationParam; }

  CAnimationParam d_animationParam;
  CObjAnimGroup* d_pMyGroup = nullptr;
  TPhysicalRecord* d_pPhysical = nullptr;  // the body's record, set by its controller
};

// The group's STATIC_PHYSICAL block: up to five positions fixed for the kind of body
// (offsets above the ground point, ground contact points).
class CStaticPhysical : public CScriptReader {
 public:
  static constexpr std::uint32_t MAX_STATIC_PHYSICAL = 5;

  // Binds "numparams" and "param%ix/y/z" of block STATIC_PHYSICAL.
  void registerItems(CIniManager* iniManager);
  // A count beyond MAX_STATIC_PHYSICAL is reported and clamped: the block holds five.
  void validate();
  // Position i; a position the block does not hold is reported and reads as zero.
  Vector3 getPosition(std::uint32_t i) const;

  void attach(CIniManager* iniManager) override { registerItems(iniManager); }
  void finish() override { validate(); }

  Vector3 d_positions[MAX_STATIC_PHYSICAL] = {};
  std::uint32_t d_numPhysicalPos = 0;
};

// Animations shared by every body of one kind, with the table of their instances.
class CObjAnimGroup {
 public:
  static constexpr std::uint32_t MAX_INSTANCES = 500;

  CObjAnimGroup() = default;
  CObjAnimGroup(const CObjAnimGroup&) = delete;
  CObjAnimGroup& operator=(const CObjAnimGroup&) = delete;
  // Deletes the remaining instances. Derived groups free their animations first.
  virtual ~CObjAnimGroup();

  // Adds the animation of file under id; tween says how to switch to the others (a file
  // name for boned groups, a list of times for flip groups). False when refused.
  virtual bool addAnimation(const char* file, std::int32_t id, const char* tween) = 0;
  virtual void reserved1() {}
  // A new instance registered in the table; null when the table is full.
  virtual CAnimInstance* createInstance() = 0;
  // Position of the animation of id in the group, -1 when absent.
  virtual std::int32_t findAnimation(std::int32_t id) = 0;
  virtual void reserved2(std::int32_t /*unused*/) {}
  // -2 when the instance has nothing playing or nothing was drawn.
  virtual std::int32_t renderInstance(CAnimInstance* instance, const TCascadedNode* transform) = 0;
  virtual void animateInstance(CAnimationParam* param) = 0;
  // The angle (degrees) and distance one second of the animation carries; false for an
  // unknown id or an animation that carries neither.
  virtual bool getAnimMotion(std::int32_t id, float* anglePerSecond, float* distancePerSecond) = 0;
  virtual bool getBoundingSphere(std::int32_t id, std::int32_t ignored, Vector3* centre, float* radius);
  virtual CModel* getModel() { return nullptr; }

  // The first free entry of the table, counted; null when 500 are in use.
  CAnimInstance** allocInstanceSlot();
  // Deletes an instance of this group; one the group does not hold stops the program.
  void removeInstance(CAnimInstance* instance);

  CAnimInstance* d_instances[MAX_INSTANCES] = {};
  std::uint32_t d_numInstances = 0;
  CStaticPhysical d_staticPhysical;
};

// A moving body: its physical record and its motion interface. The controllers derive
// from it; the animation instance, when given, draws the body and is given back to its
// group when the body goes.
class CObjAnimInstance {
 public:
  explicit CObjAnimInstance(CAnimInstance* animInstance);
  CObjAnimInstance(const CObjAnimInstance&) = delete;
  CObjAnimInstance& operator=(const CObjAnimInstance&) = delete;
  virtual ~CObjAnimInstance();

  virtual bool setMove(std::uint8_t directionFlags, float speed) = 0;
  virtual bool steerToPoint(const Vector3& direction, float speed, const Vector3& target);
  virtual bool steer(const Vector3& direction, float speed);
  virtual bool setTurnRates(float yaw, float pitch, float roll) = 0;
  virtual bool stop() = 0;
  virtual bool update() = 0;
  virtual void setPosition(const Vector3& /*position*/) {}
  virtual void place(const Vector3& position, const Vector3& angles, const Vector3& scale) = 0;
  virtual void render() = 0;
  virtual void setVisibilityDistances(float fade, float draw);
  virtual void followGround() {}
  virtual void frameStart() {}
  virtual bool getBoundingSphere(std::int32_t id, std::int32_t ignored, Vector3* centre, float* radius);
  struct TStatus {
    std::uint8_t drawn = 0;
    std::uint32_t highlightFrame = 0;
    std::uint8_t highlightRequest = 0;
  };
  virtual TStatus* getStatus() { return &d_status; }
  virtual void* getVisual() = 0;

  CAnimInstance* getAnimInst() const { return d_pAnimInstance; }

  CAnimInstance* d_pAnimInstance;
  TPhysicalRecord d_physical;
  std::uint32_t d_fadeInStart = 0;
  TStatus d_status;
};
