/*
 * Keeps the bytes of files already read in one map shared by all threads, for as long as at least
 * one FileMemory object exists. Keep fills the map from a freshly opened handle, Find serves later
 * opens after comparing size and write time with the disk, and Forget drops an entry. When the
 * last object dies the map is emptied, but contents already handed out live on through their
 * shared_ptr.
 */
#include "winfile/FileMemory.h"

#include <cctype>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// Files are opened from the loading thread and from workers alike.
std::mutex g_mutex;
// Number of living FileMemory objects, read and changed only under g_mutex.
int g_depth = 0;

std::unordered_map<std::string, std::shared_ptr<const FileMemory::Kept>>& keptFiles() {
  static std::unordered_map<std::string, std::shared_ptr<const FileMemory::Kept>> files;
  return files;
}

// One key for the spellings of a name the file layer treats as one file.
std::string keyOf(const char* name) {
  std::string key(name);
  for (char& c : key) c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

bool sameTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

}  // namespace

FileMemory::FileMemory() {
  std::lock_guard<std::mutex> lock(g_mutex);
  ++g_depth;
}

FileMemory::~FileMemory() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (--g_depth == 0) keptFiles().clear();
}

bool FileMemory::Active() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_depth > 0;
}

std::shared_ptr<const FileMemory::Kept> FileMemory::Find(const char* name) {
  std::shared_ptr<const Kept> kept;
  const std::string key = keyOf(name);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_depth == 0) return nullptr;
    auto at = keptFiles().find(key);
    if (at == keptFiles().end()) return nullptr;
    // This copy of the shared_ptr keeps the bytes alive once the lock is released, even if another
    // thread erases the entry during the disk check.
    kept = at->second;
  }
  // Looked at without opening it: the file may have been replaced since it was kept.
  WIN32_FILE_ATTRIBUTE_DATA now{};
  const bool same = GetFileAttributesExA(name, GetFileExInfoStandard, &now) != FALSE && now.nFileSizeHigh == 0 &&
                    now.nFileSizeLow == kept->bytes.size() && sameTime(now.ftLastWriteTime, kept->lastWrite);
  if (same) return kept;
  // Forget locks g_mutex itself and the mutex is not recursive, so the scope above must have ended
  // first.
  Forget(name);
  return nullptr;
}

std::shared_ptr<const FileMemory::Kept> FileMemory::Keep(const char* name, HANDLE file, std::uint32_t size) {
  if (!Active() || size > LARGEST_KEPT) return nullptr;
  auto kept = std::make_shared<Kept>();
  kept->bytes.resize(size);
  DWORD got = 0;
  const bool read = ::GetFileTime(file, nullptr, nullptr, &kept->lastWrite) != FALSE &&
                    (size == 0 || ReadFile(file, kept->bytes.data(), size, &got, nullptr) != FALSE) && got == size;
  if (!read) {
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  // The read ran without the lock, so the last FileMemory may have died meanwhile; an entry stored
  // now would outlive the clearing.
  if (g_depth == 0) {
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    return nullptr;
  }
  keptFiles()[keyOf(name)] = kept;
  return kept;
}

void FileMemory::Forget(const char* name) {
  if (!name) return;
  const std::string key = keyOf(name);
  std::lock_guard<std::mutex> lock(g_mutex);
  keptFiles().erase(key);
}
