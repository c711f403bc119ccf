// The classes behind the component type ids (see the header).
#include "ai/ComponentKinds.h"

#include "ai/GenericStaticObject.h"
#include "ai/Spawner.h"
#include "utility/Assert.h"

#include <new>

CComponent* createComponentOfType(std::uint32_t typeId) {
  switch (typeId) {
    case CComponent::COMPONENT_SPAWNER:
      return new (std::nothrow) CSpawner;
    case CComponent::COMPONENT_GENERIC_STATIC_OBJECT:
      return new (std::nothrow) CGenericStaticObject;
    default:
      ASSERTMSG(0, "component type cannot be created");
      return nullptr;
  }
}
