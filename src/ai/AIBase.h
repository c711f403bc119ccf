#pragma once
// CAIBase: what every brain has in common. A brain belongs to one body (a unit, a
// generic static object with a weapon, the player machine) and owns the two parts that
// move it: the actuator, which turns requests into motion, and the motion controller,
// which holds the body's physical record. A derived brain creates both into
// d_pActuator and d_pMotion and never deletes them itself: this base does it.
//
//   class CMyBrain : public CAIBase { ... void init() override {
//       d_pMotion = new CUprightMotion(look); d_pActuator = new CMyActuator(this); } };
//   brain->updateAI();  brain->actuate();     // once per logic step each
//   delete brain;                              // actuator and motion go with it
#include <cstdint>

class CActuatorBase;
class CGameObject;
class CObjAnimInstance;
class CWorldState;

class CAIBase {
 public:
  // The body this brain works for; never null (a null one is reported).
  explicit CAIBase(CGameObject* gameObj);
  CAIBase(const CAIBase&) = delete;
  CAIBase& operator=(const CAIBase&) = delete;
  // Runs after the derived brain released its own members; deletes actuator and motion.
  virtual ~CAIBase();

  virtual void init() = 0;
  virtual void updateAI() = 0;  // once per logic step
  virtual void updateWeapon() {}
  virtual void actuate() = 0;  // once per logic step, from the body's animate
  // Prints the brain's debug lines from (x, y); returns the next free line position.
  virtual std::int32_t drawDebug(std::int32_t x, std::int32_t y) = 0;
  virtual CWorldState* getWorldState() { return nullptr; }
  virtual bool isOn() { return true; }

  CGameObject* getOurGameObject() const;
  // The main actuator; asked for before it exists is reported (and answers null).
  CActuatorBase* getActuator() const;
  CObjAnimInstance* getMotionController() const { return d_pMotion; }

  CActuatorBase* d_pActuator = nullptr;  // owned
  CObjAnimInstance* d_pMotion = nullptr;  // owned
  std::uint32_t d_lastUpdateTime = 0;        // ms of game time
  std::uint32_t d_lastWeaponUpdateTime = 0;  // ms of game time
  std::uint32_t d_playerHitTime = 0;         // ms of game time; 0 = not hit
  CGameObject* d_pGameObj;                   // not owned
};
