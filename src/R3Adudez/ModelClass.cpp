/*
 * Looks up a class's element names both ways: by position, and by name, where the search stops at
 * the lowest position among duplicates.
 */
#include "R3Adudez/ModelClass.h"

#include "platform/crt/Crt.h"

const char* CModelClass::GetElementName(std::uint32_t index) const {
  return index < numElements ? ppElementNames[index] : nullptr;
}

bool CModelClass::FindElementIndex(const char* elementName, std::uint32_t* index) const {
  if (!elementName) return false;
  for (std::uint32_t i = 0; i < numElements; ++i) {
    if (crt::stricmp(ppElementNames[i], elementName) == 0) {
      if (index) *index = i;
      return true;
    }
  }
  return false;
}
