// Emitters and controllers step by step against the independent Python reference, which
// replays the same random sequence from the same seed.
#include "ParticleFixture.h"
#include "ai/AIMap.h"
#include "ai/WorldMgr.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#if defined(QUARNEL_NUMPY_PYTHON) && defined(QUARNEL_PARTICLE_ORACLE)

namespace particle_oracle_test {

namespace {

// Runs the reference script through the shell and returns all it prints to standard output. A pipe
// that can't be opened gives an empty string, just like a script that prints nothing, so callers
// test for content.
std::string runOracle(const std::string& args) {
  const std::string command = std::string(QUARNEL_NUMPY_PYTHON) + " " + QUARNEL_PARTICLE_ORACLE + " " + args;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe.get())) > 0) out.append(buffer, n);
  return out;
}

// One case as the reference describes it; a key missing from its text leaves the default here.
struct RunSpec {
  unsigned seed = 0;
  int steps = 0;
  Vector3 position, move, velocity, camera;
  Matrix3x3 orientation;
  float ground = 0.0f;
  // First is the point at step 0, second its shift per step.
  std::vector<std::pair<Vector3, Vector3>> follow;
  bool hasOverride = false;
  DynamicShapeOverride override;
  std::string definitions;
};

Vector3 readVector(std::istream& in) {
  Vector3 v;
  in >> v.x >> v.y >> v.z;
  return v;
}

RunSpec parseSpec(const std::string& text) {
  RunSpec spec;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    // Everything after this line is definition text, taken whole, so the other keys must come
    // before it.
    if (key == "block") {
      std::stringstream rest;
      rest << in.rdbuf();
      spec.definitions = rest.str();
      break;
    }
    if (key == "seed") words >> spec.seed;
    if (key == "steps") words >> spec.steps;
    if (key == "position") spec.position = readVector(words);
    if (key == "move") spec.move = readVector(words);
    if (key == "velocity") spec.velocity = readVector(words);
    if (key == "camera") spec.camera = readVector(words);
    if (key == "ground") words >> spec.ground;
    if (key == "orientation")
      for (float& m : spec.orientation.M) words >> m;
    if (key == "follow") {
      // Read in its own statement: both vectors come from one stream, and C++ doesn't fix the
      // order in which arguments are evaluated.
      const Vector3 p = readVector(words);
      spec.follow.emplace_back(p, readVector(words));
    }
    if (key == "override") {
      spec.hasOverride = true;
      words >> spec.override.flags >> spec.override.x_size >> spec.override.y_size;
      spec.override.velocity = readVector(words);
    }
  }
  return spec;
}

// The slack grows with the reference value b: 0.002 near 0, but 0.102 at 500.
bool near(float a, float b) { return std::fabs(a - b) <= 2e-3f + 2e-4f * std::fabs(b); }

}  // namespace

class ParticleOracleTest : public ParticleTest {};

TEST_F(ParticleOracleTest, EmittersAndControllersMatchTheReferenceStepByStep) {
  std::istringstream names(runOracle("list"));
  std::string name;
  int cases = 0;
  while (names >> name) {
    SCOPED_TRACE(name);
    ++cases;
    const RunSpec spec = parseSpec(runOracle("spec " + name));
    ASSERT_FALSE(spec.definitions.empty());
    manager.reset();
    openDefinitions(spec.definitions);
    ASSERT_TRUE(manager->PrecacheEffect("sys"));
    // Flat ground at the given whole-number height on a 10 x 10 map of 100-unit cells.
    auto map = std::make_unique<CAIMap>(10);
    for (std::uint32_t x = 0; x < 10; ++x)
      for (std::uint32_t y = 0; y < 10; ++y) map->setCell(x, y, static_cast<std::uint16_t>(spec.ground));
    getWorldMgr()->setAIMap(std::move(map));
    Scene.cameraPosition = spec.camera;

    ParticleSystemExtra extra;
    DynamicShapeOverride override = spec.override;
    if (spec.hasOverride) extra.emitterExtra = &override;
    // Seeded right before creation, since any earlier draw would shift the whole sequence against
    // the reference.
    seedVisualRand(spec.seed);
    auto* ps = static_cast<ParticleSystem*>(
        manager->CreateEffect("sys", &spec.position, &spec.orientation, &extra, nullptr, 0));
    ASSERT_NE(ps, nullptr);
    ps->SetVelocity(&spec.velocity);
    // Sized once and then overwritten in place: the system is given the address of these points
    // only once, so the vector must not reallocate while it runs.
    std::vector<Vector3> points(spec.follow.size());
    if (!points.empty()) ps->SetFollowPoints(static_cast<std::int32_t>(points.size()), points.data());

    std::ostringstream trace;
    Particles* particles = ps->GetParticles();
    for (int s = 0; s < spec.steps; ++s) {
      // Worked out from the start each time instead of summed up, so rounding doesn't pile up;
      // step 0 is the start itself.
      const Vector3 at = spec.position + spec.move * static_cast<float>(s);
      ps->SetPosition(&at);
      for (std::size_t k = 0; k < points.size(); ++k)
        points[k] = spec.follow[k].first + spec.follow[k].second * static_cast<float>(s);
      if (!ps->Update()) {
        trace << s << " ended\n";
        break;
      }
      // Unborn and dead particles are written too, so each completed step gives one line per
      // index.
      for (std::int32_t i = 0; i < particles->GetCount(); ++i) {
        char line[256];
        const Vector3& p = particles->positions[i];
        const Vector3& v = particles->velocities[i];
        std::snprintf(line, sizeof(line), "%d %d %d %f %f %f %f %f %f\n", s, i, particles->GetState(i), p.x, p.y, p.z,
                      v.x, v.y, v.z);
        trace << line;
      }
    }

    std::istringstream expected(runOracle("trace " + name)), actual(trace.str());
    std::string want, got;
    int line = 0;
    while (std::getline(expected, want)) {
      ++line;
      // A trace that stops early fails here; one that runs on too long is caught after the loop.
      ASSERT_TRUE(std::getline(actual, got)) << "missing line " << line << ": " << want;
      std::istringstream w(want), g(got);
      // "7 ended" becomes 7 and -1, two values against the nine of a particle line, so an end at
      // the wrong step fails the size check.
      std::vector<float> wv, gv;
      std::string word;
      while (w >> word) wv.push_back(word == "ended" ? -1.0f : std::stof(word));
      while (g >> word) gv.push_back(word == "ended" ? -1.0f : std::stof(word));
      ASSERT_EQ(wv.size(), gv.size()) << want << " | " << got;
      // Step, index and state go through the same tolerance; being off by one still fails for
      // values below about 4990.
      for (std::size_t k = 0; k < wv.size(); ++k) ASSERT_TRUE(near(gv[k], wv[k])) << "want " << want << "\ngot  " << got;
    }
    EXPECT_FALSE(std::getline(actual, got)) << "extra line " << got;
  }
  // With no output from the script the loop never runs, and the test would pass without checking
  // anything.
  EXPECT_GT(cases, 0) << "the reference listed no cases";
}

#endif

}  // namespace particle_oracle_test
