#pragma once
// Shared start of the material-system fuzz targets: a scratch folder holding the render
// defaults, a hidden window and a device on the headless adapter, and fatal errors that
// unwind to the harness instead of ending the process.
#include "D3DCore8/D3DCore.h"
#include "FuzzScratch.h"
#include "MatCore8/MatCore.h"
#include "WinCore/WinCore.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace matcore_fuzz {

struct FatalStop {};

[[noreturn]] inline void unwind(const char*) { throw FatalStop{}; }

inline void writeText(const char* name, const std::string& text) {
  fuzz_support::writeInput(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

inline std::string renderDefaults() {
  std::ifstream in(QUARNEL_RENDER_DEFAULTS);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The scratch folder with data\renderdefault.txt and data\materials; with a device when asked.
inline void start(bool device) {
  fuzz_support::enterScratchFolder();
  std::system("mkdir -p data/materials");
  writeText("data/renderdefault.txt", renderDefaults());
  writeText("data/4CC.txt", "3\nDXT1\nDXT3\nDXT5\n");
  setMatCoreFatalHandler(unwind);
  MatCore.BuildKeywordMaps();
  if (!device) return;
  WinCore.setAppName("Quarnel");
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WinCore::windowProc;
  windowClass.lpszClassName = "MatCoreFuzz";
  RegisterClassA(&windowClass);
  WinCore.MainWindowHandle = CreateWindowExA(0, "MatCoreFuzz", "MatCoreFuzz", WinCore::WINDOW_STYLE, 0, 0, 320, 240,
                                             nullptr, nullptr, nullptr, nullptr);
  DXSetup.SetEnumFilter(gameEnumFilter());
  if (!DXSetup.LoadD3D() || !D3DCore.Init()) {
    std::fprintf(stderr, "no headless Direct3D\n");
    std::abort();
  }
  const std::int32_t mode = D3DCore.FindMode(0, 0, 640, 480);
  const std::int32_t format = D3DCore.FindModeDepth(0, 0, mode, 32);
  const std::int32_t refresh = D3DCore.FindRefreshRate(0, 0, mode, format, 0);
  D3DCore.SelectDevice(0, 0, mode, format, refresh, 0, false, 0, 0, D3DMULTISAMPLE_NONE);
  if (!D3DCore.CreateDevice(true, false, 1)) {
    std::fprintf(stderr, "no headless device\n");
    std::abort();
  }
  MatCore.ApplyRenderDefaults();
}

}  // namespace matcore_fuzz
