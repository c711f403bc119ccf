/*
 * Fills a definition's fixed-size name and compares names without regard to case; a null on either
 * side matches nothing, not even another null.
 */
#include "GameManagement/ObjectDefinition.h"

#include "utility/Strings.h"

#include <strings.h>

bool TObjectDefinition::setName(const char* newName) {
  return boundedCopy(name, sizeof name, newName ? newName : "");
}

bool TObjectDefinition::nameMatches(const char* other) const { return definitionNamesMatch(name, other); }

bool definitionNamesMatch(const char* a, const char* b) {
  return a && b && strncasecmp(a, b, OBJECT_DEFINITION_NAME_SIZE) == 0;
}
