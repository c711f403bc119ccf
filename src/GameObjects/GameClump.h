#pragma once
// The tree clump: the game object that gives one clump instance its behaviour. Every
// element (a tree, bush or prop) has hit points and a state and collides through one leaf
// of a collision hierarchy. Trees fall over away from what pushed them, breakable props are
// flattened to a trunk, shots walk an element down the damage chain (shot once, shot twice,
// trunk) and incendiary shots set burnable elements on fire. Drawing merges the clump into
// one mesh and, near the viewer, draws each element's detailed model swaying in the wind.
//
//   loadGameClumps(name, highDetail);   // level load: one object per clump of the file
//   updateGameClumps();                 // every logic step
//   resetGameClumps();                  // level restart: every element put back
//   freeGameClumps();                   // level unload
#include "GameObjects/LocalGameObject.h"
#include "utility/LList.h"
#include "utility/vectormath.h"

#include <cstdint>

class CClump;
class CCollisionHierarchy;
class CModelInst;
class CClumpManager;
struct CClumpType;

// Module functions, called by the world manager.
// Makes the level's clump manager, loads the file and one tree-clump object per clump
// (instance names "Clump_%03d_%03d"); false for a missing name or a file that fails.
bool loadGameClumps(const char* fileName, bool highDetail);
void freeGameClumps();
void resetGameClumps();
// Each logic step: the clump manager's fire weapons and every enabled clump's running
// element actions (falls, fires, deaths).
void updateGameClumps();

// The level's clump manager (null when no clumps are loaded), the handles of the objects the
// last load made, and the burning count shared by every clump.
CClumpManager* getGameClumpManager();
LList* getGameClumpObjects();
// Restores the module state of a fresh process (tests): frees the manager and empties the list.
void resetGameClumpModule();

struct CGameClumpElement {
  static constexpr std::uint8_t ACTION_NONE = 0;
  static constexpr std::uint8_t ACTION_FALLING = 1;
  static constexpr std::uint8_t ACTION_BURNING = 2;
  static constexpr std::uint8_t ACTION_DYING = 3;

  std::int32_t hitPoints = 200;
  Vector3 collisionCentre;  // a collision sphere points at it
  std::uint32_t actionTime = 0;  // game time (ms) the running action started
  std::uint8_t action = ACTION_NONE;
};

struct CGameClumpTreeElement {
  bool fallen = false;
  Quaternion uprightRotation;
  Quaternion fallenRotation;
};

// Never replicated: every machine runs its own clumps.
class CGameClump : public CLocalGameObject {
 public:
  static constexpr std::uint32_t TYPE_ID = 0x1000003;
  static constexpr std::uint32_t FALL_TIME_MS = 1000;
  static constexpr std::uint32_t DYING_TIME_MS = 1000;
  static constexpr std::uint32_t BURNING_TIME_MS = 2000;
  static constexpr std::int32_t MAX_BURNING = 24;
  static constexpr std::int32_t MAX_BURNING_HIGH_DETAIL = 64;

  CGameClump();
  ~CGameClump() override;

  // The factory of the game-object manager's definition "TreeClump".
  static CResource* factory(std::uint32_t typeId);

  const char* getTypeName() const override { return "TreeClump"; }
  void update(std::uint32_t) override {}
  void onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList* list) override;
  void onContact(CGameObject* other) override;
  // Advances the sway phase; false (the clump never moves).
  bool animate(std::uint32_t stepMs) override;
  // Runs the element actions, then draws the merged clump and the near models.
  void render() override;
  // Clumps of one type are drawn together.
  std::uint32_t getRenderKey() override;
  // (owner, argument list holding the CClump pointer) -> true.
  bool initialise(std::uint32_t ownerHandle, std::va_list* args) override;
  // Tree clumps are never made from instance scripts.
  bool readParameters(CBlock*, std::uint32_t) override { return false; }
  bool loadState(CBlock* block) override;
  CBlock* saveState() override;
  void initialiseForNetwork() override {}
  bool GetCurrentPosition(Vector3& out) override;
  bool GetCurrentDirection(Vector3&) override { return false; }
  bool GetCurrentSpeed(float&) override { return false; }
  bool isTrackable() override { return true; }
  bool isStatic() override { return true; }
  // A clump left without a collision object stays out of the landscape tree: the partial
  // list animates and draws it but files nothing.
  bool isActiveKind() override { return d_pCollisionObject != nullptr; }

  // Level restart: full hit points, normal state, upright, no action, shapes on.
  void resetClump();
  // Runs every element action once (each logic step for an enabled clump, updateGameClumps).
  void updateActions();
  // The rotation of element id fallen away from `from`: rows X, Y, Z with Z (the model's up
  // axis) along the push, from `from` to the element.
  void calcFallMatrix(std::uint32_t id, const Vector3& from, Matrix3x3* out);
  CClumpType* getClumpType() const;

  // What the collision hierarchy's build made: its nodes and its bounding spheres.
  std::uint32_t d_hierarchyOutA = 0;
  std::uint32_t d_hierarchyOutB = 0;
  CClump* d_pClump = nullptr;                       // not owned
  CGameClumpElement* d_pElements = nullptr;         // one per element; null for ghost clumps
  CGameClumpTreeElement* d_pTreeElements = nullptr;  // only for objectType 0
  LList d_actionList;                               // element indexes with a running action
  float d_ripplePhase = 0.0f;

  // Elements burning now, over all clumps, and the limit of the level's detail.
  static std::int32_t s_numBurning;
  static std::int32_t s_maxBurning;

 private:
  bool buildElements();
  // Ghost clumps: a collision point and no element arrays.
  bool buildGhost();
  // A collision sphere for element i, or null (reported).
  CCollisionObject* buildSphere(std::uint32_t i, CModelInst* inst);
  // The element count of the model clump (0 without one).
  std::uint32_t numElements() const;
  CModelInst* elementInstance(std::uint32_t id) const;
  // The collision object when it is a hierarchy, else null.
  CCollisionHierarchy* hierarchy() const;
  bool isGhost() const;
  bool knockTrees(CGameObject* other, const Vector3& point, const Vector3& normal);
  bool breakElements(CGameObject* other, const Vector3& point, const Vector3& normal);
  bool onShot(CGameObject* weaponElement, const Vector3& point, const Vector3& normal);
  // The contact and collision dispatch after the type filter.
  bool dispatchHit(CGameObject* other, const Vector3& point, const Vector3& normal);
  void startFalling(std::uint32_t id, const Vector3& point, const Vector3& normal, const Vector3& centre);
  bool startDying(std::uint32_t id);
  bool startBurning(std::uint32_t id, const Vector3& point, const Vector3& normal, const Vector3& centre);
  void startAction(std::uint32_t id, std::uint8_t action);
  // Applies one saved "Elem%04d" value to element i; false (reported) when refused.
  bool loadElementState(std::uint32_t i, const char* value);
  bool stepFalling(std::uint32_t id, std::uint32_t now);
  bool stepDying(std::uint32_t id, std::uint32_t now);
  bool stepBurning(std::uint32_t id, std::uint32_t now);
};
