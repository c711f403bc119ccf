// Filling a texture entry's Direct3D texture, once: from its cached .xim when that is
// valid for the entry, else from the .tga with its mipmap files or with levels generated
// by resampling, after which the texture is cached as a .xim.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/TGAFile.h"
#include "D3DCore8/TextureFiles.h"
#include "D3DCore8/TextureImage.h"
#include "D3DCore8/Textures.h"
#include "D3DCore8/XimFile.h"
#include "platform/d3dx8/D3DX8.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

namespace {

bool isCompressedTexture(D3DFORMAT f) {
  return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

bool endsWith(const char* name, const char* three) {
  const std::size_t length = std::strlen(name);
  if (length < 3) return false;
  for (int i = 0; i < 3; ++i)
    if (std::tolower(static_cast<unsigned char>(name[length - 3 + i])) != three[i]) return false;
  return true;
}

std::string debugLines() {
  return std::string(D3DCore.GetDebugMaterialText()) + D3DCore.GetDebugRSMText();
}

struct FreeDeleter {
  void operator()(std::uint8_t* p) const { std::free(p); }
};
using Pixels = std::unique_ptr<std::uint8_t, FreeDeleter>;

// A level surface of a plain or cube texture, released when done.
struct SurfaceRef {
  IDirect3DSurface8* surface = nullptr;
  SurfaceRef(IDirect3DBaseTexture8* texture, bool cubeMap, std::uint32_t level, std::uint32_t face) {
    const HRESULT Err =
        cubeMap ? static_cast<IDirect3DCubeTexture8*>(texture)->GetCubeMapSurface(CubeFaceOrder[face], level, &surface)
                : static_cast<IDirect3DTexture8*>(texture)->GetSurfaceLevel(level, &surface);
    if (Err != D3D_OK) {
      D3DCore.ReportDXError(Err);
      surface = nullptr;
    }
  }
  ~SurfaceRef() {
    if (surface) surface->Release();
  }
  SurfaceRef(const SurfaceRef&) = delete;
  SurfaceRef& operator=(const SurfaceRef&) = delete;
  D3DSURFACE_DESC desc() const {
    D3DSURFACE_DESC d{};
    if (surface) surface->GetDesc(&d);
    return d;
  }
};

// A level left without its file holds zeros rather than whatever the memory held.
void clearSurface(IDirect3DSurface8* surface) {
  if (surface == nullptr) return;
  D3DSURFACE_DESC d{};
  surface->GetDesc(&d);
  D3DLOCKED_RECT locked{};
  if (surface->LockRect(&locked, nullptr, 0) != D3D_OK) return;
  const std::uint32_t rows = isCompressedTexture(d.Format) ? (d.Height + 3) / 4 : d.Height;
  std::memset(locked.pBits, 0, static_cast<std::size_t>(locked.Pitch) * rows);
  surface->UnlockRect();
}

// 8-bit indices through their palette into 4-byte pixels (blue, green, red, alpha).
Pixels expandIndices(const std::uint8_t* indices, std::uint32_t w, std::uint32_t h, const PALETTEENTRY* palette) {
  Pixels out(static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(w) * h * 4)));
  if (!out) return out;
  for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i) {
    const PALETTEENTRY& e = palette[indices[i]];
    std::uint8_t* p = out.get() + i * 4;
    p[0] = e.peBlue;
    p[1] = e.peGreen;
    p[2] = e.peRed;
    p[3] = 255;
  }
  return out;
}

// Nearest index of each destination pixel: palettised levels cannot be averaged.
std::vector<std::uint8_t> sampleIndices(const std::uint8_t* indices, std::uint32_t w, std::uint32_t h,
                                        std::uint32_t dw, std::uint32_t dh) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(dw) * dh);
  for (std::uint32_t y = 0; y < dh; ++y)
    for (std::uint32_t x = 0; x < dw; ++x)
      out[static_cast<std::size_t>(y) * dw + x] =
          indices[static_cast<std::size_t>(y * h / dh) * w + static_cast<std::size_t>(x) * w / dw];
  return out;
}

