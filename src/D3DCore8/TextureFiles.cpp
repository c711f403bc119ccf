/*
 * Works out which file on disk stands behind a texture, treating a .xim as current only while its
 * last-write time equals that of its .tga. ChooseTextureFile answers from a process-wide map while
 * a TextureChoiceMemory lives, and otherwise goes straight to searchTextureFile, which looks for
 * both files on the game path. Cube map names take two steps in a fixed order: GetMipMapFileName
 * builds the lower-cased name, then SetCubeFaceName overwrites two characters in it.
 */
#include "D3DCore8/TextureFiles.h"

#include "D3DCore8/D3DCore.h"
#include "D3DCore8/Textures.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

// Both arrays are indexed by the same face number, so they must be reordered together: face 2 is
// "LF" here and negative X below.
const char* const CubeFaceLetters[CUBEMAP_FACES] = {"UP", "DN", "LF", "RT", "FR", "BK"};
const D3DCUBEMAP_FACES CubeFaceOrder[CUBEMAP_FACES] = {D3DCUBEMAP_FACE_POSITIVE_Y, D3DCUBEMAP_FACE_NEGATIVE_Y,
                                                       D3DCUBEMAP_FACE_NEGATIVE_X, D3DCUBEMAP_FACE_POSITIVE_X,
                                                       D3DCUBEMAP_FACE_NEGATIVE_Z, D3DCUBEMAP_FACE_POSITIVE_Z};

