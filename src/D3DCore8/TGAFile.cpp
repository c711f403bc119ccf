/*
 * Reads uncompressed TGA images into a heap block or a Direct3D surface, and writes 4-byte pixels
 * back out as TGA. Loading parses the 18-byte header, checks it against the file size, moves past
 * the image ID and any colour map, then reads all pixels at once and puts the rows top first. The
 * header check has to come before the pixel steps, because their sizes and row arithmetic rely on
 * a supported depth and nonzero dimensions. Saving goes the other way, writing the bottom row
 * first.
 */
#include "D3DCore8/TGAFile.h"

#include "DXSetup8/DXSetup.h"

#include "platform/win32/PathMap.h"
#include "platform/win32/RegularFile.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "winfile/BaseFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// TGA stores 16-bit fields low byte first: bytes 0x40, 0x01 give 0x0140, which is 320.
std::uint16_t u16At(const std::uint8_t* b) { return static_cast<std::uint16_t>(b[0] | b[1] << 8); }

void report(const char* expression, const std::string& message) {
  assertFailedMsg(message.c_str(), expression, __FILE__, __LINE__);
}

// Destination rows are top first; the file's first row is the bottom one unless the
// descriptor says otherwise.
std::uint32_t destRow(const TGAHeader& h, std::uint32_t fileRow) {
  // In a bottom-first image of height 4, file row 0 lands in row 3 and file row 3 in row 0. Height
  // must not be 0, or the subtraction wraps.
  return h.TopFirst() ? fileRow : h.Height - 1u - fileRow;
}

// One file row into 4-byte pixels.
void expandRow(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, std::uint32_t bitDepth,
               bool forceOpaque) {
  // File and memory share the blue, green, red, alpha order, so the row is copied whole and only
  // alpha may need overwriting.
  if (bitDepth == 32) {
    std::memcpy(out, in, static_cast<std::size_t>(width) * 4);
    if (forceOpaque)
      for (std::uint32_t x = 0; x < width; ++x) out[x * 4 + 3] = 255;
    return;
  }
  // A 24-bit file has no alpha, so each pixel becomes opaque whatever forceOpaque says.
  for (std::uint32_t x = 0; x < width; ++x) {
    out[x * 4 + 0] = in[x * 3 + 0];
    out[x * 4 + 1] = in[x * 3 + 1];
    out[x * 4 + 2] = in[x * 3 + 2];
    out[x * 4 + 3] = 255;
  }
}

// Copies the pixel data (as read from the file) into rows of the destination.
void copyPixels(const TGAHeader& h, const std::uint8_t* data, std::uint8_t* dest, std::size_t pitch,
                bool forceOpaque) {
  // File rows are packed without padding, while the destination advances by pitch, which may be
  // larger for a surface.
  const std::size_t lineLen = static_cast<std::size_t>(h.Width) * (h.BitDepth / 8);
  for (std::uint32_t row = 0; row < h.Height; ++row) {
    const std::uint8_t* in = data + row * lineLen;
    std::uint8_t* out = dest + destRow(h, row) * pitch;
    if (h.ImageType == 1)
      std::memcpy(out, in, h.Width);
    else
      expandRow(in, out, h.Width, h.BitDepth, forceOpaque);
  }
}

// 32-bit pixels read straight into their destination: rows are put in order in place.
void flipRowsInPlace(std::uint8_t* pixels, std::uint32_t height, std::size_t pitch) {
  // Swaps rows from the outside in through one spare row; with an odd height the middle row stays
  // put. Height must be at least 1, since height - 1 would wrap at 0.
  std::vector<std::uint8_t> spare(pitch);
  for (std::uint32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::memcpy(spare.data(), pixels + top * pitch, pitch);
    std::memcpy(pixels + top * pitch, pixels + bottom * pitch, pitch);
    std::memcpy(pixels + bottom * pitch, spare.data(), pitch);
  }
}

// A short read counts as failure. The result is compared with the full 64-bit count, so a count
// too large for the 32-bit request fails instead of passing as a partial read.
bool readExactly(CBaseFile& file, void* buffer, std::uint64_t count) {
  std::uint32_t got = 0;
  if (count == 0) return true;
  return file.Read(buffer, static_cast<std::uint32_t>(count), &got) && got == count;
}

}  // namespace

