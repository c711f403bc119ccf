#pragma once
// ===========================================================================================
// The motion object of the player machine: one per machine, holding everything that moves
// and animates it. It owns the mech data record, the walking body (inertiaMovement) and the
// free-aim body, the impulse and carried velocities, the plane's collision gathering and the
// walker's ground contact, the ground-type table and the animation link. Each logic step the
// brain's actuator runs exactly one motion step (walkUpdate, hoverUpdate or flyUpdate), then
// updatePhysicalParams and updateAimPoints; each frame updateFrame poses the machine and
// prepareRender draws it.
//
//   CVadadMotion motion(legs, torso, &particle, brain);
//   motion.refreshModelOffset(0);
//   motion.record.LoadMechDataConfig(file);
//   motion.setupFromMechData();
//   motion.walkUpdate();  motion.updatePhysicalParams(false);  motion.updateAimPoints();
// ===========================================================================================
#include "Fenwold/kinematics/BehaveBody.h"
#include "Fenwold/vadad/GroundTypeTable.h"
#include "Fenwold/vadad/JetThrustBody.h"
#include "Fenwold/vadad/MechData.h"
#include "Fenwold/vadad/VadadGroundContact.h"
#include "Fenwold/vadad/VadadPlaneCollision.h"
#include "ai/ObjAnim.h"

#include <cstdint>

class CVadadBrain;
class CGameObject;
class CVadadAnimLink;
class CPhysicsParticle;
class CModelInst;
class CModel;
class CAnimation;
struct TCascadedNode;

// The walker's and the plane's world bounds (x and y), and the ceiling of both.
constexpr float WALKER_MIN_XY = 6000.0f;
constexpr float WALKER_MAX_XY = 70800.0f;

constexpr float PLANE_MIN_XY = 4000.0f;
constexpr float PLANE_MAX_XY = 72800.0f;
// Bounds like those above on the level's landscape: as given on a landscape 76,800 units a
// side, the same shares of a landscape of another size (the AI map's play area and rim), and
// as given without one.
void landscapeBounds(float fixedMin, float fixedMax, float* minXY, float* maxXY);
constexpr float VADAD_MAX_Z = 6576.0f;

class CVadadMotion : public CObjAnimInstance {
 public:
  enum MoveMode : std::int32_t { MOVE_WALKER = 0, MOVE_TO_PLANE = 1, MOVE_TO_WALKER = 2, MOVE_PLANE = 3 };
  enum SecondaryState : std::int32_t { FLAPS_OPENING = 0, FLAPS_CLOSING = 1, FLAPS_AT_REST = 2, FLAPS_CLOSE_COUNTDOWN = 3 };

  CVadadMotion(CAnimInstance* legs, CAnimInstance* torso, CPhysicsParticle* particle, CVadadBrain* brain);
  ~CVadadMotion() override;

  // --- set-up ---
  void setupFromMechData();
  bool loadSecondaryWeaponAnim(const char* fileName);
  void setupPlaneCollision(CModel* planeModel);
  void placeAt(const Vector3& position, const Vector3& angles, const Vector3& scale);
  void refreshModelOffset(std::int32_t animId);

  // --- the base's operations ---
  bool setMove(std::uint8_t, float) override { return true; }
  bool setTurnRates(float, float, float) override { return true; }
  bool stop() override { return false; }
  bool update() override { return updateFrame(); }
  void place(const Vector3& p, const Vector3& a, const Vector3& s) override { placeAt(p, a, s); }
  void render() override { prepareRender(); }
  void* getVisual() override { return nullptr; }

  // --- per frame ---
  bool updateFrame();
  void updateTorsoAim();
  // The twist on the legs model's nodes; a model with fewer than three nodes is left untwisted.
  void updateTorsoAim(TCascadedNode* nodes, std::uint32_t numNodes);
  void updateSecondaryWeaponAnim(std::uint32_t frameMs);
  void prepareRender();
  // The jet and its shadow as prepareRender draws them in flight, at the machine's place
  // whatever it is now: the level's load draws them unseen, so that the first change to the
  // jet links no program in play.
  void warmUpPlaneDrawing();
  // Stores the mech model's elements 0, 4, 7 and 12 and draws the legs with the transform.
  void bindMechElements(const TCascadedNode& transform);

