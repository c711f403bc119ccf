// The device callbacks: five kinds of ten slots through which other subsystems hear of
// device release and restore, end of scene and overlay time.
#include "D3DCore8/D3DCore.h"

#include "utility/Assert.h"

namespace {
bool validSlot(const D3DCoreHandle& handle) {
  return handle.Type >= 0 && handle.Type < D3DCORE_CALLBACK_KINDS && handle.Index >= 0 &&
         handle.Index < MAXD3DCOREFUNCS;
}
}  // namespace

void D3DCore::AddCallback(D3DCoreHandle* handle, std::int32_t kind, D3DCoreCallback function) {
  ASSERT(DeviceActive);
  D3DCoreHandle result;
  result.Type = kind;
  result.Index = -1;
  const bool validKind = kind >= 0 && kind < D3DCORE_CALLBACK_KINDS;
  ASSERT(validKind);
  if (validKind && function != nullptr) {
    for (std::int32_t i = 0; i < MAXD3DCOREFUNCS; ++i) {
      if (D3DCoreFunc[kind][i] == nullptr) {
        D3DCoreFunc[kind][i] = function;
        result.Index = i;
        break;
      }
    }
    // A full kind: reported, and the ten registered callbacks stay as they are.
    if (result.Index < 0) ASSERT(false);
  }
  if (handle) *handle = result;
}

void D3DCore::RemoveCallback(const D3DCoreHandle& Handle) {
  // A handle that names no slot (a registration that found its kind full) or an empty
  // slot is reported and changes nothing.
  if (!validSlot(Handle)) {
    assertFailed("D3DCoreFunc[Handle.Type][Handle.Index] != NULL", __FILE__, __LINE__);
    return;
  }
  ASSERT(D3DCoreFunc[Handle.Type][Handle.Index] != NULL);
  D3DCoreFunc[Handle.Type][Handle.Index] = nullptr;
}

void D3DCore::CheckCallbacksRemoved() {
  for (int j = 0; j < D3DCORE_CALLBACK_KINDS; ++j)
    for (int i = 0; i < MAXD3DCOREFUNCS; ++i) {
      if (D3DCoreFunc[j][i] != nullptr) assertFailed("D3DCore.D3DCoreFunc[j][i] == NULL", __FILE__, __LINE__);
      D3DCoreFunc[j][i] = nullptr;
    }
}

void D3DCore::RunCallbacks(std::int32_t kind) {
  if (kind < 0 || kind >= D3DCORE_CALLBACK_KINDS) return;
  for (int i = 0; i < MAXD3DCOREFUNCS; ++i)
    if (D3DCoreFunc[kind][i]) D3DCoreFunc[kind][i]();
}
