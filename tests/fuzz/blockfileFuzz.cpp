// Block-file loader: any input must load without a crash, and a loaded tree written out
// and read back must write the same text again.
#include "FuzzScratch.h"
#include "utility/blockFile.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string readAll(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Two shapes that only a fallback of the parser produces and that the format cannot write
// back as they were: a value whose text starts with "{" (written, it reads as a block) and
// a value without text followed by a nameless block (written, the two read as one block).
bool writesBackAsRead(CBlock* block) {
  CParameter* previous = nullptr;
  for (auto* node = block->getChildren().head; node; node = node->next) {
    CParameter* item = node->value;
    if (item->getType() == PARAMETER_ACTUAL) {
      if (static_cast<CActualParameter*>(item)->getValue()[0] == '{') return false;
    } else {
      bool nameless = item->getName()[0] == '\0';
      if (nameless && previous && previous->getType() == PARAMETER_ACTUAL &&
          static_cast<CActualParameter*>(previous)->getValue()[0] == '\0') {
        return false;
      }
      if (!writesBackAsRead(static_cast<CBlock*>(item))) return false;
    }
    previous = item;
  }
  return true;
}

bool writesBackAsRead(SimpleList<CBlock*>& blocks) {
  for (auto* node = blocks.head; node; node = node->next) {
    if (!writesBackAsRead(node->value)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (size > 64 * 1024 || fuzz_support::namesSystemFiles(data, size)) return -1;
  // "f" can include itself or "g", which holds the first half of the input.
  if (!fuzz_support::writeInput("f", data, size) || !fuzz_support::writeInput("g", data, size / 2)) return 0;

  SimpleList<CBlock*> blocks;
  std::uint32_t maxNest = size > 0 ? data[0] % 8 : 0;
  if (loadBlockFile("f", blocks, maxNest) && writesBackAsRead(blocks) && writeBlockFile("out1", blocks, true)) {
    SimpleList<CBlock*> again;
    if (loadBlockFile("out1", again, 64) && writeBlockFile("out2", again, true)) {
      if (readAll("out1") != readAll("out2")) __builtin_trap();
    }
    again.deleteAllItems();
  }
  blocks.deleteAllItems();

  char* text = nullptr;
  SimpleList<char*> positions;
  if (scanBlockFile("f", &text, positions)) delete[] text;
  return 0;
}
