// TEMPORARY: see textDataSeams.h.
#include "utility/textDataSeams.h"

#include "platform/win32/Win32Kernel.h"

namespace textseam {

File::~File() { Close(); }

// Exactly one of FILE_READ and FILE_WRITE must be set. Reading needs an existing file; writing
// creates the file or empties an old one. An object that is already open refuses until Close.
bool File::Open(const char* name, std::uint32_t flags) {
  if (!name || open_) return false;
  bool reading = (flags & FILE_READ) != 0;
  bool writing = (flags & FILE_WRITE) != 0;
  if (reading == writing) return false;
  HANDLE h = reading ? CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)
                     : CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = h;
  open_ = true;
  size_ = GetFileSize(h, nullptr);
  pos_ = 0;
  return true;
}

void File::Close() {
  if (!open_) return;
  CloseHandle(handle_);
  handle_ = nullptr;
  open_ = false;
}

bool File::Read(void* buffer, std::uint32_t count, std::uint32_t* read) {
  if (read) *read = 0;
  if (!open_) return false;
  // Cut to what is left: with size_ 100 and pos_ 90, a request for 20 reads 10. The subtraction
  // relies on pos_ not passing size_, which Write and Seek maintain.
  if (count > size_ - pos_) count = size_ - pos_;
  DWORD got = 0;
  if (count && !ReadFile(handle_, buffer, count, &got, nullptr)) return false;
  pos_ += got;
  if (read) *read = got;
  // At the end of the file nothing is read and the result is false, as it is for an error.
  return got != 0;
}

bool File::Write(const void* buffer, std::uint32_t count, std::uint32_t* written) {
  if (!open_) return false;
  DWORD put = 0;
  if (!WriteFile(handle_, buffer, count, &put, nullptr)) return false;
  pos_ += put;
  if (pos_ > size_) size_ = pos_;
  if (written) *written = put;
  return true;
}

// Origin 0 counts from the start, 1 from the current position, and 2 backwards from the end: size
// 100 with offset 10 goes to 90. The sum is made in 64 bits so that it cannot wrap before the
// range check.
bool File::Seek(std::uint32_t origin, std::int32_t offset) {
  std::int64_t target;
  if (origin == 0) target = offset;
  else if (origin == 1) target = static_cast<std::int64_t>(pos_) + offset;
  else if (origin == 2) target = static_cast<std::int64_t>(size_) - offset;
  else return false;
  if (target < 0 || target > size_) return false;
  if (SetFilePointer(handle_, static_cast<LONG>(target), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  pos_ = static_cast<std::uint32_t>(target);
  return true;
}

// The newline is stored with the line. A line longer than max - 1 comes out in pieces: "abcdef\n"
// with max 4 gives "abc", "def" and "\n". A zero byte is consumed and ends the line; with nothing
// stored the result is null.
char* File::ReadLine(char* buffer, std::int32_t max, std::uint32_t* count) {
  if (max < 2) return nullptr;
  std::int32_t stored = 0;
  while (stored < max - 1) {
    char c = 0;
    std::uint32_t got = 0;
    if (!Read(&c, 1, &got) || got == 0) break;
    if (c == 0) break;
    buffer[stored++] = c;
    if (c == '\n') break;
  }
  buffer[stored] = 0;
  if (count) *count = static_cast<std::uint32_t>(stored);
  return stored ? buffer : nullptr;
}

bool File::RemoveFile(const char* name) { return DeleteFileA(name) != FALSE; }

bool File::FileExists(const char* name, std::uint32_t flags) {
  File probe;
  return probe.Open(name, flags | FILE_READ);
}

}  // namespace textseam
