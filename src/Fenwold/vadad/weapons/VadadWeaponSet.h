#pragma once
// ===========================================================================================
// CVadadWeaponSet: every weapon the player machine carries, and the gun actuator of its
// brain. It holds the walker's primary list and the jet's, a secondary weapon for each, the
// three death weapons, the jet's contact weapons, the twin pair, the Grisk meter and the
// handle of the machine's melee weapon object. The behaviour states post requests (fire,
// select, cycle, change hand); once per frame, after the motion and torso actuators, update
// turns them into shots aimed at the torso's aim point.
//
// The weapon set reaches its machine only through a CVadadWeaponMachine (the brain's, unless
// a caller hands in another).
//
//   CVadadWeaponSet weapons(brain);
//   weapons.loadWeapons();                  // once, at spawn
//   weapons.requestPrimaryFire();           // from a behaviour state
//   weapons.update();                       // once per frame
// ===========================================================================================
#include "Fenwold/vadad/weapons/GriskMeter.h"
#include "Fenwold/vadad/weapons/VadadWeaponList.h"
#include "Fenwold/vadad/weapons/VadadWeaponMachine.h"

#include <cstdint>
#include <memory>

class CInputMap;
class CTwinWeaponAim;
class CVadadBrain;
class MeleeWeapon;
class Weapon;
class WeaponDesc;
struct TCascadedNode;
struct TPickupType;

class CVadadWeaponSet {
 public:
  // Hand modes: the guns, the jet's guns (set by the flight state), the melee weapon, the twin pair.
  static constexpr std::int32_t HAND_GUNS = 0;
  static constexpr std::int32_t HAND_PLANE = 1;
  static constexpr std::int32_t HAND_MELEE = 2;
  static constexpr std::int32_t HAND_TWIN = 3;
  // Fire requests; 2 is cleared unused.
  static constexpr std::int32_t FIRE_NONE = 0;
  static constexpr std::int32_t FIRE_PRIMARY = 1;
  static constexpr std::int32_t FIRE_TWIN = 3;
  static constexpr std::int32_t FIRE_MELEE = 4;
  // VadadSFX ids the weapon set plays.
  static constexpr std::int32_t SFX_EMPTY_CLICK = 11;
  static constexpr std::int32_t SFX_SELECTED = 12;
  static constexpr std::int32_t SFX_REFUSED = 13;
  // Analog selection counts past this push.
  static constexpr float SELECTION_PUSH = 450.0f;
  // Radio text ids: a new weapon's icon id + 10, a refill's + 50; the ammunition message.
  static constexpr std::int32_t TEXT_NEW_WEAPON = 10;
  static constexpr std::int32_t TEXT_REFILLED_WEAPON = 50;
  static constexpr std::int32_t TEXT_AMMO_INCREASED = 166;
  static constexpr std::int32_t HINT_USE_PICKUPS = 162;
  static constexpr std::int32_t HINT_USE_SECONDARIES = 163;

  // machine null: the brain's own.
  explicit CVadadWeaponSet(CVadadBrain* brain, CVadadWeaponMachine* machine = nullptr);
  virtual ~CVadadWeaponSet();
  CVadadWeaponSet(const CVadadWeaponSet&) = delete;
  CVadadWeaponSet& operator=(const CVadadWeaponSet&) = delete;

  // --- the actuator's slots ---
  virtual void update();
  virtual void stepA() {}
  virtual void stepB() {}
  virtual bool isIdle() const { return fireRequest == FIRE_NONE; }

  // --- loading ---
  void loadWeapons();
  void reloadWeaponLists();
  // The Grisk meter's state effects, thresholds and weapons from the weapons file, made for
  // this machine (once, at spawn; the lists' reload refills its weapons).
  void loadGriskMeter();

  // --- what the behaviour states ask (virtual: a state's test may count the asking) ---
  virtual void selectWeaponByInput(const CInputMap& input);
  virtual void cycleWeapon();
  virtual void setHandMode(std::int32_t mode);
  virtual void reselectCurrentWeapon();
  virtual void requestPrimaryFire();
  virtual void fireSecondary();
  virtual void fireDeathWeapon();
  virtual void updateDeathWeapons();
  // Quietens the jet's current weapon (the change back to the walker).
  virtual void stopPlaneWeaponEffects();

  // --- pickups ---
  // The hand weapon swinging its third blow: the legs take part in it, so the walker stands
  // until it is over. False when the machine has no hand weapon object.
  virtual bool isHandWeaponInThirdBlow() const;
  virtual bool areWeaponsFull() const;
  virtual void givePickupWeapon(bool isPlaneWeapon, const TPickupType& pickup);
  virtual void addWeaponAmmo(float fraction);

  // --- death ---
  // The death weapon for the machine's state now: the jet's, the fall or the walk weapon.
  WeaponDesc* chooseDeathWeapon(const TVadadWeaponPose& pose) const;

