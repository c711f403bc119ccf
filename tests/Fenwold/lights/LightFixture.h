#pragma once
// Light effects and lightmaps on the headless device: the material system, the light
// manager with lighting on, a lightmap list of two or more lightmaps in the scratch folder
// and an AI height map in the world manager.
#include "Fenwold/lights/LightEffects.h"
#include "MatCoreFixture.h"
#include "R3Adudez/LightManager.h"
#include "ai/WorldMgr.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A lightmap material as the lightmaps need it: position and one texture set.
inline std::string lightMapMaterial(bool blackFog = false) {
  return std::string("shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyz|tex1\n") +
         (blackFog ? "blackfog true\n" : "") +
         "[pass]\nstages 1\nsetrenderstate ALPHABLENDENABLE TRUE\n[end]\n[end]\n";
}

class LightTest : public MatCoreTest {
 protected:
  void SetUp() override {
    MatCoreTest::SetUp();
    ResetLightEffects();
    resetWorldMgr();
    lm = CLightManager::GetInstance();
    ASSERT_TRUE(lm->Init(32, 0));
    lm->EnableLighting(true);
    dir.writeFile("data/lights/spot.mtl", lightMapMaterial());
    dir.writeFile("data/lights/point.mtl", lightMapMaterial());
    dir.writeFile("data/lights/fogged.mtl", lightMapMaterial(true));
    writeList("3\nspot.tga spot.mtl\npoint.tga point.mtl\nflat.tga fogged.mtl\n");
  }

  void TearDown() override {
    ResetLightEffects();
    CLightManager::ResetInstance();
    resetWorldMgr();
    MatCoreTest::TearDown();
  }

  void writeList(const std::string& text) { dir.writeFile("data/lights/lightmaps.txt", text); }

  // A flat AI map of width x width cells at the given height; returns it for shaping.
  CAIMap* flatMap(std::uint32_t width, std::uint16_t height = 0) {
    auto map = std::make_unique<CAIMap>(width);
    for (std::uint32_t j = 0; j < width; ++j)
      for (std::uint32_t i = 0; i < width; ++i) map->setCell(i, j, height);
    CAIMap* raw = map.get();
    getWorldMgr()->setAIMap(std::move(map));
    return raw;
  }

  // The draws the device recorded since the last call.
  std::vector<d3d8::RecordedDraw> takeDraws() {
    std::vector<d3d8::RecordedDraw> out(device()->draws().begin(), device()->draws().end());
    device()->clearRecords();
    return out;
  }

  CLightManager* lm = nullptr;
};

// What one indexed lightmap draw read: its vertices (from the base vertex on) and indices.
struct SplatDraw {
  std::vector<LightMapVertex> vertices;
  std::vector<std::uint16_t> indices;
  DWORD textureFactor = 0;
  DWORD fogColour = 0;
};

inline SplatDraw readSplatDraw(const d3d8::RecordedDraw& draw) {
  SplatDraw out;
  const d3d8::DeviceState& s = draw.state;
  const d3d8::StreamBinding& stream = s.streams[0];
  out.vertices.resize(draw.call.numVertices);
  for (UINT i = 0; i < draw.call.numVertices; ++i)
    std::memcpy(&out.vertices[i], stream.data + (s.baseVertexIndex + draw.call.minIndex + i) * stream.stride,
                sizeof(LightMapVertex));
  out.indices.resize(draw.call.primitiveCount * 3);
  std::memcpy(out.indices.data(), s.indexData.data + draw.call.startIndex * 2, out.indices.size() * 2);
  out.textureFactor = s.renderStates[D3DRS_TEXTUREFACTOR];
  out.fogColour = s.renderStates[D3DRS_FOGCOLOR];
  return out;
}
