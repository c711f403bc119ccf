#pragma once
// Names and time stamps of the files behind a texture: the cached .xim, the mipmap level
// files "<folder>\mipmaps\<base>_m|g<nn>.tga", the six faces of a cube map, and the
// choice between a .xim and its .tga by their last-write times.
#include "platform/d3d8/D3D8Types.h"
#include "platform/win32/Win32Kernel.h"

#include <cstdint>

constexpr std::size_t MIPNAME_SIZE = 600;  // room for any name the file layer accepts, expanded
constexpr std::uint32_t CUBEMAP_FACES = 6;

// The name of a level's file (lower-cased) in out (MIPNAME_SIZE bytes): level 0 is the
// name itself (".xim" for MGT_XIM, ".tga" for a P8 texture), level n >= 1 the mipmap file
// numbered n + 1.
void GetMipMapFileName(const char* name, std::uint32_t level, std::uint32_t genType, char* out,
                       D3DFORMAT format);

// Face letters in the order of the .xim blocks, and the Direct3D face of each.
extern const char* const CubeFaceLetters[CUBEMAP_FACES];
extern const D3DCUBEMAP_FACES CubeFaceOrder[CUBEMAP_FACES];
// Puts a face's letters in place of "up" in a level file name: before the extension's
// dot of a base name (levelFile false), before the level suffix's underscore of a mipmap
// file name. False when the name has no room for them.
bool SetCubeFaceName(char* name, std::uint32_t face, bool levelFile);

// Whether two requested names are one texture: the same name in any case, or a .tga and
// its cached .xim (a loaded texture is known under its cache's name from then on, and a
// later request for the .tga must still find it rather than load and cache it again).
bool SameTextureName(const char* a, const char* b);

bool GetTextureFileTime(const char* name, FILETIME* time);
// Stamps a file with a last-write time, its contents kept; reported when it fails.
bool SetTextureFileTime(const char* name, const FILETIME& time);
bool SameFileTime(const FILETIME& a, const FILETIME& b);

// The loading screen's note of a level file whose bit depth differs from the others.
void WarnBitDepth(const char* fileName);

// Which file the material system requests for a texture name found on the game path:
// its .xim when the .xim exists and the .tga either does not or has the same last-write
// time, else the name itself. `root` is the game path; out holds MIPNAME_SIZE bytes.
// False (out = the name itself) when neither file is found.
bool ChooseTextureFile(const char* name, const char* root, char* out);

// While one lives (they nest), ChooseTextureFile answers a name it has answered before from
// memory instead of searching and opening the files again: a level load asks for the same
// textures over and over (every landscape block's material names the detail map), and its
// files and packs do not change while it runs. Only a .xim answer is kept: a texture without
// one gets it at its first load, and the requests after that find it.
class TextureChoiceMemory {
 public:
  TextureChoiceMemory();
  ~TextureChoiceMemory();
  TextureChoiceMemory(const TextureChoiceMemory&) = delete;
  TextureChoiceMemory& operator=(const TextureChoiceMemory&) = delete;
};
