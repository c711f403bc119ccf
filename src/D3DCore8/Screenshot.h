#pragma once
// Screenshots: the front buffer copied into a system-memory surface and written as an
// uncompressed 32-bit TGA, "Quarnel_%05u.tga" at the lowest free number in the current
// folder, at most 2048 x 2048 (a larger screen is cut at the right and the bottom). The
// capture surface is made once after the device exists.
//
//   createScreenshotSurface();  ...  takeScreenshot();  ...  releaseScreenshotSurface();
#include "platform/d3d8/D3D8.h"

constexpr UINT SCREENSHOT_SURFACE_SIZE = 2048;

extern IDirect3DTexture8* pfrontBuffer;
extern IDirect3DSurface8* psurface;

bool createScreenshotSurface();
void releaseScreenshotSurface();
// D3D_OK when the file was written; the failing device call's result, or E_FAIL when
// the file could not be created or written whole (no file is left behind then).
HRESULT takeScreenshot();
HRESULT writeSurfaceTGA(IDirect3DDevice8* device, const char* fileName, UINT width, UINT height,
                        IDirect3DSurface8* surface);
// The first free "Quarnel_%05u.tga" name (name holds at least 32 bytes).
void nextScreenshotName(char* name, std::size_t capacity);
