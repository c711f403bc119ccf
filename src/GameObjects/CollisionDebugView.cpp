// Debug models and lines of the collision debug display.
#include "GameObjects/CollisionDebugView.h"

#include "D3DCore8/Bindings.h"
#include "D3DCore8/D3DCore.h"
#include "GameManagement/GameObjectManager.h"
#include "R3Adudez/ModelInst.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <cmath>

// Draws single debug models and coloured lines for the collision display. A model first has to
// pass the viewer test; its handle is then turned into an instance by the object manager, placed
// and rendered with GlobalAlphaEnabled at 0. A line skips the viewer test: its two vertices are
// built on the stack and handed straight to the device, after which the wrapper's bindings are
// forgotten. Once past their early exits, both kinds of draw leave GlobalAlphaEnabled at 1.
std::uint32_t collisionSphereDebugModel = 0;
std::uint32_t collisionCylinderDebugModel = 0;

namespace {
constexpr DWORD DEBUG_LINE_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;  // 0x42
static_assert(sizeof(TDebugLineVertex) == 16);
}  // namespace

bool debugViewerSees(const Vector3& centre) {
  Vector3 eye, view;
  getProjData()->getDebugViewer(&eye, &view);
  const Vector3 d = centre - eye;
  const float depth = d.dot(view);
  // Rejecting a depth of zero or less also covers a centre exactly at the eye, so the division
  // below has a non-zero length.
  if (depth <= 0.0f || depth >= DEBUG_DRAW_DEPTH) return false;
  // This is the cosine of the angle off the view axis, provided view has unit length. A centre
  // 4000 ahead and 3000 aside gives 4000 / 5000 = 0.8 and is drawn; 3000 ahead and 4000 aside
  // gives 0.6 and is not.
  return std::fabs(depth) / d.length() > DEBUG_DRAW_COSINE;
}

void renderDebugModel(std::uint32_t modelHandle, const Vector3& centre, const Matrix3x3& orientation, float scale) {
  renderDebugModel(modelHandle, centre, orientation, Vector3(scale, scale, scale));
}

void renderDebugModel(std::uint32_t modelHandle, const Vector3& centre, const Matrix3x3& orientation,
                      const Vector3& scale) {
  if (!debugViewerSees(centre)) return;
  D3DCore.GlobalAlphaEnabled = 0;
  CResource* resource = nullptr;
  if (!theObjectManager || !theObjectManager->acquireResource(modelHandle, &resource) || !resource) {
    ASSERT_TEXT(false, "0");
    // This early return needs its own reset, or later draws would run with the flag still at 0.
    D3DCore.GlobalAlphaEnabled = 1;
    return;
  }
  ASSERT(resource->getResourceType() == CResource::RESOURCETYPE_MODEL);
  if (resource->getResourceType() == CResource::RESOURCETYPE_MODEL) {
    auto* instance = static_cast<CModelInst*>(resource);
    instance->transform.translation = centre;
    instance->transform.rotation = orientation;
    instance->transform.scale = scale;
    instance->Render();
  }
  D3DCore.GlobalAlphaEnabled = 1;
}

std::uint32_t debugLineColour(int colourIndex) {
  switch (colourIndex) {
    case 0: return 0xFFFF0000;
    case 1: return 0xFF00FF00;
    case 2: return 0xFF0000FF;
    case 3: return 0xFFFFFF00;
    case 4: return 0xFF00FFFF;
    case 5: return 0xFFFF00FF;
    default: return 0xFFFFFFFF;
  }
}

void makeDebugLine(const Vector3& start, const Vector3& direction, int colourIndex, TDebugLineVertex out[2],
                   float length) {
  const std::uint32_t colour = debugLineColour(colourIndex);
  // The length multiplies direction as given, so a direction of length 2 with length 500 makes a
  // line of 1000 units.
  const Vector3 end = start + direction * length;
  out[0] = TDebugLineVertex{start.x, start.y, start.z, colour};
  out[1] = TDebugLineVertex{end.x, end.y, end.z, colour};
}

void renderDebugLine(const Vector3& start, const Vector3& direction, int colourIndex, float length) {
  IDirect3DDevice8* device = DXInterface.ID3DDevice;
  if (!device) return;
  // Selecting argument 2, set to diffuse below, takes the colour from the vertices alone and
  // leaves the texture out.
  D3DCore.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  D3DCore.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  D3DCore.SetRenderState(D3DRS_LIGHTING, 0);
  D3DCore.SetWorldTransform(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  // The device call is skipped when the wrapper already records this format; otherwise both are
  // updated together so that the record stays true.
  if (D3DCore.CurrentVertexShader != DEBUG_LINE_FVF) {
    device->SetVertexShader(DEBUG_LINE_FVF);
    D3DCore.NoteVertexShader(DEBUG_LINE_FVF);
  }
  TDebugLineVertex line[2];
  makeDebugLine(start, direction, colourIndex, line, length);
  device->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(TDebugLineVertex));
  // The device was used behind the wrapper's back: its bindings are no longer known.
  forgetBindings(D3DCore);
  D3DCore.GlobalAlphaEnabled = 1;
}

void renderDebugAxes(const Vector3& origin, const Matrix3x3& frame) {
  for (int row = 0; row < 3; ++row) renderDebugLine(origin, frame.getRow(row), row, DEBUG_AXIS_LENGTH);
}
