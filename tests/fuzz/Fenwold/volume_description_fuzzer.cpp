// Arbitrary text as a cloud description. After each load every record's arrays hold what
// its counts say, one update scrolls and draws through them, and the release leaves no
// model, instance, element or array behind in the model manager. The clock moves on a millisecond each time it is read,
// so that a placement that cannot succeed gives up after ten draws.
#include "D3DCore8/D3DCore.h"
#include "Fenwold/lights/Volume.h"
#include "../../Fenwold/landscape/NodeModelFile.h"
#include "FuzzScratch.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelManager.h"
#include "platform/win32/Win32Clock.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/LList.h"

#include <cstdint>
#include <cstdlib>

namespace {

class SteppingClock final : public platform::Clock {
 public:
  DWORD milliseconds() override { return now_++; }
  void sleep(DWORD ms) override { now_ += ms; }

 private:
  DWORD now_ = 1000;
};

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  static SteppingClock clock;
  static bool ready = false;
  if (!ready) {
    ready = true;
    platform::setClock(&clock);
    // Descriptions naming files that are not there would each raise a message box.
    platform::setMessageBoxSink([](const char*) {});
    initListElementPool();
    check(ModelClassManager::Init() && ModelManager::Init());
    const std::string model = volume_test::nodeModelFile(1.0f);
    check(fuzz_support::writeInput("puff.rsm", reinterpret_cast<const std::uint8_t*>(model.data()), model.size()));
    D3DCore.CameraPosition[0] = 38400.0f;
    D3DCore.CameraPosition[1] = 38400.0f;
    D3DCore.CameraPosition[2] = 1000.0f;
  }
  if (fuzz_support::namesSystemFiles(data, size)) return 0;
  if (!fuzz_support::writeInput("clouds.txt", data, size)) std::abort();

  std::snprintf(Volume.FileName, sizeof Volume.FileName, "clouds.txt");
  Volume.Load();
  check(Volume.Models >= -1 && Volume.Models <= MAX_VOLUME_MODELS);
  check((Volume.Model != nullptr) == (Volume.Models > 0));
  for (std::int32_t m = 0; m < Volume.Models; ++m) {
    const TVolumeModel& record = Volume.Model[m];
    check(record.Vertices >= 0 && record.Vertices <= MAX_VOLUME_POSITIONS);
    check(record.Instances >= 0 && record.Instances <= MAX_VOLUME_POSITIONS);
    check((record.Vertex != nullptr) == (record.Vertices > 0));
    check((record.Instance != nullptr) == (record.Instances > 0));
    check((record.BaseModelInst != nullptr) == (record.BaseModel != nullptr));
  }
  Volume.Update();
  Volume.Update();
  Volume.Release();
  check(Volume.Models == 0 && Volume.Model == nullptr);
  check(ModelManager::GetNumModels() == 0 && ModelManager::GetNumInstances() == 0 &&
        ModelManager::GetNumElements() == 0);
  return 0;
}
