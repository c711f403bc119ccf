// The view state, the camera setters and the projections.
#include "R3Adudez/SceneCore.h"

#include "D3DCore8/D3DCore.h"

#include <cmath>

SceneState Scene;

// Assigns a fresh state, so every field returns to its default: render quality to 2, for example,
// and the projection values to zero.
void ResetSceneState() { Scene = SceneState(); }

const Vector3& GetCameraPosition() { return Scene.cameraPosition; }
const Matrix4x4& GetCameraMatrix() { return Scene.cameraMatrix; }

namespace {
// The render core turns the camera by `turned` (camera to world, rows forward, left, up);
// the scene keeps its inverse, the transpose, so culling looks where the view is drawn.
void placeEulerCamera(const Vector3& p, Matrix4x4 turned) {
  turned.transpose();
  turned.setTranslation(Vector3(-p.x, -p.y, -p.z));
  Scene.cameraMatrix = turned;
  Scene.cameraPosition = p;
}
}  // namespace

// The scene's matrix is turned by the negated b, while the render core is given b itself.
void SetCameraEuler(const Vector3& position, float a, float b, float c) {
  Matrix4x4 turned;
  matrixRotationX(turned, a);
  matrixRotateY(turned, -b);
  matrixRotateZ(turned, c);
  placeEulerCamera(position, turned);
  D3DCore.SetCameraEuler(a, b, c, position.x, position.y, position.z);
}

// Here a turns about Z and c about X, the reverse of SetCameraEuler, so the two are not
// interchangeable for the same angles.
void SetCameraEulerZYX(const Vector3& position, float a, float b, float c) {
  Matrix4x4 turned;
  matrixRotationZ(turned, a);
  matrixRotateY(turned, -b);
  matrixRotateX(turned, c);
  placeEulerCamera(position, turned);
  D3DCore.SetCameraEulerZYX(a, b, c, position.x, position.y, position.z);
}

void SetCameraMatrix(const Matrix4x4& cameraToWorld) {
  Scene.cameraMatrix = cameraToWorld;
  Scene.cameraPosition = cameraToWorld.getTranslation();
  D3DCore.SetViewMatrix(cameraToWorld);
  // Inverted last: cameraToWorld may refer to Scene.cameraMatrix itself, as returned by
  // GetCameraMatrix, and the position and the render core need it before it is inverted.
  Scene.cameraMatrix.invertAffine();
}

void SetCameraPositionOrientation(const Vector3& position, const Matrix3x3& R) {
  Matrix4x4 T;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) T(r, c) = R(r, c);
  T.setTranslation(position);
  Scene.cameraPosition = position;
  D3DCore.SetViewMatrix(T);
  // T is camera to world, the form the render core takes; the scene stores its inverse.
  invertAffineMatrix(T, Scene.cameraMatrix);
}

namespace {
void storeViewVolume(float n, float f, float w, float h) {
  Scene.nearZ = n;
  Scene.farZ = f;
  Scene.viewWidth = w;
  Scene.viewHeight = h;
  // Each new projection puts the visibility distance back to the far plane, so a shorter one must
  // be set afterwards.
  Scene.visibilityDistance = f;
  // Grows with the near distance and shrinks with the view height: n = 1 and h = 2 give 134217728.
  // CModel::Render divides it by depth to choose a level, so h must not be zero.
  Scene.lodScale = 268435456.0f / h * n;
}
}  // namespace

void SetProjection(float n, float f, float w, float h) {
  storeViewVolume(n, f, w, h);
  // Half the opening angle, from half the width at the near plane: w = 2 and n = 1 give 45
  // degrees, so sine and cosine are both about 0.707.
  const float halfWidth = std::atan2(w / (2.0f * n), 1.0f);
  const float halfHeight = std::atan2(h / (2.0f * n), 1.0f);
  Scene.sinHalfWidth = std::sin(halfWidth);
  Scene.cosHalfWidth = std::cos(halfWidth);
  Scene.sinHalfHeight = std::sin(halfHeight);
  Scene.cosHalfHeight = std::cos(halfHeight);
  D3DCore.SetProjection(n, f, w, h);
  Scene.orthographic = false;
}

void SetProjectionForAspect(float n, float f, float w, float h, float aspect) {
  // The width is meant for a 4:3 picture. An aspect of 4/3 leaves it unchanged; 16/9 widens it by
  // a third.
  SetProjection(n, f, aspect * w * 0.75f, h);
}

void SetOrthographicProjection(float n, float f, float w, float h) {
  storeViewVolume(n, f, w, h);
  // The sides of an orthographic view run parallel to its axis, so the half angles are zero: sine
  // 0, cosine 1.
  Scene.sinHalfWidth = 0.0f;
  Scene.cosHalfWidth = 1.0f;
  Scene.sinHalfHeight = 0.0f;
  Scene.cosHalfHeight = 1.0f;
  D3DCore.SetOrthoProjection(n, f, w, h);
  Scene.orthographic = true;
}

void SetOrthographicProjectionForAspect(float n, float f, float w, float h, float aspect) {
  SetOrthographicProjection(n, f, aspect * w * 0.75f, h);
}

// Reuses the near distance and size stored by an earlier SetProjection, which must have run first.
// The half angles and lodScale do not depend on the far plane and stay as they are. The view is
// perspective afterwards.
void SetFarPlane(float f) {
  Scene.farZ = f;
  Scene.visibilityDistance = f;
  D3DCore.SetProjection(Scene.nearZ, f, Scene.viewWidth, Scene.viewHeight);
  Scene.orthographic = false;
}
