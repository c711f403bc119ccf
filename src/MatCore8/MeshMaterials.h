#pragma once
// The materials a mesh object draws with: the state-block handles of every choice of every
// material group of its display list, group by group, each group's choices in order.
#include "D3DCore8/DisplayList.h"

#include <cstdint>

class HWBaseObject;

// The display list of a static or dynamic mesh object; null for other kinds and before loading.
DisplayList* MeshDisplayList(const HWBaseObject* mesh);

// Calls visit(handle) for every valid choice of every group of the list (none for null).
template <typename Visit>
void ForEachMaterial(const DisplayList* list, Visit visit) {
  if (!list) return;
  for (const DisplayListEntry* group = list->First; group; group = group->Next) {
    const ::MultiBlock& block = group->MultiBlock;
    for (std::uint32_t k = 0; k < block.Blocks && k < MAXSTATEBLOCKCHOICES; ++k)
      if (block.StateBlock[k] != NO_STATEBLOCK) visit(block.StateBlock[k]);
  }
}

// MatCore::SetMaterialRGB on every material of the mesh object.
void SetMeshMaterialRGB(const HWBaseObject* mesh, std::int32_t red, std::int32_t green, std::int32_t blue);