  // --- per logic step ---
  void updatePhysicalParams(bool fromParticle);
  // The step's motion (world units) of the object the walker stands on; false when it stands
  // on none the object manager knows or the object cannot say how it moves.
  bool platformMotion(Vector3* out) const;
  void updateAimPoints();

  // --- walking and hovering ---
  void walkUpdate();
  void applySlope();
  static float slopeFactor(const Vector3& normal, const Vector3& direction, float maxElevation);
  // The part of straight down that runs along the ground of this normal.
  static Vector3 downhillVector(const Vector3& normal);
  // One step of slide friction: a slide never reverses, it stops at 0.
  static float slideFriction(float v, float friction);
  // Near the land or the object stood on, or held up off them: a machine resting on
  // something its ground contact does not take for ground (the edge of a hull or a mast,
  // whose contacts are steep sides) is down there too.
  bool isNearGround() const;
  bool isHeldUp() const { return heldUpMs >= HELD_UP_MS; }
  // Called at the start of a walking or hovering step, after the last step's collisions:
  // `lifted` when jets or a jump carry the machine up, or it still moves up (coasting on
  // after the jets), so that it is not coming down.
  void trackHeldUp(bool lifted, std::uint32_t ms);
  void resetGravityModifier() { inertiaMovement.m_axisDamping = Vector3{1.0f, 1.0f, 1.0f}; }
  Vector3 applyGroundFactor(const Vector3& v, std::int32_t mode) const { return v * groundTypes.getFactor(mode); }
  void hoverUpdate();
  Vector3 getJetThrust();
  void enterHover();
  void resetScaleFactor() { inertiaMovement.m_damping = 1.0f; }

  // --- flying ---
  void flyUpdate();
  void levelOffAtCeiling();
  float approachSpeed(float current, float target, float deceleration);
  void updateBank();
  void clearBank() { bankAngle = bankTarget = 0.0f; }
  void addBankImpulse(float angle) {
    if (bankImpulse == 0.0f) bankImpulse = angle;
  }
  void resetBank() {
    recovering = 0;
    speedBoost = bankAngle = impactDamage = 0.0f;
  }
  // testOnly leaves the impact damage at 0.
  // The recovery direction turned toward the target by 2/19 of the gap, as a unit vector.
  static Vector3 blendRecovery(const Vector3& direction, const Vector3& target, const Vector3& fallback);
  bool testPlaneCollision(CPhysicsParticle* p, const Vector3& position, bool testOnly = false);
  // From the machine's collision handler: the plane gathers every contact, the walker those of kind 1.
  void gatherCollisions(std::int32_t kind, std::uint32_t handle, const Vector3& point, const Vector3& normal,
                        std::int32_t type, const Vector3& velocity, float time, std::uint8_t flag);
  float getImpactDamage() const { return impactDamage; }

  // --- animation ---
  bool requestAnim(std::int32_t id);
  // An animation state of the machine's own, beside the link's requests: the legs take
  // LEGS_ANIM_STATE (their part of the third blow and of the leap attack), the torso every
  // other id (the hand weapon's blows, the guard, the leap's swing).
  static constexpr std::int32_t LEGS_ANIM_STATE = 9;
  void requestAnimState(std::int32_t id);
  // Whether the torso plays animation id as its action, short of the action's end.
  bool torsoPlays(std::int32_t id) const;
  // Whether the legs show animation id now.
  bool legsPlay(std::int32_t id) const;
  void playLegsAnim(std::int32_t id);
  void blendLegsAnim(std::int32_t id);
  void playTorsoAnim(std::int32_t id, std::int32_t mode);
  std::int32_t remapTorsoAnim(std::int32_t id) const;
  void rewindBaseAnims();
  void onAnimEvent(std::int32_t eventId);
  static void animEventCallback(void* context, std::int32_t eventId);
  void openSecondaryWeapon();
  void startSecondaryWeaponCloseTimer() { secondaryWeaponState = FLAPS_CLOSE_COUNTDOWN; }
  void closeSecondaryWeaponNow();

