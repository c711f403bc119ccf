#pragma once
// CGameObject: the base of every game object. It is a resource (primary base,
// so its handle routes through the object managers) and a network object
// (second base). It holds what every kind shares: the common parameters, the
// instance name, owner, health and damage-message trigger, collision and
// physics objects, path follower, script connections and the flags by which
// the object manager files it. Operations a kind does not support report their
// message and do nothing else.
//
// Kinds live in pool slots: a kind's operator new takes a block from its
// manager's pool and its operator delete gives the block back, so deleting an
// object through its base returns its slot.
#include "GameManagement/Resource.h"
#include "GameObjects/NetworkObject.h"
#include "utility/Assert.h"
#include "utility/vectormath.h"

#include <cstdarg>
#include <cstdint>

class CBlock;
class CEvents;
class CPathFollower;
class CCollisionObject;
class CPhysicsObject;
class LList;
class LListElement;
struct DamageRecord;

// Four bytes the object manager reads as one record (getCollisionFlags).
struct TCollisionFlags {
  bool d_collidable = true;        // takes part in the collision pair tests
  bool d_updateWhenActive = true;  // updated while in the active list
  bool d_alwaysMoving = false;     // pairs are tested even when it stands still
  bool d_inDynamicTree = true;     // filed in the landscape tree's dynamic lists
};
static_assert(sizeof(TCollisionFlags) == 4);

class CGameObject : public CResource, public CNetworkObject {
 public:
  // Pass-through modes read by the interaction solver.
  static constexpr std::int32_t PENETRABLE_YES = 0;
  static constexpr std::int32_t PENETRABLE_SLOWED = 1;
  static constexpr std::int32_t PENETRABLE_NO = 2;

  // Script event ids of the inputs and outputs every object can have.
  static constexpr std::uint32_t EVENT_DEATH = 0;
  static constexpr std::uint32_t EVENT_DAMAGED = 1;
  static constexpr std::uint32_t EVENT_HIDDEN = 4;
  static constexpr std::uint32_t EVENT_REVEALED = 5;
  static constexpr std::uint32_t EVENT_DEFAULT = 8;
  static constexpr std::uint32_t EVENT_STOP = 11;
  static constexpr std::uint32_t EVENT_GO = 12;
  static constexpr std::uint32_t EVENT_WAKEUP = 13;
  static constexpr std::uint32_t EVENT_GOTOSLEEP = 14;
  static constexpr std::uint32_t DAMAGE_CHECK_PERIOD_MS = 500;
  // Default-event data whose first word is this comes from a level-script type filter.
  static constexpr std::uint32_t SCRIPT_TYPE_FILTER = 0x84000004;

  CGameObject();
  // Frees the path follower and the instance name; the collision and physics
  // objects and the CEvents entry belong to the kinds and the event system.
  ~CGameObject() override;

  std::uint32_t getResourceType() const override { return RESOURCETYPE_GAMEOBJECT; }
  std::uint32_t GetType() override { return d_typeId; }

