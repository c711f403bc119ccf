// Front-end drawing through the render core on the headless device, each beside an anchor:
// - a 200-element screen (100 images, 100 texts of 50 characters: 5000 characters) drawn
//   by the engine, beside a plain loop writing the same vertices (the records' own vertex
//   writers) into one array;
// - a model element drawn (viewport and projection, material set, the instance, the view
//   restored), beside the bare CModelInst::Render of its instance.
#include "D3DCore8/D3DCore.h"
#include "FrontEnd/FEDrawRecords.h"
#include "FrontEnd/FEImage.h"
#include "FrontEnd/FERSM.h"
#include "FrontEnd/FEText.h"
#include "FrontEnd/FrontEnd.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "support/HeadlessDevice.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Generates a script, material, texture and font in a scratch folder, loads them through the
// front-end engine on a headless device and times drawing from the result. screen() does this on
// its first call, and every benchmark then shares the one loaded Screen. A benchmark must
// therefore leave it as it found it: the model element stays invisible except while its own
// benchmark runs, which keeps it out of the full-screen draw.
constexpr int IMAGES = 100, TEXTS = 100, CHARS = 50;
// The fvf line gives a vertex three position floats and one texture coordinate pair. Those 5
// floats are the factor used to size the anchor's vertex array.
const char* const MATERIAL =
    "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyz|tex1\n"
    "textureformat 0 8888 565\n[pass]\nstages 1\nsettexture 0 0\nsetrenderstate zenable false\n"
    "setrenderstate cullmode none\nsetrenderstate alphablendenable false\nsettexturestagestate 0 colorop selectarg1\n"
    "settexturestagestate 0 alphaop selectarg1\nsettexturestagestate 0 alphaarg1 texture\n[end]\n[end]\n";

// The stream is a temporary that closes at the end of the statement, so the bytes are on file
// before the engine opens it. Relative paths land in the scratch folder once screen() has entered
// it.
void writeFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::abort();
}

// Builds an uncompressed 64 x 64 TGA in memory: an 18-byte header, then 4 bytes per pixel, 18 +
// 16384 = 16402 bytes in all. The sizes are 16-bit little-endian fields, and 64 fits in the low
// byte, so the high bytes stay zero.
std::string texture() {
  std::string file(18, '\0');
  file[2] = 2;
  file[12] = 64;
  file[14] = 64;
  file[16] = 32;
  file[17] = 0x28;
  file.append(64 * 64 * 4, '\x80');
  return file;
}

struct Screen {
  CFrontEnd fe;
  // Points at an element owned by fe, so it is valid only while the script stays loaded.
  frontendelement_rsm* rsm = nullptr;
};

Screen& screen() {
  // The static initialiser runs the set-up once. The Screen is allocated and kept until the
  // process ends, so references to it stay valid across all benchmarks.
  static Screen* made = [] {
    const std::string folder = bench_support::enterScratchFolder("/tmp/quarnel-fedrawbench-XXXXXX");
    // Opened after the working folder has changed, so the macro must hold a path that still
    // resolves from the scratch folder.
    std::ifstream defaults(QUARNEL_RENDER_DEFAULTS);
    std::stringstream text;
    text << defaults.rdbuf();
    writeFile("data/renderdefault.txt", text.str());
    // Comes before the class file and the model are loaded further down, since neither of them is
    // produced by writeFile.
    run(std::string(QUARNEL_PYTHON3) + " " + QUARNEL_RSM_WRITER + " fixtures . > /dev/null");
    MatCore.BuildKeywordMaps();
    bench_support::createHeadlessDevice("FEDrawBench", folder);
    MatCore.ApplyRenderDefaults();
    D3DCore.StatsOverlay = 0;
    if (!pElementMem) initListElementPool();
    if (!ModelClassManager::Init() || !ModelClassManager::LoadClassFile("classdef\\rig.def") || !ModelManager::Init())
      std::abort();
    if (!CLightManager::GetInstance()->Init(32, 0)) std::abort();
    for (const char* f : {"data/fe/", "data/fe/Languages/english/"}) {
      writeFile(std::string(f) + "text.mtl", MATERIAL);
      writeFile(std::string(f) + "font.tga", texture());
    }
    // The last record starts with 65, the character code of 'A', which is the only character the
    // generated texts use.
    writeFile("data/fe/Languages/english/font.pos", "2\n0, 0, 0, 0, 8, 16, 9\n65, 0, 8, 0, 6, 16, 6\n");
    writeFile("data/fe/Languages/english/b.txt", "X x\n");
    std::string s = "FrontEnd\n{\n\tstartscreen S\n\tinputspacex 640\n\tinputspacey 480\n\tnearplane 1\n"
                    "\tfarplane 1000\n\tzplane 10\n\tviewportx 2\n\tviewporty 1.5\n\ttexturesize 64\n"
                    "\tlanguage b.txt\n\tScreen\n\t{\n\t\tID S\n\t\tstartelement i0\n";
    // Images form a grid of ten columns 60 apart and ten rows 40 apart, each 50 by 30. Image 37 is
    // in column 7, row 3, and spans 420, 120 to 470, 150.
    for (int i = 0; i < IMAGES; ++i)
      s += "\t\tElement\n\t\t{\n\t\t\tID i" + std::to_string(i) +
           "\n\t\t\tType image\n\t\t\tmaterial text.mtl\n\t\t\ttextures 1\n\t\t\ttexture0 font.tga\n"
           "\t\t\tuvset0 0, 0, 64, 64\n\t\t\tposition " +
           std::to_string(i % 10 * 60) + ", " + std::to_string(i / 10 * 40) + ", " + std::to_string(i % 10 * 60 + 50) +
           ", " + std::to_string(i / 10 * 40 + 30) + "\n\t\t}\n";
    // Texts are 20 high but only 4 apart, so they overlap on purpose of space: the last runs from
    // 396 to 416 and all 100 stay inside the 480-high input space.
    for (int i = 0; i < TEXTS; ++i)
      s += "\t\tElement\n\t\t{\n\t\t\tID t" + std::to_string(i) + "\n\t\t\tType text\n\t\t\ttext " +
           std::string(CHARS, 'A') +
           "\n\t\t\tmaterial text.mtl\n\t\t\tfont font.tga\n\t\t\tposfile font.pos\n\t\t\tposition 0, " +
           std::to_string(i * 4) + ", 640, " + std::to_string(i * 4 + 20) + "\n\t\t\talignment centred\n\t\t}\n";
    s += "\t\tElement\n\t\t{\n\t\t\tID globe\n\t\t\tType rsm\n\t\t\tstates 1\n\t\t\tdefault 0\n\t\t\tInvisible true\n"
         "\t\t\tstate0\n\t\t\t{\n\t\t\t\tnamefull data\\models\\draw.rsm\n\t\t\t\tviewport 0, 0, 640, 480\n\t\t\t}\n\t\t}\n";
    s += "\t}\n}\n";
    writeFile("data/fe/b.fe", s);
    auto* out = new Screen;
    if (!out->fe.Load("data\\fe\\b.fe", nullptr)) std::abort();
    out->fe.GotoScreen(-1);
    std::int32_t index = -1;
    if (!out->fe.GetScreen(0)->FindElement("globe", &index)) std::abort();
    out->rsm = dynamic_cast<frontendelement_rsm*>(out->fe.GetScreen(0)->GetElement(index));
    // The cast gives null for an element of another type. The model benchmarks use the element and
    // its instance without further checks, so both are required here.
    if (!out->rsm || !out->rsm->Atom[0].ModelInst) std::abort();
    return out;
  }();
  return *made;
}