// The A8R8G8B8 record of the formats the device offers in its current mode.
TextureFormat* currentFormat8888() {
  ListMngr<TextureFormat>* list = nullptr;
  if (D3DCore.FullScreen && D3DCore.CurrentModeType)
    list = &D3DCore.CurrentModeType->TextureFormats;
  else if (D3DCore.CurrentDevice)
    list = &D3DCore.CurrentDevice->DesktopMode.TextureFormats;
  if (list == nullptr) return nullptr;
  for (TextureFormat* f = list->Head; f; f = f->Next)
    if (f->Format == D3DFMT_A8R8G8B8) return f;
  return nullptr;
}

// Converts a system-memory A8R8G8B8 surface into a compressed level.
void convertInto(IDirect3DSurface8* level, IDirect3DSurface8* source) {
  const HRESULT Err = D3DXLoadSurfaceFromSurface(level, nullptr, nullptr, source, nullptr, nullptr, D3DX_FILTER_NONE, 0);
  ASSERTMSG(Err == D3D_OK, "Failed in CopyRects to compressed texture");
}

// The .xim reader's view of the entry's texture.
class EntrySink final : public XimSink {
 public:
  EntrySink(HWTexture& entry, ::DiskTexture& disk) : entry_(entry), disk_(disk) {}
  ~EntrySink() override { Unlock(0, 0); }  // a block refused after its lock
  EntrySink(const EntrySink&) = delete;
  EntrySink& operator=(const EntrySink&) = delete;
  bool Create(std::uint32_t sizeX, const TextureShape& shape) override {
    disk_.SizeX = disk_.SizeY = sizeX;
    disk_.BitDepth = 32;
    shape_ = shape;
    if (!entry_.CreateBaseTexture()) return false;
    if (entry_.ITexture->GetLevelCount() != shape.MipLevels) {
      SafeRelease(&entry_.ITexture);
      return false;
    }
    return true;
  }
  bool Lock(std::uint32_t level, std::uint32_t face, const XimBlockShape& block, std::uint8_t** bits,
            std::size_t* pitch) override {
    surface_ = std::make_unique<SurfaceRef>(entry_.ITexture, entry_.CubeMap != 0, level, face);
    if (surface_->surface == nullptr) return false;
    const D3DSURFACE_DESC d = surface_->desc();
    if (d.Width != std::max<std::uint32_t>(1, shape_.Edge >> level)) return false;
    D3DLOCKED_RECT locked{};
    if (surface_->surface->LockRect(&locked, nullptr, 0) != D3D_OK) return false;
    locked_ = true;
    if (static_cast<std::size_t>(locked.Pitch) < block.BlockLength) return false;
    *bits = static_cast<std::uint8_t*>(locked.pBits);
    *pitch = static_cast<std::size_t>(locked.Pitch);
    return true;
  }
  void Unlock(std::uint32_t, std::uint32_t) override {
    if (locked_) surface_->surface->UnlockRect();
    locked_ = false;
    surface_.reset();
  }

 private:
  HWTexture& entry_;
  ::DiskTexture& disk_;
  TextureShape shape_;
  std::unique_ptr<SurfaceRef> surface_;
  bool locked_ = false;
};

// A texture used in two formats is loaded, and its cache rebuilt, twice: its rebuild is
// said once a run.
bool firstToSay(const char* cacheName) {
  static std::mutex lock;
  static std::set<std::string> said;
  std::string key(cacheName);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::lock_guard<std::mutex> guard(lock);
  return said.insert(key).second;
}

class TextureLoader {
 public:
  TextureLoader(Textures& tables, std::uint32_t handle, HWTexture& entry, ::DiskTexture& disk)
      : tables_(tables), handle_(handle), entry_(entry), disk_(disk) {}

