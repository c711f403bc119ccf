/*
 * Wraps the drawing of one trail strip: BeginTrailDraw sets the render state, LockTrailVertices
 * hands out room to fill, and DrawTrailStrip ends the lock and draws.
 */
#include "Effects/TrailDraw.h"

#include "D3DCore8/D3DCore.h"

std::int32_t TrailVertexBuffer() { return D3DCore.GetDynamicVB(TRAIL_FVF); }

StateBlock* BeginTrailDraw(std::uint32_t material) {
  StateBlock* SB = GetSB(material);
  if (!SB || !SB->GMaterial) return nullptr;
  D3DCore.ApplyStateBlock(SB, 0, 0);
  if (D3DCore.CurrentVertexShader != TRAIL_FVF && DXInterface.ID3DDevice) {
    DXInterface.ID3DDevice->SetVertexShader(TRAIL_FVF);
    D3DCore.NoteVertexShader(TRAIL_FVF);
  }
  return SB;
}

TrailVertex* LockTrailVertices(std::int32_t handle, std::uint64_t vertices, DynamicVB** buffer) {
  *buffer = D3DCore.DynamicVBFor(handle);
  // The count arrives in 64 bits, so one beyond 32 bits is refused here instead of wrapping to a
  // small lock in the cast.
  if (!*buffer || vertices == 0 || vertices > 0xFFFFFFFFull) return nullptr;
  return static_cast<TrailVertex*>((*buffer)->Lock(static_cast<std::uint32_t>(vertices)));
}

void DrawTrailStrip(DynamicVB* buffer) {
  buffer->Unlock();
  buffer->DrawTriStrip(-1);
}
