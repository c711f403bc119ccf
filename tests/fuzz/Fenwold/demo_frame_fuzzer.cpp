// Feeds arbitrary bytes to the demo reader as the demo file and plays it to its end: the
// header test, then readFrame until it stops, each frame checked to be a whole record and
// each keyboard-and-mouse record a cursor on the screen, each bindings record codes of one
// input. The same bytes as the weapons a demo kept (the level load's reader), and as the
// temporary a killed recording left (the next start's rescue, which must make a demo that
// ends after whole steps, or nothing). A reader that ran on forever or read past its record
// would show here. The demo lies in a level folder of the data folder, as the game's do: the
// rescue acts on no other.
#include "Fenwold/flow/DemoFile.h"
#include "Fenwold/flow/DemoRecovery.h"
#include "Fenwold/flow/DemoWeapons.h"
#include "FuzzScratch.h"
#include "global/ProjectData.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {
constexpr const char* DEMO = "data/fuzz/demo000_LO.dmo";
constexpr const char* DEMO_GAME_NAME = "data\\fuzz\\demo000_LO.dmo";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  std::error_code ignored;
  std::filesystem::create_directories("data/fuzz", ignored);
  FILE* file = std::fopen(DEMO, "wb");
  if (!file) std::abort();
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);
  std::snprintf(getProjData()->demoFileName, sizeof getProjData()->demoFileName, "%s", DEMO_GAME_NAME);
  CDemoFile& demo = getDemoFile();
  if (demo.openForPlayback()) {
    // Every step reads at least one byte, so the bytes bound the steps.
    for (std::size_t steps = 0; steps <= size; ++steps) {
      TInputFrame frame;
      std::memset(&frame, 0xA5, sizeof frame);
      if (!demo.readFrame(&frame)) break;
      // A step's keyboard and mouse reach the logic in halves of the screen, whatever units
      // the file claimed: the cursor never off the screen, no number that is not one.
      if (const TMouseInput* mouse = demo.stepKeyboardMouse()) {
        for (float v : {mouse->deltaX, mouse->deltaY, mouse->cursorX, mouse->cursorY})
          if (!std::isfinite(v)) std::abort();
        if (std::fabs(mouse->cursorX) > 1.0f || std::fabs(mouse->cursorY) > 1.0f) std::abort();
      }
      // Bindings reach the controls only as codes that name one input: a key, or one bit.
      if (const TDemoBindings* bindings = demo.replayBindings()) {
        for (std::uint32_t code : bindings->resolved) {
          const std::uint32_t bits = code & 0x7FFFFFFFu;
          if (code >= 256 && (bits == 0 || (bits & (bits - 1)) != 0)) std::abort();
        }
      }
    }
    demo.close();
  }
  if (demo.isPlaying() || demo.isRecording()) std::abort();

  // The weapons record: lists only of the two names, keys of their prefixes.
  if (takeRecordedWeapons(DEMO_GAME_NAME)) {
    const CBlock* lists = recordedWeapons();
    CBlock* mech = nullptr;
    CBlock* plane = nullptr;
    if (!lists || !lists->findSubBlock("MechWeapons", &mech) || !lists->findSubBlock("PlaneWeapons", &plane) ||
        getProjData()->playerWeaponsBlock(false) != mech)
      std::abort();
  }
  takeRecordedWeapons(nullptr);
  if (getProjData()->RecordedWeapons) std::abort();

  // The rescue of the same bytes as a killed recording's temporary.
  const TWholeDemo whole = wholeDemoSteps(data, size);
  if (whole.bytes > size || (whole.bytes != 0 && whole.bytes < 44) || whole.steps > size) std::abort();
  char temporary[FILE_NAME_SIZE];
  if (!makeTemporaryPath(DEMO, temporary)) std::abort();
  // The input as the temporary, and no demo stored under the name: it is kept there.
  if (std::rename(DEMO, temporary) != 0) std::abort();
  file = std::fopen("data/DemoRecording.txt", "wb");
  if (file) {
    std::fprintf(file, "%s\r\n", DEMO_GAME_NAME);
    std::fclose(file);
    recoverDemoRecording();
    if (std::fopen("data/DemoRecording.txt", "rb")) std::abort();  // the journal always goes
    if (FILE* kept = std::fopen(DEMO, "rb")) {
      std::vector<std::uint8_t> bytes(whole.bytes + 2);
      const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), kept);
      std::fclose(kept);
      const TWholeDemo again = wholeDemoSteps(bytes.data(), read);
      if (whole.steps == 0 || read != whole.bytes + 1 || !again.ended || again.steps != whole.steps) std::abort();
    } else if (whole.steps != 0) {
      std::abort();
    }
    std::remove(temporary);
  }
  resetProjData();
  return 0;
}
