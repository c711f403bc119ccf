/*
 * Shows a pack-file build as text on a cleared screen and logs its statistics to a text file,
 * through two hooks given to PackFile. BuildStarted saves the callback suppression and sets it,
 * each step draws a whole frame of its own, and BuildFinished puts the saved value back. The
 * screen object is static, so the registered pointer stays good after the install call returns.
 */
#include "D3DCore8/PackBuildScreen.h"

#include "D3DCore8/D3DCore.h"
#include "D3DCore8/TextFile.h"
#include "utility/Assert.h"
#include "winfile/PackBuildHooks.h"

#include <new>

namespace {

// "Building Pack-file. Please wait" on a black screen, the scene callbacks held back
// for as long as the build runs.
class BuildScreen final : public PackFile::IBuildProgress {
 public:
  void BuildStarted(const char* text) override {
    if (!D3DCore.DeviceActive) return;
    savedSuppress_ = D3DCore.SuppressSceneCallbacks;
    suppressing_ = true;
    D3DCore.SuppressSceneCallbacks = 1;
    const std::uint32_t W = D3DCore.GetScreenWidth(), H = D3DCore.GetScreenHeight();
    D3DCore.SetViewport(0, 0, W, H, W, H);
    draw(text);
  }
  void BuildStep(const char* text, std::int32_t) override {
    if (D3DCore.DeviceActive) draw(text);
  }
  void BuildFinished() override {
    // Restored only when BuildStarted got past its device check; otherwise savedSuppress_ holds
    // nothing taken from the core.
    if (suppressing_) D3DCore.SuppressSceneCallbacks = savedSuppress_;
    suppressing_ = false;
  }

 private:
  static void draw(const char* text) {
    D3DCore.BeginScene(true, false);
    if (IDirect3DDevice8* device = DXInterface.ID3DDevice) {
      DWORD flags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
      // Direct3D refuses a clear that asks for stencil on a depth format without it, so the flag
      // depends on the format in use.
      if (D3DCore.ActualZFormat && D3DCore.ActualZFormat->StencilBits) flags |= D3DCLEAR_STENCIL;
      const HRESULT Err = device->Clear(0, nullptr, flags, 0x00000000, 1.0f, 0);
      ASSERT(Err == D3D_OK);
    }
    D3DCore.PrintTextScaled(text, 100, 200, 3, true, true);
    D3DCore.EndScene(true);
    D3DCore.Present(true);
  }

  std::uint8_t savedSuppress_ = 0;
  bool suppressing_ = false;
};

// The statistics log of a build as a text file: an existing one is replaced.
class TextFileLog final : public PackFile::IBuildLog {
 public:
  explicit TextFileLog(const char* name) : file_(name, true) {}
  void WriteLine(const char* text) override { file_.WriteLine(text, false); }

 private:
  TextFile file_;
};

// Gives null when memory runs out, instead of throwing into the builder.
PackFile::IBuildLog* openTextFileLog(const char* logName) { return new (std::nothrow) TextFileLog(logName); }

BuildScreen g_screen;

}  // namespace

void installPackBuildScreen() {
  PackFile::SetBuildProgress(&g_screen);
  PackFile::SetBuildLogOpener(&openTextFileLog);
}

void removePackBuildScreen() {
  PackFile::SetBuildProgress(nullptr);
  PackFile::SetBuildLogOpener(nullptr);
}
