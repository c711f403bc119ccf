/*
 * Reads and writes the .xim texture cache. ReadXim goes over the file twice: the first pass checks
 * the block headers against the shape that PlanTextureShape gives for the source size, and the
 * second copies the rows into memory supplied by the XimSink, so a file that does not fit is
 * refused before a texture exists. WriteXim goes the other way, locking the levels through
 * LevelSurface and writing them to a temporary file that takes the final name once complete. Both
 * sides take their row sizes from XimShapeFor and so agree on the layout.
 */
#include "D3DCore8/XimFile.h"

#include "D3DCore8/TextureFiles.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "winfile/BaseFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool isCompressedFormat(D3DFORMAT f) {
  return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

// Width of a level in the file's terms: halved per level, never below 4 when compressed.
std::uint32_t levelWidth(D3DFORMAT format, std::uint32_t edge, std::uint32_t level) {
  // For an edge of 256, level 7 is 2 wide; a compressed format counts it as 4, one whole block,
  // since XimShapeFor would otherwise divide it down to no rows.
  const std::uint32_t w = std::max<std::uint32_t>(1, edge >> level);
  return isCompressedFormat(format) ? std::max<std::uint32_t>(4, w) : w;
}

std::uint32_t u32At(const std::uint8_t* b) {
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

bool ximFileReadExactly(CBaseFile& file, void* buffer, std::uint64_t count) {
  std::uint32_t got = 0;
  // A short read counts as a failure even when Read reports success; a count of 0 succeeds without
  // touching the file.
  return count == 0 || (file.Read(buffer, static_cast<std::uint32_t>(count), &got) && got == count);
}

bool writeExactly(CBaseFile& file, const void* buffer, std::uint32_t count) {
  std::uint32_t written = 0;
  return file.Write(buffer, count, &written) && written == count;
}

// Reads one block's rows into memory at `pitch`; one read when the rows are packed.
bool readRows(CBaseFile& file, const XimBlockShape& shape, std::uint8_t* bits, std::size_t pitch) {
  // Rows further apart in memory than in the file are read one at a time, so the padding between
  // them is stepped over.
  if (pitch == shape.BlockLength)
    return ximFileReadExactly(file, bits, std::uint64_t{shape.BlockLength} * shape.XBlocks);
  for (std::uint32_t row = 0; row < shape.XBlocks; ++row)
    if (!ximFileReadExactly(file, bits + row * pitch, shape.BlockLength)) return false;
  return true;
}

}  // namespace

// Levels are square, so the width alone gives the row count. Compressed formats count rows of 4 x
// 4 blocks: DXT1 takes 8 bytes a block, so a width of 64 gives 16 blocks of 8 bytes, 128 in a row,
// and 16 rows; DXT3 takes 16 bytes a block and gives 256. An unknown format leaves *shape as it
// was.
bool XimShapeFor(D3DFORMAT format, std::uint32_t w, XimBlockShape* shape) {
  switch (format) {
    case D3DFMT_R8G8B8: *shape = {3 * w, w}; return true;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: *shape = {4 * w, w}; return true;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4: *shape = {2 * w, w}; return true;
    case D3DFMT_P8: *shape = {w, w}; return true;
    case D3DFMT_DXT1: *shape = {2 * w, w / 4}; return true;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: *shape = {4 * w, w / 4}; return true;
    default: return false;
  }
}

// The code does not identify a format by itself: R8G8B8 and P8 both give 0, and DXT2 and DXT3
// share 14. ReadXim therefore compares the Direct3D format in the header and passes over the code.
bool XimFormatCode(D3DFORMAT format, std::uint32_t* code) {
  switch (format) {
    case D3DFMT_R8G8B8: *code = 0; return true;
    case D3DFMT_A8R8G8B8: *code = 6; return true;
    case D3DFMT_X8R8G8B8: *code = 7; return true;
    case D3DFMT_R5G6B5: *code = 5; return true;
    case D3DFMT_X1R5G5B5: *code = 3; return true;
    case D3DFMT_A1R5G5B5: *code = 2; return true;
    case D3DFMT_A4R4G4B4: *code = 4; return true;
    case D3DFMT_P8: *code = 0; return true;
    case D3DFMT_DXT1: *code = 12; return true;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3: *code = 14; return true;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: *code = 15; return true;
    default: return false;
  }
}

