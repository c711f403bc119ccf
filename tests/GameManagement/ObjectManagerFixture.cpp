/*
 * Holds the shared flag table, the destruction counter and the factory that builds TestObject for
 * the resource managers.
 */
#include "ObjectManagerFixture.h"

namespace object_manager_test {

int TestObject::s_destroyed = 0;

std::map<std::uint32_t, KindFlags>& kindTable() {
  static std::map<std::uint32_t, KindFlags> table;
  return table;
}

CResource* makeTestObject(std::uint32_t typeId) { return new (std::nothrow) TestObject(typeId); }

}  // namespace object_manager_test