  // --- for the HUD, the camera and the motion object ---
  const char* getCurrentWeaponName();
  const char* getCurrentWeaponInfoText();
  virtual float getCameraZoom();
  void setWeaponTransforms(float frameValue, const TCascadedNode& right, const TCascadedNode& left);
  // The machine's draw, once its model is placed: the guns in hand and their waiting shots
  // drawn at the mounts the logic step placed them at (setWeaponTransforms), where their
  // shots leave. Changes nothing the logic reads.
  void drawGuns();
  bool acquireMeleeObject(std::uint32_t handle, MeleeWeapon** out) const;
  // The weapons the per-frame steps use (null when the list has none).
  WeaponDesc* currentMechWeapon() const { return mechList.currentWeapon(); }
  WeaponDesc* currentPlaneWeapon() const { return planeList.currentWeapon(); }
  WeaponDesc* selectedPlaneWeapon() const;
  // The gun in hand now (the walker list's current weapon): a computer driver's unit borrows it.
  virtual Weapon* currentGun() const;
  CVadadWeaponMachine* getMachine() const { return machine; }

  // --- the update's own steps ---
  void secondaryFireStep(const TVadadWeaponPose& pose);
  void playSecondaryEmptySound(const TVadadWeaponPose& pose);
  void meleeSweep(const TVadadWeaponPose& pose);
  void meleeAttackStep(const TVadadWeaponPose& pose);
  // Step 8: the target of each hand clamped so that a gun never fires backwards (or, while
  // the machine hardly turns, sideways); not in the keyboard-and-mouse style.
  static void clampAimTargets(const TVadadWeaponPose& pose, const Vector3& right, const Vector3& left, Vector3* t1,
                              Vector3* t2);

  CVadadBrain* brain;
  std::unique_ptr<CVadadWeaponMachine> ownedMachine;
  CVadadWeaponMachine* machine;
  CTwinWeaponAim* twinWeapon = nullptr;
  CVadadWeaponList mechList;
  CVadadWeaponList planeList;
  WeaponDesc* planeSecondary = nullptr;
  WeaponDesc* planeDeathWeapon = nullptr;
  WeaponDesc* walkDeathWeapon = nullptr;
  WeaponDesc* fallDeathWeapon = nullptr;
  CGriskMeter griskMeter;
  WeaponDesc* mechSecondary = nullptr;
  std::uint32_t meleeObject = 0;
  std::int32_t fireRequest = FIRE_NONE;
  std::uint8_t effectFlag = 0;
  std::int32_t handMode = HAND_GUNS;
  std::uint8_t reselectRequest = 0;
  std::int32_t emptyClickSound = -1;
  std::int32_t secondaryEmptySound = -1;
  std::uint8_t selectionReleased = 0;
  std::uint8_t secondaryFireRequest = 0;
  // The jet's contact weapons, handed to the brain.
  WeaponDesc* jetContactWeapon = nullptr;
  WeaponDesc* jetGSOContactWeapon = nullptr;
  // How weapons are made (createWeapon and createPlayerWeapon unless a test puts others in).
  TWeaponCreation creation;

 private:
  TWeaponCreation creationFor(const TVadadWeaponPose& pose) const;
  void destroyWeapons();
  void publishCurrentWeapons();
  void queuePickupMessage(std::int32_t textId, const char* sample, float x, float y) const;
  bool mechSelectionMode(const TVadadWeaponPose& pose) const;
  // The right and left mounts of the pose: the walker's weapon mounts, or the base point in
  // every other mode.
  static void mountPoints(const TVadadWeaponPose& pose, Vector3* right, Vector3* left);
  // The guns' transforms at the mounts, turned as the machine aims (the jet: as it flies).
  static void gunTransforms(const TVadadWeaponPose& pose, const Vector3& right, const Vector3& left,
                            TCascadedNode* r, TCascadedNode* l);
  // The guns' launch orientation at their mounts each step (drawGuns draws them there), so
  // that their shots leave from their muzzles on every renderer, drawn or not.
  void placeGuns(const TVadadWeaponPose& pose, const Vector3& right, const Vector3& left);
  void updatePrimaries(const TVadadWeaponPose& pose, const Vector3& right, const Vector3& left, Vector3 t1,
                       Vector3 t2);
  void firePrimaries(const TVadadWeaponPose& pose, const Vector3& right, const Vector3& left, Vector3 t1,
                     Vector3 t2);
  void ammunitionStep(const TVadadWeaponPose& pose);
  // "trace: weapon shot <short name>" each time the primary in hand spends rounds.
  void traceRoundsSpent(const TVadadWeaponPose& pose);

  // The primary in hand at the last update and its rounds then, for traceRoundsSpent.
  const WeaponDesc* roundsWeapon = nullptr;
  std::int32_t roundsLeft = 0;
};

// The recoil and secondary callbacks of the weapons find their weapon set by its machine's
// handle.
CVadadWeaponSet* findWeaponSetByMachine(std::uint32_t handle);
