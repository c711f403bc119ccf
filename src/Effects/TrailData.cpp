#include "Effects/TrailData.h"

#include "D3DCore8/D3DCore.h"
#include "MatCore8/MatCore.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

#include <cstring>
#include <new>

namespace {

void releaseMaterial(std::uint32_t handle) {
  if (handle != NO_STATEBLOCK_HANDLE) D3DCore.StateBlocks.Release(handle);
}

// The material with the one texture named (or its own textures when none is named).
std::uint32_t loadMaterial(const CBlock* block, bool textureRequired) {
  char material[MAX_PARAMETER_VALUE_LENGTH + 1];
  std::strcpy(material, DEFAULT_TRAIL_MATERIAL);
  block->parseString("material", material, sizeof(material));
  TextureNames names;
  if (block->parseString("texture", names.Name[0], sizeof(names.Name[0]))) {
    names.TotalNames = 1;
  } else if (textureRequired) {
    ASSERT(0);
  }
  std::uint32_t handle = NO_STATEBLOCK_HANDLE;
  const bool res = MatCore.LoadMaterial(material, names, &handle) && handle != NO_STATEBLOCK_HANDLE;
  ASSERT(res);
  return handle;
}

// The pass to draw in; a missing or unknown one is reported (when required) and gives pass 0.
std::int32_t readRenderType(const CBlock* block, bool required) {
  std::int32_t value = 0;
  if (!block->parseInt("render_type", &value)) {
    if (required) ASSERT(0);
    return 0;
  }
  if (value < 0 || value > 2) {
    ASSERT(0);
    return 0;
  }
  return value;
}

bool readTrailLength(const CBlock* block, std::int32_t* length) {
  *length = DEFAULT_TRAIL_LENGTH;
  block->parseInt("trail_length", length);
  if (*length >= 1) return true;
  assertFailedMsg("trail_length must be at least 1", "trail_length>0", __FILE__, __LINE__);
  return false;
}

template <typename Data>
Data* dataRecord(EffectData** data) {
  if (!*data) *data = new (std::nothrow) Data;
  return static_cast<Data*>(*data);
}

}  // namespace

TrailData::~TrailData() { releaseMaterial(material); }
PointTrailData::~PointTrailData() { releaseMaterial(material); }

bool LoadTrailData(CEffectManager* manager, const CBlock* block, EffectData** data) {
  TrailData* trail = dataRecord<TrailData>(data);
  if (!trail) return false;
  LoadEffectData(manager, block, trail);
  if (!readTrailLength(block, &trail->trail_length)) return false;
  trail->render_type = readRenderType(block, true);
  releaseMaterial(trail->material);
  trail->material = loadMaterial(block, true);
  return true;
}

bool LoadPointTrailData(CEffectManager* manager, const CBlock* block, EffectData** data) {
  PointTrailData* trail = dataRecord<PointTrailData>(data);
  if (!trail) return false;
  LoadEffectData(manager, block, trail);
  if (!readTrailLength(block, &trail->trail_length)) return false;
  trail->render_type = readRenderType(block, false);
  trail->fade_start = trail->trail_length;
  block->parseInt("fade_start", &trail->fade_start);
  block->parseFloat("tile", &trail->tile);
  block->parseFloat("trail_width", &trail->trail_width);
  block->parseInt("death_clock", &trail->death_clock);
  block->parseFloat("vscroll", &trail->vscroll);
  releaseMaterial(trail->material);
  trail->material = loadMaterial(block, false);
  return true;
}