XimRead ReadXim(CBaseFile& file, const XimRequest& request, XimSink& sink, PALETTEENTRY* palette,
                const char** failedCheck) {
  const auto damaged = [failedCheck](const char* check, XimRead result = XimRead::Damaged) {
    if (failedCheck) *failedCheck = check;
    return result;
  };
  std::uint8_t head[XIM_HEADER_SIZE];
  if (!ximFileReadExactly(file, head, sizeof head)) return XimRead::Invalid;
  if (u32At(head) != XIM_MAGIC || u32At(head + 4) != static_cast<std::uint32_t>(request.Format))
    return XimRead::Invalid;
  XimBlockShape first;
  if (!XimShapeFor(request.Format, 1, &first)) return XimRead::Invalid;

  // The first block names the source size; the texture's shape, and so every block that
  // must follow, comes from it.
  std::uint8_t firstBlock[XIM_BLOCK_HEADER_SIZE];
  if (!ximFileReadExactly(file, firstBlock, sizeof firstBlock)) return damaged("BytesRead == 4");
  const std::uint32_t sourceSize = u32At(firstBlock);
  if (sourceSize == 0 || sourceSize > XIM_MAX_SOURCE || u32At(firstBlock + 4) != sourceSize)
    return damaged("XimY == SrceY");
  // PlanTextureShape takes the minimum by pointer, so it gets a copy and the request stays as it
  // is.
  std::int32_t minMip = request.MinMipSize;
  const TextureShape shape = PlanTextureShape(sourceSize, &minMip, request.MaxEdge);
  const std::uint32_t faces = request.Faces;

  // First pass: reads the headers and steps over the rows. A DXT1 level 256 wide has 64 rows of
  // 512 bytes, so its block moves offset from 12 to 12 + 16 + 32768 = 32796.
  std::uint64_t offset = XIM_HEADER_SIZE;
  for (std::uint32_t level = 0; level < shape.MipLevels; ++level) {
    XimBlockShape block;
    XimShapeFor(request.Format, levelWidth(request.Format, shape.Edge, level), &block);
    for (std::uint32_t face = 0; face < faces; ++face) {
      std::uint8_t bh[XIM_BLOCK_HEADER_SIZE];
      // Seek takes a signed 32-bit position, so an offset beyond INT32_MAX must be refused before
      // the cast.
      if (offset + XIM_BLOCK_HEADER_SIZE > file.GetSize() || offset > INT32_MAX || !file.Seek(0, static_cast<std::int32_t>(offset)) ||
          !ximFileReadExactly(file, bh, sizeof bh))
        return damaged("BytesRead == 4");
      if (u32At(bh) != sourceSize) return damaged("XimX == SrceX");
      if (u32At(bh + 4) != sourceSize) return damaged("XimY == SrceY");
      if (u32At(bh + 8) != block.BlockLength || u32At(bh + 12) != block.XBlocks)
        return damaged("BytesRead == XBlockLength * XBlocks");
      offset += XIM_BLOCK_HEADER_SIZE + std::uint64_t{block.BlockLength} * block.XBlocks;
    }
  }
  // Within the loop, reading the next header shows that the rows before it are present; the last
  // block has no next header, so its end is tested here.
  if (offset > file.GetSize()) return damaged("BytesRead == XBlockLength * XBlocks");
  // The palette follows the last block read; whatever comes after it is not ours.
  if (request.Format == D3DFMT_P8 && offset + 256 * 4 > file.GetSize()) return damaged("BytesRead == 256 * 4");

  if (!sink.Create(sourceSize, shape)) return XimRead::Invalid;
  offset = XIM_HEADER_SIZE;
  for (std::uint32_t level = 0; level < shape.MipLevels; ++level) {
    XimBlockShape block;
    XimShapeFor(request.Format, levelWidth(request.Format, shape.Edge, level), &block);
    for (std::uint32_t face = 0; face < faces; ++face) {
      offset += XIM_BLOCK_HEADER_SIZE;
      std::uint8_t* bits = nullptr;
      std::size_t pitch = 0;
      // Seek comes first: if it fails, Lock is not called and nothing is left locked.
      if (!file.Seek(0, static_cast<std::int32_t>(offset)) || !sink.Lock(level, face, block, &bits, &pitch))
        return damaged("BytesRead == XBlockLength * XBlocks", XimRead::Failed);
      const bool read = readRows(file, block, bits, pitch);
      // Unlocked before the result is looked at, so a failed read does not leave the level locked.
      sink.Unlock(level, face);
      if (!read) return damaged("BytesRead == XBlockLength * XBlocks", XimRead::Failed);
      offset += std::uint64_t{block.BlockLength} * block.XBlocks;
    }
  }
  if (request.Format == D3DFMT_P8) {
    // The last row read leaves the file at the palette, so no Seek is needed. The entries are read
    // even without a palette to fill, so a file cut off here still gives Failed.
    std::uint8_t entries[256 * 4];
    if (!ximFileReadExactly(file, entries, sizeof entries)) return damaged("BytesRead == 256 * 4", XimRead::Failed);
    if (palette)
      for (int i = 0; i < 256; ++i)
        palette[i] = PALETTEENTRY{entries[i * 4], entries[i * 4 + 1], entries[i * 4 + 2], entries[i * 4 + 3]};
  }
  return XimRead::Loaded;
}

