#pragma once
// Shared set-up of the front-end fuzz targets: a scratch game folder, the recording element
// kind for every type, a 640 x 480 display size, and the checks every loaded script must
// pass however broken its text was.
#include "FuzzScratch.h"
#include "D3DCore8/D3DCore.h"
#include "FrontEnd/FrontEnd.h"
#include "RecordingElement.h"

#include <cstdlib>
#include <filesystem>

namespace fe_fuzz {

inline void setUp() {
  fuzz_support::enterScratchFolder();
  std::filesystem::create_directories("data/frontend/f/Languages/English");
  fe_test::registerRecordingKinds();
  D3DCore.ScreenWidth = 640;
  D3DCore.ScreenHeight = 480;
}

// A loaded engine's tables point only at what exists.
inline void checkLoaded(CFrontEnd& fe) {
  if (fe.StartScreen < 0 || fe.StartScreen >= fe.GetNumScreens()) std::abort();
  if (fe.NumSamples < 0 || fe.NumSamples > FE_MAX_SAMPLES) std::abort();
  if (fe.GetNumTexts() > MAXTEXTELEMENTS) std::abort();
  for (std::int32_t s = 0; s < fe.GetNumScreens(); ++s) {
    CFEScreen* screen = fe.GetScreen(s);
    if (screen->StartElement >= screen->GetNumElements()) std::abort();
    if (screen->BackButton >= screen->GetNumElements()) std::abort();
  }
}

// Drives a loaded engine: every input on every screen, the queue flushed, the ring drained.
inline void exercise(CFrontEnd& fe) {
  fe.GotoScreen(-1);
  for (std::int32_t s = 0; s < fe.GetNumScreens() && s < 8; ++s) {
    fe.GotoScreen(s);
    for (std::int32_t input = FEINPUT_LEFT; input <= FEINPUT_BACK; ++input) fe.Input(input, 1);
    fe.FlushCommandQueue();
    FEGameMessage m;
    int read = 0;
    while (fe.ReadGameMessage(&m))
      if (++read > FE_MESSAGE_RING) std::abort();
    if (fe.CurrentScreen < 0 || fe.CurrentScreen >= fe.GetNumScreens()) std::abort();
  }
}

}  // namespace fe_fuzz
