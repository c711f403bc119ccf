// Arbitrary bytes as a glyph file through CFrontEnd::LoadFont; a font that loads has every
// glyph index in range, and every byte and a sweep of 16-bit codes find a glyph; it is
// measured and released.
#include "FrontEndFuzz.h"
#include "FrontEnd/FEFont.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CFrontEnd* fe = nullptr;
  if (!fe) {
    fe_fuzz::setUp();
    fe = new CFrontEnd;
  }
  if (!fuzz_support::writeInput("data/frontend/f/font.pos", data, size)) return 0;
  const std::int32_t h = fe->LoadFont("data\\frontend\\f\\font.pos", 256.0f);
  if (h < 0) return 0;
  const FontInfo& f = fe->GetFont(h);
  if (f.Chars < 1 || f.Chars > FE_MAX_GLYPHS || static_cast<std::int32_t>(f.Char.size()) != f.Chars) std::abort();
  if (f.NullCharacter < 0 || f.NullCharacter >= f.Chars) std::abort();
  for (int b = 0; b < 256; ++b)
    if (f.FontMap[b] >= f.Chars) std::abort();
  for (std::uint32_t code = 0; code < 0x10000; code += 97)
    if (f.FindGlyph(static_cast<std::uint16_t>(code)) < 0 || f.FindGlyph(static_cast<std::uint16_t>(code)) >= f.Chars)
      std::abort();
  std::int32_t width = 0, spaces = 0;
  measureLine("Ab c\x80\x9F", f, 1.5f, 0.5f, &width, &spaces);
  measureWideLine(u"Ab c\u20AC\u0178", f, 1.5f, 0.5f, &width, &spaces);
  fe->ReleaseFont(h);
  if (fe->GetFont(h).Used) std::abort();
  return 0;
}
