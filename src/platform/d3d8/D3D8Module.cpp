/*
 * Publishes Direct3DCreate8 through a static export table, which stays valid after the registering
 * call returns.
 */
#include "platform/d3d8/D3D8Module.h"

#include "platform/d3d8/D3D8.h"
#include "platform/win32/Win32Module.h"

void registerD3D8Module() {
  static const platform::BuiltInExport exports[] = {
      {"Direct3DCreate8", reinterpret_cast<FARPROC>(&Direct3DCreate8)},
  };
  platform::registerBuiltInModule("d3d8.dll", exports, 1);
}
