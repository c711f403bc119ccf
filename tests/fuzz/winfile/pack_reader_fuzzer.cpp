// Any bytes as a pack file opened for reading, the way the game opens its level, front-end,
// init and coms packs: the table is checked against the file before anything trusts it, and
// then every entry is read through the pack (whole, in pieces and past its end) and through
// CBaseFile in pack mode by the names the sample world's packs hold (by lines, seeks and
// typed reads). The seed (pack_corpus/sample.pck) holds five of the sample world's start-up
// files; the game's own pack builder writes it again from a built game folder (build/test)
// when QUARNEL_PACK_SEED names the seed to write and QUARNEL_PACK_SEED_FROM the folder:
//   QUARNEL_PACK_SEED=$PWD/tests/fuzz/winfile/pack_corpus/sample.pck QUARNEL_PACK_SEED_FROM=build/test
//   build/fuzz/tests/fuzz/winfile/pack_reader_fuzzer -runs=0   (both in one command line)
#include "FuzzScratch.h"
#include "winfile/BaseFile.h"
#include "winfile/PackFile.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Files of the sample world that the game reads from its packs: settings text, a script
// and a binary table.
const char* const kSeedFiles[] = {"data\\init.ini", "data\\gamevars.ini", "data\\renderdefault.txt",
                                  "data\\languages.txt", "data\\autopack.txt"};

// Builds the seed pack from a game folder with the game's pack builder, then ends.
void makeSeed(const char* gameFolder, const char* out) {
  if (chdir(gameFolder) != 0) std::exit(2);
  PackFile::Initialise(0);
  if (!PackFile::Open(out, PackFile::MODE_WRITE, 16)) std::exit(2);
  for (const char* name : kSeedFiles)
    if (CBaseFile::FileExists(name, FILE_NOPACK)) PackFile::AddFile(name);
  PackFile::Close(nullptr);
  PackFile::Shutdown();
  std::exit(0);
}

void readEntries() {
  std::vector<std::uint8_t> buffer(PackFile::READ_CHUNK + 16);
  const std::int32_t count = PackFile::GetNumFiles();
  for (std::int32_t i = 0; i < count && i < 64; ++i) {
    const std::uint32_t size = PackFile::EntrySize(i);
    std::uint32_t read = 0;
    // Whole (up to a buffer), then in small pieces, then from past the end.
    PackFile::ReadEntry(i, 0, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &read);
    if (read > buffer.size() || read > size) std::abort();
    for (std::uint32_t offset = 0; offset < size && offset < 4096; offset += 7) {
      PackFile::ReadEntry(i, offset, buffer.data(), 7, &read);
      if (read > 7 || offset + read > size) std::abort();
    }
    PackFile::ReadEntry(i, size + 1, buffer.data(), 8, &read);
    if (read != 0) std::abort();
  }
  std::uint32_t read = 1;
  if (PackFile::ReadEntry(count, 0, buffer.data(), 4, &read) || read != 0) std::abort();  // no such entry
}

void readThroughBaseFile() {
  char line[256];
  for (const char* name : kSeedFiles) {
    CBaseFile file;
    if (!file.Open(name, FILE_READ | FILE_BUFFERED)) continue;
    if (!file.IsInPack()) std::abort();  // only the pack is in the scratch folder
    int lines = 0;
    while (file.ReadLine(line, sizeof line) && ++lines < 200) {
    }
    file.Seek(0, 3);
    std::uint32_t value = 0;
    file.ReadU32(&value);
    file.Seek(2, 2);
    std::uint16_t half = 0;
    file.ReadU16(&half);
    char text[64];
    file.Seek(0, 0);
    file.ReadString(text, sizeof text);
    if (file.GetPosition() > file.GetSize()) std::abort();
    file.Close();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* seed = std::getenv("QUARNEL_PACK_SEED");
  const char* from = std::getenv("QUARNEL_PACK_SEED_FROM");
  if (seed && from) makeSeed(from, seed);
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  std::ofstream("fuzz.pck", std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                       static_cast<std::streamsize>(size));
  // Scrambled packs differ only in their data bytes: both ways on alternate inputs.
  PackFile::Initialise(size % 2);
  if (PackFile::Open("fuzz.pck", PackFile::MODE_READ, 0)) {
    CBaseFile::s_packMode = PACKMODE_READ;
    readEntries();
    readThroughBaseFile();
    CBaseFile::s_packMode = PACKMODE_OFF;
    PackFile::Close(nullptr);
  } else if (PackFile::GetNumFiles() != 0) {
    std::abort();  // a refused pack reads as an empty one
  }
  PackFile::Shutdown();
  return 0;
}
