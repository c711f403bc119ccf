#pragma once
// What a resource manager can instantiate: a type id and the definition's name.
// Records are exchanged by value between a manager and the object manager.
#include <cstddef>
#include <cstdint>

constexpr std::size_t OBJECT_DEFINITION_NAME_SIZE = 96;  // terminator included

struct TObjectDefinition {
  std::uint32_t typeId = 0;
  char name[OBJECT_DEFINITION_NAME_SIZE] = {};

  // Copies name, cut to 95 characters so the terminator always fits; a null name
  // gives an empty one. False when the name was cut.
  bool setName(const char* newName);
  // Compares over at most 96 characters, as every lookup by name does.
  bool nameMatches(const char* other) const;
};

// The one rule for definition names (instantiation-script class names, model and effect
// names): at most 96 characters, ASCII letters without regard to case, so a script's
// "filter_death" finds "Filter_Death" whichever manager is asked.
bool definitionNamesMatch(const char* a, const char* b);
