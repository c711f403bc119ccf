#include "Effects/TrailData.h"

#include "D3DCore8/D3DCore.h"
#include "MatCore8/MatCore.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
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

// The longest history one lock of the trails' dynamic buffer can draw: the smallest
// ribbon (two points of a trail, one of a point trail) takes 2 x (length + 1) vertices.
std::int32_t drawableTrailLength() {
  return (D3DCore.BufferSizes.VertexCountFor(TRAIL_FVF) - 2) / 2;
}

bool readTrailLength(const CBlock* block, std::int32_t* length) {
  *length = DEFAULT_TRAIL_LENGTH;
  block->parseInt("trail_length", length);
  if (*length < 1) {
    assertFailedMsg("trail_length must be at least 1", "trail_length>0", __FILE__, __LINE__);
    return false;
  }
  // A longer history could never be drawn, yet would be copied every step (and its
  // length + 2 arrays overflow near the int's limit).
  const std::int32_t drawable = drawableTrailLength();
  if (*length <= drawable) return true;
  char name[MAX_PARAMETER_VALUE_LENGTH + 1] = "";
  block->parseString("instancename", name, sizeof(name));
  assertFailedMsg(concatStrings("trail_length ", intToString(*length), " of <", name, "> cannot be drawn: at most ",
                                intToString(drawable), " steps fit the trail vertex buffer"),
                  "trail_length<=drawable", __FILE__, __LINE__);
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