TGAHeader ParseTGAHeader(const std::uint8_t b[TGA_HEADER_SIZE]) {
  TGAHeader h;
  h.IdentificationChars = b[0];
  h.ColourMapType = b[1];
  h.ImageType = b[2];
  h.ColourMapStart = u16At(b + 3);
  h.ColourMapLength = u16At(b + 5);
  h.ColourMapBits = b[7];
  h.XOrigin = u16At(b + 8);
  h.YOrigin = u16At(b + 10);
  h.Width = u16At(b + 12);
  h.Height = u16At(b + 14);
  h.BitDepth = b[16];
  h.Descriptor = b[17];
  return h;
}

// With a 10-byte image ID, a type-1 file gives 18 + 10 + 768 = 796. For a true-colour file with a
// colour map, entry bits round up to whole bytes, so 15-bit entries take 2 bytes each.
std::uint64_t TGAPixelOffset(const TGAHeader& h) {
  std::uint64_t offset = TGA_HEADER_SIZE + std::uint64_t{h.IdentificationChars};
  if (h.ImageType == 1)
    offset += TGA_PALETTE_BYTES;  // always 256 entries, whatever the colour-map fields say
  else if (h.ColourMapType != 0)
    offset += std::uint64_t{h.ColourMapLength} * ((h.ColourMapBits + 7u) / 8u);
  return offset;
}

// Widening Width first makes the whole product 64-bit; 65535 x 65535 x 4 would overflow 32 bits.
std::uint64_t TGAPixelBytes(const TGAHeader& h) {
  return std::uint64_t{h.Width} * h.Height * (h.BitDepth / 8u);
}

// The tests run in order and the first failure wins. Size comes last, once the depth is known: a
// 320 x 200, 24-bit file without ID or map needs 18 + 192000 = 192018 bytes. Longer files pass, so
// trailing data is allowed. The returned faults are static and must not be freed.
const TGAFault* TGAHeaderFault(const TGAHeader& h, std::uint64_t fileSize) {
  static const TGAFault type{"TGAHeader.ImageType == 1 || TGAHeader.ImageType == 2", "Non-supported TGA format"};
  static const TGAFault depth8{"TGAHeader.BitDepth == 8", "Colour-mapped TGA is not 8 bits deep"};
  static const TGAFault depthTrue{"TGAHeader.BitDepth == 24 || TGAHeader.BitDepth == 32",
                                  "True-colour TGA is not 24 or 32 bits deep"};
  static const TGAFault interleave{"TGAHeader.Interleave == 0", "Interleaved TGA rows are not supported"};
  static const TGAFault empty{"TGAHeader.Width != 0 && TGAHeader.Height != 0", "TGA image has no pixels"};
  static const TGAFault shortFile{"FileSize >= PixelOffset + PixelBytes", "TGA file is shorter than its header says"};
  if (h.ImageType != 1 && h.ImageType != 2) return &type;
  if (h.ImageType == 1 && h.BitDepth != 8) return &depth8;
  if (h.ImageType == 2 && h.BitDepth != 24 && h.BitDepth != 32) return &depthTrue;
  if (h.Interleave() != 0) return &interleave;
  if (h.Width == 0 || h.Height == 0) return &empty;
  if (fileSize < TGAPixelOffset(h) + TGAPixelBytes(h)) return &shortFile;
  return nullptr;
}

