// Mapping between world points and screen pixels, and the sphere-against-view test.
#include "R3Adudez/SceneCore.h"

#include "D3DCore8/D3DCore.h"
#include "utility/Assert.h"

namespace {
struct Clip {
  float x, y, z, w;
};

// p x view x projection with the render core's current matrices.
Clip toClip(const Vector3& p) {
  // Row-vector convention: the point is a row with w = 1, so row 3 of the view matrix is added
  // unscaled as the translation.
  const Matrix4x4& V = D3DCore.ViewMatrix;
  const Matrix4x4& P = D3DCore.ProjectionMatrix;
  float view[4];
  for (int c = 0; c < 4; ++c) view[c] = p.x * V(0, c) + p.y * V(1, c) + p.z * V(2, c) + V(3, c);
  float clip[4];
  for (int c = 0; c < 4; ++c)
    clip[c] = view[0] * P(0, c) + view[1] * P(1, c) + view[2] * P(2, c) + view[3] * P(3, c);
  return Clip{clip[0], clip[1], clip[2], clip[3]};
}

Vector3 column(const Matrix4x4& m, int c) { return Vector3(m(0, c), m(1, c), m(2, c)); }
}  // namespace

bool WorldToScreen(const Vector3& point, Vector3* screen) {
  const Clip clip = toClip(point);
  const float rw = 1.0f / clip.w;
  // The halving is done on integers, so a width of 641 gives 320. Clip x / w runs from -1 at the
  // left edge to +1 at the right; on a 640 pixel screen 0.5 gives 320 + 160 = 480. Screen y grows
  // downwards, hence the minus sign below.
  const float hw = static_cast<float>(D3DCore.GetScreenWidth() / 2);
  const float hh = static_cast<float>(D3DCore.GetScreenHeight() / 2);
  screen->x = hw + hw * clip.x * rw;
  screen->y = hh - hh * clip.y * rw;
  screen->z = clip.z * rw;
  // Tests depth against the far limit only: a point beside the screen can still return true.
  return screen->z < 1.0f;
}

bool WorldToViewport(const Vector3& point, Vector3* pos) {
  const Clip clip = toClip(point);
  const float rw = 1.0f / clip.w;
  // The result counts from the viewport's own corner; the viewport's position on the screen is not
  // added.
  const float hw = static_cast<float>(static_cast<std::int32_t>(D3DCore.LastViewPort.Width) / 2);
  const float hh = static_cast<float>(static_cast<std::int32_t>(D3DCore.LastViewPort.Height) / 2);
  pos->x = (clip.x * rw + 1.0f) * hw;
  pos->y = hh - clip.y * rw * hh;
  pos->z = clip.z * rw;
  return pos->z < 1.0f;
}

// Positive means left and up, as ViewToWorld expects: sx = 0 gives half the view width, the screen
// centre gives 0.
void ScreenToViewPlane(float sx, float sy, float* vx, float* vy) {
  *vx = (0.5f - sx / static_cast<float>(D3DCore.GetScreenWidth())) * Scene.viewWidth;
  *vy = (0.5f - sy / static_cast<float>(D3DCore.GetScreenHeight())) * Scene.viewHeight;
}

void ViewToWorld(float h, float v, float depth, Vector3* point) {
  // The render core keeps the camera-to-world rows: forward, left, up.
  const Matrix4x4& R = D3DCore.CameraRotation;
  const Vector3 forward(R(0, 0), R(0, 1), R(0, 2));
  const Vector3 left(R(1, 0), R(1, 1), R(1, 2));
  const Vector3 up(R(2, 0), R(2, 1), R(2, 2));
  const Vector3 position(D3DCore.CameraPosition[0], D3DCore.CameraPosition[1], D3DCore.CameraPosition[2]);
  *point = forward * depth + left * h + up * v + position;
}

void ScreenToRay(float sx, float sy, Vector3* pRayStart, Vector3* pRayEnd) {
  ASSERT(pRayStart);
  ASSERT(pRayEnd);
  if (pRayStart == nullptr || pRayEnd == nullptr) return;
  float vx = 0.0f, vy = 0.0f;
  ScreenToViewPlane(sx, sy, &vx, &vy);
  if (!Scene.orthographic) {
    *pRayStart = Scene.cameraPosition;
    // The offsets are measured on the near plane and grow in proportion to depth. With near 10 and
    // far 1000, an offset of 2 becomes 200 on the far plane.
    const float s = Scene.farZ / Scene.nearZ;
    ViewToWorld(vx * s, vy * s, Scene.farZ, pRayEnd);
  } else {
    // Parallel rays do not meet at the camera, so this one starts on the near plane and keeps its
    // direction.
    ViewToWorld(vx, vy, Scene.nearZ, pRayStart);
    Vector3 forward = column(Scene.cameraMatrix, 0);
    forward.normalise();
    *pRayEnd = *pRayStart + forward * (Scene.farZ - Scene.nearZ);
  }
}

namespace {
bool everythingInView = false;
}  // namespace

void SetEverythingInView(bool on) { everythingInView = on; }

bool SphereInFrustum(const Vector3& c, float r, bool depthOnly) {
  if (everythingInView) {
    // No real depth is computed here; later readers get one that puts the sphere just behind the
    // near plane.
    Scene.lastSphereDepth = Scene.nearZ + r;
    return true;
  }
  const Vector3 d = c - Scene.cameraPosition;
  const float depth = d.dot(column(Scene.cameraMatrix, 0));
  // Stored before any rejection, because IsModelSphereVisible and GetLastSphereDepth read it after
  // the call.
  Scene.lastSphereDepth = depth;
  if (depthOnly) return true;
  // With near 10 and radius 5, a centre at depth 5 still touches the plane and stays; one at depth
  // 4 is rejected.
  if (depth - Scene.nearZ < -r || depth - Scene.farZ > r) return false;
  const float h = d.dot(column(Scene.cameraMatrix, 1));
  const float v = d.dot(column(Scene.cameraMatrix, 2));
  if (!Scene.orthographic) {
    // Each expression is the signed distance to a side plane through the camera, positive inside.
    // At a 45 degree half angle, depth 10 and h 20 give about -7.07: radius 5 is rejected, radius
    // 8 is kept.
    if (Scene.sinHalfWidth * depth - Scene.cosHalfWidth * h < -r) return false;
    if (Scene.sinHalfWidth * depth + Scene.cosHalfWidth * h < -r) return false;
    if (Scene.sinHalfHeight * depth - Scene.cosHalfHeight * v < -r) return false;
    if (Scene.sinHalfHeight * depth + Scene.cosHalfHeight * v < -r) return false;
  } else {
    const float halfWidth = Scene.viewWidth / 2.0f;
    const float halfHeight = Scene.viewHeight / 2.0f;
    if (halfWidth - h < -r || halfWidth + h < -r) return false;
    if (halfHeight - v < -r || halfHeight + v < -r) return false;
  }
  return true;
}

float GetLastSphereDepth() { return Scene.lastSphereDepth; }
