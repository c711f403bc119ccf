// Projections read back from the device, the world-screen mapping on random points, and
// the sphere test against sampling of the view volume.
#include "SceneFixture.h"

#include <cmath>
#include <random>
#include <cstdio>
#include <string>
#include <algorithm>

namespace scene_projection_test {

namespace {

// A random orthonormal camera frame: rows forward, left, up (right-handed, up = forward x left).
Matrix3x3 randomFrame(std::mt19937& rng) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  Vector3 f(u(rng), u(rng), u(rng));
  while (f.lengthSquared() < 0.01f) f = Vector3(u(rng), u(rng), u(rng));
  f = f / std::sqrt(f.lengthSquared());
  Vector3 t(u(rng), u(rng), u(rng));
  Vector3 l = t - f * t.dot(f);
  while (l.lengthSquared() < 0.01f) {
    t = Vector3(u(rng), u(rng), u(rng));
    l = t - f * t.dot(f);
  }
  l = l / std::sqrt(l.lengthSquared());
  const Vector3 up = f.cross(l);
  Matrix3x3 R;
  const Vector3 rows[3] = {f, l, up};
  for (int r = 0; r < 3; ++r) {
    R(r, 0) = rows[r].x;
    R(r, 1) = rows[r].y;
    R(r, 2) = rows[r].z;
  }
  return R;
}

Vector3 row(const Matrix3x3& R, int r) { return Vector3(R(r, 0), R(r, 1), R(r, 2)); }

float distanceToLine(const Vector3& p, const Vector3& a, const Vector3& b) {
  const Vector3 d = b - a;
  const Vector3 ap = p - a;
  const float t = ap.dot(d) / d.dot(d);
  const Vector3 off = ap - d * t;
  return std::sqrt(off.lengthSquared());
}

}  // namespace

