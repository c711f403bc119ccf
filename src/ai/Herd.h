#pragma once
// CHerd: a group of AI units that move and react together (herd animals above all). It is a
// game object of its own that keeps its members, their centre, mean direction and spread,
// the position tolerance its members keep to, the danger one member reported for all, and
// the route it walks. CHerdResourceManager (manager id 0x03) makes up to 100 of them.
//
// Units join with addAnimal when they enter the world and leave with removeAnimal when they
// are deleted; the object manager runs update once per logic step, which recomputes the
// centre. The members' senses read the centre and direction as their own kind's and share
// danger through reportDanger and clearDanger.
#include "GameManagement/ResourceManager.h"
#include "GameObjects/LocalGameObject.h"
#include "ai/HerdRoute.h"
#include "utility/vectormath.h"

#include <cstdint>
#include <memory>
#include <vector>

constexpr std::uint32_t HERD_BASIC = 0x03000000;

class CHerd : public CLocalGameObject {
 public:
  CHerd();
  // Members must have left; the route goes with the herd.
  ~CHerd() override;

  const char* getTypeName() const override { return "Herd_Basic"; }
  void update(std::uint32_t) override { updateCentre(); }
  // Stepped with the partly built objects and never filed in the landscape: without a shape
  // of its own the landscape would refuse it, and a refused object is deleted.
  bool isActiveKind() override { return false; }
  // A herd has no body: nothing may collide with it or draw it.
  void onCollision(CGameObject*, const Vector3&, const Vector3&, LList*) override;
  void onContact(CGameObject*) override;
  void render() override;
  // A herd has nothing to draw: kept out of the keyed render lists.
  std::uint32_t getRenderKey() override { return 0xFFFFFFFF; }
  bool animate(std::uint32_t) override { return false; }
  bool initialise(std::uint32_t creator, std::va_list*) override;
  void initialiseForNetwork() override {}
  bool GetCurrentPosition(Vector3& out) override {
    out = d_centre;
    return true;
  }
  bool isStatic() override { return false; }

  void addAnimal(CGameObject* unit);
  // Not a member: fatal. The danger it reported goes with it.
  void removeAnimal(CGameObject* unit);
  // The members' centre, direction and radius; then the route moves on once the centre has
  // come within the position tolerance of its current step (and, after the first arrival,
  // within half the leg from the step before).
  void updateCentre();
  // The route's next step after an arrival: the step its grazing names (else trees, water,
  // rest), or the following one of the list.
  void moveRouteOn();
  // The current route step (z 0), or the centre without a route.
  void getTargetPosition(Vector3& out) const;
  void reportDanger(std::uint32_t handle, CGameObject* reporter);
  void clearDanger(const CGameObject* reporter);
  // Every member's senses file objects of that type under that category from now on.
  void setTypeCategory(std::uint32_t typeId, std::uint32_t category);
  // Takes the route over.
  void setRoute(std::unique_ptr<CHerdRoute> route) { d_pRoute = std::move(route); }

  std::uint32_t getNumAnimals() const { return static_cast<std::uint32_t>(d_animals.size()); }
  const std::vector<CGameObject*>& getAnimals() const { return d_animals; }
  CHerdRoute* getRoute() const { return d_pRoute.get(); }

  std::vector<CGameObject*> d_animals;  // not owned
  std::unique_ptr<CHerdRoute> d_pRoute;
  Vector3 d_centre{0.0f, 0.0f, 0.0f};
  Vector3 d_direction{1.0f, 0.0f, 0.0f};
  float d_radius = 0.0f;
  float d_posTolerance = 2000.0f;
  std::int32_t d_previousStep = -1;  // the route step the herd last reached, -1 before the first
  std::uint32_t d_dangerHandle = 0;
  CGameObject* d_pDangerReporter = nullptr;
};

class CHerdResourceManager : public CResourceManager {
 public:
  static constexpr std::uint32_t MANAGER_ID = 0x03000000;
  static constexpr std::uint32_t MAX_HERDS = 100;

  CHerdResourceManager() = default;
  ~CHerdResourceManager() override;

  bool addDefinition(const char*, TObjectDefinition*) override { return false; }
  bool instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle, std::uint32_t flag) override;
  bool releaseResource(std::uint32_t resourceHandle) override;
  bool acquireResource(std::uint32_t resourceHandle, CResource** out) override;
  std::uint32_t getNumDefinitions() override { return 1; }
  TObjectDefinition* getDefinition(TObjectDefinition* out, std::uint32_t index) override;
  bool getTypeIdByName(const char* name, std::uint32_t* outTypeId) override;
  std::uint32_t getResourceManagerId() const override { return MANAGER_ID; }
  void initialise(CGameObjectManager*) override {}
  void deleteSelf() override { delete this; }

 private:
  CHerd* d_herds[MAX_HERDS] = {};
};
