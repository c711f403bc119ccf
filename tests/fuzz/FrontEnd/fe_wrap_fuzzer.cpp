// Arbitrary text wrapped by wrapText and, read as 16-bit units, by wrapWideText, in a fixed
// font with the width, scale and gap taken from the input's first bytes; the output stays
// within its capacity and every line within 511 characters.
#include "FrontEndFuzz.h"
#include "FrontEnd/FEWordWrap.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const FONT =
    "6\n0, 0, 0, 0, 8, 16, 9\n32, 0, 8, 0, 5, 16, 5\n97, 0, 16, 0, 12, 16, 14\n98, 0, 28, 0, 3, 16, 20\n"
    "124, 0, 40, 0, 2, 16, 2\n8364, 0, 44, 0, 10, 16, 11\n";

template <typename Char>
void checkLines(const Char* text, std::size_t capacity) {
  std::size_t n = 0, line = 0;
  for (; text[n]; ++n) {
    line = text[n] == Char('|') ? 0 : line + 1;
    // A line is at most 511 characters (a paragraph end counts too).
    if (line > FE_WRAP_LINE + 1) std::abort();
  }
  if (n >= capacity) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CFrontEnd* fe = nullptr;
  static std::int32_t font = -1;
  if (!fe) {
    fe_fuzz::setUp();
    fuzz_support::writeInput("data/frontend/f/wrap.pos", reinterpret_cast<const std::uint8_t*>(FONT), std::strlen(FONT));
    fe = new CFrontEnd;
    font = fe->LoadFont("data\\frontend\\f\\wrap.pos", 256.0f);
    if (font < 0) std::abort();
  }
  if (size < 4) return 0;
  const std::int32_t width = static_cast<std::int8_t>(data[0]) * 8;
  const float scale = static_cast<float>(data[1]) / 64.0f;
  const float hgap = static_cast<float>(static_cast<std::int8_t>(data[2])) / 4.0f;
  const std::size_t capacity = 1 + data[3] * 8u;
  const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
  std::vector<char> out(capacity);
  wrapText(text.c_str(), out.data(), capacity, width, fe->GetFont(font), scale, hgap);
  checkLines(out.data(), capacity);
  std::u16string wide;
  for (std::size_t i = 4; i + 1 < size; i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (c == 0) break;
    wide.push_back(c);
  }
  std::vector<char16_t> wideOut(capacity);
  wrapWideText(wide.c_str(), wideOut.data(), capacity, width, fe->GetFont(font), scale, hgap);
  checkLines(wideOut.data(), capacity);
  return 0;
}