  // --- free aim ---
  void updateFreeAim(float yawInput, float pitchInput);
  void holdFreeAim();
  void stopFreeAimTurn();
  void syncFreeAimToBody(float distance);
  void placeFreeAimPoint(float distance);

  // --- body inputs ---
  void inputYaw(float v) { inertiaMovement.driveYaw(v); }
  void inputPitch(float v) { inertiaMovement.drivePitch(v); }
  void inputForward(float v) { inertiaMovement.driveForward(v); }
  void inputStrafe(float v) { inertiaMovement.driveSideways(v * record.WalkingStrafeSpeed); }

  // --- impulses ---
  void addVelocityChange(const Vector3& v);
  void setOISVelocity(const Vector3& v);
  // Undoes the last impulse when the object touched is a component that no vehicle carries
  // (itself and the root of its tree both riding one); anything else keeps it.
  void cancelContactImpulse(CGameObject* other);
  // Takes back what the last contact's impulse lifted the machine by when the contact lies
  // beside it, beyond `radius` of the point it stands on: a unit pressing on its side pushes it
  // aside but does not lift it (the interaction solver's knock-back carries the upward part of
  // the two bodies' velocity difference, whatever way the contact faces). What it stands on is
  // the ground contact's to judge.
  void keepSideImpulseLevel(const Vector3& point, float radius);

  // --- queries ---
  bool getAimDummyPosition(Vector3* out) const;
  bool getAimDummyOrientation(Matrix3x3* out) const;
  bool getHandDummyPosition(Vector3* out) const;
  bool getHandDummyOrientation(Matrix3x3* out) const;
  bool getElement0Position(Vector3* out) const;
  bool getElement12Position(Vector3* out) const;
  Vector3 getReferencePoint() const;
  Vector3 rotatedModelOffset() const;

  // --- sounds ---
  void startHoverSound();
  void stopHoverSound();

  // The model origin in world units (the base's physical record).
  Vector3& worldPos() { return d_physical.position; }
  const Vector3& worldPos() const { return d_physical.position; }