TEST_F(SceneTest, ProjectionsOnTheDeviceFollowTheirFormulas) {
  struct Case {
    float n, f, w, h, aspect;
  } cases[] = {
      {270.0f, 640000.0f, 320.0f, 240.0f, 1.33f},
      {1.0f, 100.0f, 2.0f, 2.0f, 1.3333334f},
      {0.5f, 5000.0f, 1.2f, 0.9f, 1.7777778f},
      {10.0f, 20.0f, 40.0f, 10.0f, 2.35f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const double n = c.n, f = c.f, w = double(c.aspect) * c.w * 0.75, h = c.h;
    SetProjectionForAspect(c.n, c.f, c.w, c.h, c.aspect);
    D3DMATRIX m = deviceTransform(D3DTS_PROJECTION);
    const double expected[4][4] = {{2 * n / w, 0, 0, 0},
                                   {0, 2 * n / h, 0, 0},
                                   {0, 0, f / (f - n), 1},
                                   {0, 0, -n * f / (f - n), 0}};
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(m.m[r][k], expected[r][k], 1e-5 * std::max(1.0, std::fabs(expected[r][k]))) << r << k;
    EXPECT_NEAR(Scene.lodScale, 268435456.0 * n / h, 268435456.0 * n / h * 1e-6);
    EXPECT_NEAR(Scene.sinHalfWidth, std::sin(std::atan(w / (2 * n))), 1e-6);
    EXPECT_NEAR(Scene.cosHalfHeight, std::cos(std::atan(h / (2 * n))), 1e-6);
    EXPECT_FLOAT_EQ(Scene.visibilityDistance, c.f);
    EXPECT_FALSE(Scene.orthographic);

    SetOrthographicProjectionForAspect(c.n, c.f, c.w, c.h, c.aspect);
    m = deviceTransform(D3DTS_PROJECTION);
    const double ortho[4][4] = {
        {2 / w, 0, 0, 0}, {0, 2 / h, 0, 0}, {0, 0, 1 / (f - n), 0}, {0, 0, -n / (f - n), 1}};
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(m.m[r][k], ortho[r][k], 1e-5 * std::max(1.0, std::fabs(ortho[r][k]))) << r << k;
    EXPECT_EQ(Scene.sinHalfWidth, 0.0f);
    EXPECT_EQ(Scene.cosHalfHeight, 1.0f);
    EXPECT_TRUE(Scene.orthographic);
  }
  // The far plane alone: the stored window stays, the projection is perspective again.
  SetFarPlane(50.0f);
  const D3DMATRIX m = deviceTransform(D3DTS_PROJECTION);
  EXPECT_NEAR(m.m[2][2], 50.0 / 40.0, 1e-6);
  EXPECT_FALSE(Scene.orthographic);
  EXPECT_FLOAT_EQ(Scene.visibilityDistance, 50.0f);
}

// Screen position, view-plane position and ray agree for random cameras and points.
TEST_F(SceneTest, MappingFunctionsAgreeOnRandomPoints) {
  std::mt19937 rng(26);
  std::uniform_real_distribution<float> unit(-0.45f, 0.45f);
  std::uniform_real_distribution<float> spread(-500.0f, 500.0f);
  for (const bool ortho : {false, true}) {
    SCOPED_TRACE(ortho ? "orthographic" : "perspective");
    if (ortho)
      SetOrthographicProjection(1.0f, 1000.0f, 400.0f, 300.0f);
    else
      SetProjection(10.0f, 1000.0f, 8.0f, 6.0f);
    for (int i = 0; i < 50; ++i) {
      const Matrix3x3 R = randomFrame(rng);
      const Vector3 cam(spread(rng), spread(rng), spread(rng));
      SetCameraPositionOrientation(cam, R);
      const float depth = 20.0f + (unit(rng) + 0.5f) * 900.0f;
      const float hFrac = unit(rng), vFrac = unit(rng);
      // Left and up offsets inside the view volume at that depth.
      const float scale = ortho ? 1.0f : depth / Scene.nearZ;
      const float h = hFrac * Scene.viewWidth * scale, v = vFrac * Scene.viewHeight * scale;
      const Vector3 p = cam + row(R, 0) * depth + row(R, 1) * h + row(R, 2) * v;

      Vector3 screen;
      EXPECT_TRUE(WorldToScreen(p, &screen));
      // Left of the camera is left on the screen, up is up.
      EXPECT_NEAR(screen.x, 320.0f - hFrac * 640.0f, 0.25f);
      EXPECT_NEAR(screen.y, 240.0f - vFrac * 480.0f, 0.25f);

      // Compared in pixels at the point's depth.
      const float pixel = Scene.viewWidth * scale / 640.0f;
      float vx = 0, vy = 0;
      ScreenToViewPlane(screen.x, screen.y, &vx, &vy);
      EXPECT_LT(std::fabs(vx * scale - h) / pixel, 0.3f);
      EXPECT_LT(std::fabs(vy * scale - v) / pixel, 0.3f);

      Vector3 start, end;
      ScreenToRay(screen.x, screen.y, &start, &end);
      EXPECT_LT(distanceToLine(p, start, end) / pixel, 0.5f);
      // The ray runs from the near side to the far plane along the view.
      EXPECT_NEAR((end - cam).dot(row(R, 0)), Scene.farZ, 0.01f * Scene.farZ);
      EXPECT_NEAR((start - cam).dot(row(R, 0)), ortho ? Scene.nearZ : 0.0f, 0.01f);
    }
  }
}

TEST_F(SceneTest, ScreenToRayAssertsItsOutputs) {
  testing_support::AssertCapture asserts;
  Vector3 end;
  ScreenToRay(1.0f, 1.0f, nullptr, &end);
  EXPECT_TRUE(asserts.sawExpression("pRayStart"));
}

// A sphere is accepted when it reaches the inner side of every bounding plane, which holds
// whenever any of its points lies inside the view volume.
TEST_F(SceneTest, SphereInFrustumAgreesWithSampling) {
  std::mt19937 rng(5101);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_real_distribution<float> radii(0.5f, 60.0f);
  const float n = 10.0f, f = 300.0f, w = 16.0f, hgt = 12.0f;
  for (const bool ortho : {false, true}) {
    SCOPED_TRACE(ortho ? "orthographic" : "perspective");
    if (ortho)
      SetOrthographicProjection(n, f, 200.0f, 150.0f);
    else
      SetProjection(n, f, w, hgt);
    const float halfW = Scene.viewWidth / 2, halfH = Scene.viewHeight / 2;
    // Signed distances to the six planes, positive inside.
    auto planes = [&](float d, float h, float v, float out[6]) {
      out[0] = d - n;
      out[1] = f - d;
      if (ortho) {
        out[2] = halfW - h, out[3] = halfW + h, out[4] = halfH - v, out[5] = halfH + v;
      } else {
        const float kw = 1.0f / std::sqrt(1 + (halfW / n) * (halfW / n));
        const float kh = 1.0f / std::sqrt(1 + (halfH / n) * (halfH / n));
        out[2] = (d * halfW / n - h) * kw, out[3] = (d * halfW / n + h) * kw;
        out[4] = (d * halfH / n - v) * kh, out[5] = (d * halfH / n + v) * kh;
      }
    };
    int accepted = 0, rejected = 0;
    for (int i = 0; i < 400; ++i) {
      const Matrix3x3 R = randomFrame(rng);
      const Vector3 cam(u(rng) * 100, u(rng) * 100, u(rng) * 100);
      SetCameraPositionOrientation(cam, R);
      const float r = radii(rng);
      const float d = u(rng) * 400.0f;
      const float reach = ortho ? 150.0f : std::fabs(d) + 50.0f;
      const float h = u(rng) * reach, v = u(rng) * reach;
      const Vector3 c = cam + row(R, 0) * d + row(R, 1) * h + row(R, 2) * v;

      // Sample the ball: does it reach every plane's inner side, and is any point inside?
      bool reaches[6] = {};
      bool anyInside = false;
      float centre[6];
      planes(d, h, v, centre);
      bool nearBoundary = false;
      for (float s : centre) nearBoundary |= std::fabs(std::fabs(s) - r) < 0.05f * r;
      if (nearBoundary) continue;
      std::mt19937 pointRng(i);
      for (int k = 0; k < 3000; ++k) {
        Vector3 q(u(pointRng), u(pointRng), u(pointRng));
        if (q.lengthSquared() > 1.0f || q.lengthSquared() == 0.0f) continue;
        if (k % 2 == 0) q = q / std::sqrt(q.lengthSquared());  // half on the surface
        float s[6];
        planes(d + q.x * r, h + q.y * r, v + q.z * r, s);
        bool inside = true;
        for (int p = 0; p < 6; ++p) {
          reaches[p] |= s[p] >= 0.0f;
          inside &= s[p] >= 0.0f;
        }
        anyInside |= inside;
      }
      bool allReached = true;
      for (bool b : reaches) allReached &= b;

      const bool result = SphereInFrustum(c, r, false);
      EXPECT_NEAR(GetLastSphereDepth(), d, 1e-3f * std::max(1.0f, std::fabs(d)));
      EXPECT_EQ(result, allReached) << i << " d " << d << " h " << h << " v " << v << " r " << r;
      if (anyInside) {
        EXPECT_TRUE(result) << i;
      }
      (result ? accepted : rejected) += 1;
    }
    // Both outcomes were met often enough for the comparison to mean something.
    EXPECT_GT(accepted, 40);
    EXPECT_GT(rejected, 40);
  }
}

TEST_F(SceneTest, SphereDepthOnlyAndTheClipPlanes) {
  SetProjection(10.0f, 300.0f, 16.0f, 12.0f);
  Matrix3x3 R;  // forward +x, left +y, up +z
  SetCameraPositionOrientation(Vector3(5, 5, 5), R);
  // Behind the camera: accepted when only the depth is wanted, with a negative depth.
  EXPECT_TRUE(SphereInFrustum(Vector3(-95, 5, 5), 1.0f, true));
  EXPECT_FLOAT_EQ(GetLastSphereDepth(), -100.0f);
  EXPECT_FALSE(SphereInFrustum(Vector3(-95, 5, 5), 1.0f, false));
  // Touching the near plane from behind by less than the radius.
  EXPECT_TRUE(SphereInFrustum(Vector3(5 + 10 - 1.5f, 5, 5), 2.0f, false));
  EXPECT_FALSE(SphereInFrustum(Vector3(5 + 10 - 2.5f, 5, 5), 2.0f, false));
  // Nearest point beyond the far plane.
  EXPECT_FALSE(SphereInFrustum(Vector3(5 + 300 + 2.5f, 5, 5), 2.0f, false));
  EXPECT_TRUE(SphereInFrustum(Vector3(5 + 300 + 1.5f, 5, 5), 2.0f, false));
}

// The load's warm-up sees everything, near enough for every distance test (fades, near
// models, fog) to draw it; the clip planes hold again once it is off.
TEST_F(SceneTest, EverythingInViewWhileTheWarmUpAsks) {
  SetProjection(10.0f, 300.0f, 16.0f, 12.0f);
  Matrix3x3 R;
  SetCameraPositionOrientation(Vector3(5, 5, 5), R);
  SetEverythingInView(true);
  for (const Vector3& c : {Vector3(-95, 5, 5), Vector3(5 + 300 + 50.0f, 5, 5), Vector3(50, 900, 5)}) {
    EXPECT_TRUE(SphereInFrustum(c, 3.0f, false));
    EXPECT_FLOAT_EQ(GetLastSphereDepth(), 13.0f);
  }
  SetEverythingInView(false);
  EXPECT_FALSE(SphereInFrustum(Vector3(-95, 5, 5), 3.0f, false));
  EXPECT_FALSE(SphereInFrustum(Vector3(50, 900, 5), 3.0f, false));
}

#ifdef QUARNEL_PROJECTION_ORACLE
// The device's matrices against a reference worked out apart, in double precision.
TEST_F(SceneTest, ProjectionsMatchTheNumpyReference) {
  struct Case {
    float n, f, w, h, aspect;
  };
  const Case cases[] = {
      {270.0f, 640000.0f, 320.0f, 240.0f, 1.33f}, {1.0f, 100.0f, 2.0f, 2.0f, 1.3333334f},
      {0.5f, 5000.0f, 1.2f, 0.9f, 1.7777778f},    {10.0f, 20.0f, 40.0f, 10.0f, 2.35f},
      {3.0f, 9.0f, 0.25f, 7.5f, 1.66f},
  };
  dir.writeFile("cases.txt", [&] {
    std::string text;
    char line[160];
    for (const Case& c : cases) {
      std::snprintf(line, sizeof line, "%.9g %.9g %.9g %.9g %.9g\n", c.n, c.f, c.w, c.h, c.aspect);
      text += line;
    }
    return text;
  }());
  const std::string command = std::string(QUARNEL_NUMPY_PYTHON) + " " + QUARNEL_PROJECTION_ORACLE + " < " +
                              dir.path() + "/cases.txt";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    double ref[33];
    for (double& v : ref) ASSERT_EQ(std::fscanf(pipe, "%lf", &v), 1);
    auto expectClose = [](const D3DMATRIX& m, const double* r) {
      for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i / 4][i % 4], r[i], 2e-6 * std::max(1.0, std::fabs(r[i]))) << i;
    };
    SetProjectionForAspect(c.n, c.f, c.w, c.h, c.aspect);
    expectClose(deviceTransform(D3DTS_PROJECTION), ref);
    EXPECT_NEAR(Scene.lodScale, ref[32], ref[32] * 1e-6);
    SetOrthographicProjectionForAspect(c.n, c.f, c.w, c.h, c.aspect);
    expectClose(deviceTransform(D3DTS_PROJECTION), ref + 16);
  }
  EXPECT_EQ(pclose(pipe), 0);
}
#endif

}  // namespace scene_projection_test