namespace {

// One level of one face, locked for reading, released when done.
class LevelSurface {
 public:
  // A level that cannot be fetched or locked leaves locked_ false, so locked() is the one thing to
  // test before using row() or pitch().
  LevelSurface(IDirect3DBaseTexture8* texture, bool cubeMap, std::uint32_t level, std::uint32_t face) {
    HRESULT Err = cubeMap ? static_cast<IDirect3DCubeTexture8*>(texture)->GetCubeMapSurface(CubeFaceOrder[face], level,
                                                                                            &surface_)
                          : static_cast<IDirect3DTexture8*>(texture)->GetSurfaceLevel(level, &surface_);
    if (Err != D3D_OK) {
      surface_ = nullptr;
      return;
    }
    surface_->GetDesc(&desc_);
    locked_ = surface_->LockRect(&rect_, nullptr, D3DLOCK_READONLY) == D3D_OK;
  }
  ~LevelSurface() {
    if (locked_) surface_->UnlockRect();
    if (surface_) surface_->Release();
  }
  LevelSurface(const LevelSurface&) = delete;
  LevelSurface& operator=(const LevelSurface&) = delete;

  bool locked() const { return locked_; }
  const std::uint8_t* row(std::uint32_t y) const {
    return static_cast<const std::uint8_t*>(rect_.pBits) + static_cast<std::size_t>(y) * rect_.Pitch;
  }
  std::uint32_t width() const { return desc_.Width; }
  std::size_t pitch() const { return static_cast<std::size_t>(rect_.Pitch); }

