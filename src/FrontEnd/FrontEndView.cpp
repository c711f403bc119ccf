// The front end's view: a perspective camera at the origin looking down its first axis, and
// a mapping from the script's input space onto the plane at depth ZPlane. [0, InputSpaceX]
// covers 2W of that plane, shifted half an output pixel so that texels meet pixels.
#include "D3DCore8/D3DCore.h"
#include "FrontEnd/FrontEnd.h"
#include "R3Adudez/SceneCore.h"
#include "utility/vectormath.h"

void CFrontEnd::ComputeViewMapping() {
  const float displayW = static_cast<float>(D3DCore.GetScreenWidth());
  const float displayH = static_cast<float>(D3DCore.GetScreenHeight());
  const float W = OutputSpaceX * ZPlane * ViewportX / (2.0f * displayW * NearPlane);
  const float H = OutputSpaceY * ViewportY * ZPlane / (2.0f * displayH * NearPlane);
  ScaleXFactor = (-2.0f / InputSpaceX) * W;
  OffsetX = W / OutputSpaceX + W;
  ScaleYFactor = (-2.0f / InputSpaceY) * H;
  OffsetY = H / OutputSpaceY + H;
}

void CFrontEnd::MapPoint(float x, float y, float out[3], bool relative) const {
  if (relative) {
    out[0] = 0.0f;
    out[1] = x * ScaleXFactor;
    out[2] = y * ScaleYFactor;
    return;
  }
  out[0] = ZPlane;
  out[1] = x * ScaleXFactor + OffsetX;
  out[2] = y * ScaleYFactor + OffsetY;
}

void CFrontEnd::ViewToPixel(const float view[3], float* x, float* y) const {
  // The view's half extents at the point's depth span the whole screen; larger horizontal
  // and vertical values lie further left and up.
  const float halfW = view[0] * ViewportX / (2.0f * NearPlane), halfH = view[0] * ViewportY / (2.0f * NearPlane);
  *x = (1.0f - view[1] / halfW) * 0.5f * static_cast<float>(GetScreenWidth());
  *y = (1.0f - view[2] / halfH) * 0.5f * static_cast<float>(GetScreenHeight());
}

void CFrontEnd::SetupView() {
  Matrix4x4 identity;
  identity.setIdentity();
  D3DCore.SetWorldMatrix(identity);
  SetCameraEulerZYX(Vector3(0.0f, 0.0f, 0.0f), 0.0f, 0.0f, 0.0f);
  ViewSetup.DisplayType = 0;
  ViewSetup.Aspect = GetAspectRatioValue(0);
  ViewSetup.X = 0;
  ViewSetup.Y = 0;
  ViewSetup.Width = GetScreenWidth();
  ViewSetup.Height = GetScreenHeight();
  ViewSetup.ViewWidth = ViewportX;
  ViewSetup.ViewHeight = ViewportY;
  ViewSetup.Near = NearPlane;
  ViewSetup.Far = FarPlane;
  ViewSetup.Orthographic = false;
  SetViewportAndProjection(ViewSetup.DisplayType, ViewSetup.Aspect, ViewSetup.X, ViewSetup.Y, ViewSetup.Width,
                           ViewSetup.Height, ViewSetup.ViewWidth, ViewSetup.ViewHeight, ViewSetup.Near, ViewSetup.Far,
                           ViewSetup.Orthographic);
}

void CFrontEnd::SetWideScreen(bool wide) {
  if (wide == WideScreen) return;
  WideScreen = wide;
  for (std::int32_t s = 0; s < NumScreens; ++s) {
    CFEScreen& screen = Screen[static_cast<std::size_t>(s)];
    for (std::int32_t e = 0; e < screen.GetNumElements(); ++e) {
      frontendelement* element = screen.GetElement(e);
      if (element && element->Supported(FE_WIDESCREEN)) element->Message(FE_WIDESCREEN, -1, -1, wide ? 1.0f : 0.0f, 0);
    }
  }
}

void CFrontEnd::SetDrawCallback(void* context, DrawCallback function) {
  DrawContext = context;
  DrawFunction = function;
}

void CFrontEnd::CallDrawCallback(std::int32_t screen, std::int32_t element, void* value) {
  if (DrawFunction) DrawFunction(DrawContext, screen, element, value);
}
