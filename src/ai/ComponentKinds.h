#pragma once
// The classes behind the component type ids: one place the component manager asks, so that
// the manager does not depend on every kind's header.
#include <cstdint>

class CComponent;

// A new component of the kind (not in any table); null for another type id (reported) or
// when the memory cannot be had.
CComponent* createComponentOfType(std::uint32_t typeId);