 private:
  IDirect3DSurface8* surface_ = nullptr;
  D3DSURFACE_DESC desc_{};
  D3DLOCKED_RECT rect_{};
  bool locked_ = false;
};

bool writeBlocks(CBaseFile& file, D3DFORMAT format, std::uint32_t sourceSize, IDirect3DBaseTexture8* texture,
                 bool cubeMap, const PALETTEENTRY* palette) {
  std::uint32_t code = 0;
  XimFormatCode(format, &code);
  const std::uint32_t header[3] = {XIM_MAGIC, static_cast<std::uint32_t>(format), code};
  for (std::uint32_t word : header)
    if (!file.WriteU32(word)) return false;
  const std::uint32_t levels = texture->GetLevelCount();
  const std::uint32_t faces = cubeMap ? CUBEMAP_FACES : 1;
  for (std::uint32_t level = 0; level < levels; ++level) {
    for (std::uint32_t face = 0; face < faces; ++face) {
      // Lives for one pass of the loop, so continue and the early returns also unlock and release
      // it.
      LevelSurface surface(texture, cubeMap, level, face);
      if (!surface.locked()) return false;
      XimBlockShape block;
      // Small compressed levels may report a width of 1 or 2; raising it to 4 gives the same
      // header values that ReadXim expects through levelWidth.
      const std::uint32_t w = isCompressedFormat(format) ? std::max<std::uint32_t>(4, surface.width()) : surface.width();
      XimShapeFor(format, w, &block);
      if (surface.pitch() < block.BlockLength) return false;
      const std::uint32_t words[4] = {sourceSize, sourceSize, block.BlockLength, block.XBlocks};
      for (std::uint32_t word : words)
        if (!file.WriteU32(word)) return false;
      if (surface.pitch() == block.BlockLength) {
        if (!writeExactly(file, surface.row(0), block.BlockLength * block.XBlocks)) return false;
        continue;
      }
      for (std::uint32_t row = 0; row < block.XBlocks; ++row)
        if (!writeExactly(file, surface.row(row), block.BlockLength)) return false;
    }
  }
  if (format == D3DFMT_P8) {
    std::uint8_t entries[256 * 4];
    for (int i = 0; i < 256; ++i) {
      // Without a palette the colours are written as 0. Alpha is 255 in either case; peFlags is
      // not used.
      entries[i * 4] = palette ? palette[i].peRed : 0;
      entries[i * 4 + 1] = palette ? palette[i].peGreen : 0;
      entries[i * 4 + 2] = palette ? palette[i].peBlue : 0;
      entries[i * 4 + 3] = 255;
    }
    if (!writeExactly(file, entries, sizeof entries)) return false;
  }
  return true;
}

}  // namespace

bool WriteXim(const char* name, D3DFORMAT format, std::uint32_t sourceSize, IDirect3DBaseTexture8* texture,
              bool cubeMap, const PALETTEENTRY* palette, const FILETIME& stamp) {
  std::uint32_t code = 0;
  if (!XimFormatCode(format, &code)) {
    ASSERTMSG(false, "Invalid texture format");
    ASSERTMSG(false, "Can't save xim file: texture format unexpected");
    return false;
  }
  // Written beside the cache under a name of the same length, so that a cache is only
  // ever whole: a reader never meets a half-written .xim.
  std::string temporary(name);
  // "wall.xim" is written as "wall.xi~" in the same folder.
  if (temporary.size() >= 1) temporary.back() = '~';
  std::string message = std::string("Failed to write to <") + name + ">\nFile Read Only?";
  {
    CBaseFile file;
    const bool FileOK = file.Open(temporary.c_str(), FILE_WRITE | FILE_NOPACK);
    ASSERTMSG(FileOK, message.c_str());
    if (!FileOK) return false;
    const bool written = writeBlocks(file, format, sourceSize, texture, cubeMap, palette);
    // Closed first, as Windows usually refuses to delete or rename an open file.
    file.Close();
    if (!written) {
      // Taken before DeleteFileA, which may set another error.
      const DWORD error = GetLastError();
      DeleteFileA(temporary.c_str());
      assertFailedMsg(message.c_str(), "Written == BlockLength", __FILE__, __LINE__);
      // The texture is drawn from its source; the next start tries the cache again.
      sayAndLog((std::string("texture cache ") + name + " could not be written" +
                 (error == ERROR_DISK_FULL ? ": the disk is full" : ""))
                    .c_str());
      return false;
    }
  }
  FileMemory::Forget(name);
  // Stamped before the rename, so the file has its final time as soon as it carries the final
  // name.
  if (!SetTextureFileTime(temporary.c_str(), stamp) ||
      !MoveFileExA(temporary.c_str(), name, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temporary.c_str());
    assertFailedMsg(message.c_str(), "MoveFileEx", __FILE__, __LINE__);
    return false;
  }
  return true;
}