void BM_DrawScreen(benchmark::State& state) {
  Screen& s = screen();
  for (auto _ : state) {
    D3DCore.BeginScene(false, false);
    s.fe.Render();
    D3DCore.EndScene(false);
  }
}
BENCHMARK(BM_DrawScreen);

// Anchor: the same vertices, written by the records' own writers into one array.
void BM_WriteVerticesAnchor(benchmark::State& state) {
  Screen& s = screen();
  CFEScreen* scr = s.fe.GetScreen(0);
  // Four vertices of 5 floats make 20 floats per quad: 100 images take 2000 and 5000 characters
  // take 100000.
  std::vector<float> out(static_cast<std::size_t>(IMAGES * 4 * 5 + TEXTS * CHARS * 4 * 5));
  for (auto _ : state) {
    float* at = out.data();
    // The casts select the writer by element type. The model element matches neither and writes
    // nothing.
    for (std::int32_t i = 0; i < scr->GetNumElements(); ++i) {
      frontendelement* e = scr->GetElement(i);
      if (auto* image = dynamic_cast<frontendelement_image*>(e)) {
        image->Image.WriteVertices(&s.fe, 1, at);
        at += 20;
      } else if (auto* text = dynamic_cast<frontendelement_text*>(e)) {
        float pen[3];
        text->Atom.WriteVertices(&s.fe, s.fe.GetFont(text->Atom.FontHandle), at, pen);
        // A 50-character text moves the position on by 1000 floats. The array is sized from CHARS,
        // so TotalChars() must not exceed that for the generated texts.
        at += 20 * text->Atom.TotalChars();
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_WriteVerticesAnchor);

void BM_DrawModelElement(benchmark::State& state) {
  Screen& s = screen();
  // Shown only for this benchmark and hidden again after the loop, because the Screen is shared.
  s.rsm->Invisible = false;
  for (auto _ : state) {
    D3DCore.BeginScene(false, false);
    s.rsm->Render();
    D3DCore.EndScene(false);
  }
  s.rsm->Invisible = true;
}
BENCHMARK(BM_DrawModelElement);

// Anchor: the instance drawn bare, in the engine's view.
void BM_BareInstanceAnchor(benchmark::State& state) {
  Screen& s = screen();
  // Set once outside the timed loop: the bare instance is drawn without the element's own view
  // set-up, and that difference is what the ratio shows.
  s.fe.SetupView();
  CModelInst* inst = s.rsm->Atom[0].ModelInst;
  for (auto _ : state) {
    D3DCore.BeginScene(false, false);
    inst->Render();
    D3DCore.EndScene(false);
  }
}
BENCHMARK(BM_BareInstanceAnchor);

}  // namespace

int main(int argc, char** argv) {
  // The engine adds the material passes and the device's draws to the vertex writing.
  bench_support::addRatio("BM_DrawScreen", "BM_WriteVerticesAnchor", 0.1);
  bench_support::addTiming("BM_DrawScreen", "aim: under 1 ms of CPU for 200 elements, 5000 characters");
  // The element adds a viewport and projection, the material set and the view restored.
  bench_support::addRatio("BM_DrawModelElement", "BM_BareInstanceAnchor", 0.5);
  return bench_support::runWithRatios(argc, argv);
}