  virtual void update(std::uint32_t stepMs) = 0;
  virtual void onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList* list) = 0;
  // The broad phase found the pair.
  virtual void onContact(CGameObject* other) = 0;
  virtual void postCollision() {}
  // True when the object moved.
  virtual bool animate(std::uint32_t stepMs) = 0;
  virtual void render() = 0;
  // Hands (victim, this) to the world manager's kill accounting.
  virtual void reportKill(CGameObject* victim);
  virtual bool needsPostCollision() { return false; }
  virtual std::uint32_t getRenderKey() { return 0; }
  virtual bool initialise(std::uint32_t ownerHandle, std::va_list* args);
  // The common parameters and script connections; every kind calls it first.
  virtual bool readParameters(CBlock* block, std::uint32_t ownerHandle);
  virtual bool loadState(CBlock* /*block*/) { return false; }
  // A new block, or null when the kind saves nothing.
  virtual CBlock* saveState() { return nullptr; }
  // For objects created empty for a network create message.
  virtual void initialiseForNetwork() = 0;
  virtual void frameUpdate(float /*elapsedFrames*/) {}
  virtual bool GetCurrentPosition(Vector3& out) = 0;
  virtual bool GetCurrentDirection(Vector3& out);
  // False while the object manoeuvres out of a homing lock (the player machine answers it).
  virtual bool isTrackable() { return false; }
  virtual bool isTargetable() { return true; }
  // Whether the player machine's auto-aim may choose it; only units (and machines) say yes.
  virtual bool canBeTargeted() { return false; }
  virtual bool GetCurrentSpeed(float& out);
  virtual bool getOrientation(const Matrix3x3** out);
  // Direction times speed; (0, 0, 0) when either query fails; always true.
  virtual bool GetCurrentVelocity(Vector3& out);
  // How far the object moves over one logic step: its motion in the swept contact tests.
  // The velocity above, for objects whose speed is counted per step; those that count it
  // per second (fired elements, the collision test object) or know their step better (the
  // player machine) answer their own.
  virtual Vector3 getStepMotion();
  // True files the object in the landscape tree's static lists.
  virtual bool isStatic() = 0;
  virtual TCollisionFlags* getCollisionFlags() { return &d_collisionFlags; }
  // True: the object lives in the active lists; false: the partial or script list.
  virtual bool isActiveKind() { return true; }
  virtual bool isPartialKind() { return true; }
  // False: only the server announces the object.
  virtual bool alwaysAnnounce() { return false; }
  virtual void hookC(std::uintptr_t, std::uintptr_t) {}
  // Once, after the level's instance script was processed.
  virtual void postLoad() {}
  // A fired weapon element's damage record while damage is enabled; false for everything else.
  virtual bool getDamageRecord(DamageRecord* /*out*/) { return false; }
  // True for a body owned by another object (a vehicle body of a component); weapons skip it as
  // a candidate and as a blocker of their line tests.
  virtual bool hasOwner() { return false; }
  // How long a killed object stays before the killed state removes it (ms).
  virtual std::uint32_t getRemovalDelay() { return 0; }
  virtual bool skipRemovalDelay() { return false; }
  virtual void onRemoval() {}
  virtual float getFadeDistance() { return 0.0f; }
  virtual float getDrawDistance() { return 0.0f; }
  virtual bool getShowEnergyBar() { return showEnergyBar; }
  virtual float getMass() { return mass; }
  virtual float getEnergyToDamage() { return energyToDamage; }
  virtual float getEnergyToDamageStationary() { return energyToDamageStationary; }
  virtual void addVelocity(float* /*velocityChange*/) {}
  virtual void setVelocity(float* /*velocity*/) {}
  virtual float getDamageThreshold() { return damageThreshold; }
  virtual void takeDamage(float /*amount*/, CGameObject* /*attacker*/) {}
  virtual bool isDead() { return false; }
  virtual std::int32_t getPassThru() { return passThru; }
  virtual float getMaxVelocity() { return maxVelocity; }
  virtual float getMaxKnockbackVelocity() { return maxKnockbackVelocity; }
  virtual bool isMovable() { return movable; }
  virtual void die(void* /*data*/) { ASSERTMSG(0, "I cannot die"); }
  // Settles a touch found by a swept test through the interaction solver: (this, other), or
  // (other, this) when otherFirst is set. Kinds that move by their own motion step answer it.
  virtual void interactWith(CGameObject* /*other*/, const Vector3& /*point*/, const Vector3& /*normal*/,
                            float /*hitTime*/, std::uintptr_t /*unused*/, bool /*otherFirst*/) {}
  // Moves the object by dt of its own velocity and spin (dt a share of the logic step).
  virtual void motionStep(float /*dt*/) {}
  virtual void hookK(std::uintptr_t, std::uintptr_t) {}
  virtual void hide(void* /*data*/) { ASSERTMSG(0, "I cannot hide"); }
  virtual void reveal(void* /*data*/) { ASSERTMSG(0, "I cannot reveal myself to the watchers"); }
  virtual void stop(void* /*data*/) { ASSERTMSG(0, "I cannot stop"); }
  virtual void go(void* /*data*/) { ASSERTMSG(0, "I cannot go"); }
  virtual void onInvulnerability(void* /*data*/) { ASSERTMSG(0, "I cannot respond to invulnerability messages"); }
  // The OnDamaged trigger: true when enough health was lost since the last message.
  virtual bool checkHealth();
  virtual void wakeUp(void* /*data*/) { ASSERTMSG(0, "I can't wakeup"); }
  virtual void goToSleep(void* /*data*/) { ASSERTMSG(0, "I can't goto sleep"); }
  // A type filter's record (first word SCRIPT_TYPE_FILTER) sets d_flashRadar from its next byte.
  virtual void onDefault(void* data);

  // Stores the record (a previous one is not freed); a null record is reported.
  void setPathFollower(CPathFollower* pPathFollower);
  CPathFollower* getPathFollower() const { return d_pPathFollower; }
  // The object's script connections, null when it has none.
  CEvents* getMssgHandler() const { return d_pEvents; }
  // Settles two objects trapped in each other: the one with the higher crush
  // priority is crushed (both on a tie, this one first). With no other object
  // this one is crushed alone.
  void crushWeakerObject(CGameObject* other);
  const char* getInstanceName() const { return pInstanceName; }

  // Crush priorities by type id.
  static std::int32_t crushPriority(std::uint32_t typeId);

  // Non-zero for objects heat seekers may lock on to.
  std::int32_t d_heatSignature = 0;
  float mass = 1.0f;
  float energyToDamage = 1.0f;
  float energyToDamageStationary = 1.0f;
  float damageThreshold = 0.0f;
  std::int32_t passThru = PENETRABLE_SLOWED;
  float maxVelocity = 0.0f;
  float maxKnockbackVelocity = 100.0f;
  bool movable = true;
  bool d_kindFlagAnimal = false;  // set and read by the animal kinds
  Vector3 d_kindVector;           // owned by deriving kinds
  bool showEnergyBar = true;
  CCollisionObject* d_pCollisionObject = nullptr;
  CPhysicsObject* d_pPhysicsObject = nullptr;
  CPathFollower* d_pPathFollower = nullptr;
  std::uint32_t d_ownerHandle = 0;
  LListElement* d_pActiveNode = nullptr;  // node in the active, partial or script list
  LListElement* d_pRenderNode = nullptr;  // node in the render-key list
  std::uint32_t d_renderKey = 0;          // 0xFFFFFFFF: not in a keyed list
  std::uint16_t d_leafIndex = 0xFFFF;     // landscape-tree leaf; 0xFFFF: not in the tree
  bool d_enabled = false;                 // set by readParameters, the kind's initialise or network creation
  TCollisionFlags d_collisionFlags;
  char* pInstanceName = nullptr;
  std::int32_t d_health = 0;
  std::uint32_t d_kindWords[2] = {0, 0};
  std::int32_t d_lastDamageMssgHealth = -1;  // -1: no OnDamaged message yet
  std::uint32_t d_kindWords2[3] = {0, 0, 0};
  float d_damageTrigger = 1.0f;  // fraction of the last reported health to lose before OnDamaged
  std::int32_t d_team = 2;
  bool d_queuedForDeletion = false;
  bool d_kindFlags[4] = {false, false, false, false};
  CEvents* d_pEvents = nullptr;
  bool d_updateLast = false;
  bool d_kindFlagB = true;
  bool d_flashRadar = false;
  bool d_radarVisible = true;  // cleared by a component's Radar_visible 0: kept off the radar
  bool d_kindFlagC = false;
  bool d_alwaysWreck = false;
  bool d_trackDeletion = true;

 private:
  bool readScriptConnections(CBlock* pParamBlock);
};

// Installs crushWeakerObject as the collision geometry's rule for objects
// trapped in each other.
void installCrushRule();
