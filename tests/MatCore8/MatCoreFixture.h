#pragma once
// A device wrapper on the headless adapter with the material system's tables built from
// the test copy of the render defaults, and helpers that compile material text.
#include "CoreFixture.h"
#include "MatCore8/MatCore.h"

#include <fstream>
#include <sstream>
#include <string>

class MatCoreTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    dir.writeFile("data/renderdefault.txt", renderDefaults());
    MatCore.BuildKeywordMaps();
    ASSERT_TRUE(start());
    ASSERT_TRUE(createDevice(640, 480, 32, false));
    // Warnings are kept only while a loading screen with its font is up.
    D3DCore.Loading.LoadingScreenOn = 1;
    D3DCore.FontLoaded = 1;
  }

  void TearDown() override {
    for (GMaterial* gm : compiled) gm->Release();
    compiled.clear();
    D3DCore.Loading.LoadingScreenOn = 0;
    D3DCore.FontLoaded = 0;
    resetMatCore();
    CoreTest::TearDown();
  }

  static std::string renderDefaults() {
    std::ifstream in(std::string(QUARNEL_MATCORE_FIXTURES) + "/data/renderdefault.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static std::string fixture(const std::string& name) {
    std::ifstream in(std::string(QUARNEL_MATCORE_FIXTURES) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  struct Result {
    bool ok = false;
    GMaterial* gm = nullptr;
    bool lit = false, vsLit = false;
    HRESULT error = D3D_OK;
  };

  // Writes text as data\materials\<name>.mtl and compiles it.
  Result compile(const std::string& text, const std::string& name = "test") {
    dir.writeFile("data/materials/" + name + ".mtl", text);
    Result r;
    const std::string path = "data\\materials\\" + name + ".mtl";
    try {
      r.ok = MatCore.CompileMaterial(path.c_str(), &r.gm, &r.lit, &r.vsLit, &r.error, nullptr);
    } catch (...) {
      // A fatal error unwound (a test's handler): the material is still ours to free.
      if (r.gm) compiled.push_back(r.gm);
      throw;
    }
    if (r.gm) compiled.push_back(r.gm);
    return r;
  }

  // The loading-screen history, oldest first.
  static std::vector<std::string> warnings() {
    std::vector<std::string> out;
    const LoadingScreenState& L = D3DCore.Loading;
    for (std::uint32_t i = 0; i < L.HistoryCount; ++i) {
      const std::int32_t index =
          (L.HistoryIndex - static_cast<std::int32_t>(L.HistoryCount) + 1 + static_cast<std::int32_t>(i) +
           static_cast<std::int32_t>(LOADING_HISTORY_LINES)) %
          static_cast<std::int32_t>(LOADING_HISTORY_LINES);
      std::string line = L.History[index];
      // Kept framed by a blank on each side.
      if (line.size() >= 2) line = line.substr(1, line.size() - 2);
      out.push_back(line);
    }
    return out;
  }

  static bool warned(const std::string& text) {
    for (const std::string& w : warnings())
      if (w == text) return true;
    return false;
  }

  // The records of one pass as (type, stage, state, value) tuples in order.
  struct Rec {
    std::uint32_t type, stage, state, value;
    bool operator==(const Rec&) const = default;
  };
  static std::vector<Rec> records(const StateList& list) {
    std::vector<Rec> out;
    for (const StateRecord* r = list.First; r; r = r->Next) out.push_back({r->Type, r->Stage, r->State, r->Value});
    return out;
  }
  static int countState(const StateList& list, std::uint32_t type, std::uint32_t state, std::uint32_t stage = 0) {
    int n = 0;
    for (const StateRecord* r = list.First; r; r = r->Next)
      if (r->Type == type && r->State == state && (type == 0 || r->Stage == stage)) ++n;
    return n;
  }
  static std::uint32_t valueOf(const StateList& list, std::uint32_t type, std::uint32_t state,
                               std::uint32_t stage = 0) {
    std::uint32_t v = 0xDEADBEEF;
    for (const StateRecord* r = list.First; r; r = r->Next)
      if (r->Type == type && r->State == state && (type == 0 || r->Stage == stage)) v = r->Value;
    return v;
  }

  std::string logText() const { return dir.exists("quarnel.log") ? dir.readFile("quarnel.log") : ""; }

  std::vector<GMaterial*> compiled;
};

// A material that compiles on the headless device: one pass, one stage, unlit.
inline std::string simpleMaterial(const std::string& shaderLines = "", const std::string& passLines = "",
                                  const std::string& stages = "1") {
  return "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyz|diffuse|tex1\n" +
         shaderLines + "[pass]\nstages " + stages + "\nsetrenderstate ALPHABLENDENABLE FALSE\n" + passLines +
         "[end]\n[end]\n";
}
