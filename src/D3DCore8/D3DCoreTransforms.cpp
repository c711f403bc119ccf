// Projection, view and world transforms, the camera rotation derived from the view, and
// the gamma ramp.
#include "D3DCore8/D3DCore.h"

#include "D3DCore8/CoreMatrix.h"
#include "utility/Assert.h"

#include <algorithm>

namespace {
constexpr float HALF_PI = 1.5707963f;
}

void D3DCore::SetProjection(float nearZ, float farZ, float width, float height) {
  ASSERT(DeviceActive);
  ASSERT(DXInterface.ID3DDevice != NULL);
  ProjectionParams[0] = nearZ;
  ProjectionParams[1] = farZ;
  ProjectionParams[2] = width;
  ProjectionParams[3] = height;
  const float s = ProjectionScale;
  const float Q = farZ / (farZ - nearZ);
  D3DMATRIX m{};
  m._11 = 2.0f * nearZ / (width * s);
  m._22 = 2.0f * nearZ / (height * s);
  m._33 = Q;
  m._34 = 1.0f;
  m._43 = -Q * nearZ;
  ProjectionMatrix = m;
  if (DXInterface.ID3DDevice) {
    const HRESULT Err = DXInterface.ID3DDevice->SetTransform(D3DTS_PROJECTION, &ProjectionMatrix);
    ASSERT(Err == D3D_OK);
  }
  ViewProjectionMatrix = coremath::multiply(ViewMatrix, ProjectionMatrix);
}

void D3DCore::SetOrthoProjection(float nearZ, float farZ, float width, float height) {
  D3DMATRIX m{};
  m._11 = 2.0f / width;
  m._22 = 2.0f / height;
  m._33 = 1.0f / (farZ - nearZ);
  m._43 = -nearZ / (farZ - nearZ);
  m._44 = 1.0f;
  ProjectionMatrix = m;
  if (DXInterface.ID3DDevice) {
    const HRESULT Err = DXInterface.ID3DDevice->SetTransform(D3DTS_PROJECTION, &ProjectionMatrix);
    ASSERT(Err == D3D_OK);
  }
}

void D3DCore::SetViewMatrix(const D3DMATRIX& camera) {
  CameraRotation = camera;
  CameraRotation._41 = CameraRotation._42 = CameraRotation._43 = 0.0f;
  CameraPosition[0] = camera._41;
  CameraPosition[1] = camera._42;
  CameraPosition[2] = camera._43;
  // From the game's axes to the device's.
  D3DMATRIX R = coremath::rotationY(HALF_PI);
  coremath::rotateX(R, -HALF_PI);
  R._21 = -R._21;
  R._22 = -R._22;
  R._23 = -R._23;
  ViewMatrix = coremath::inverseAffine(coremath::multiply(R, camera));
  if (DXInterface.ID3DDevice) {
    const HRESULT Err = DXInterface.ID3DDevice->SetTransform(D3DTS_VIEW, &ViewMatrix);
    ASSERT(Err == D3D_OK);
  }
  ViewProjectionMatrix = coremath::multiply(ViewMatrix, ProjectionMatrix);
}

void D3DCore::SetWorldMatrix(const D3DMATRIX& world) {
  WorldMatrix = world;
  ++Counters.WorldMatrixChanges;
  if (DXInterface.ID3DDevice) {
    const HRESULT Err = DXInterface.ID3DDevice->SetTransform(D3DTS_WORLD, &WorldMatrix);
    ASSERT(Err == D3D_OK);
  }
}

void D3DCore::ComputeCameraRotation() {
  D3DMATRIX m = ViewMatrix;
  m._31 = -m._31;
  m._32 = -m._32;
  m._33 = -m._33;
  m._41 = m._42 = m._43 = 0.0f;
  m._14 = m._24 = m._34 = 0.0f;
  m._44 = 1.0f;
  m = coremath::inverseAffine(m);
  coremath::rotateX(m, HALF_PI);
  coremath::rotateY(m, -HALF_PI);
  CameraRotationFromView = m;
}

void D3DCore::SetGammaRamp(const std::uint8_t red[256], const std::uint8_t green[256],
                           const std::uint8_t blue[256]) {
  D3DGAMMARAMP ramp{};
  for (int i = 0; i < 256; ++i) {
    ramp.red[i] = static_cast<WORD>(red[i] << 8 | red[i]);
    ramp.green[i] = static_cast<WORD>(green[i] << 8 | green[i]);
    ramp.blue[i] = static_cast<WORD>(blue[i] << 8 | blue[i]);
  }
  ASSERT(DXInterface.ID3DDevice != NULL);
  if (DXInterface.ID3DDevice) DXInterface.ID3DDevice->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
}

void D3DCore::ResetGammaRamp() {
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) GammaRamp[c][i] = static_cast<std::uint16_t>(i);
}

void D3DCore::SetBrightness(std::int32_t delta) {
  std::uint8_t ramps[3][256];
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i)
      ramps[c][i] = static_cast<std::uint8_t>(std::clamp<std::int32_t>(GammaRamp[c][i] + delta, 0, 255));
  SetGammaRamp(ramps[0], ramps[1], ramps[2]);
}
