#pragma once
// Pack files: many data files in one, found by a CRC of their lower-cased name.
//
//   u32 NumFiles | NumFiles x packentry {CRC, Offset, Size}, sorted by CRC then Offset | data
//
// One pack is open at a time, for reading (CBaseFile reads through it in PACKMODE_READ)
// or for building (every file the game reads from disk in PACKMODE_BUILD is offered
// to it, and PackFile::Close writes the pack). Call order:
//   Initialise -> Open -> (adds while building) -> Close -> Shutdown.
#include "winfile/BaseFile.h"

#include <cstdint>
#include <string>

struct packentry {
  std::uint32_t CRC;
  std::uint32_t Offset;  // absolute position of the first data byte in the pack
  std::uint32_t Size;
};
static_assert(sizeof(packentry) == 12, "packentry is a 12-byte record of the file format");

// Decides what happens to a name offered while building; receives the lower-cased name.
using PackAddCallback = std::int32_t (*)(std::uintptr_t callbackData, char* loweredName);

namespace PackFile {

constexpr std::uint32_t MODE_READ = 0;
constexpr std::uint32_t MODE_WRITE = 1;
constexpr std::uint32_t MODE_NONE = 3;  // before the first Open

constexpr std::uint32_t NAME_CRC_START = 0x8217891C;
constexpr std::uint32_t NAME_CRC_POLYNOMIAL = 0x04C11DB7;
constexpr std::uint8_t SCRAMBLE_VALUE = 0xC6;
constexpr std::uint32_t READ_CHUNK = 0x8000;    // reads reach the pack file in pieces of this size
constexpr std::uint32_t BUILD_CACHE = 0x20000;  // the build's copy buffer

void Initialise(std::uint32_t scrambleMode);
bool Open(const char* name, std::uint32_t mode, std::int32_t maxFiles);
std::int32_t OfferFile(const char* name, std::uint32_t flag = 0, std::uint32_t ignored = 0);
std::int32_t AddFile(const char* name, std::uint32_t flag = 0, std::uint32_t ignored = 0);
void SetAddCallback(const char* matchString, std::uintptr_t callbackData, PackAddCallback callback);
void ClearAddCallback();
std::int32_t FindFile(const char* name);
bool ReadEntry(std::int32_t Index, std::uint32_t offset, void* buffer, std::uint32_t count, std::uint32_t* read);
std::uint32_t SeekEntry(std::int32_t Index, std::uint32_t offset);
std::uint32_t NameCRC(const char* name);
void Scramble(void* buffer, std::uint32_t count, std::uint32_t position);
void Close(const char* logName);
void Shutdown();

// Size of an entry of the open table; 0 for an index outside it.
std::uint32_t EntrySize(std::int32_t Index);
// The table of the pack open for reading; for diagnostics and tests.
std::int32_t GetNumFiles();
const packentry* GetEntry(std::int32_t Index);
bool IsInitialised();
// Why the last Open for reading refused its pack; empty when it did not.
const std::string& OpenProblem();

extern CBaseFile ThePack;

}  // namespace PackFile
