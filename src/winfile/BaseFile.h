#pragma once
// The one file class of the game: a Win32 file (or an entry of the open pack file)
// with a logical position, an optional read buffer, clipped and typed reads and writes.
//
// A static pack mode decides where files opened for reading come from: the disk, or the
// pack file opened by PackFile. While a pack is being built, every file read from disk
// is offered to the builder on its first read. While a FileMemory lives, files read from
// disk come from memory after their first open (FileMemory.h).
#include "platform/win32/FileView.h"
#include "platform/win32/Win32Kernel.h"
#include "winfile/FileMemory.h"

#include <cstdint>
#include <memory>

// Open flags (second argument of CBaseFile::Open).
constexpr std::uint32_t FILE_READ = 0x1;
constexpr std::uint32_t FILE_WRITE = 0x2;
constexpr std::uint32_t FILE_APPEND = 0x4;    // with FILE_WRITE: keep the file, write at its end
constexpr std::uint32_t FILE_BUFFERED = 0x8;  // with FILE_READ: allocate the read buffer at open
constexpr std::uint32_t FILE_NOPACK = 0x40;   // always the disk file, never offered to a pack build
// A pipe or device in the file's place is refused without the report: the caller shows it.
constexpr std::uint32_t FILE_ANY_KIND_EXPECTED = 0x80;

// Process-wide pack modes (CBaseFile::s_packMode).
constexpr std::uint32_t PACKMODE_OFF = 0;
constexpr std::uint32_t PACKMODE_BUILD = 1;
constexpr std::uint32_t PACKMODE_READ = 2;

constexpr std::uint32_t FILE_NAME_SIZE = 260;         // fileName with its terminator
constexpr std::uint32_t FILE_NAME_PART_MAX = 42;      // longest name part after the last separator
constexpr std::uint32_t DEFAULT_READ_BUFFER = 0x20000;

class CBaseFile {
 public:
  CBaseFile();
  virtual ~CBaseFile();
  CBaseFile(const CBaseFile&) = delete;
  CBaseFile& operator=(const CBaseFile&) = delete;

  bool Open(const char* pFilenameIn, std::uint32_t flags);
  virtual void Close();

  // Reads up to count bytes at the position; true when at least one byte came.
  bool Read(void* buffer, std::uint32_t count, std::uint32_t* read = nullptr);
  virtual bool Write(const void* buffer, std::uint32_t count, std::uint32_t* written = nullptr);
  // origin 0: from the start, 1: from the position, 2: backwards from the end.
  bool Seek(std::uint32_t origin, std::int32_t offset);

  bool ReadU32(std::uint32_t* value);
  bool ReadU16(std::uint16_t* value);
  bool WriteU32(std::uint32_t value);
  bool WriteU16(std::uint16_t value);

  // A u32 length followed by that many bytes; no terminator is stored in buffer.
  bool ReadString(char* buffer, std::uint32_t max, std::uint32_t* length = nullptr);
  // Writes text with every '\n' as CR LF, plus a final CR LF when newline is set.
  // Returns the number of bytes written.
  std::uint32_t WriteText(const char* text, bool newline);
  // One line including its line end, at most max - 1 bytes; null at the end of the file.
  char* ReadLine(char* buffer, std::int32_t max, std::uint32_t* count = nullptr);

  bool GetFileTime(FILETIME* lastWrite);
  bool SetFileTime(const FILETIME* lastWrite);

  bool CanRead() const { return readMode; }
  bool CanWrite() const { return writeMode; }
  std::uint32_t GetSize() const { return size; }
  std::uint32_t GetPosition() const { return pos; }
  bool IsOpen() const { return isOpen; }
  bool IsInPack() const { return inPack; }

  // A disk file open for reading is read from then on through a view of it in memory (for the
  // pack file: every entry read is many small reads of it). Reads, positions and sizes stay
  // what they were; false when the file cannot be viewed, and it is then read as before.
  bool ReadThroughView();
  const char* GetFileName() const { return fileName; }

  // The file can be opened for reading (flags are added to FILE_READ).
  static bool FileExists(const char* name, std::uint32_t flags = 0);
  static bool RemoveFile(const char* name);
  static void SetBypassPackFile(bool on);
  // The same switch under the name the saved-state code uses: while on, every Open adds FILE_NOPACK.
  static void SetPackFileMode(bool on) { SetBypassPackFile(on); }
  // Observation for tests: called with the name and flags of every Open (null: none).
  using OpenObserver = void (*)(const char* name, std::uint32_t flags);
  static void SetOpenObserver(OpenObserver observer);

  static std::uint32_t s_packMode;
  static bool s_bypassPack;

 private:
  std::uint32_t readBufferSizeFor(std::uint32_t fileSize) const;
  bool AllocateReadBuffer(std::uint32_t bytes);
  void FreeReadBuffer();
  bool FillReadBuffer();
  bool RawRead(void* buffer, std::uint32_t count, std::uint32_t* got);
  // From the view; from the handle when the file was cut short under it (the view is then dropped).
  bool ReadFromView(void* buffer, std::uint32_t count, std::uint32_t* got);
  void OfferToPackBuild();  // on the first read only, in PACKMODE_BUILD, unless bypassPack
  bool MoveDiskPointer(std::uint32_t target);

  char fileName[FILE_NAME_SIZE];
  HANDLE hFile;
  bool isOpen;
  bool isBuffered;
  bool readMode;
  bool writeMode;
  bool firstReadPending;
  bool bypassPack;
  bool inPack;
  std::uint8_t* pReadBuffer;
  std::uint32_t readBufferSize;
  std::uint32_t bufferStart;
  std::uint32_t bufferFilled;  // bytes the last refill really delivered
  bool bufferValid;
  std::uint32_t readBufferWanted;
  std::uint32_t filePos;
  std::uint32_t pos;
  std::uint32_t size;
  std::int32_t packIndex;
  std::shared_ptr<const FileMemory::Kept> kept;  // the contents served instead of the disk
  platform::FileView view;  // ReadThroughView: the disk file's bytes, read without system calls
};

// Reports what the name rules of CBaseFile::Open find wrong with name (it opens regardless);
// for writers that open another file (a temporary) on the name's behalf.
void reportNameProblems(const char* name);

// Path helpers used when a file is written into folders that do not exist yet.
char* findLastPathSeparator(char* path);
bool stripTrailingSeparators(char* path);
bool createPathForFile(const char* path);
bool createDirectoryChain(const char* directory);

// The file a writer fills before it moves the result over target: a short name in the
// target's folder, never longer than the target's own name where the path is at its
// limit, so every target that can be written can also be written through it. False for
// an empty or overlong target or one without a name part.
bool makeTemporaryPath(const char* target, char (&temporary)[FILE_NAME_SIZE]);
