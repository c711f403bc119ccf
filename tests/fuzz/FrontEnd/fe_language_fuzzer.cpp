// Arbitrary bytes as a script's language text file (8-bit or UTF-16 by its first bytes),
// loaded and then looked up by every identifier it gave, into small and large buffers.
#include "FrontEndFuzz.h"

#include <cstring>

namespace {

// The script is fixed and valid, with one screen holding one button. Its language line names
// f.txt, the file that each input replaces.
const char* const SCRIPT =
    "FrontEnd\n{\n startscreen A\n inputspacex 640\n inputspacey 480\n nearplane 1\n farplane 100\n"
    " zplane 10\n viewportx 2\n viewporty 2\n texturesize 256\n language f.txt\n PosFile f.pos\n"
    " Screen\n {\n  ID A\n  startelement a\n  Element\n  {\n   ID a\n   Type button\n  }\n }\n}\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One engine serves all inputs. The script is written once, and only the text file changes
  // between loads.
  static CFrontEnd* fe = nullptr;
  if (!fe) {
    fe_fuzz::setUp();
    fuzz_support::writeInput("data/frontend/f/l.fe", reinterpret_cast<const std::uint8_t*>(SCRIPT),
                             std::strlen(SCRIPT));
    fe = new CFrontEnd;
  }
  if (!fuzz_support::writeInput("data/frontend/f/Languages/English/f.txt", data, size)) return 0;
  // With a fixed script, the load has to succeed whatever bytes the language file holds.
  if (!fe->Load("data\\frontend\\f\\l.fe", nullptr)) std::abort();
  if (fe->GetNumTexts() > MAXTEXTELEMENTS) std::abort();
  for (std::int32_t i = 0; i < fe->GetNumTexts(); ++i) {
    const FETextEntry& e = fe->GetTextEntry(i);
    if (e.ID.empty()) std::abort();
    if (fe->IsUnicode()) {
      // Four units hold at most three characters and a terminator, yet the lookup must still
      // return true for longer texts.
      char16_t small[4], large[2048];
      if (!fe->GetWideText(e.ID.c_str(), small, 4) || !fe->GetWideText(e.ID.c_str(), large, 2048)) std::abort();
    } else {
      char small[4], large[2048];
      if (!fe->GetAsciiText(e.ID.c_str(), small, 4) || !fe->GetAsciiText(e.ID.c_str(), large, 2048)) std::abort();
    }
  }
  // Unloads the engine so that the next input can load into it again.
  fe->Unload();
  return 0;
}
