// Projection, view and world transforms, the camera rotation derived from the view, and
// the gamma ramp.
#include "D3DCore8/D3DCore.h"

#include "utility/Assert.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {
// Builds the projection, view and world matrices, keeps a copy of each in the device wrapper and
// passes it to the fixed-function pipeline through SetDeviceTransform. Points are row vectors, so
// translation sits in row 3 and view times projection gives ViewProjectionMatrix, which
// SetProjection and the camera setters recompute from the stored pair. The Euler setters end in
// PlaceEulerCamera, which also derives CameraRotationFromView from the finished view. Fog and
// gamma keep their own state beside the device's.
constexpr float HALF_PI = 1.5707963f;
static_assert(sizeof(Matrix4x4) == sizeof(D3DMATRIX), "the device takes the maths layout as it is");
}  // namespace

// With no device the call is dropped; the callers have stored their own copy by then.
void D3DCore::SetDeviceTransform(D3DTRANSFORMSTATETYPE state, const Matrix4x4& matrix) {
  if (DXInterface.ID3DDevice == nullptr) return;
  D3DMATRIX m;
  std::memcpy(&m, matrix.M, sizeof m);
  const HRESULT Err = DXInterface.ID3DDevice->SetTransform(state, &m);
  ASSERT(Err == D3D_OK);
}

void D3DCore::SetProjection(float nearZ, float farZ, float width, float height) {
  ASSERT(DeviceActive);
  ASSERT(DXInterface.ID3DDevice != NULL);
  ProjectionParams[0] = nearZ;
  ProjectionParams[1] = farZ;
  ProjectionParams[2] = width;
  ProjectionParams[3] = height;
  const float s = ProjectionScale;
  // Maps view depth nearZ..farZ to 0..1 after the divide by w. With near 1 and far 101, Q is 1.01:
  // z = 1 gives 1.01 - 1.01 = 0, and z = 101 gives 101 / 101 = 1. Equal planes would divide by
  // zero.
  const float Q = farZ / (farZ - nearZ);
  Matrix4x4 m;
  std::fill(std::begin(m.M), std::end(m.M), 0.0f);
  m(0, 0) = 2.0f * nearZ / (width * s);
  m(1, 1) = 2.0f * nearZ / (height * s);
  m(2, 2) = Q;
  // Copies view z into w, which is what makes distant points shrink.
  m(2, 3) = 1.0f;
  m(3, 2) = -Q * nearZ;
  ProjectionMatrix = m;
  SetDeviceTransform(D3DTS_PROJECTION, ProjectionMatrix);
  matrixMultiply(ViewProjectionMatrix, ViewMatrix, ProjectionMatrix);
}

void D3DCore::SetOrthoProjection(float nearZ, float farZ, float width, float height) {
  Matrix4x4 m;
  std::fill(std::begin(m.M), std::end(m.M), 0.0f);
  m(0, 0) = 2.0f / width;
  m(1, 1) = 2.0f / height;
  // Depth is linear and w stays 1: near 10 and far 110 give 0.01 and -0.1, so z = 110 lands on 1.1
  // - 0.1 = 1.
  m(2, 2) = 1.0f / (farZ - nearZ);
  m(3, 2) = -nearZ / (farZ - nearZ);
  m(3, 3) = 1.0f;
  ProjectionMatrix = m;
  SetDeviceTransform(D3DTS_PROJECTION, ProjectionMatrix);
}

void D3DCore::SetViewMatrix(const Matrix4x4& camera) {
  CameraRotation = camera;
  CameraRotation.setTranslation(Vector3(0.0f, 0.0f, 0.0f));
  const Vector3 position = camera.getTranslation();
  CameraPosition[0] = position.x;
  CameraPosition[1] = position.y;
  CameraPosition[2] = position.z;
  // From the game's axes to the device's.
  Matrix4x4 R;
  matrixRotationY(R, HALF_PI);
  matrixRotateX(R, -HALF_PI);
  // Negating one row turns the rotation into a reflection, which switches handedness.
  R(1, 0) = -R(1, 0);
  R(1, 1) = -R(1, 1);
  R(1, 2) = -R(1, 2);
  Matrix4x4 world;
  // R carries no translation, so the camera position survives as the translation of the product;
  // its inverse then takes world points into view space.
  matrixMultiply(world, R, camera);
  invertAffineMatrix(world, ViewMatrix);
  SetDeviceTransform(D3DTS_VIEW, ViewMatrix);
  matrixMultiply(ViewProjectionMatrix, ViewMatrix, ProjectionMatrix);
}

void D3DCore::SetWorldMatrix(const Matrix4x4& world) {
  if (!DeviceActive) return;
  WorldMatrix = world;
  // Counts calls, not differences: setting the same matrix twice adds two.
  ++Counters.WorldMatrixChanges;
  SetDeviceTransform(D3DTS_WORLD, WorldMatrix);
}

void D3DCore::ComputeCameraRotation() {
  Matrix4x4 m = ViewMatrix;
  // Undoes the mirroring in the view before inverting; the two quarter turns at the end take back
  // the axis change. ViewMatrix must already be current.
  m(2, 0) = -m(2, 0);
  m(2, 1) = -m(2, 1);
  m(2, 2) = -m(2, 2);
  m(3, 0) = m(3, 1) = m(3, 2) = 0.0f;
  m(0, 3) = m(1, 3) = m(2, 3) = 0.0f;
  m(3, 3) = 1.0f;
  invertAffineMatrix(m, CameraRotationFromView);
  matrixRotateX(CameraRotationFromView, HALF_PI);
  matrixRotateY(CameraRotationFromView, -HALF_PI);
}

