#pragma once
// The headless device made as start-up makes it, for benchmarks that draw or apply
// materials. Aborts on any failure: a benchmark without its device measures nothing.
#include <cstdint>
#include <string>

struct MultiBlock;

namespace bench_support {

// Makes a temporary folder from `pattern` (a mkdtemp template), enters it, writes
// data/4CC.txt and has the folder removed at exit. Returns its path. Once per program.
std::string enterScratchFolder(const char* pattern);

// Registers a window class `name`, opens its window as the main one, loads D3D and
// creates the 640x480 device, windowed. `folder` holds the window lock.
void createHeadlessDevice(const char* name, const std::string& folder);

// A material block of one state block whose single-pass material draws `fvf` vertices,
// named `name`; for benchmarks that build meshes without material files. Needs the device.
MultiBlock* plainMaterialBlock(const char* name, std::uint32_t fvf);

}  // namespace bench_support