// For "Textures\Rock.tga", level 1 with MGT_GENERATED gives "textures\mipmaps\rock_g02.tga", and
// MGT_MANUAL gives "_m02" instead.
void GetMipMapFileName(const char* name, std::uint32_t level, std::uint32_t genType, char* out,
                       D3DFORMAT format) {
  if (level == 0) {
    boundedCopy(out, MIPNAME_SIZE, name);
    const std::size_t length = std::strlen(out);
    // The last four characters are overwritten in place, which keeps the length and the
    // terminator; a shorter name has no room for an extension and stays as it is.
    if (length >= 4) {
      if (genType == MGT_XIM)
        std::memcpy(out + length - 4, ".xim", 4);
      else if (format == D3DFMT_P8)
        std::memcpy(out + length - 4, ".tga", 4);
    }
    lowerCase(out);
    return;
  }
  ASSERT(genType == MGT_MANUAL || genType == MGT_GENERATED);
  std::string path(name);
  const std::size_t dot = path.rfind('.');
  if (dot != std::string::npos) path.resize(dot);
  const std::size_t slash = path.rfind('\\');
  const std::string folder = slash == std::string::npos ? path : path.substr(0, slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::snprintf(out, MIPNAME_SIZE, genType == MGT_MANUAL ? "%s\\mipmaps\\%s_m%02u.tga" : "%s\\mipmaps\\%s_g%02u.tga",
                folder.c_str(), base.c_str(), level + 1);
  lowerCase(out);
}

// Equal lengths let the stems be compared by cutting four characters from each: "Rock.tga" matches
// "rock.xim", but not "rock.bmp".
bool SameTextureName(const char* a, const char* b) {
  if (crt::stricmp(a, b) == 0) return true;
  const std::size_t length = std::strlen(a);
  if (length < 4 || std::strlen(b) != length || crt::strnicmp(a, b, length - 4) != 0) return false;
  const char* x = a + length - 4;
  const char* y = b + length - 4;
  const bool tgaAndXim = (crt::stricmp(x, ".tga") == 0 && crt::stricmp(y, ".xim") == 0) ||
                         (crt::stricmp(x, ".xim") == 0 && crt::stricmp(y, ".tga") == 0);
  return tgaAndXim;
}

// With face 1, "sky_up.tga" becomes "sky_DN.tga", and with levelFile "sky_up_g02.tga" becomes
// "sky_DN_g02.tga", since the last underscore is the one before the level suffix. The two
// characters replaced are not checked to be "up", and a refused name is left unchanged.
bool SetCubeFaceName(char* name, std::uint32_t face, bool levelFile) {
  char* mark = std::strrchr(name, levelFile ? '_' : '.');
  if (mark == nullptr || mark - name < 2 || face >= CUBEMAP_FACES) return false;
  std::memcpy(mark - 2, CubeFaceLetters[face], 2);
  return true;
}

bool GetTextureFileTime(const char* name, FILETIME* time) {
  CBaseFile file;
  if (!file.Open(name, FILE_READ)) return false;
  return file.GetFileTime(time);
}

bool SetTextureFileTime(const char* name, const FILETIME& time) {
  CBaseFile file;
  const bool OK = file.Open(name, FILE_WRITE | FILE_APPEND | FILE_NOPACK) && file.SetFileTime(&time);
  ASSERTMSG(OK, name);
  return OK;
}

// Equality is exact, with no tolerance and no notion of newer: a cache counts as current because
// it carries a copy of its source's stamp.
bool SameFileTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

void WarnBitDepth(const char* fileName) {
  char line[400];
  std::snprintf(line, sizeof line, "Warning: %s has wrong bit-depth", fileName);
  D3DCore.AddLoadingLine(line);
}

namespace {

struct Choice {
  bool found;
  std::string file;
};

// The number of living TextureChoiceMemory objects; at zero nothing is looked up or stored.
int g_memoryDepth = 0;

std::unordered_map<std::string, Choice>& rememberedChoices() {
  static std::unordered_map<std::string, Choice> choices;
  return choices;
}

bool searchTextureFile(const char* name, const char* root, char* out);

}  // namespace

TextureChoiceMemory::TextureChoiceMemory() { ++g_memoryDepth; }

TextureChoiceMemory::~TextureChoiceMemory() {
  // Only the end of the outermost object forgets the answers, so a nested one does not empty the
  // map under the one around it.
  if (--g_memoryDepth == 0) rememberedChoices().clear();
}

bool ChooseTextureFile(const char* name, const char* root, char* out) {
  if (g_memoryDepth == 0) return searchTextureFile(name, root, out);
  // The line feed keeps root and name apart, so that "a" with "bc" and "ab" with "c" get different
  // keys. Lower-casing makes requests that differ only in case share one answer.
  std::string key = std::string(root) + '\n' + name;
  lowerCase(key.data());
  auto& choices = rememberedChoices();
  if (auto at = choices.find(key); at != choices.end()) {
    boundedCopy(out, MIPNAME_SIZE, at->second.file.c_str());
    return at->second.found;
  }
  const bool found = searchTextureFile(name, root, out);
  // Only a .xim is final: the first load of a texture without one makes it, and the next
  // request must find it rather than convert the picture again.
  const std::size_t length = std::strlen(out);
  if (found && length >= 4 && std::strcmp(out + length - 4, ".xim") == 0) choices.emplace(std::move(key), Choice{found, out});
  return found;
}

namespace {

bool searchTextureFile(const char* name, const char* root, char* out) {
  char ximName[MIPNAME_SIZE];
  char tgaName[MIPNAME_SIZE];
  // The format argument has no effect here, because MGT_XIM is tested before the P8 case.
  GetMipMapFileName(name, 0, MGT_XIM, ximName, D3DFMT_UNKNOWN);
  // This keeps the extension that was asked for, so a request for a .xim makes both searches look
  // for the same name.
  boundedCopy(tgaName, sizeof tgaName, name);
  lowerCase(tgaName);

  char ximFound[GAMEPATH_SIZE] = {};
  char tgaFound[GAMEPATH_SIZE] = {};
  // The files stay open until their times are compared: opening a name again means
  // another search of the folders on the way.
  CBaseFile ximFile, tgaFile;
  const bool haveXim = D3DCore.FindOnGamePath(&ximFile, ximName, root, "Textures", FILE_READ, ximFound, true);
  const bool haveTga = D3DCore.FindOnGamePath(&tgaFile, tgaName, root, "Textures", FILE_READ, tgaFound, true);
  if (haveXim && haveTga) {
    FILETIME ximTime{}, tgaTime{};
    // If either time cannot be read the pair counts as different, and the file under the requested
    // name wins over the cache.
    const bool same = ximFile.GetFileTime(&ximTime) && tgaFile.GetFileTime(&tgaTime) && SameFileTime(ximTime, tgaTime);
    boundedCopy(out, MIPNAME_SIZE, same ? ximFound : tgaFound);
    return true;
  }
  if (haveXim) {
    boundedCopy(out, MIPNAME_SIZE, ximFound);
    return true;
  }
  // out is filled even when nothing was found, so the caller still has a lower-cased name to work
  // with.
  boundedCopy(out, MIPNAME_SIZE, haveTga ? tgaFound : tgaName);
  return haveTga;
}

}  // namespace
