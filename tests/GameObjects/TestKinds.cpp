/*
 * Defines the one pool pointer that PlainObject's new and delete share, null until the fixture
 * sets it.
 */
#include "TestKinds.h"

namespace game_object_test {
CGameMemoryManager* PlainObject::s_pool = nullptr;
}