  void Run() {
    const std::size_t length = std::strlen(disk_.Name);
    ASSERT_TEXT(length >= 5, "strlen(DiskTexture->Name) >= 5");
    if (length < 5) return finish(false);
    if (endsWith(disk_.Name, "xim")) {
      if (LoadXim()) return;
      // Not a usable cache: its .tga is the source. A cache found alone has none; the
      // texture then stays empty rather than ending the program in the TGA reader.
      lowerCase(disk_.Name);
      std::memcpy(disk_.Name + length - 4, ".tga", 4);
      if (!checkSourceExists()) {
        std::memcpy(disk_.Name + length - 4, ".xim", 4);  // still known under the name asked for
        return finish(false);
      }
      haveTime_ = GetTextureFileTime(disk_.Name, &sourceTime_);
      if (!haveTime_) assertFailedMsg("Failed to read texture time!", "OK", __FILE__, __LINE__);
    } else {
      ASSERT_TEXT(endsWith(disk_.Name, "tga"), "DiskTexture name ends in tga");
      checkSourceExists();
      haveTime_ = GetTextureFileTime(disk_.Name, &sourceTime_);
      if (!haveTime_)
        assertFailedMsg((std::string("Failed to read texture timestamp for\n") + disk_.Name).c_str(), "OK",
                        __FILE__, __LINE__);
    }
    if (entry_.CubeMap && !hasUpFace()) return finish(false);
    if (entry_.GenType == MGT_MANUAL) {
      LoadMipFiles();
    } else if (entry_.GenType == MGT_GENERATED) {
      LoadMipFiles();
      // Generated levels are the program's own cache: levels that do not load are made again.
      if (!whole_ || entry_.ITexture == nullptr) regenerate();
    } else {
      Generate();
    }
    if (entry_.ITexture == nullptr) return finish(false);
    finish(true);
    if (whole_ && haveTime_) WriteBack();
  }

 private:
  bool cube() const { return entry_.CubeMap != 0; }
  std::uint32_t faces() const { return cube() ? CUBEMAP_FACES : 1; }
  D3DFORMAT format() const { return entry_.Format->Format; }
  bool compressed() const { return isCompressedTexture(format()); }

  // A missing source is reported here; for a requested .tga the reader then ends the
  // program on it, as for any TGA that cannot be opened.
  bool checkSourceExists() const {
    if (CBaseFile::FileExists(disk_.Name, FILE_READ)) return true;
    const std::string message = std::string("Missing File:") + disk_.Name + debugLines();
    assertFailedMsg(message.c_str(), "CBaseFile::FileExists(DiskTexture)", __FILE__, __LINE__);
    return false;
  }

  bool hasUpFace() const {
    char buffer[MIPNAME_SIZE];
    GetMipMapFileName(disk_.Name, 0, MGT_NONE, buffer, format());
    if (std::strstr(buffer, "_up.") != nullptr) return true;
    const std::string message =
        std::string("Can't Load ") + disk_.Name + "\nas a cubemap. Invalid filename" + debugLines();
    assertFailedMsg(message.c_str(), "strstr(Buffer, \"_up.\") != NULL", __FILE__, __LINE__);
    return false;
  }

  // The entry is settled: filled (uploaded as a whole) or left empty, drawn untextured.
  void finish(bool filled) {
    entry_.Loaded = 1;
    if (!filled || entry_.ITexture == nullptr) return;
    if (cube()) {
      auto* texture = static_cast<IDirect3DCubeTexture8*>(entry_.ITexture);
      for (D3DCUBEMAP_FACES face : CubeFaceOrder) texture->AddDirtyRect(face, nullptr);
    } else {
      static_cast<IDirect3DTexture8*>(entry_.ITexture)->AddDirtyRect(nullptr);
    }
  }

  bool LoadXim() {
    CBaseFile file;
    if (!file.Open(disk_.Name, FILE_READ)) return false;
    XimRequest request;
    request.Format = format();
    request.MinMipSize = entry_.MinMipSize;
    request.MaxEdge = std::min(D3DCore.CurrentDevice->MaxTextureWidth, D3DCore.CurrentDevice->MaxTextureHeight);
    request.Faces = faces();
    PALETTEENTRY palette[256];
    XimRead result;
    const char* failedCheck = "BytesRead == 4";
    {
      EntrySink sink(entry_, disk_);
      result = ReadXim(file, request, sink, palette, &failedCheck);
    }
    if (result == XimRead::Damaged || result == XimRead::Failed) {
      const std::string message = std::string("Failed to read ") + disk_.Name + ". Try deleting this xim!!";
      assertFailedMsg(message.c_str(), failedCheck, __FILE__, __LINE__);
    }
    if (result != XimRead::Loaded) {
      // An empty cache, a foreign header or another format is no cache either: each is made
      // again from its .tga, and the terminal and the log hear it once.
      if (firstToSay(disk_.Name))
        sayAndLog((std::string("texture cache ") + disk_.Name + " does not load: making it again from its .tga").c_str());
      saidRebuilt_ = true;
      SafeRelease(&entry_.ITexture);
      disk_.SizeX = disk_.SizeY = disk_.BitDepth = 0;
      return false;
    }
    if (format() == D3DFMT_P8) tables_.AllocatePalette(handle_, palette);
    finish(true);
    return true;
  }

