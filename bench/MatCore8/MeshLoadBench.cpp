// A static mesh loaded on the headless device from a version 106 block whose vertex
// format is the material's, beside its anchor:
//   HWMeshObject::Load of 60,000 vertices (24 bytes) and 180,000 16-bit indices from the
//   file, checked and copied into new buffers, then released
//   vs  memcpy of the same vertex and index bytes
#include "D3DCore8/D3DCore.h"
#include "MatCore8/HWMeshObject.h"
#include "MatCore8/MatCore.h"
#include "support/HeadlessDevice.h"
#include "support/RatioReport.h"
#include "winfile/BaseFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kVertices = 60000, kIndices = 180000, kVertexSize = 24;
constexpr std::uint32_t kFVF = 0x002 | 0x040 | 0x100;  // xyz | diffuse | tex1

void put32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void putFloat(std::string& out, float f) { out.append(reinterpret_cast<const char*>(&f), 4); }

// The vertex and index bytes of the block, as stored.
struct MeshData {
  std::vector<std::uint8_t> vertices = std::vector<std::uint8_t>(kVertices * kVertexSize);
  std::vector<std::uint16_t> indices = std::vector<std::uint16_t>(kIndices);
  MeshData() {
    for (std::uint32_t i = 0; i < kVertices; ++i) {
      const float v[3] = {static_cast<float>(i % 300), static_cast<float>(i / 300), 1.0f};
      std::memcpy(&vertices[i * kVertexSize], v, 12);
      const std::uint32_t colour = 0xFF000000u | i;
      std::memcpy(&vertices[i * kVertexSize + 12], &colour, 4);
    }
    for (std::uint32_t i = 0; i < kIndices; ++i) indices[i] = static_cast<std::uint16_t>((i * 7919u) % kVertices);
  }
};

const MeshData& meshData() {
  static const MeshData data;
  return data;
}

std::string block() {
  const MeshData& d = meshData();
  std::string out;
  put32(out, 1);  // materials
  const char name[] = "mesh.mtl";
  put32(out, sizeof name);
  out.append(name, sizeof name);
  put32(out, 0);
  for (int i = 0; i < 6; ++i) putFloat(out, 1.0f);  // ambient, diffuse
  for (int i = 0; i < 3; ++i) put32(out, 0);
  for (int i = 0; i < 3; ++i) putFloat(out, 0.0f);
  put32(out, 0);
  put32(out, 0);  // textures
  put32(out, 1);  // primitives
  put32(out, 1);  // triangle list
  put32(out, kVertices);
  put32(out, kIndices);
  put32(out, kVertexSize);
  put32(out, kFVF);
  out.append(reinterpret_cast<const char*>(d.vertices.data()), d.vertices.size());
  put32(out, 2);
  out.append(reinterpret_cast<const char*>(d.indices.data()), d.indices.size() * 2);
  return out;
}

void writeFile(const char* name, const std::string& text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
}

void setUp() {
  static bool done = [] {
    const std::string folder = bench_support::enterScratchFolder("/tmp/quarnel-meshloadbench-XXXXXX");
    std::system("mkdir -p data/materials data/models");
    std::ifstream defaults(QUARNEL_RENDER_DEFAULTS);
    std::stringstream text;
    text << defaults.rdbuf();
    writeFile("data/renderdefault.txt", text.str());
    writeFile("data/materials/mesh.mtl",
              "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyz|diffuse|tex1\n"
              "[pass]\nstages 1\nsetrenderstate alphablendenable false\n[end]\n[end]\n");
    writeFile("data/models/mesh.bin", block());
    MatCore.BuildKeywordMaps();
    bench_support::createHeadlessDevice("MeshLoadBench", folder);
    MatCore.ApplyRenderDefaults();
    return true;
  }();
  (void)done;
}

void BM_LoadSameFormatV106(benchmark::State& state) {
  setUp();
  for (auto _ : state) {
    CBaseFile file;
    if (!file.Open("data\\models\\mesh.bin", FILE_READ | FILE_BUFFERED)) std::abort();
    auto* mesh = new HWMeshObject;
    if (!mesh->Load(&file, 106, "data\\materials\\mesh.rsm")) std::abort();
    mesh->Release();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (kVertices * kVertexSize + kIndices * 2));
}
BENCHMARK(BM_LoadSameFormatV106)->Unit(benchmark::kMicrosecond);

// The anchor: the same bytes copied from memory into fresh destinations.
void BM_MemcpySameBytes(benchmark::State& state) {
  const MeshData& d = meshData();
  std::vector<std::uint8_t> vertices(d.vertices.size());
  std::vector<std::uint16_t> indices(d.indices.size());
  for (auto _ : state) {
    std::memcpy(vertices.data(), d.vertices.data(), d.vertices.size());
    std::memcpy(indices.data(), d.indices.data(), d.indices.size() * 2);
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(indices.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (kVertices * kVertexSize + kIndices * 2));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The load reads the file, checks every index and fills new buffers and their copies.
  bench_support::addRatio("BM_LoadSameFormatV106", "BM_MemcpySameBytes", 0.1);
  return bench_support::runWithRatios(argc, argv);
}