void D3DCore::SetGammaRamp(const std::uint8_t red[256], const std::uint8_t green[256],
                           const std::uint8_t blue[256]) {
  D3DGAMMARAMP ramp{};
  for (int i = 0; i < 256; ++i) {
    // Repeating the byte spreads 0..255 over the full 16 bits: 0x80 becomes 0x8080 and 255 becomes
    // 65535, where a shift alone would stop at 0xFF00.
    ramp.red[i] = static_cast<WORD>(red[i] << 8 | red[i]);
    ramp.green[i] = static_cast<WORD>(green[i] << 8 | green[i]);
    ramp.blue[i] = static_cast<WORD>(blue[i] << 8 | blue[i]);
  }
  ASSERT(DXInterface.ID3DDevice != NULL);
  if (DXInterface.ID3DDevice) DXInterface.ID3DDevice->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
}

void D3DCore::ResetGammaRamp() {
  // Resets the stored table only; the device keeps its ramp until the next SetBrightness or
  // SetGammaRamp.
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) GammaRamp[c][i] = static_cast<std::uint16_t>(i);
}

// The offset is applied to a copy, so calls do not add up. An entry of 250 with delta 20 is held
// at 255 instead of wrapping to 14 in the byte cast.
void D3DCore::SetBrightness(std::int32_t delta) {
  std::uint8_t ramps[3][256];
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i)
      ramps[c][i] = static_cast<std::uint8_t>(std::clamp<std::int32_t>(GammaRamp[c][i] + delta, 0, 255));
  SetGammaRamp(ramps[0], ramps[1], ramps[2]);
}

void D3DCore::SetWorldTransform(float az, float ay, float x, float y, float z, float scale) {
  Matrix4x4 m;
  matrixRotationY(m, -ay);
  matrixRotateZ(m, az);
  if (scale != 1.0f)
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m(r, c) *= scale;
  // Set after the scaling, so the position itself is not scaled.
  m.setTranslation(Vector3(x, y, z));
  SetWorldMatrix(m);
}

namespace {

// The game's axes to the device's, as the view matrix expects them.
Matrix4x4 axisConversion() {
  Matrix4x4 R;
  matrixRotationY(R, HALF_PI);
  matrixRotateX(R, -HALF_PI);
  R(1, 0) = -R(1, 0);
  R(1, 1) = -R(1, 1);
  R(1, 2) = -R(1, 2);
  return R;
}

}  // namespace

void D3DCore::PlaceEulerCamera(Matrix4x4 turned, const Matrix4x4& rotation, float x, float y, float z) {
  CameraPosition[0] = x;
  CameraPosition[1] = y;
  CameraPosition[2] = z;
  turned.setTranslation(Vector3(x, y, z));
  matrixInverseAffine(&turned);
  ViewMatrix = turned;
  SetDeviceTransform(D3DTS_VIEW, ViewMatrix);
  CameraRotation = rotation;
  // Reads ViewMatrix, so it has to follow the assignment above.
  ComputeCameraRotation();
  matrixMultiply(ViewProjectionMatrix, ViewMatrix, ProjectionMatrix);
}

void D3DCore::SetCameraEuler(float a1, float a2, float a3, float x, float y, float z) {
  if (!DeviceActive) return;
  // The same turns are applied twice: on top of the axis change for the view, and on their own for
  // CameraRotation.
  Matrix4x4 M = axisConversion();
  matrixRotateX(M, a1);
  matrixRotateY(M, -a2);
  matrixRotateZ(M, a3);
  Matrix4x4 rotation;
  matrixRotationX(rotation, a1);
  matrixRotateY(rotation, -a2);
  matrixRotateZ(rotation, a3);
  PlaceEulerCamera(M, rotation, x, y, z);
}

void D3DCore::SetCameraEulerZYX(float a1, float a2, float a3, float x, float y, float z) {
  if (!DeviceActive) return;
  Matrix4x4 M = axisConversion();
  // Same signs as SetCameraEuler but the reverse axis order, so a1 turns about Z and a3 about X.
  matrixRotateZ(M, a1);
  matrixRotateY(M, -a2);
  matrixRotateX(M, a3);
  Matrix4x4 rotation;
  matrixRotationZ(rotation, a1);
  matrixRotateY(rotation, -a2);
  matrixRotateX(rotation, a3);
  PlaceEulerCamera(M, rotation, x, y, z);
}

void D3DCore::SetFog(float start, float end, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  // Render states are DWORDs, and the fog distances travel as the raw bits of the float: 1.0f is
  // sent as 0x3F800000.
  auto bits = [](float f) {
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
  };
  SetRenderState(D3DRS_FOGENABLE, TRUE);
  SetRenderState(D3DRS_FOGCOLOR, 0xFF000000u | (r & 255) << 16 | (g & 255) << 8 | (b & 255));
  SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  SetRenderState(D3DRS_FOGSTART, bits(start));
  SetRenderState(D3DRS_FOGEND, bits(end));
  FogColour[0] = static_cast<std::int32_t>(r & 255);
  FogColour[1] = static_cast<std::int32_t>(g & 255);
  FogColour[2] = static_cast<std::int32_t>(b & 255);
  FogEnabled = 1;
}

void D3DCore::EnableFog(bool on) {
  SetRenderState(D3DRS_FOGENABLE, on ? TRUE : FALSE);
  FogEnabled = on ? 1 : 0;
}
