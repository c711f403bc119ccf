#pragma once
// The TGA reader and writer of the texture code: uncompressed colour-mapped (type 1, 8
// bits, 256 palette entries) and true-colour (type 2, 24 or 32 bits) images. Pixels in
// memory are 4 bytes (blue, green, red, alpha) or 1 index byte, top row first.
#include "platform/d3d8/D3D8.h"

#include <cstdint>

constexpr std::uint32_t TGA_HEADER_SIZE = 18;
constexpr std::uint32_t TGA_PALETTE_BYTES = 768;  // 256 entries of blue, green, red

struct TGAHeader {
  std::uint8_t IdentificationChars = 0;  // length of the image ID behind the header
  std::uint8_t ColourMapType = 0;
  std::uint8_t ImageType = 0;
  std::uint16_t ColourMapStart = 0;
  std::uint16_t ColourMapLength = 0;
  std::uint8_t ColourMapBits = 0;
  std::uint16_t XOrigin = 0, YOrigin = 0;
  std::uint16_t Width = 0, Height = 0;
  std::uint8_t BitDepth = 0;
  std::uint8_t Descriptor = 0;  // bits 0-3 alpha bits, bit 5 top row first, bits 6-7 interleave

  std::uint32_t Interleave() const { return Descriptor >> 6; }
  bool TopFirst() const { return (Descriptor & 0x20) != 0; }
};

TGAHeader ParseTGAHeader(const std::uint8_t bytes[TGA_HEADER_SIZE]);

// Bytes from the start of the file to the first pixel: header, image ID, palette (always
// 768 bytes for type 1) or the colour map a true-colour file may carry.
std::uint64_t TGAPixelOffset(const TGAHeader& header);
// Bytes of pixel data the header promises.
std::uint64_t TGAPixelBytes(const TGAHeader& header);
// Why a file of fileSize bytes with this header cannot be read (the check, and the fault
// in words); null when it can.
struct TGAFault {
  const char* expression;
  const char* text;
};
const TGAFault* TGAHeaderFault(const TGAHeader& header, std::uint64_t fileSize);

// Reads a TGA into a heap block (free() it) or, with toSurface, into a new system-memory
// surface (P8 or A8R8G8B8) made on the device. The palette (room for 256 entries, or
// null) receives a type-1 file's colours with flags 255. forceOpaque makes 32-bit alpha
// 255. Returns the file's bit depth, or 0 when the file is refused (reported): nothing is
// allocated then and the sizes are 0. A file that cannot be opened ends the program.
std::uint32_t LoadTGA(const char* name, bool toSurface, std::uint8_t** memory, IDirect3DSurface8** surface,
                      std::uint32_t* SizeX, std::uint32_t* SizeY, PALETTEENTRY* palette, bool forceOpaque);

// Writes 4-byte pixels (top row first) as an uncompressed 24- or 32-bit TGA. 0 when the
// whole file was written and closed; otherwise nonzero and no file is left behind.
int SaveTGA(const char* name, const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
            std::uint32_t BitDepth);
