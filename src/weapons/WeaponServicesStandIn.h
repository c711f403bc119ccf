#pragma once
// ===========================================================================================
// STAND-IN for the weapons subsystem, which is built later. It holds only what the scenery
// clumps use: loading a fire weapon by file name, its update, firing at an object, its
// destruction, and a fired weapon element: a game object of type 0x1000004 with its team
// rule and damage information. Nothing is loaded or fired: calls are recorded so that
// callers can be checked, and tests set the element values.
// The real weapons replace this file as a whole.
// ===========================================================================================
#include "GameObjects/InertGameObject.h"
#include "utility/vectormath.h"

#include <cstdint>
#include <string>
#include <vector>

class Weapon {
 public:
  struct TFireCall {
    Vector3 launch, aim;
    std::uint32_t element;
    std::uint32_t target;
  };

  // Advances the weapon's elements by stepMs.
  void update(std::uint32_t stepMs);
  // Fires element `element` from launch toward aim; target 0: no target object.
  void fireAtObject(const Vector3& launch, const Vector3& aim, std::uint32_t unused, std::uint32_t element,
                    std::uint32_t target, const Matrix3x3* orientation);
  ~Weapon();

  std::string fileName;
  std::uint8_t clumpFlag = 0;  // set by the clump reader; read by the weapon's own update
  std::vector<std::uint32_t> updates;
  std::vector<TFireCall> fires;
};

// Loads a weapon from its weapons file with the default AI ranges; null on failure (the
// stand-in fails for names given to failWeaponLoads).
Weapon* createAIWeapon(const char* fileName, std::uint32_t aiRanges, std::uint32_t flags);
// Returns a destroyed weapon's memory to the weapon pools.
void freeWeapon(Weapon* weapon);

// What tests look at and set.
namespace weapon_standin {
struct TLog {
  std::vector<std::string> created;    // file names given to createAIWeapon
  std::vector<std::string> destroyed;  // file names of weapons whose destructor ran
  std::uint32_t freed = 0;             // freeWeapon calls
  std::vector<std::string> failing;    // names whose load fails
};
TLog& log();
void reset();
}  // namespace weapon_standin

// A fired weapon element: a game object of type 0x1000004, as the clumps see it (added for
// the tree clumps, which meet it as the other object of a contact).
class WeaponElement : public CInertGameObject {
 public:
  static constexpr std::uint32_t TYPE_ID = 0x1000004;
  WeaponElement() : CInertGameObject(TYPE_ID) {}
  const char* getTypeName() const override { return "WeaponElement"; }
  // Whether the element may hurt the object with this handle (team rules).
  bool canDamage(std::uint32_t handle) const;
  // Seven words of damage information; the fifth is the Incendiary value.
  bool getDamageInfo(std::uint32_t out[7]) const;

  bool damagesEverything = true;
  std::vector<std::uint32_t> protectedHandles;
  float incendiary = 0.0f;
  std::int32_t damage = 0;  // hit points one hit removes
};
