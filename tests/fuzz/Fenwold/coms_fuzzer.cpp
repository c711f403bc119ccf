// Arbitrary bytes as the radio's files and texts. The input is cut at "\n--\n" into the
// settings file "ComsManager.txt", the text table COMSTEXTID and a UTF-16 text. The coms
// manager reads the first two and serves every message of the table through its channels;
// the text is paged through a message bar measuring with a font of varied widths. Lines stay
// within 127 characters and paging always ends.
#include "Fenwold/hud/ComsManager.h"
#include "Fenwold/hud/HudFrame.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/hud/MessageBar.h"
#include "FuzzScratch.h"
#include "MatCore8/MatCore.h"
#include "TextDatabase/TextDB.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/LList.h"
#include "utility/Log.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr std::int32_t FONT_PAGE = MAXOVERLAYPAGES - 1;

// A font page of 256 glyphs without a device: widths 0 to 23 by character code.
void makeFontPage() {
  OverlayPageInfo& page = MatCore.OverlayPage[FONT_PAGE];
  if (page.Used) return;
  page.Used = 1;
  page.Font = 1;
  page.Sprites = 256;
  page.SpriteRects = new SpriteRect[256]();
  page.FontMap = new std::uint8_t[256];
  page.Widths = new std::int32_t[256];
  for (int i = 0; i < 256; ++i) {
    page.FontMap[i] = static_cast<std::uint8_t>(i);
    page.Widths[i] = (i * 7) % 24;
    page.SpriteRects[i].Width = page.Widths[i];
    page.SpriteRects[i].Height = 13;
  }
}

// The bar with the page above for its fonts and bar sprites.
class MeasuringBar : public HudMessageBar {
 public:
  void usePage(HudFrame* owner) {
    frame = owner;
    smallFont = largeFont = cursorPage = FONT_PAGE;
  }
};

std::u16string utf16(const std::string& bytes) {
  std::u16string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    out.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) | static_cast<std::uint8_t>(bytes[i + 1]) << 8));
  return out;
}

bool lineFits(const char16_t* line) {
  std::size_t n = 0;
  while (line[n]) ++n;
  return n <= 127;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (fuzz_support::namesSystemFiles(data, size)) return 0;
  setAssertionsFatal(false);
  keepLogInMemory(true);
  if (!pElementMem) initListElementPool();
  makeFontPage();
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string parts[3];
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t cut = i < 2 ? input.find("\n--\n", at) : std::string::npos;
    parts[i] = input.substr(at, cut == std::string::npos ? std::string::npos : cut - at);
    if (cut == std::string::npos) break;
    at = cut + 4;
  }
  std::filesystem::create_directories("data/coms/english");
  if (!fuzz_support::writeInput("data/coms/ComsManager.txt", reinterpret_cast<const std::uint8_t*>(parts[0].data()),
                                parts[0].size()) ||
      !fuzz_support::writeInput("data/coms/english/text.txt", reinterpret_cast<const std::uint8_t*>(parts[1].data()),
                                parts[1].size()))
    std::abort();

  // The module's bar has no frame before a level: the radio's subtitles go nowhere, the
  // channels still run.
  resetComsManager();
  InitComs("data\\coms", "english");
  for (std::int32_t id = 0; id < 8; ++id) {
    ComsRequest r;
    r.type = id % 3 == 1 ? ComsRequest::TYPE_VITAL : ComsRequest::TYPE_GENERAL;
    r.textId = id;
    r.interrupt = id == 4;
    RequestMessage(&r);
  }
  std::uint32_t now = 0;
  for (int frame = 0; frame < 64; ++frame) {
    now += 500;
    getProjData()->setTime(now);
    HudGetMessageBar()->update(nullptr);
    UpdateComs(now, false);
  }
  FlushComsMessages();

  // The text straight through a bar: every page moves it on, so paging ends.
  static HudFrame screen;
  screen.width = 640;
  screen.height = 480;
  static MeasuringBar bar;
  bar.usePage(&screen);
  const std::u16string text = utf16(parts[2]);
  HudTextRecord record;
  record.flags = 5;
  bar.show(text.c_str(), &record);
  std::size_t pages = 0;
  while (bar.isPaging()) {
    if (!lineFits(bar.line1()) || !lineFits(bar.displayLine2()) || ++pages > text.size() + 2) std::abort();
    now = bar.getEnd();
    getProjData()->setTime(now);
    bar.update(nullptr);
  }
  bar.expire();
  ShutdownComs();
  setAssertionsFatal(true);
  return 0;
}
