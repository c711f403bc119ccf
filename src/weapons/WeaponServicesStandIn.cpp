// STAND-IN weapon services: see WeaponServicesStandIn.h.
#include "weapons/WeaponServicesStandIn.h"

#include <algorithm>
#include <cstring>

namespace weapon_standin {
TLog& log() {
  static TLog s;
  return s;
}
void reset() { log() = TLog{}; }
}  // namespace weapon_standin

void Weapon::update(std::uint32_t stepMs) { updates.push_back(stepMs); }

void Weapon::fireAtObject(const Vector3& launch, const Vector3& aim, std::uint32_t, std::uint32_t element,
                          std::uint32_t target, const Matrix3x3*) {
  fires.push_back({launch, aim, element, target});
}

Weapon::~Weapon() { weapon_standin::log().destroyed.push_back(fileName); }

Weapon* createAIWeapon(const char* fileName, std::uint32_t, std::uint32_t) {
  auto& l = weapon_standin::log();
  const std::string name = fileName ? fileName : "";
  l.created.push_back(name);
  if (std::find(l.failing.begin(), l.failing.end(), name) != l.failing.end()) return nullptr;
  auto* w = static_cast<Weapon*>(::operator new(sizeof(Weapon)));
  new (w) Weapon;
  w->fileName = name;
  return w;
}

void freeWeapon(Weapon* weapon) {
  ++weapon_standin::log().freed;
  ::operator delete(weapon);
}

bool WeaponElement::canDamage(std::uint32_t handle) const {
  return damagesEverything && std::find(protectedHandles.begin(), protectedHandles.end(), handle) == protectedHandles.end();
}

bool WeaponElement::getDamageInfo(std::uint32_t out[7]) const {
  std::memset(out, 0, 7 * sizeof(std::uint32_t));
  std::memcpy(&out[4], &incendiary, sizeof incendiary);
  return true;
}
