// The sprite draw against the way it was first written (SpriteDrawReference): the same
// vertex bytes, the same draws with the same state, and the same reports, across the
// kinds of sprite systems a level shows.
#include "D3DCore8/DynamicBuffers.h"
#include "utility/VisualRandom.h"
#include "SpriteDrawReference.h"
#include "SpriteFixture.h"

#include <array>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace sprite_draw_test {

using testing_support::AssertCapture;

namespace {

// One draw as the device saw it.
struct SeenDraw {
  D3DPRIMITIVETYPE type;
  UINT primitiveCount;
  DWORD vertexShader;
  UINT stride;
  std::array<unsigned char, sizeof(D3DMATRIX)> world;
  IDirect3DBaseTexture8* texture;
  std::array<DWORD, D3D8_RENDERSTATE_COUNT> renderStates;
  std::vector<unsigned char> vertexBytes;
  bool operator==(const SeenDraw&) const = default;
};

std::string track(const char* name, const char* key, const char* a, const char* b, const char* c) {
  return std::string("    ") + name + "\n    {\n      a\n      {\n        " + key + " " + a + "\n      }\n" +
         "      m\n      {\n        time 0.4\n        " + key + " " + b + "\n      }\n" +
         "      b\n      {\n        " + key + " " + c + "\n      }\n    }\n";
}

// Sizes, colours, alphas and angles that change over the life, on a sheet of six cells.
const std::string KEYED = "    lifespan 60\n    x_frames 3\n    y_frames 2\n    rotation 25\n    size_variation 3\n" +
                          track("sizekeys", "size", "2", "30", "8") + track("alphakeys", "alpha", "255", "90", "0") +
                          track("colourkeys", "colour", "255, 128, 0", "10, 20, 30", "0, 64, 255") +
                          track("anglekeys", "angle", "0", "90", "-45");

struct DrawCase {
  const char* name;
  std::string keys;
  float t = 0.3f;
  // Changes to the placed particles (all alive, spread in front of the camera, ages -3 .. 66).
  std::function<void(SpriteParticles&, std::mt19937&)> place = nullptr;
  std::uint32_t maxVertices = 0;  // the buffer's size for the draw when not 0
  int count = 40;
};

std::vector<DrawCase> drawCases() {
  auto sameDistances = [](SpriteParticles& k, std::mt19937& rng) {
    // Few distances, so equal sort keys are common.
    for (int i = 0; i < k.GetCount(); ++i)
      k.positions[i] = k.previousPositions[i] = Vector3(100.0f + 20.0f * static_cast<float>(rng() % 4), 0.0f, 0.0f);
  };
  auto level = [](SpriteParticles& k, std::mt19937&) {
    // Motion along the screen's x only, or none: the travel angle's zero cases.
    for (int i = 0; i < k.GetCount(); i += 2) k.velocities[i] = Vector3(0.0f, 0.0f, 0.0f);
  };
  auto near = [](SpriteParticles& k, std::mt19937&) {
    for (int i = 0; i < k.GetCount(); i += 3) k.positions[i] = k.previousPositions[i] = Vector3(12.0f, 1.0f, -2.0f);
  };
  auto someDead = [](SpriteParticles& k, std::mt19937& rng) {
    for (int i = 0; i < k.GetCount(); ++i) {
      k.states[i] = static_cast<std::int32_t>(rng() % 5);
      k.previousStates[i] = rng() % 3 == 0 ? ParticleState::FREE : k.states[i];
    }
  };
  auto allDead = [](SpriteParticles& k, std::mt19937&) {
    for (int i = 0; i < k.GetCount(); ++i) k.previousStates[i] = ParticleState::RESPAWN;
  };
  auto manyMixed = [](SpriteParticles& k, std::mt19937&) {
    // Runs of live sprites of every length broken by dead ones, all of listed ages but for a
    // few past the keys in the middle of the system.
    for (int i = 0; i < k.GetCount(); ++i) {
      if (i % 7 == 3) k.states[i] = ParticleState::FREE;
      if (i % 11 == 5) k.previousStates[i] = ParticleState::RESPAWN;
      k.ages[i] = i % 60;
    }
    for (int i = 90; i < 96; ++i) k.ages[i] = 70 + i;
  };
  auto oldAges = [](SpriteParticles& k, std::mt19937& rng) {
    for (int i = 0; i < k.GetCount(); ++i) k.ages[i] = static_cast<std::int32_t>(rng() % 3000) - 20;
  };
  return {
      {"keyed", KEYED},
      {"keyed, sorted", KEYED + "    sort_particles 1\n"},
      {"equal distances, sorted", KEYED + "    sort_particles 1\n", 1.0f, sameDistances},
      {"orient to travel", KEYED + "    orient_to_travel 1\n", 0.6f, level},
      {"orient to travel, sorted", KEYED + "    orient_to_travel 1\n    sort_particles 1\n", 0.0f, level},
      {"size cap hit near the camera", KEYED + "    sizecap 5\n", 0.5f, near},
      {"colours past the byte range, faded effect",
       "    lifespan 60\n" + track("colourkeys", "colour", "255.9, 256, -1", "-0.5, 1e10, -3e9", "511, -256, 0.99") +
           track("alphakeys", "alpha", "300", "-1", "1e9")},
      {"fade frames, sheet played three times", KEYED + "    fade_frames 1\n    anim_count 3\n"},
      {"ages past the listed ones and past the keys",
       "    lifespan 1500\n    x_frames 80\n    y_frames 70\n" + track("sizekeys", "size", "4", "9", "1"), 1.0f,
       oldAges},
      {"never expiring", "    x_frames 2\n    y_frames 2\n    rotation 10\n"},
      {"some not alive", KEYED, 0.3f, someDead},
      {"none alive", KEYED, 0.3f, allDead},
      {"batches of seven sprites", KEYED + "    sort_particles 1\n", 0.8f, nullptr, 3 * 6 * 7},
      // The sprites are worked out in blocks of 64, four in a row where they can: several
      // blocks, one of which has to work out rows its ages have none listed for.
      {"hundreds, some not alive, some ages past the keys", KEYED, 0.7f, manyMixed, 0, 403},
      {"hundreds, sorted", KEYED + "    sort_particles 1\n", 0.7f, manyMixed, 0, 403},
  };
}

class SpriteDrawTest : public SpriteParticlesTest {
 protected:
  std::vector<SeenDraw> seen(const std::function<void()>& drawing) {
    device()->clearRecords();
    drawing();
    std::vector<SeenDraw> out;
    for (const d3d8::RecordedDraw& d : device()->draws()) {
      SeenDraw s{d.call.type, d.call.primitiveCount, d.state.vertexShader, d.state.streams[0].stride, {},
                 d.state.textures[0], d.state.renderStates, {}};
      std::memcpy(s.world.data(), &d.state.world, sizeof(D3DMATRIX));
      const std::size_t bytes = 3u * d.call.primitiveCount * s.stride;
      const unsigned char* first = d.state.streams[0].data + std::size_t{d.call.startVertex} * s.stride;
      s.vertexBytes.assign(first, first + bytes);
      out.push_back(std::move(s));
    }
    return out;
  }
};

std::vector<std::pair<std::string, std::string>> reports(const AssertCapture& asserts) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& f : asserts.failures()) out.emplace_back(f.message, f.expression);
  return out;
}

