// Arbitrary block text as a level's instantiation script, with the real script-object
// manager and recording units for recipients (the script-object tests' level): every object
// the script makes sends each event id it has an output for, then the level runs forty
// logic steps, so that the objects' handlers, polls, container scans, radio requests and
// sounds all run on what the script said.
#include "FuzzScratch.h"
#include "ScriptLevel.h"
#include "ai/Events.h"
#include "support/ComsRecorder.h"
#include "utility/LList.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  // Sample names may be any path; keep away from device and process files.
  if (fuzz_support::namesSystemFiles(data, size)) return 0;
  script_level::Level level;
  coms_recorder::addWavId("hello.wav", 5);
  coms_recorder::addWavId("remind.wav", 42);
  if (!level.load(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  for (std::uint32_t step = 1; step <= 40; ++step) {
    level.step(100, [&] {
      if (step % 8 != 1) return;
      for (std::uint32_t i = 0; i < CEvents::s_maxHandlers; ++i) {
        CEvents& record = CEvents::s_handlers[i];
        if (!record.getOwnerHandle()) continue;
        for (std::uint32_t id = 0; id < CEvents::MAX_EVENTS; ++id) record.triggerEvent(id);
      }
      for (std::size_t i = 0; i < coms_recorder::requests().size(); ++i) coms_recorder::finishMessage(i);
    });
  }
  return 0;
}