std::uint32_t LoadTGA(const char* name, bool toSurface, std::uint8_t** memory, IDirect3DSurface8** surface,
                      std::uint32_t* SizeX, std::uint32_t* SizeY, PALETTEENTRY* palette, bool forceOpaque) {
  // Outputs are cleared first, so every early return leaves null pointers and zero sizes.
  if (memory) *memory = nullptr;
  if (surface) *surface = nullptr;
  *SizeX = *SizeY = 0;

  CBaseFile file;
  if (!file.Open(name, FILE_READ)) {
    char message[400];
    std::snprintf(message, sizeof message, "Can't open file %s", name);
    report("false", message);
    fatalStop(message, FatalLog::alreadyWritten);  // the assertion logged it
  }

  std::uint8_t raw[TGA_HEADER_SIZE];
  if (!readExactly(file, raw, TGA_HEADER_SIZE)) {
    report("BytesRead == sizeof(tgaheader)", std::string("TGA file is shorter than its header\n") + name);
    return 0;
  }
  const TGAHeader h = ParseTGAHeader(raw);
  // Past this point the file was found long enough for its pixels, which keeps the allocations
  // below in proportion to its real size.
  if (const TGAFault* fault = TGAHeaderFault(h, file.GetSize())) {
    report(fault->expression, std::string(fault->text) + "\n" + name);
    return 0;
  }
  // A colour-map type that disagrees with the image type is only asserted; it does not refuse the
  // file.
  if (h.ImageType == 1) ASSERT_TEXT(h.ColourMapType == 1, "TGAHeader.ColourMapType == 1");
  if (h.ImageType == 2) ASSERT_TEXT(h.ColourMapType == 0, "TGAHeader.ColourMapType == 0");

  // The image ID (and a true-colour file's colour map) lies between header and pixels.
  if (h.IdentificationChars != 0) file.Seek(1, h.IdentificationChars);
  if (h.ImageType == 1) {
    // The palette is read even when the caller passes none, because that also moves the file
    // position on to the pixels.
    std::uint8_t bgr[TGA_PALETTE_BYTES];
    if (!readExactly(file, bgr, TGA_PALETTE_BYTES)) {
      report("BytesRead == 768", std::string("Failed to read TGA palette\n") + name);
      return 0;
    }
    // File entries are blue, green, red, while PALETTEENTRY starts with red, hence the reversed
    // indices.
    if (palette)
      for (int i = 0; i < 256; ++i) palette[i] = PALETTEENTRY{bgr[i * 3 + 2], bgr[i * 3 + 1], bgr[i * 3], 255};
  } else if (h.ColourMapType != 0) {
    // TGAPixelOffset counts from the start of the file and already includes the image ID, so this
    // seek does not depend on the skip above.
    file.Seek(0, static_cast<std::int32_t>(TGAPixelOffset(h)));
  }
  *SizeX = h.Width;
  *SizeY = h.Height;

  const std::uint32_t destBytes = h.ImageType == 1 ? 1 : 4;
  const std::uint64_t pixelBytes = TGAPixelBytes(h);
  // Shared by the pixel reads. It undoes the sizes set just above; the heap path frees its block
  // before calling it.
  auto refuseRead = [&]() {
    report("BytesRead == (unsigned long) LineLen", std::string("Failed to read TGA pixels\n") + name);
    *SizeX = *SizeY = 0;
    return 0u;
  };

  if (!toSurface) {
    const std::size_t pitch = static_cast<std::size_t>(h.Width) * destBytes;
    auto* dest = static_cast<std::uint8_t*>(std::malloc(pitch * h.Height));
    ASSERT_TEXT(dest != nullptr, "MemData");
    if (!dest) {
      *SizeX = *SizeY = 0;
      return 0;
    }
    if (h.BitDepth == 32 || h.ImageType == 1) {
      // Same width in file and memory: read in place, then order the rows.
      if (!readExactly(file, dest, pixelBytes)) {
        std::free(dest);
        return refuseRead();
      }
      // Only bottom-first files need reordering here, as the rows were read in file order.
      if (!h.TopFirst()) flipRowsInPlace(dest, h.Height, pitch);
      if (h.BitDepth == 32 && forceOpaque)
        for (std::size_t i = 3; i < pitch * h.Height; i += 4) dest[i] = 255;
    } else {
      // 24-bit pixels grow from 3 to 4 bytes, so they go through a separate buffer, and copyPixels
      // expands and orders them in one step.
      std::vector<std::uint8_t> data(pixelBytes);
      if (!readExactly(file, data.data(), pixelBytes)) {
        std::free(dest);
        return refuseRead();
      }
      copyPixels(h, data.data(), dest, pitch, forceOpaque);
    }
    *memory = dest;
    return h.BitDepth;
  }

  // The surface's pitch is known only after locking, so the pixels are first read into a packed
  // buffer.
  std::vector<std::uint8_t> data(pixelBytes);
  if (!readExactly(file, data.data(), pixelBytes)) return refuseRead();
  IDirect3DSurface8* made = nullptr;
  HRESULT Err = DXInterface.ID3DDevice
                    ? DXInterface.ID3DDevice->CreateImageSurface(h.Width, h.Height,
                                                                 h.ImageType == 1 ? D3DFMT_P8 : D3DFMT_A8R8G8B8, &made)
                    : D3DERR_INVALIDCALL;
  if (Err != D3D_OK || made == nullptr) {
    report("Err == D3D_OK", std::string("Failed to load TGA\n") + name + "\nOut of memory ?");
    *SizeX = *SizeY = 0;
    return 0;
  }
  D3DLOCKED_RECT locked{};
  Err = made->LockRect(&locked, nullptr, 0);
  ASSERT(Err == D3D_OK);
  if (Err != D3D_OK) {
    // The surface has not been handed to the caller yet, so it is released here.
    made->Release();
    *SizeX = *SizeY = 0;
    return 0;
  }
  copyPixels(h, data.data(), static_cast<std::uint8_t*>(locked.pBits), static_cast<std::size_t>(locked.Pitch),
             forceOpaque);
  made->UnlockRect();
  *surface = made;
  // This is the file's depth, not the memory layout: a 24-bit file returns 24 although its surface
  // has 4 bytes per pixel.
  return h.BitDepth;
}