TEST_F(SpriteDrawTest, DrawsWhatTheReferenceDraws) {
  for (const DrawCase& c : drawCases()) {
    SCOPED_TRACE(c.name);
    const int count = c.count;
    seedVisualRand(11);
    SpriteParticles* kind = make("    count " + std::to_string(count) + "\n" + c.keys);
    ASSERT_TRUE(kind);
    // A turned camera, a turned and offset effect, half faded.
    Matrix3x3 view, offsetTurn, turn;
    eulerZYXToMatrix(0.4f, -0.3f, 0.2f, view);
    eulerZYXToMatrix(0.1f, 0.2f, -0.3f, offsetTurn);
    eulerZYXToMatrix(-0.2f, 0.1f, 0.4f, turn);
    SetCameraPositionOrientation(Vector3(-50, 20, 10), view);
    const Vector3 offset(5.0f, -3.0f, 2.0f);
    kind->system->SetOffset(&offset, &offsetTurn);
    kind->system->SetOrientation(&turn);
    kind->system->SetFadeFactor(0.37f);
    kind->Update(nullptr, nullptr);  // spins under way
    kind->Update(nullptr, nullptr);
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> spread(-150.0f, 150.0f);
    for (int i = 0; i < count; ++i) {
      kind->states[i] = kind->previousStates[i] = ParticleState::ALIVE;
      kind->positions[i] = Vector3(300.0f + spread(rng), spread(rng), spread(rng));
      kind->previousPositions[i] = kind->positions[i] + Vector3(spread(rng), spread(rng), spread(rng)) * 0.02f;
      kind->velocities[i] = Vector3(spread(rng), spread(rng), spread(rng)) * 0.1f;
      kind->ages[i] = static_cast<std::int32_t>(rng() % 70) - 3;
    }
    if (c.place) c.place(*kind, rng);
    DynamicVB* buffer = D3DCore.DynamicVBFor(D3DCore.GetDynamicVB(SPRITE_FVF));
    ASSERT_TRUE(buffer);
    const std::uint32_t savedSize = buffer->MaxVertices;
    if (c.maxVertices != 0) buffer->MaxVertices = c.maxVertices;
    std::size_t alive = 0;
    for (int i = 0; i < count; ++i)
      alive += kind->states[i] == ParticleState::ALIVE && kind->previousStates[i] == ParticleState::ALIVE;
    const std::size_t perLock = buffer->MaxVertices / 3 / 6;

    AssertCapture asserts;
    const std::vector<SeenDraw> expected = seen([&] { DrawSpritesTheReferenceWay(*kind, c.t); });
    const auto expectedReports = reports(asserts);
    asserts.clear();
    const std::vector<SeenDraw> drawn = seen([&] { kind->Render(0, c.t); });
    buffer->MaxVertices = savedSize;

    // The case draws what it means to: every sprite that lived through the last update.
    EXPECT_EQ(expected.size(), (alive + perLock - 1) / perLock);
    EXPECT_EQ(drawn.size(), expected.size());
    EXPECT_TRUE(drawn == expected);
    EXPECT_EQ(reports(asserts), expectedReports);
    manager.reset();
  }
}

}  // namespace

}  // namespace sprite_draw_test
