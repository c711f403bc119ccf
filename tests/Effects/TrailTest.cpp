// Trails and point trails: their definitions, what they keep step by step, and the strips
// they leave in the headless device's record.
#include "Effects/CPointTrail.h"
#include "Effects/CTrail.h"
#include "EffectsFixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace trail_test {

using testing_support::AssertCapture;

namespace {

std::string trailBlock(const std::string& name, const std::string& keys) {
  return "TRAIL\n{\n  instancename " + name + "\n  material data\\materials\\trail.mtl\n  texture streak.tga\n" + keys +
         "}\n";
}

std::string pointTrailBlock(const std::string& name, const std::string& keys) {
  return "POINTTRAIL\n{\n  instancename " + name + "\n  material data\\materials\\trail.mtl\n  texture streak.tga\n" +
         keys + "}\n";
}

}  // namespace

class TrailTest : public EffectsTest {
 protected:
  // The device draws only inside a scene.
  void SetUp() override {
    EffectsTest::SetUp();
    ASSERT_EQ(DXInterface.ID3DDevice->BeginScene(), D3D_OK);
  }
  void TearDown() override {
    DXInterface.ID3DDevice->EndScene();
    EffectsTest::TearDown();
  }

  template <typename T>
  T* make(const std::string& name) {
    const Vector3 at(0, 0, 0);
    Matrix3x3 turn;
    return static_cast<T*>(manager->CreateEffect(name.c_str(), &at, &turn, nullptr, nullptr, 0));
  }

  // The vertices of every draw recorded since the last clear.
  std::vector<std::vector<TrailVertex>> drawnStrips() {
    std::vector<std::vector<TrailVertex>> strips;
    for (const d3d8::RecordedDraw& d : device()->draws()) {
      EXPECT_EQ(d.call.type, D3DPT_TRIANGLESTRIP);
      EXPECT_EQ(d.state.vertexShader, TRAIL_FVF);
      const d3d8::StreamBinding& s = d.state.streams[0];
      EXPECT_EQ(s.stride, sizeof(TrailVertex));
      std::vector<TrailVertex> strip(d.call.primitiveCount + 2);
      std::memcpy(strip.data(), s.data + static_cast<std::size_t>(d.call.startVertex) * s.stride,
                  strip.size() * sizeof(TrailVertex));
      strips.push_back(strip);
    }
    return strips;
  }
};

TEST_F(TrailTest, DefinitionKeysAndTheirChecks) {
  openDefinitions(trailBlock("plain", "  render_type 2\n") +
                  "TRAIL\n{\n  instancename bare\n  material data\\materials\\trail.mtl\n}\n" +
                  trailBlock("odd", "  render_type 5\n  trail_length 3\n") + trailBlock("short", "  trail_length -2\n") +
                  pointTrailBlock("points", "  trail_width 4\n  tile 2\n  vscroll 0.5\n  death_clock 9\n"));
  {
    AssertCapture asserts;
    ASSERT_TRUE(manager->PrecacheEffect("plain"));
    EXPECT_EQ(asserts.count(), 0u);
    const auto* data = static_cast<const TrailData*>(manager->FindDefinition("plain")->data);
    EXPECT_EQ(data->render_type, 2);
    EXPECT_EQ(data->trail_length, 8);
    EXPECT_NE(data->material, NO_STATEBLOCK_HANDLE);
  }
  {
    // Missing texture and pass: reported, loaded anyway, drawn in pass 0.
    AssertCapture asserts;
    ASSERT_TRUE(manager->PrecacheEffect("bare"));
    EXPECT_TRUE(asserts.sawExpression("0"));
    EXPECT_EQ(static_cast<const TrailData*>(manager->FindDefinition("bare")->data)->render_type, 0);
  }
  {
    AssertCapture asserts;
    ASSERT_TRUE(manager->PrecacheEffect("odd"));
    EXPECT_TRUE(asserts.sawExpression("0"));
    EXPECT_EQ(static_cast<const TrailData*>(manager->FindDefinition("odd")->data)->render_type, 0);
  }
  {
    AssertCapture asserts;
    EXPECT_FALSE(manager->PrecacheEffect("short"));
    EXPECT_TRUE(asserts.sawMessage("trail_length must be at least 1"));
  }
  ASSERT_TRUE(manager->PrecacheEffect("points"));
  const auto* p = static_cast<const PointTrailData*>(manager->FindDefinition("points")->data);
  EXPECT_EQ(p->render_type, 0);
  EXPECT_EQ(p->fade_start, 8);  // the trail length when not given
  EXPECT_FLOAT_EQ(p->trail_width, 4.0f);
  EXPECT_FLOAT_EQ(p->tile, 2.0f);
  EXPECT_FLOAT_EQ(p->vscroll, 0.5f);
  EXPECT_EQ(p->death_clock, 9);
}