  CMechData record;
  CBehaveBody freeAimMovement;
  CTimedRamp levelOffRamp;
  CBehaveBody inertiaMovement;
  Vector3 downhill{0.0f, 0.0f, -1.0f};
  float modelRadius = 0.0f;
  Vector3 modelOffset{0.0f, 0.0f, 0.0f};
  float speedBoost = 0.0f;
  float bankAngle = 0.0f;
  CJetThrustBody jetBody;
  CPhysicsParticle* physicsParticle;
  CVadadPlaneCollision collisionSet;
  CVadadGroundContact groundContact;
  CGroundTypeTable groundTypes;
  std::int32_t actionPlayTime = 0;
  std::int32_t actionKind = 0;
  CVadadAnimLink* animLink = nullptr;
  Matrix3x3 aimDummyRotation;
  Vector3 aimDummyPosition{0.0f, 0.0f, 0.0f};
  Matrix3x3 handDummyRotation;
  Vector3 handDummyPosition{0.0f, 0.0f, 0.0f};
  std::uint8_t onTerrain = 1;
  Vector3 externalVelocity{0.0f, 0.0f, 0.0f};
  std::int32_t brakeRequest = 0;
  std::uint8_t stopFlag = 0;  // also the bounce flag the jump and landing states read
  std::uint8_t jumpFlag = 0;  // set by the jump's launch, cleared by its end
  float approachedSpeed = 0.0f;
  const TCascadedNode* elements[4] = {nullptr, nullptr, nullptr, nullptr};  // elements 0, 4, 7, 12
  std::uint8_t recovering = 0;
  float bankTarget = 0.0f;
  float bankImpulse = 0.0f;
  Vector3 recoveryDirection{1.0f, 0.0f, 0.0f};
  Vector3 recoveryTarget{1.0f, 0.0f, 0.0f};
  float impactDamage = 0.0f;
  // What a landing leaves for the machine's damage: the fall damage still to be taken, the
  // landed flag of the step it touched down and the impact damage a landing may take for
  // free. The landing state sets them; the machine takes and clears the fall damage in its
  // update and reads the other two after the frame's collisions.
  float pendingFallDamage = 0.0f;
  std::uint8_t justLanded = 0;
  float landingAllowance = 0.0f;
  Vector3 lastImpactNormal{0.0f, 0.0f, 1.0f};  // of the last plane collision test
  // Where the last plane collision struck (the ground's point, else the machine's position)
  // and whether gathered objects took part, which decides the contact weapon.
  Vector3 lastImpactPoint{0.0f, 0.0f, 0.0f};
  bool lastImpactOnObjects = false;
  Vector3 OISVelocity{0.0f, 0.0f, 0.0f};
  Vector3 velocityChange{0.0f, 0.0f, 0.0f};
  // The impulse's upward speed before the last contact's impulse, while that impulse has not
  // been judged by keepSideImpulseLevel.
  float liftBeforeImpulse = 0.0f;
  bool impulseUnjudged = false;
  CVadadBrain* brain;
  CModelInst* planeModel = nullptr;
  CModelInst* handModel = nullptr;
  Vector3 aimPointA{0.0f, 0.0f, 0.0f};
  Vector3 offsetA{0.0f, 0.0f, 0.0f};
  Vector3 defaultOffsetA{110.0f, 24.0f, 57.0f};
  Vector3 offsetB{0.0f, 0.0f, 0.0f};
  Vector3 aimPointB{0.0f, 0.0f, 0.0f};
  std::int32_t moveMode = MOVE_WALKER;
  CAnimInstance* torsoInstance;
  std::int32_t jetSound = -1;
  std::int32_t hoverSound = -1;
  float torsoAimPitch = 0.0f;
  float torsoAimYaw = 0.0f;
  CAnimation* secondaryWeaponAnim = nullptr;
  std::int32_t secondaryWeaponState = FLAPS_AT_REST;
  std::int32_t secondaryWeaponTimer = 10000;
  std::int32_t lastGroundState = 0;
  // How long the machine has stood on the object it stands on now (rideHandle): only after a
  // settled ride does it keep the object's motion when it steps off.
  static constexpr std::uint32_t SETTLED_RIDE_MS = 200;
  std::uint32_t rideMs = 0;
  std::uint32_t rideHandle = 0;
  // Held up: how long the machine, pulled down and touched by contacts, has come no lower
  // than heldUpFrom (less than HELD_UP_DROP below it), above the height it would count as
  // down at. Only steps on which something touched it count: a machine floating down through
  // free air, however slowly, is not held by anything.
  static constexpr std::uint32_t HELD_UP_MS = 500;
  static constexpr float HELD_UP_DROP = 1.0f;
  // Higher than this above where the wait began, the machine has climbed: the wait begins again.
  static constexpr float HELD_UP_RISE = 20.0f;
  std::uint32_t heldUpMs = 0;
  float heldUpFrom = 0.0f;
  // Drawn by prepareRender (the shadows only while the level's shadow grids exist).
  std::uint32_t shadowsDrawn = 0;
  std::uint32_t modelsDrawn = 0;

 private:
  float stepSeconds() const;
  void clampWalker(Vector3& p) const;
};

// The move-mode trace line, written when QUARNEL_TRACE=1 for a machine without a brain or one
// whose brain traces its play.
void traceMoveMode(const CVadadBrain* brain, std::int32_t mode);
