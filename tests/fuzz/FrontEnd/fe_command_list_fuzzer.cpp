// Arbitrary text as a command list, parsed by an element of a fixed two-screen script, then
// queued, run on the frame clock and flushed.
#include "FrontEndFuzz.h"

#include <cstring>
#include <string>

namespace {

const char* const SCRIPT =
    "FrontEnd\n{\n startscreen A\n inputspacex 640\n inputspacey 480\n nearplane 1\n farplane 100\n"
    " zplane 10\n viewportx 2\n viewporty 2\n texturesize 256\n language f.txt\n PosFile f.pos\n"
    " Sample1 click data\\click.wav\n Sample2 stream theme data\\theme.wav\n"
    " Screen\n {\n  ID A\n  startelement a\n  Element\n  {\n   ID a\n   Type button\n  }\n"
    "  Element\n  {\n   ID b\n   Type text\n  }\n  Element\n  {\n   ID ind\n   Type indirector\n"
    "   screenid0 B\n  }\n }\n Screen\n {\n  ID B\n  startelement x\n  Element\n  {\n   ID x\n"
    "   Type button\n  }\n  Element\n  {\n   ID y\n   Type image\n  }\n }\n}\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CFrontEnd* fe = nullptr;
  if (!fe) {
    fe_fuzz::setUp();
    fuzz_support::writeInput("data/frontend/f/g.fe", reinterpret_cast<const std::uint8_t*>(SCRIPT),
                             std::strlen(SCRIPT));
    fe = new CFrontEnd;
    if (!fe->Load("data\\frontend\\f\\g.fe", nullptr)) std::abort();
  }
  fe_test::messageLog().clear();  // the recording kind's log would otherwise grow for ever
  const std::string text(reinterpret_cast<const char*>(data), size);
  fe->GotoScreen(-1);
  frontendelement* owner = fe->GetScreen(0)->GetElement(0);
  std::int32_t count = -1;
  FECommand* parsed = owner->ParseCommandList(text.c_str(), "fuzz", &count);
  if (count < 0 || count > FE_MAX_COMMANDS || (count > 0) != (parsed != nullptr)) std::abort();
  for (std::int32_t i = 0; i < count; ++i) {
    const FECommand& c = parsed[i];
    if (c.ScreenID >= fe->GetNumScreens()) std::abort();
    if (c.ID >= 0 && (c.ScreenID < 0 || c.ID >= fe->GetScreen(c.ScreenID)->GetNumElements())) std::abort();
  }
  FECommandList list;
  list.Set(parsed, count);
  list.Owner = owner;
  if (list.NumCommands > 0) {
    fe->QueueCommandList(&list);
    fe->ProcessCommandQueue(false);
    fe->FlushCommandQueue();
  }
  FEGameMessage m;
  while (fe->ReadGameMessage(&m)) {
  }
  // The list dies here: nothing may stay queued that points at it.
  fe->GotoScreen(-1);
  return 0;
}
