#pragma once
// CResource: the base of every object a resource manager owns (game objects,
// collision, physics, effect, model and script objects, cameras, block files).
// Everywhere outside its manager an object is known by its resource handle:
//
//   handle = manager id (top byte, kept in place) | slot index (low 24 bits)
//
// so masking a handle with CResourceManager::MASK_MANAGER names the manager.
#include <cstdint>

class CResource {
 public:
  static constexpr std::uint32_t RESOURCETYPE_GAMEOBJECT = 1;
  static constexpr std::uint32_t RESOURCETYPE_COLLISIONOBJECT = 2;
  static constexpr std::uint32_t RESOURCETYPE_PHYSICSOBJECT = 3;
  static constexpr std::uint32_t RESOURCETYPE_MODEL = 4;
  static constexpr std::uint32_t RESOURCETYPE_EFFECT = 7;

  CResource() = default;
  // Objects from a pool give their block back in their own class's operator delete.
  virtual ~CResource() = default;
  CResource(const CResource&) = delete;
  CResource& operator=(const CResource&) = delete;

  virtual std::uint32_t getResourceType() const = 0;
  virtual const char* getTypeName() const = 0;

  std::uint32_t getResourceHandle() const { return d_resourceHandle; }
  // Written by whoever instantiates the object, right after it has a slot.
  void setResourceHandle(std::uint32_t handle) { d_resourceHandle = handle; }

 protected:
  std::uint32_t d_resourceHandle = 0;
};
