#pragma once
// Sprite particles on the headless device: a system of the program's own sprite kind whose
// particles are placed by hand, and the vertices the device recorded for its draws.
#include "D3DCore8/D3DCore.h"
#include "Effects/SpriteParticles.h"
#include "ParticleFixture.h"

#include <cstring>
#include <string>
#include <vector>

class SpriteParticlesTest : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    ResetParticleKinds();  // the program's own sprite kind, not the stub
    ASSERT_EQ(DXInterface.ID3DDevice->BeginScene(), D3D_OK);
  }
  void TearDown() override {
    DXInterface.ID3DDevice->EndScene();
    ParticleTest::TearDown();
  }

  static std::string sprites(const std::string& keys) {
    return system("sys", "",
                  block("spriteparticles", "    render_type 0\n    material data\\materials\\trail.mtl\n"
                                           "    texture streak.tga\n" + keys),
                  block("gravitycontrollernocollision", "    gravity 0, 0, 0\n"),
                  block("pointemitter", "    power 0\n    variation 0\n"));
  }

  // A system whose particles are placed by hand: all alive since the last update.
  SpriteParticles* make(const std::string& keys) {
    openDefinitions(sprites(keys));
    if (!manager->PrecacheEffect("sys")) return nullptr;
    ParticleSystem* system = createSystem("sys");
    if (!system) return nullptr;
    auto* kind = static_cast<SpriteParticles*>(system->GetParticles());
    for (std::int32_t i = 0; i < kind->GetCount(); ++i) {
      kind->states[i] = kind->previousStates[i] = ParticleState::ALIVE;
      kind->positions[i] = kind->previousPositions[i] = Vector3(100.0f, 0.0f, 0.0f);
      kind->ages[i] = 0;
    }
    return kind;
  }

  std::vector<SpriteVertex> drawnVertices() {
    std::vector<SpriteVertex> all;
    for (const d3d8::RecordedDraw& d : device()->draws()) {
      EXPECT_EQ(d.call.type, D3DPT_TRIANGLELIST);
      EXPECT_EQ(d.state.vertexShader, SPRITE_FVF);
      const d3d8::StreamBinding& s = d.state.streams[0];
      EXPECT_EQ(s.stride, sizeof(SpriteVertex));
      const std::size_t first = all.size();
      all.resize(first + 3 * d.call.primitiveCount);
      std::memcpy(all.data() + first, s.data + static_cast<std::size_t>(d.call.startVertex) * s.stride,
                  3 * d.call.primitiveCount * sizeof(SpriteVertex));
    }
    return all;
  }
};
