#pragma once
// Module state of PackFile, shared by its reading and building halves. Not for callers.
#include "winfile/PackBuildHooks.h"
#include "winfile/PackFile.h"

#include <cstdint>

namespace PackFile {

struct AddedName {
  char* Name;  // lower-cased heap copy
};

constexpr std::uint32_t PACK_NAME_SIZE = 256;

extern bool Initialised;
extern bool FileOpen;
extern std::uint32_t Mode;
extern char FileName[PACK_NAME_SIZE];
extern std::int32_t MaxFiles;
extern std::int32_t NumFiles;
extern packentry* FileInfo;
extern AddedName* FileInfo2;
extern std::uint32_t ReadPosition;
extern std::uint32_t DataOffset;
extern std::uint8_t ScrambleMode;
extern std::uint8_t* Cache;
extern std::uint32_t CacheSize;
extern IBuildLog* Log;

IBuildProgress* buildProgress();
BuildLogOpener buildLogOpener();

// Writes the pack being built (run by Close); false when the pack must not be kept.
bool Build();
// Frees the table and the recorded names.
void FreeTables();

// Little-endian table bytes <-> entries.
void encodeEntries(const packentry* entries, std::int32_t count, std::uint8_t* out);
void decodeEntries(const std::uint8_t* bytes, std::int32_t count, packentry* out);

}  // namespace PackFile
