// Drawing the water: the surface's display list once per layer and material.
#include "GameObjects/Water.h"

#include "D3DCore8/D3DCore.h"
#include "D3DCore8/DisplayList.h"

// Layers stack below the surface (render_down off: the first at -(n - 1) L, the last at
// -(2n - 2) L) or rise from it (on: 0, L, ..., (n - 1) L), L being layer_dist.
void CWater::render() {
  if (!surfaceDisplayList) return;
  Matrix4x4 world = D3DCore.IdentityMatrix;
  float z = renderDown ? 0.0f : static_cast<float>(numLayers - 1) * layerStep;
  D3DCore.GlobalAlphaEnabled = 0;
  for (std::int32_t layer = 0; layer < numLayers; ++layer) {
    world.setTranslation(Vector3(0.0f, 0.0f, z));
    D3DCore.SetWorldMatrix(world);
    for (std::uint32_t material = 0; material < numMaterials; ++material) {
      surfaceDisplayList->SelectMaterial(static_cast<std::int32_t>(material));
      D3DCore.DrawDisplayList(surfaceDisplayList, 0);
    }
    z += renderDown ? -layerStep : layerStep;
  }
  D3DCore.GlobalAlphaEnabled = 1;
  // The next draw selects its pass and vertex format again.
  D3DCore.LastPassStates = nullptr;
  D3DCore.NoteVertexShader(0);
}
