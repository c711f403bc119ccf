#pragma once
// While a FileMemory lives (they nest), a file read from disk is kept in memory at its first
// open and every later open of the same name is served from there: a level load reads the
// same scripts, materials and pictures again and again (each unit kind its animations, each
// landscape block its material, each search along the game path the file it finds), and
// none of those reads needs the disk again. A kept file is used only while the disk still
// holds it with the size and last-write time it was read with, and a file opened for
// writing through CBaseFile, or moved over by a temporary, is forgotten: a file rewritten
// during the load is read anew.
#include "platform/win32/Win32Kernel.h"

#include <cstdint>
#include <memory>
#include <vector>

class FileMemory {
 public:
  FileMemory();
  ~FileMemory();
  FileMemory(const FileMemory&) = delete;
  FileMemory& operator=(const FileMemory&) = delete;

  // The whole contents of a file and its last-write time when it was read.
  struct Kept {
    std::vector<std::uint8_t> bytes;
    FILETIME lastWrite{};
  };

  // A FileMemory lives somewhere.
  static bool Active();
  // The kept contents of name when they still match the disk; null otherwise.
  static std::shared_ptr<const Kept> Find(const char* name);
  // Reads the file just opened as `file` (at its start, `size` bytes) and keeps it under
  // name. Null when no FileMemory lives, the file is too large to keep or the read fails;
  // the handle is then back at the start of the file.
  static std::shared_ptr<const Kept> Keep(const char* name, HANDLE file, std::uint32_t size);
  static void Forget(const char* name);

  // Files larger than this are read from disk as always.
  static constexpr std::uint32_t LARGEST_KEPT = 8u << 20;
};