int SaveTGA(const char* name, const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
            std::uint32_t BitDepth) {
  ASSERT(BitDepth == 24 || BitDepth == 32);
  char message[400];
  std::FILE* fp = platform::openRegularStream(platform::hostPath(name), "wb");
  if (!fp) {
    // The file's own folder is made when it lies inside another folder.
    const char* slash = std::strrchr(name, '\\');
    // For "a\b\c.tga" the folder is "a\b", which contains a backslash and is created; for
    // "a\c.tga" it is "a", and no creation is tried. CreateDirectoryA makes one level only, so "a"
    // must already exist. The open is retried even if creation failed.
    std::string folder = slash ? std::string(name, slash) : std::string();
    if (folder.find('\\') != std::string::npos) {
      if (!CreateDirectoryA(folder.c_str(), nullptr)) {
        std::snprintf(message, sizeof message, "Failed to write file <%s> File Read Only?", name);
        report("false", message);
      }
      fp = platform::openRegularStream(platform::hostPath(name), "wb");
    }
  }
  if (!fp) {
    std::snprintf(message, sizeof message, "Failed to write file <%s> File Read Only?", name);
    report("fp", message);
    return -1;
  }

  std::uint8_t header[TGA_HEADER_SIZE] = {};
  // Type 2 is uncompressed true colour. Width and height go low byte first, matching
  // ParseTGAHeader.
  header[2] = 2;
  header[12] = static_cast<std::uint8_t>(width);
  header[13] = static_cast<std::uint8_t>(width >> 8);
  header[14] = static_cast<std::uint8_t>(height);
  header[15] = static_cast<std::uint8_t>(height >> 8);
  header[16] = static_cast<std::uint8_t>(BitDepth);
  // The value 8 declares eight alpha bits. Bit 5 stays clear in both cases, which marks the rows
  // as bottom first and must agree with the loop below.
  header[17] = BitDepth == 32 ? 8 : 0;
  bool ok = std::fwrite(header, TGA_HEADER_SIZE, 1, fp) == 1;

  const std::uint32_t bytes = BitDepth == 32 ? 4 : 3;
  std::vector<std::uint8_t> line(static_cast<std::size_t>(width) * bytes);
  // The test decrements row before the body runs, so height 3 writes rows 2, 1, 0. A failed write
  // ends the loop because ok is tested first.
  for (std::uint32_t row = height; ok && row-- > 0;) {
    // Source pixels are 4 bytes wide at either output depth, so the row step is always width * 4.
    const std::uint8_t* in = pixels + static_cast<std::size_t>(row) * width * 4;
    if (bytes == 4) {
      ok = std::fwrite(in, line.size(), 1, fp) == 1;
      continue;
    }
    // Copies blue, green and red and drops the alpha byte.
    for (std::uint32_t x = 0; x < width; ++x) std::memcpy(&line[x * 3], in + x * 4, 3);
    ok = std::fwrite(line.data(), line.size(), 1, fp) == 1;
  }
  // The close writes what is still buffered: its failure is a failed write too.
  ok = std::fclose(fp) == 0 && ok;
  if (!ok) {
    // The stream is already closed here, so the partial file can be removed.
    DeleteFileA(name);
    std::snprintf(message, sizeof message, "Failed to write file <%s> File Read Only?", name);
    report("Written == LineLen", message);
    return -1;
  }
  return 0;
}
