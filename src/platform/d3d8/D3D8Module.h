#pragma once
// Puts "d3d8.dll" with its export "Direct3DCreate8" into the table of built-in modules,
// so that LoadLibraryA/GetProcAddress find it as on Windows. Calling it again is harmless.
void registerD3D8Module();
