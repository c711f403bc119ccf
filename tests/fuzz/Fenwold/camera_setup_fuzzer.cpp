// The camera settings file: any data\camera_setup.txt must load without a crash, read twice
// in a row to the same settings, and leave the blend rate set.
#include "FuzzScratch.h"
#include "Fenwold/camera/CameraSetup.h"
#include "global/ProjectData.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (size > 64 * 1024) return -1;
  std::filesystem::create_directories("data");
  if (!fuzz_support::writeInput("data/camera_setup.txt", data, size)) return 0;
  getProjData()->setFrameTime(33);
  resetCameraSetup();
  loadCameraSetup();
  const TCameraSetup first = cameraSetup();
  loadCameraSetup();
  if (std::memcmp(&first, &cameraSetup(), sizeof first) != 0) std::abort();
  if (cameraSetup().modeBlendRate != 0.002f) std::abort();
  return 0;
}
