/*
 * Sets up what a drawing benchmark needs, in order: a scratch folder that becomes the working
 * folder, then a window and device, then material blocks, which acquire their state from that
 * device. Most failures abort at once.
 */
#include "support/HeadlessDevice.h"

#include "D3DCore8/D3DCore.h"
#include "D3DCore8/StateBlocks.h"
#include "WinCore/WinCore.h"
#include "platform/win32/Win32UserEvents.h"
#include "utility/Strings.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace bench_support {

std::string enterScratchFolder(const char* pattern) {
  // mkdtemp writes the final name into its argument, so it works on a copy of the pattern.
  std::string folder = pattern;
  if (!::mkdtemp(folder.data()) || ::chdir(folder.c_str()) != 0) std::abort();
  std::filesystem::create_directories("data");
  std::FILE* f = std::fopen("data/4CC.txt", "w");
  std::fputs("3\nDXT1\nDXT3\nDXT5\n", f);
  std::fclose(f);
  static std::string keep;
  // The exit handler captures nothing and runs after this function has returned, so the path must
  // live in a static.
  keep = folder;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(keep, ignored);
  });
  return folder;
}

void createHeadlessDevice(const char* name, const std::string& folder) {
  WinCore.setAppName("Quarnel");
  platform::setWindowLockFolder(folder.c_str());
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WinCore::windowProc;
  windowClass.lpszClassName = name;
  RegisterClassA(&windowClass);
  WinCore.MainWindowHandle = CreateWindowExA(0, name, name, WinCore::WINDOW_STYLE, 0, 0, 320, 240, nullptr, nullptr,
                                             nullptr, nullptr);
  DXSetup.SetEnumFilter(gameEnumFilter());
  if (!DXSetup.LoadD3D() || !D3DCore.Init()) std::abort();
  const std::int32_t mode = D3DCore.FindMode(0, 0, 640, 480);
  D3DCore.SelectDevice(0, 0, mode, -1, -1, 0, false, 0, 0, D3DMULTISAMPLE_NONE);
  if (!D3DCore.CreateDevice(true, false, 1)) std::abort();
}

MultiBlock* plainMaterialBlock(const char* name, std::uint32_t fvf) {
  std::uint32_t handle = 0;
  const float zero[3] = {};
  if (!D3DCore.StateBlocks.Acquire(name, TextureNames{}, zero, zero, &handle)) std::abort();
  auto* gm = new GMaterial;
  gm->Name = heapCopy(name);
  gm->Passes = 1;
  gm->Stages[0] = 1;
  // The material and the block below get the same vertex format, each analysed after its flags are
  // set.
  gm->FVFFormat.D3DFlags = fvf;
  gm->FVFFormat.Analyse();
  gm->NoteEntrySettings();
  GetSB(handle)->GMaterial = gm;
  auto* block = new MultiBlock;
  block->StateBlock[0] = handle;
  block->MainFVF.D3DFlags = fvf;
  block->MainFVF.Analyse();
  return block;
}

}  // namespace bench_support