  // The name of a level's file, with the face's letters for a cube map.
  std::string levelFile(std::uint32_t level, std::uint32_t genType, std::uint32_t face) const {
    char name[MIPNAME_SIZE];
    GetMipMapFileName(disk_.Name, level, genType, name, format());
    if (cube()) SetCubeFaceName(name, face, level > 0);
    return name;
  }

  // The first file read makes the texture; false when it cannot be made.
  bool createFrom(std::uint32_t w, std::uint32_t h, std::uint32_t depth) {
    disk_.SizeX = w;
    disk_.SizeY = h;
    disk_.BitDepth = depth;
    return entry_.CreateBaseTexture();
  }

  void regenerate() {
    sayAndLog((std::string("generated mip-maps of ") + disk_.Name + " do not load: making them again").c_str());
    SafeRelease(&entry_.ITexture);
    disk_.SizeX = disk_.SizeY = disk_.BitDepth = 0;
    whole_ = true;
    Generate();
  }

  // Level files larger than the device allows: the texture's top level takes the first
  // file of its own size, so every level keeps its own file.
  void LoadMipFiles() {
    std::uint32_t levels = 1;
    std::uint32_t previousDepth = 0;
    std::uint32_t skip = 0;  // files above the texture's top level
    for (std::uint32_t level = 0; level < levels; ++level) {
      for (std::uint32_t face = 0; face < faces(); ++face) {
        const std::string file = levelFile(level + skip, entry_.GenType, face);
        // A generated level that is gone is made again by the caller, never a fatal stop.
        if (entry_.GenType == MGT_GENERATED && !CBaseFile::FileExists(file.c_str(), FILE_READ)) {
          whole_ = false;
          return;
        }
        std::uint8_t* memory = nullptr;
        IDirect3DSurface8* loaded = nullptr;
        std::uint32_t w = 0, h = 0;
        PALETTEENTRY palette[256];
        const std::uint32_t depth = compressed() ? LoadTGA(file.c_str(), true, nullptr, &loaded, &w, &h, nullptr,
                                                           entry_.IgnoreAlpha != 0)
                                                 : LoadTGA(file.c_str(), false, &memory, nullptr, &w, &h, palette,
                                                           entry_.IgnoreAlpha != 0);
        Pixels image(memory);
        if (depth == 0) {
          whole_ = false;
          if (entry_.ITexture == nullptr) return;  // the base image itself was refused
          SurfaceRef target(entry_.ITexture, cube(), level, face);
          clearSurface(target.surface);
          continue;
        }
        if (entry_.ITexture == nullptr) {
          if (!createFrom(w, h, depth)) {
            if (loaded) loaded->Release();
            return;
          }
          levels = entry_.ITexture->GetLevelCount();
          const D3DSURFACE_DESC top = SurfaceRef(entry_.ITexture, cube(), 0, 0).desc();
          while (top.Width != 0 && (w >> skip) > top.Width) ++skip;
          if (skip > 0) {
            if (loaded) loaded->Release();
            previousDepth = depth;
            --face;  // this face again, from the file of the top level's size
            continue;
          }
        } else if (depth != previousDepth) {
          WarnBitDepth(file.c_str());
        }
        previousDepth = depth;
        const std::uint32_t expectX = std::max<std::uint32_t>(1, disk_.SizeX >> (level + skip));
        const std::uint32_t expectY = std::max<std::uint32_t>(1, disk_.SizeY >> (level + skip));
        SurfaceRef target(entry_.ITexture, cube(), level, face);
        if (target.surface == nullptr) {
          if (loaded) loaded->Release();
          continue;
        }
        if (compressed()) {
          const bool sameSize = w == expectX && h == expectY;
          if (!sameSize) {
            const std::string message = "Mip-map size mismatch\nFile:" + file + debugLines() +
                                        "\nDelete these mip-maps and try again";
            if (w != expectX) assertFailedMsg(message.c_str(), "ActSizeX == SizeX", __FILE__, __LINE__);
            if (h != expectY) assertFailedMsg(message.c_str(), "ActSizeY == SizeY", __FILE__, __LINE__);
          }
          const D3DSURFACE_DESC d = target.desc();
          if (d.Width == w && d.Height == h)
            convertInto(target.surface, loaded);
          else
            clearSurface(target.surface);
          loaded->Release();
          continue;
        }
        if (w != expectX || h != expectY)
          ASSERTMSG(false, (std::string("Mip-map size mis-match for ") + file).c_str());
        copyInto(target.surface, image.get(), w, h, depth, palette);
      }
    }
  }

