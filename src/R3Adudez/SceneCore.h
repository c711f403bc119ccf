#pragma once
// The scene layer's one view state: camera, projection, viewport with its bars, the
// mapping between world points and screen pixels, and the sphere-against-view test.
#include "utility/vectormath.h"

#include <cstdint>

struct SceneState {
  Vector3 cameraPosition{0.0f, 0.0f, 0.0f};
  Matrix4x4 cameraMatrix;  // world to camera: columns are forward, left, up
  float nearZ = 0.0f, farZ = 0.0f;
  float viewWidth = 0.0f, viewHeight = 0.0f;
  float sinHalfWidth = 0.0f, cosHalfWidth = 0.0f, sinHalfHeight = 0.0f, cosHalfHeight = 0.0f;
  float lodScale = 0.0f;
  float visibilityDistance = 0.0f;
  float lastSphereDepth = 0.0f;
  float minVisZ = 0.0f, maxVisZ = 0.0f;
  bool distanceFade = false;
  bool orthographic = false;
  std::uint32_t displayType = 0;
  float aspectRatio = 0.0f;
  std::int32_t renderQuality = 2;
};

extern SceneState Scene;
// Back to the program-start state (test fixtures).
void ResetSceneState();

struct TViewportSetup {
  std::uint32_t displayType;  // 0 = 4:3 display, 1 = 16:9 display
  float aspectRatio;          // picture width / height
  std::uint32_t x, y, width, height;
  float nearPlaneHeight;
  float nearZ, farZ;
  bool orthographic;
  bool useViewportAspect;  // the "auto" aspect: the picture fills the viewport
  bool noLetterbox;        // picture aspect as usual, but the whole viewport used
};

// ---- start-up and shut-down, in this order around the device ----
// Material system, then model classes; false when either fails.
bool R3AdudezInit();
// The device (arguments passed to the material system), the default projection, the model
// manager and the light manager with 32 slots.
bool R3AdudezInitScene(bool multithreaded, bool vsync, std::uint32_t interval);
// Models, then lights, then the device.
void R3AdudezShutdownScene();
// Model classes, then the material system.
void R3AdudezShutdown();
// One line on the render core's on-screen message list.
void AddScreenMessage(const char* text);

// ---- frame ----
void L3BeginScene(bool flag);
void L3EndScene();  // runs the render core's end-of-scene callbacks
void L3Present(bool flag);
void R3AdudezOverlays();
// Size of the current render target: the render texture when one is set, else the back buffer.
std::uint32_t GetScreenWidth();
std::uint32_t GetScreenHeight();

// ---- camera ----
void SetCameraEuler(const Vector3& position, float a, float b, float c);
void SetCameraEulerZYX(const Vector3& position, float a, float b, float c);
void SetCameraMatrix(const Matrix4x4& cameraToWorld);
// R's rows are the camera's forward, left and up axes.
void SetCameraPositionOrientation(const Vector3& position, const Matrix3x3& R);
const Vector3& GetCameraPosition();
const Matrix4x4& GetCameraMatrix();

// ---- projection ----
void SetProjection(float nearZ, float farZ, float width, float height);
void SetProjectionForAspect(float nearZ, float farZ, float width, float height, float aspect);
void SetOrthographicProjection(float nearZ, float farZ, float width, float height);
void SetOrthographicProjectionForAspect(float nearZ, float farZ, float width, float height, float aspect);
void SetFarPlane(float farZ);

// ---- viewport ----
float GetAspectRatioValue(std::uint32_t index);
float GetViewportAspect(std::uint32_t displayType, std::uint32_t width, std::uint32_t height);
std::uint32_t GetUsefulHeight(std::uint32_t displayType, float aspect, std::uint32_t height);
void SetViewport(TViewportSetup setup);
void SetViewportAndProjection(std::uint32_t displayType, float aspect, std::uint32_t x, std::uint32_t y,
                              std::uint32_t width, std::uint32_t height, float projWidth, float projHeight,
                              float nearZ, float farZ, bool orthographic);

// ---- mapping ----
bool WorldToScreen(const Vector3& point, Vector3* screen);
bool WorldToViewport(const Vector3& point, Vector3* pos);
void ScreenToViewPlane(float sx, float sy, float* vx, float* vy);
void ViewToWorld(float h, float v, float depth, Vector3* point);
void ScreenToRay(float sx, float sy, Vector3* rayStart, Vector3* rayEnd);

// ---- visibility ----
bool SphereInFrustum(const Vector3& centre, float radius, bool depthOnly);
// While on, every sphere is in view, just beyond the near plane: the level's load draws every
// object once off screen so that the renderer prepares their drawing before play. Off again
// before play.
void SetEverythingInView(bool on);
float GetLastSphereDepth();

// ---- model visibility types and distance fade ----
// The model class takes these as its own (a model or clump stores one of them).
namespace ModelVisibility {
constexpr std::uint32_t VISIBLE_ALWAYS = 0;     // no distance limit, no fade
constexpr std::uint32_t VISIBLE_FADE_BAND = 1;  // fades out between minVisZ and maxVisZ
constexpr std::uint32_t VISIBLE_NEAR_ONLY = 2;  // only up to minVisZ, no fade
constexpr std::uint32_t VISIBLE_CUSTOM = 3;     // fades out between its own near and far distances
constexpr std::uint32_t NUM_VISIBILITY_TYPES = 4;
}  // namespace ModelVisibility

bool IsModelSphereVisible(const Vector3& centre, float radius, std::uint32_t visibilityType);
// Switches the material system's global alpha for the fade; false when not visible.
bool ApplyDistanceFade(std::uint32_t visibilityType, float fadeNear, float fadeFar, bool allowAlpha, float depth,
                       float maxAlpha);
void SetVisibilityDistance(float z);
void ResetVisibilityDistance();
void SetVisibleZRange(float minVisZ, float maxVisZ);
void SetDistanceFade(bool on);
void SetRenderQuality(std::int32_t level);
std::int32_t GetRenderQuality();
