// The tool object's calls that do not load: it keeps records and cannot be drawn.
#include "MatCore8/HWToolObject.h"

#include "utility/Assert.h"

HWToolObject::~HWToolObject() { Materials.DeleteAll(); }

void HWToolObject::SelectMaterial(std::int32_t) { ASSERT(false); }

void HWToolObject::SetStartTime(float) { ASSERT(false); }

bool HWToolObject::Render(std::uint32_t) {
  ASSERT(false);
  return false;
}