TEST_F(TrailTest, LengthsThatCannotBeDrawnAreRefusedByName) {
  // Two points of a trail, or one of a point trail, take 2 x (length + 1) vertices of the
  // 12000 the trails' buffer holds: 5999 steps fit, one more never could.
  openDefinitions(trailBlock("longest", "  trail_length 5999\n  render_type 0\n") +
                  trailBlock("toolong", "  trail_length 6000\n") + trailBlock("huge", "  trail_length 2147483647\n") +
                  pointTrailBlock("hugepoints", "  trail_length 2147483647\n"));
  {
    AssertCapture asserts;
    ASSERT_TRUE(manager->PrecacheEffect("longest"));
    EXPECT_EQ(asserts.count(), 0u);
    EXPECT_EQ(static_cast<const TrailData*>(manager->FindDefinition("longest")->data)->trail_length, 5999);
  }
  const struct {
    const char* name;
    const char* message;
  } refused[] = {
      {"toolong", "trail_length 6000 of <toolong> cannot be drawn: at most 5999 steps fit the trail vertex buffer"},
      {"huge", "trail_length 2147483647 of <huge> cannot be drawn: at most 5999 steps fit the trail vertex buffer"},
      {"hugepoints",
       "trail_length 2147483647 of <hugepoints> cannot be drawn: at most 5999 steps fit the trail vertex buffer"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    AssertCapture asserts;
    EXPECT_FALSE(manager->PrecacheEffect(r.name));
    EXPECT_TRUE(asserts.sawMessage(r.message));
    EXPECT_EQ(manager->FindDefinition(r.name), nullptr);
    EXPECT_EQ(make<CTrail>(r.name), nullptr);
  }
}

#ifdef QUARNEL_TRAIL_ORACLE
TEST_F(TrailTest, StripMatchesTheNumpyReference) {
  openDefinitions(trailBlock("blade", "  render_type 1\n  trail_length 5\n"));
  ASSERT_TRUE(manager->PrecacheEffect("blade"));
  CTrail* trail = make<CTrail>("blade");
  ASSERT_NE(trail, nullptr);
  Vector3 points[4];
  const auto place = [&points](int step) {
    for (int k = 0; k < 4; ++k)
      points[k] = Vector3(10.0f * step + 3.0f * k, std::sin(0.7f * step + k) * 40.0f, 5.0f * k - step * 1.5f);
  };
  place(0);  // the points as the trail is given them fill its history
  trail->SetFollowPoints(4, points);
  std::string fed;
  char line[256];
  // Fewer steps than the history holds at first, then more: the first points leave the strip.
  for (int step = 0; step < 9; ++step) {
    place(step);
    std::string row;
    for (const Vector3& p : points) {
      std::snprintf(line, sizeof line, "%.9g %.9g %.9g ", p.x, p.y, p.z);
      row += line;
    }
    fed += row + "\n";
    manager->Update();
    if (step != 2 && step != 8) continue;
    const float t = step == 2 ? 0.0f : 0.375f;
    dir.writeFile("steps.txt", "5 4 " + std::to_string(t) + "\n" + fed);
    device()->clearRecords();
    manager->Render(t);
    manager->RenderPass(1);
    const auto strips = drawnStrips();
    ASSERT_EQ(strips.size(), 1u);
    const std::vector<TrailVertex>& strip = strips[0];
    ASSERT_EQ(strip.size(), 3u * 12u + 2u * 2u);
    const std::string command =
        std::string(QUARNEL_NUMPY_PYTHON) + " " + QUARNEL_TRAIL_ORACLE + " < " + dir.path() + "/steps.txt";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    for (std::size_t i = 0; i < strip.size(); ++i) {
      double x, y, z, u, v;
      unsigned colour;
      ASSERT_EQ(std::fscanf(pipe, "%lf %lf %lf %u %lf %lf", &x, &y, &z, &colour, &u, &v), 6) << i;
      EXPECT_NEAR(strip[i].x, x, 1e-4) << i;
      EXPECT_NEAR(strip[i].y, y, 1e-4) << i;
      EXPECT_NEAR(strip[i].z, z, 1e-4) << i;
      EXPECT_EQ(strip[i].colour, colour) << i;
      EXPECT_NEAR(strip[i].u, u, 1e-6) << i;
      EXPECT_NEAR(strip[i].v, v, 1e-6) << i;
    }
    EXPECT_EQ(pclose(pipe), 0);
  }
}
#endif

TEST_F(TrailTest, TrailLifeAndPassChoice) {
  openDefinitions(trailBlock("blade", "  render_type 1\n  trail_length 4\n"));
  ASSERT_TRUE(manager->PrecacheEffect("blade"));
  Vector3 points[2] = {Vector3(100, 0, 0), Vector3(100, 10, 0)};

  // Never given points: ended by its first update.
  CTrail* idle = make<CTrail>("blade");
  manager->Update();
  EXPECT_FALSE(live(idle));

  // One point: followed, nothing drawn.
  CTrail* single = make<CTrail>("blade");
  single->SetFollowPoints(1, points);
  manager->Update();
  device()->clearRecords();
  manager->Render(1.0f);
  manager->RenderPass(1);
  EXPECT_TRUE(device()->draws().empty());

  // Two points: drawn only in its own pass; the bounds hold the whole history.
  single->SetFollowPoints(2, points);
  manager->Update();
  manager->RenderPass(0);
  manager->RenderPass(2);
  EXPECT_TRUE(device()->draws().empty());
  manager->RenderPass(1);
  EXPECT_EQ(device()->draws().size(), 1u);
  Vector3 centre;
  float radius = 0;
  ASSERT_TRUE(single->GetBoundingSphere(&centre, &radius));
  // The steps not yet filled hold the first points, not the world origin.
  EXPECT_FLOAT_EQ(centre.x, 100.0f);
  EXPECT_FLOAT_EQ(centre.y, 5.0f);
  EXPECT_FLOAT_EQ(radius, 5.0f);
  for (std::int32_t j = 0; j < single->GetHistory().Steps(); ++j) EXPECT_FLOAT_EQ(single->GetHistory().At(j, 1).y, 10.0f) << j;

  // Points taken away: ended at the next update; pausing is not a trail's.
  AssertCapture asserts;
  single->PauseEmitter();
  EXPECT_TRUE(asserts.sawMessage("Attempt to pause emitter on invalid effect type"));
  single->SetFollowPoints(0, nullptr);
  manager->Update();
  EXPECT_FALSE(live(single));
}

TEST_F(TrailTest, PointTrailWeightsAlongItsLengthAndOverItsStart) {
  openDefinitions(pointTrailBlock("spark", "  trail_length 8\n  fade_start 4\n"));
  ASSERT_TRUE(manager->PrecacheEffect("spark"));
  CPointTrail* trail = make<CPointTrail>("spark");
  Vector3 point(300, 0, 0);
  trail->SetFollowPoints(1, &point);
  // Before the first update every step weighs 0; after k updates the newest k do.
  for (int k = 0; k <= 8; ++k) {
    SCOPED_TRACE(k);
    for (int j = 0; j <= 8; ++j) EXPECT_EQ(trail->StepWeight(j) > 0.0f, j < k) << j;
    manager->Update();
  }
  struct Case {
    int j;
    float weight;
  } cases[] = {{0, 1.0f}, {2, 1.0f}, {4, 1.0f}, {5, 0.75f}, {6, 0.5f}, {7, 0.25f}, {8, 0.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(trail->StepWeight(c.j), c.weight) << c.j;

  // The colours drawn: fade factor times weight times 255, rounded, in all four bytes.
  trail->SetFadeFactor(0.5f);
  device()->clearRecords();
  manager->Render(1.0f);
  const auto strips = drawnStrips();
  ASSERT_EQ(strips.size(), 2u);
  for (const Case& c : cases) {
    const std::uint32_t byte = static_cast<std::uint32_t>(std::lround(0.5 * c.weight * 255.0));
    EXPECT_EQ(strips[0][2 * c.j].colour, byte * 0x01010101u) << c.j;
    EXPECT_EQ(strips[1][2 * c.j + 1].colour, byte * 0x01010101u) << c.j;
  }
}

TEST_F(TrailTest, PointTrailSweepsAlongTheCameraLeftAndUpAxes) {
  openDefinitions(pointTrailBlock("spark", "  trail_length 2\n  trail_width 10\n  tile 2\n"));
  ASSERT_TRUE(manager->PrecacheEffect("spark"));
  // A camera turned so that its left and up axes are neither the world's y nor z.
  Matrix3x3 axes;
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  axes.set(1, 0, 0, 0, c, s, 0, -s, c);  // rows: forward, left, up
  SetCameraPositionOrientation(Vector3(0, 0, 0), axes);
  const Vector3 left(0, c, s), up(0, -s, c);

  CPointTrail* trail = make<CPointTrail>("spark");
  Vector3 points[2] = {Vector3(200, 0, 0), Vector3(220, 5, 0)};
  trail->SetFollowPoints(2, points);
  for (int step = 1; step <= 3; ++step) {
    points[0].x += 1.0f;
    points[1].z += 2.0f;
    manager->Update();
  }
  device()->clearRecords();
  manager->Render(1.0f);
  const auto strips = drawnStrips();
  ASSERT_EQ(strips.size(), 2u);
  const Vector3 sides[2] = {left * 5.0f, up * 5.0f};
  for (int sweep = 0; sweep < 2; ++sweep) {
    SCOPED_TRACE(sweep);
    const std::vector<TrailVertex>& strip = strips[sweep];
    ASSERT_EQ(strip.size(), 2u * 6u + 2u);
    const Vector3& S = sides[sweep];
    // Step j of point i is the position fed j updates ago.
    auto expectAt = [&](const TrailVertex& v, const Vector3& p, float u, float vv) {
      EXPECT_NEAR(v.x, p.x, 1e-4);
      EXPECT_NEAR(v.y, p.y, 1e-4);
      EXPECT_NEAR(v.z, p.z, 1e-4);
      EXPECT_FLOAT_EQ(v.u, u);
      EXPECT_FLOAT_EQ(v.v, vv);
    };
    for (int j = 0; j <= 2; ++j) {
      const Vector3 p0(203.0f - j, 0, 0);
      expectAt(strip[2 * j], p0 - S, 0.0f, j * 1.0f);
      expectAt(strip[2 * j + 1], p0 + S, 1.0f, j * 1.0f);
      const Vector3 p1(220, 5, 6.0f - 2.0f * j);
      expectAt(strip[8 + 2 * j], p1 - S, 0.0f, j * 1.0f);
    }
    expectAt(strip[6], Vector3(201, 0, 0) + S, 0.0f, 0.0f);
    expectAt(strip[7], Vector3(220, 5, 6) - S, 0.0f, 0.0f);
    EXPECT_EQ(strip[6].colour, 0x00FFFFFFu);
  }
}

TEST_F(TrailTest, PointTrailScrollsAndDiesOnItsClock) {
  openDefinitions(pointTrailBlock("spark", "  vscroll 0.3\n  death_clock 30\n"));
  ASSERT_TRUE(manager->PrecacheEffect("spark"));
  CPointTrail* trail = make<CPointTrail>("spark");

  // Updated before it was given points: it only waits.
  EXPECT_TRUE(trail->Update());
  EXPECT_EQ(trail->GetStartupCountdown(), 8);
  EXPECT_FLOAT_EQ(trail->GetScroll(), 0.0f);

  // Never given points and then told to stop, as every owner does at its end: it dies on
  // its clock like any other, drawing nothing.
  CPointTrail* unused = make<CPointTrail>("spark");
  unused->SetFollowPoints(0, nullptr);
  EXPECT_TRUE(unused->IsDying());
  for (int k = 1; k <= 29; ++k) manager->Update();
  ASSERT_TRUE(live(unused));
  device()->clearRecords();
  manager->Render(1.0f);
  manager->RenderPass(0);
  EXPECT_TRUE(device()->draws().empty());
  manager->Update();
  EXPECT_FALSE(live(unused));

  Vector3 point(300, 0, 0);
  trail->SetFollowPoints(1, &point);
  for (float expected : {0.3f, 0.6f, 0.9f, 0.2f, 0.5f}) {
    manager->Update();
    EXPECT_NEAR(trail->GetScroll(), expected, 1e-5f);
  }
  // A second, different point set is reported.
  {
    AssertCapture asserts;
    Vector3 other[2];
    trail->SetFollowPoints(2, other);
    EXPECT_TRUE(asserts.sawMessage("Tried to change the thing that a point trail is following"));
    trail->SetFollowPoints(1, &point);
  }
  trail->SetFollowPoints(0, nullptr);
  EXPECT_TRUE(trail->IsDying());
  for (int k = 1; k <= 29; ++k) {
    manager->Update();
    ASSERT_TRUE(live(trail)) << k;
    EXPECT_FLOAT_EQ(trail->StepWeight(0), (30.0f - k) / 30.0f) << k;
  }
  manager->Update();
  EXPECT_FALSE(live(trail));
}

TEST_F(TrailTest, DestroyedSourceEndsItsPointConsumer) {
  openDefinitions(stub("source") + pointTrailBlock("consumer", "  death_clock 2\n"));
  ASSERT_TRUE(manager->PrecacheEffect("source"));
  ASSERT_TRUE(manager->PrecacheEffect("consumer"));
  StubEffect* source = create("source", Vector3(100, 0, 0), 1);
  auto* consumer = make<CPointTrail>("consumer");
  source->SetEventHandler(consumer);
  EXPECT_EQ(consumer->GetEventSource(), source);
  Vector3 points[3];
  source->SendEvent(3, points);
  EXPECT_EQ(consumer->GetFollowCount(), 3);
  manager->DestroyEffect(source);
  EXPECT_TRUE(consumer->IsDying());
  EXPECT_EQ(consumer->GetEventSource(), nullptr);
  // The other way round: a handler that goes first leaves its source without one.
  StubEffect* second = create("source", Vector3(100, 0, 0), 2);
  auto* other = make<CPointTrail>("consumer");
  second->SetEventHandler(other);
  manager->DestroyEffect(other);
  EXPECT_EQ(second->GetEventHandler(), nullptr);
  second->SendEvent(3, points);  // goes nowhere
}

}  // namespace trail_test
