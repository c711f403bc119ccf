// The search of data files along the game path: override folders first, then the name
// under the root, then the sub-folder of each folder above the file while still under
// the root.
#include "D3DCore8/D3DCore.h"

#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"

#include <cstdio>
#include <cstring>

namespace {

bool beginsWith(const char* text, const char* root) {
  const std::size_t length = std::strlen(root);
  return crt::strnicmp(text, root, length) == 0;
}

// Drops the last folder of a path ("a\b\c" -> "a\b", "a" -> "").
void dropLastFolder(char* path) {
  char* slash = std::strrchr(path, '\\');
  if (slash)
    *slash = 0;
  else
    path[0] = 0;
}

// A candidate too long for its buffer is never tried: a cut name could open another file.
bool tryOpen(CBaseFile* file, int formatted, std::size_t capacity, const char* candidate, std::uint32_t mode,
             char* foundPath) {
  if (formatted < 0 || static_cast<std::size_t>(formatted) >= capacity) return false;
  if (!file->Open(candidate, mode)) return false;
  if (foundPath) boundedCopy(foundPath, GAMEPATH_SIZE, candidate);
  return true;
}

}  // namespace

bool D3DCore::FindOnGamePath(CBaseFile* file, const char* name, const char* root, const char* subFolder,
                             std::uint32_t mode, char* foundPath, bool quiet) {
  ASSERT(file != NULL && name != NULL && root != NULL);
  if (file == nullptr || name == nullptr || root == nullptr) return false;
  if (subFolder == nullptr) subFolder = "";

  char fullName[GAMEPATH_SIZE];
  const int nameLength = beginsWith(name, root)
                             ? std::snprintf(fullName, sizeof fullName, "%s", name)
                             : std::snprintf(fullName, sizeof fullName, "%s\\%s", root, name);
  const char* slash = std::strrchr(fullName, '\\');
  const char* fileName = slash ? slash + 1 : fullName;

  char candidate[GAMEPATH_SIZE * 2];
  for (const char* overridePath : OverridePaths) {
    if (overridePath[0] == 0) continue;
    const int n = std::snprintf(candidate, sizeof candidate, "%s%s", overridePath, fileName);
    if (tryOpen(file, n, sizeof candidate, candidate, mode, foundPath)) return true;
  }

  if (tryOpen(file, nameLength, sizeof fullName, fullName, mode, foundPath)) return true;

  // The parent of the file's folder, then each folder above it.
  char start[GAMEPATH_SIZE];
  boundedCopy(start, sizeof start, fullName);
  dropLastFolder(start);  // the file name
  dropLastFolder(start);  // the file's own folder
  while (beginsWith(start, root)) {
    const int n = start[0] != 0
                      ? std::snprintf(candidate, sizeof candidate, "%s\\%s\\%s", start, subFolder, fileName)
                      : std::snprintf(candidate, sizeof candidate, "%s\\%s", subFolder, fileName);
    if (tryOpen(file, n, sizeof candidate, candidate, mode, foundPath)) return true;
    if (start[0] == 0) break;
    dropLastFolder(start);
  }

  if (!quiet) {
    char message[GAMEPATH_SIZE + 320];
    std::snprintf(message, sizeof message, "Failed to find %s on game path%s", fullName, GetDebugRSMText());
    ASSERTMSG(false, message);
  }
  return false;
}

void D3DCore::SetOverridePath(const char* path, std::int32_t Idx) {
  ASSERT(Idx >= 0);
  ASSERTMSG(Idx < MAXOVERRIDEPATHS, concatStrings("Too many override paths. Only ", intToString(MAXOVERRIDEPATHS),
                                                  " allowed"));
  // The table holds six entries: any other index changes nothing.
  if (Idx < 0 || Idx >= MAXOVERRIDEPATHS) return;
  if (path == nullptr)
    OverridePaths[Idx][0] = 0;
  else
    boundedCopy(OverridePaths[Idx], GAMEPATH_SIZE, path);
}

void D3DCore::ClearOverridePaths() {
  for (auto& path : OverridePaths) path[0] = 0;
}
