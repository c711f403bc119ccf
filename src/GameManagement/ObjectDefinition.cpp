#include "GameManagement/ObjectDefinition.h"

#include "utility/Strings.h"

#include <cstring>

bool TObjectDefinition::setName(const char* newName) {
  return boundedCopy(name, sizeof name, newName ? newName : "");
}

bool TObjectDefinition::nameMatches(const char* other) const {
  return other && std::strncmp(name, other, OBJECT_DEFINITION_NAME_SIZE) == 0;
}