  // Writes one loaded image into a level of a non-compressed texture.
  void copyInto(IDirect3DSurface8* surface, const std::uint8_t* pixels, std::uint32_t w, std::uint32_t h,
                std::uint32_t depth, const PALETTEENTRY* palette) {
    if (depth == 8 && format() == D3DFMT_P8) {
      tables_.AllocatePalette(handle_, palette);
      CopyImageToSurface(pixels, w, h, entry_.Format, surface);
    } else if (depth == 8) {
      Pixels expanded = expandIndices(pixels, w, h, palette);
      if (expanded) CopyImageToSurface(expanded.get(), w, h, entry_.Format, surface);
    } else if (format() == D3DFMT_P8) {
      WarnBitDepth(disk_.Name);  // true colour cannot fill a palettised texture
      clearSurface(surface);
    } else {
      CopyImageToSurface(pixels, w, h, entry_.Format, surface);
    }
  }

  void Generate() {
    std::uint32_t srcX = 0, srcY = 0, halvings = 0;
    for (std::uint32_t face = 0; face < faces(); ++face) {
      const std::string file = levelFile(0, MGT_NONE, face);
      std::uint8_t* memory = nullptr;
      std::uint32_t w = 0, h = 0;
      PALETTEENTRY palette[256];
      const std::uint32_t depth =
          LoadTGA(file.c_str(), false, &memory, nullptr, &w, &h, palette, entry_.IgnoreAlpha != 0);
      Pixels image(memory);
      if (depth == 0) {
        whole_ = false;
        if (entry_.ITexture == nullptr) return;
        for (std::uint32_t level = 0; level < entry_.ITexture->GetLevelCount(); ++level) {
          SurfaceRef target(entry_.ITexture, cube(), level, face);
          clearSurface(target.surface);
        }
        continue;
      }
      if (entry_.ITexture == nullptr) {
        srcX = w;
        srcY = h;
        const std::uint32_t maxW = D3DCore.CurrentDevice->MaxTextureWidth;
        const std::uint32_t maxH = D3DCore.CurrentDevice->MaxTextureHeight;
        for (std::uint32_t x = w, y = h; x > maxW || y > maxH; x /= 2, y /= 2) ++halvings;
        if (!createFrom(w, h, depth)) return;
      } else {
        ASSERT_TEXT(w == srcX, "ActSizeX == SrceX");
        ASSERT_TEXT(h == srcY, "ActSizeY == SrceY");
        if (depth != disk_.BitDepth) WarnBitDepth(file.c_str());
      }
      if (depth == 8 && format() == D3DFMT_P8) {
        tables_.AllocatePalette(handle_, palette);
        GenerateIndexLevels(image.get(), w, h, face);
        continue;
      }
      if (depth == 8) image = expandIndices(image.get(), w, h, palette);
      if (!image || format() == D3DFMT_P8) {
        if (format() == D3DFMT_P8) WarnBitDepth(file.c_str());
        whole_ = false;
        continue;
      }
      GenerateLevels(image.get(), w, h, face, halvings);
    }
  }

  void GenerateIndexLevels(const std::uint8_t* indices, std::uint32_t w, std::uint32_t h, std::uint32_t face) {
    for (std::uint32_t level = 0; level < entry_.ITexture->GetLevelCount(); ++level) {
      SurfaceRef target(entry_.ITexture, cube(), level, face);
      if (target.surface == nullptr) continue;
      const D3DSURFACE_DESC d = target.desc();
      if (d.Width == w && d.Height == h) {
        CopyImageToSurface(indices, w, h, entry_.Format, target.surface);
        continue;
      }
      const std::vector<std::uint8_t> sampled = sampleIndices(indices, w, h, d.Width, d.Height);
      CopyImageToSurface(sampled.data(), d.Width, d.Height, entry_.Format, target.surface);
    }
  }

