#pragma once
// ===========================================================================================
// STAND-IN for the parts of the weapons subsystem that are built later:
//   - createAIWeapon: the weapons-file reader is not built, so it makes a pooled Weapon
//     without elements (failing for names given to weapon_standin's failing list);
//   - WeaponDesc, the player weapon, as a bare Weapon (its fields come with it);
//   - the launch effects of an element (the particle files run them): nothing is shown;
//   - the gun model's muzzle dummy (the scene's dummy objects): none is found;
//   - the fired weapon element: a game object of type 0x1000004 with its team rule and
//     damage information, as the clumps meet it (the fired-element files replace it).
// Each part is deleted when its real one lands.
// ===========================================================================================
#include "GameObjects/InertGameObject.h"
#include "utility/vectormath.h"
#include "weapons/Weapon.h"

#include <cstdint>
#include <string>
#include <vector>

class CModelElement;

// A weapon of the AI, a scenery object or a clump from its weapons file; null on failure.
Weapon* createAIWeapon(const char* fileName, float scale, std::uint32_t owner);

class WeaponDesc : public Weapon {};

// The muzzle dummy's position on a gun model's root element; false when it has none.
bool findMuzzleDummy(const CModelElement* root, Vector3* outPosition);

// What tests look at and set.
namespace weapon_standin {
struct TLog {
  std::vector<std::string> created;  // file names given to createAIWeapon
  std::vector<std::string> failing;  // names whose load fails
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
