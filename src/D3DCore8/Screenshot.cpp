/*
 * Copies the front buffer into system memory and writes it as a TGA file. createScreenshotSurface
 * fills the two shared globals, takeScreenshot needs the surface among them, and
 * releaseScreenshotSurface drops both. A shot settles the screen size, picks a surface large
 * enough for it, finds a free name and hands the surface to writeSurfaceTGA, which clamps the
 * size, locks the pixels and removes the file again if a write fails.
 */
#include "D3DCore8/Screenshot.h"

#include "D3DCore8/D3DCore.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "winfile/BaseFile.h"

#include <algorithm>
#include <cstdio>

IDirect3DTexture8* pfrontBuffer = nullptr;
IDirect3DSurface8* psurface = nullptr;

namespace {

constexpr std::uint32_t TGA_HEADER_SIZE = 18;

// Sizes are stored in 16 bits, low byte first: a width of 2048 (0x0800) gives h[12] = 0 and h[13]
// = 8, so neither side may exceed 65535.
void tgaHeader(BYTE* h, UINT width, UINT height) {
  for (std::uint32_t i = 0; i < TGA_HEADER_SIZE; ++i) h[i] = 0;
  h[2] = 2;  // uncompressed true colour
  h[12] = static_cast<BYTE>(width & 0xFF);
  h[13] = static_cast<BYTE>(width >> 8);
  h[14] = static_cast<BYTE>(height & 0xFF);
  h[15] = static_cast<BYTE>(height >> 8);
  h[16] = 32;
  h[17] = 0x20;  // rows from the top
}

}  // namespace

bool createScreenshotSurface() {
  IDirect3DDevice8* device = DXInterface.ID3DDevice;
  if (device == nullptr) return false;
  if (device->CreateTexture(SCREENSHOT_SURFACE_SIZE, SCREENSHOT_SURFACE_SIZE, 1, 0, D3DFMT_A8R8G8B8,
                            D3DPOOL_SYSTEMMEM, &pfrontBuffer) != D3D_OK) {
    pfrontBuffer = nullptr;
    return false;
  }
  if (pfrontBuffer->GetSurfaceLevel(0, &psurface) != D3D_OK) {
    psurface = nullptr;
    return false;
  }
  return true;
}

// Both pointers are nulled after the release, so the null check in takeScreenshot catches a call
// made after this one.
void releaseScreenshotSurface() {
  ASSERT(psurface);
  ASSERT(pfrontBuffer);
  if (psurface) psurface->Release();
  psurface = nullptr;
  if (pfrontBuffer) pfrontBuffer->Release();
  pfrontBuffer = nullptr;
}

void nextScreenshotName(char* name, std::size_t capacity) {
  // A name without file attributes counts as free: with numbers 0 to 2 present the result is
  // Quarnel_00003.tga. The highest number ends the search even when it is taken, so the loop
  // cannot run for ever.
  for (unsigned n = 0;; ++n) {
    std::snprintf(name, capacity, "Quarnel_%05u.tga", n);
    if (GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES || n == 0xFFFFFFFFu) return;
  }
}

HRESULT takeScreenshot() {
  ASSERT(psurface);
  ASSERT(pfrontBuffer);
  IDirect3DDevice8* device = DXInterface.ID3DDevice;
  if (device == nullptr || psurface == nullptr) return D3DERR_INVALIDCALL;

  UINT width = 0, height = 0;
  if (D3DCore.FullScreen && D3DCore.CurrentMode) {
    width = D3DCore.CurrentMode->Width;
    height = D3DCore.CurrentMode->Height;
  } else {
    D3DDISPLAYMODE mode{};
    const HRESULT err = device->GetDisplayMode(&mode);
    if (err != D3D_OK) return err;
    width = mode.Width;
    height = mode.Height;
  }
  // The front buffer is copied whole or not at all: a screen larger than the capture
  // surface goes through a surface of its own size, and the file is cut to 2048.
  IDirect3DSurface8* capture = psurface;
  IDirect3DSurface8* screenSized = nullptr;
  D3DSURFACE_DESC desc{};
  HRESULT err = psurface->GetDesc(&desc);
  if (err != D3D_OK) return err;
  // A 2560 x 1440 screen is wider than 2048, so it is captured in a 2560 x 1440 surface and saved
  // as 2048 x 1440.
  if (width > desc.Width || height > desc.Height) {
    err = device->CreateImageSurface(width, height, D3DFMT_A8R8G8B8, &screenSized);
    if (err != D3D_OK) return err;
    capture = screenSized;
  }
  err = device->GetFrontBuffer(capture);
  if (err == D3D_OK) {
    char name[32];
    nextScreenshotName(name, sizeof name);
    err = writeSurfaceTGA(device, name, std::min(width, SCREENSHOT_SURFACE_SIZE),
                          std::min(height, SCREENSHOT_SURFACE_SIZE), capture);
  }
  // Reached also when the copy or the write failed, so the temporary surface does not leak; it is
  // null when the shared one served.
  SafeRelease(&screenSized);
  return err;
}

HRESULT writeSurfaceTGA(IDirect3DDevice8*, const char* fileName, UINT width, UINT height,
                        IDirect3DSurface8* surface) {
  if (surface == nullptr || fileName == nullptr) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC desc{};
  HRESULT hr = surface->GetDesc(&desc);
  if (hr != D3D_OK) return hr;
  if (width > desc.Width) width = desc.Width;
  if (height > desc.Height) height = desc.Height;

  D3DLOCKED_RECT locked{};
  hr = surface->LockRect(&locked, nullptr, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK | D3DLOCK_NO_DIRTY_UPDATE);
  if (hr != D3D_OK) return hr;

  CBaseFile file;
  if (!file.Open(fileName, FILE_WRITE)) {
    surface->UnlockRect();
    return E_FAIL;
  }

  // A file that did not receive every byte is no picture: it goes, and the number with it.
  auto fail = [&](HRESULT result) {
    file.Close();
    surface->UnlockRect();
    CBaseFile::RemoveFile(fileName);
    return result;
  };

  BYTE header[TGA_HEADER_SIZE];
  tgaHeader(header, width, height);
  std::uint32_t written = 0;
  if (!file.Write(header, TGA_HEADER_SIZE, &written) || written != TGA_HEADER_SIZE) return fail(E_FAIL);

  const BYTE* row = static_cast<const BYTE*>(locked.pBits);
  const std::uint32_t rowBytes = width * 4;
  for (UINT y = 0; y < height; ++y) {
    if (desc.Format != D3DFMT_A8R8G8B8) return fail(D3DERR_INVALIDCALL);
    if (!file.Write(row, rowBytes, &written) || written != rowBytes) return fail(E_FAIL);
    // The step is the surface's pitch, not the picture's width: a 1600-pixel row is 6400 bytes in
    // the file, while a 2048-pixel surface spaces its rows at least 8192 bytes apart.
    row += locked.Pitch;
  }

  file.Close();
  surface->UnlockRect();
  return hr;
}