  void GenerateLevels(const std::uint8_t* source, std::uint32_t w, std::uint32_t h, std::uint32_t face,
                      std::uint32_t halvings) {
    const std::uint32_t saveDepth = disk_.BitDepth == 24 ? 24 : 32;
    for (std::uint32_t level = 0; level < entry_.ITexture->GetLevelCount(); ++level) {
      SurfaceRef target(entry_.ITexture, cube(), level, face);
      if (target.surface == nullptr) continue;
      const D3DSURFACE_DESC d = target.desc();
      const std::uint8_t* pixels = source;
      std::vector<std::uint8_t> scaled;
      if (d.Width != w || d.Height != h) {
        scaled.resize(static_cast<std::size_t>(d.Width) * d.Height * 4);
        ScaleImage(source, scaled.data(), w, h, d.Width, d.Height);
        pixels = scaled.data();
        const std::string file = levelFile(halvings + level, MGT_GENERATED, face);
        // Only a whole file is stamped: a stamped file is trusted as the level from now on.
        if (SaveTGA(file.c_str(), pixels, d.Width, d.Height, saveDepth) == 0 && haveTime_)
          SetTextureFileTime(file.c_str(), sourceTime_);
      }
      if (compressed())
        ConvertLevel(pixels, d.Width, d.Height, target.surface);
      else
        CopyImageToSurface(pixels, d.Width, d.Height, entry_.Format, target.surface);
    }
  }

  void ConvertLevel(const std::uint8_t* pixels, std::uint32_t w, std::uint32_t h, IDirect3DSurface8* level) {
    TextureFormat* Temp8888 = currentFormat8888();
    ASSERT(Temp8888 != NULL);
    IDirect3DSurface8* temporary = nullptr;
    if (Temp8888 == nullptr ||
        DXInterface.ID3DDevice->CreateImageSurface(w, h, D3DFMT_A8R8G8B8, &temporary) != D3D_OK) {
      whole_ = false;
      return;
    }
    CopyImageToSurface(pixels, w, h, Temp8888, temporary);
    convertInto(level, temporary);
    temporary->Release();
  }

  void WriteBack() {
    char ximName[MIPNAME_SIZE];
    GetMipMapFileName(disk_.Name, 0, MGT_XIM, ximName, format());
    ASSERT_TEXT(std::strlen(ximName) == std::strlen(disk_.Name), "strlen(SaveBaseTex->Name) == strlen(SaveName)");
    if (std::strlen(ximName) != std::strlen(disk_.Name)) return;
    const PALETTEENTRY* palette = entry_.Palette >= 0 ? tables_.Palettes[entry_.Palette] : nullptr;
    // A cache there already was passed over (not of its .tga's time, or not loading): it is
    // made again, and said once; a missing one is made as on a first start, without a word.
    if (!saidRebuilt_ && CBaseFile::FileExists(ximName, FILE_NOPACK) && firstToSay(ximName))
      sayAndLog((std::string("texture cache ") + ximName + " is not its .tga's: making it again").c_str());
    if (!WriteXim(ximName, format(), disk_.SizeX, entry_.ITexture, cube(), palette, sourceTime_)) return;
    // Known under the cache's name from now on, as the material system will ask for it.
    std::memcpy(disk_.Name, ximName, std::strlen(ximName));
  }

  bool saidRebuilt_ = false;  // the cache's rebuild has been said
  Textures& tables_;
  std::uint32_t handle_;
  HWTexture& entry_;
  ::DiskTexture& disk_;
  FILETIME sourceTime_{};
  bool haveTime_ = false;
  bool whole_ = true;  // every level came from a file that could be read
};

}  // namespace

bool Textures::LoadTexture(std::uint32_t Handle) {
  HWTexture* entry = GetHWTexture(Handle);
  ASSERT_TEXT(entry != nullptr, "HWTexture[Handle].RefCount != 0");
  if (entry == nullptr || entry->Loaded) return true;
  ::DiskTexture* disk = GetDiskTexture(entry->DiskTexture);
  if (disk == nullptr || disk->Name == nullptr || entry->Format == nullptr || D3DCore.CurrentDevice == nullptr)
    return true;
  TextureLoader loader(*this, Handle, *entry, *disk);
  loader.Run();
  return true;
}
