#pragma once
// CComponent: a game object of the level that is also a node of a component tree: the generic
// static object (type 0x4000000) and the spawner (0x4000001). It reads the keys every
// component shares (parents, position, orientation, team, permanently active) and its script
// events, links itself under its parents once the whole level script exists, wakes and sleeps
// as a component, and brings the transforms of its tree up to date at most once per world
// update.
//
//   // in a kind's readParameters, after CGameObject::readParameters:
//   if (!readComponentParameters(block)) return false;
//   // postCreate (after every object of the script exists):
//   linkToParents();
//   // each step:
//   updatePositionTree(false);
//
// Other subsystems meet arbitrary game objects: they ask isComponent(type) before they treat
// one as a component (then dynamic_cast finds this class).
#include "GameObjects/LocalGameObject.h"
#include "ai/ComponentNode.h"

#include <cstdint>

class CAnimal;
class CBlock;
class CBrain;

class CComponent : public CComponentNode, public CLocalGameObject {
 public:
  static constexpr std::uint32_t COMPONENT_GENERIC_STATIC_OBJECT = 0x4000000;
  static constexpr std::uint32_t COMPONENT_SPAWNER = 0x4000001;
  // Parent walks give up (and report a bad hierarchy) after this many steps.
  static constexpr std::int32_t MAX_HIERARCHY_STEPS = 1000;
  // Walks to the root that only look for a carrier stop after this many links.
  static constexpr std::int32_t MAX_ROOT_STEPS = 100;

  explicit CComponent(std::uint32_t typeId = COMPONENT_GENERIC_STATIC_OBJECT);
  // Unlinks nothing (the kinds do that first) and leaves the children untouched.
  ~CComponent() override;

  // True for the two component types; other known object types answer false, and an id no
  // subsystem made is reported ("unknown object type %i") and answers false.
  static bool isComponent(std::uint32_t typeId);

  // Component interface (the node's slots, then these).
  void wakeUp(bool force) override;
  void goToSleep(bool force) override;
  virtual bool isAvailable(std::int32_t a, std::int32_t b) = 0;
  virtual bool isBusy() { return false; }
  virtual void setStatic(bool isStaticNow) = 0;
  virtual void setRevealTime(std::int32_t) {}
  virtual bool isInvulnerable() { return false; }
  virtual bool givesAmmoOnDeath() { return false; }
  virtual std::int32_t getRegenerate() { return 0; }
  virtual CBrain* getBrain() { return nullptr; }
  virtual void reset(void* data);

  // Game-object slots a component replaces.
  void update(std::uint32_t) override {}
  void onCollision(CGameObject*, const Vector3&, const Vector3&, LList*) override {}
  void onContact(CGameObject*) override {}
  bool animate(std::uint32_t) override { return false; }
  void render() override {}
  void reportKill(CGameObject*) override {}  // a component never counts as a kill
  bool initialise(std::uint32_t, std::va_list*) override { return false; }
  bool readParameters(CBlock*, std::uint32_t) override { return false; }
  void initialiseForNetwork() override {}
  bool GetCurrentPosition(Vector3& out) override;
  bool GetCurrentDirection(Vector3& out) override;
  bool isStatic() override { return false; }
  bool isDestroyed() const { return d_isDestroyed; }
  void postLoad() override { linkToParents(); }
  void onInvulnerability(void*) override;
  void wakeUp(void* data) override;
  void goToSleep(void* data) override;

  // The common keys; false when one is missing (the kind then fails).
  bool readComponentParameters(CBlock* pParamBlock);
  // The script events; false when an entry is missing (what was registered stays).
  bool readEventParameters(CBlock* pParamBlock);
  void linkToParents();
  void updatePositionTree(bool force);
  void propagateTransform(std::int32_t stamp);
  void setStaticTree(bool isStaticNow);
  void hideTree();
  void revealTree();
  void setRevealTimeTree(std::int32_t time);
  void shutDownBrains();
  bool hasBusyControlledChild();

  // The component of the parent node, null at a root.
  CComponent* getParentComponent() const;
  // The root of the tree (at most MAX_ROOT_STEPS links up) and its handle.
  CComponent* root();
  const CComponent* root() const;
  std::uint32_t rootHandle() const { return root()->getResourceHandle(); }
  CAnimal* getVehicle() const { return d_pVehicle; }
  // A component the senses count as neutral whoever senses it.
  virtual bool isNeutral() const { return false; }

  float d_orientationAngles[3] = {0.0f, 0.0f, 0.0f};
  CAnimal* d_pVehicle = nullptr;
  bool d_isDestroyed = false;
  // Kept awake whatever its parents do (Permanently_active, script wake-ups).
  bool d_keepAwake = false;
};

// The flag the object manager reads before it calls update.
inline bool& selfUpdateFlag(CGameObject& object) { return object.d_collisionFlags.d_updateWhenActive; }
