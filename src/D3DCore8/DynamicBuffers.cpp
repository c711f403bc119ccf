#include "D3DCore8/DynamicBuffers.h"

#include "utility/Strings.h"

#include <cstdio>
#include <cstring>

DynamicVB::~DynamicVB() { FreeName(); }

void DynamicVB::SetName(const char* name) {
  FreeName();
  const std::size_t length = std::strlen(name);
  Name = new char[length + 1];
  std::memcpy(Name, name, length + 1);
}

void DynamicVB::FreeName() {
  delete[] Name;
  Name = nullptr;
}

void DynamicVB::ResetPositions() {
  FreeVertices = 0;
  LastVertices = 0;
  ByteOffset = 0;
  NextVertex = 0;
}

void DynamicIB::ResetPositions() {
  FreeIndices = 0;
  LastIndices = 0;
  ByteOffset = 0;
}

std::uint32_t fvfVertexSize(std::uint32_t fvf) {
  std::uint32_t size = 0;
  switch (fvf & 0x00E) {
    case 0x002: size = 12; break;
    case 0x004: size = 16; break;
    case 0x006: size = 16; break;
    case 0x008: size = 20; break;
    case 0x00A: size = 24; break;
    case 0x00C: size = 28; break;
    case 0x00E: size = 32; break;
    default: break;
  }
  if (fvf & 0x010) size += 12;  // normal
  if (fvf & 0x020) size += 4;   // point size
  if (fvf & 0x040) size += 4;   // diffuse
  if (fvf & 0x080) size += 4;   // specular
  const std::uint32_t sets = (fvf >> 8) & 0xF;
  for (std::uint32_t i = 0; i < sets && i < 8; ++i) {
    // Two bits per set above bit 16: 0 two floats, 1 three, 2 four, 3 one.
    static const std::uint32_t kFloats[4] = {2, 3, 4, 1};
    size += 4 * kFloats[(fvf >> (16 + 2 * i)) & 3];
  }
  return size;
}

void fvfDescription(std::uint32_t fvf, char* out, std::size_t capacity) {
  boundedCopy(out, capacity, "");
  if (fvf & 0x002) boundedCopy(out, capacity, "XYZ");
  if (fvf & 0x004) boundedCopy(out, capacity, "XYZRHW");
  if (fvf & 0x040) boundedAppend(out, capacity, "+DIFFUSE");
  if (fvf & 0x010) boundedAppend(out, capacity, "+NORMAL");
  if (fvf & 0x080) boundedAppend(out, capacity, "+SPECULAR");
  const std::uint32_t sets = (fvf >> 8) & 0xF;
  if (sets > 0) {
    char tex[16];
    std::snprintf(tex, sizeof tex, "+TEX%u", sets);
    boundedAppend(out, capacity, tex);
  }
}
