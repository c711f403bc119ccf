#pragma once
// Names of DirectX result codes, as the DirectX error library gives them.
#include "platform/win32/Win32Types.h"

// The code's symbolic name ("D3DERR_DEVICELOST"); "Unknown" for codes it does not know.
const char* DXGetErrorString8(HRESULT code);
