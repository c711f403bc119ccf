/*
 * Looks after the vertex buffers' owned names, rewinds both kinds of ring, and spells out vertex
 * format bits for reports.
 */
#include "D3DCore8/DynamicBuffers.h"

#include "utility/Strings.h"

#include <cstdio>

DynamicVB::~DynamicVB() { FreeName(); }

void DynamicVB::SetName(const char* name) {
  FreeName();
  Name = heapCopy(name);
}

void DynamicVB::FreeName() {
  delete[] Name;
  Name = nullptr;
}

void DynamicVB::ResetPositions() {
  // No free room makes the next nonzero lock discard, which sets LastStart and LastByteOffset
  // anew.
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

void fvfDescription(std::uint32_t fvf, char* out, std::size_t capacity) {
  boundedCopy(out, capacity, "");
  if (fvf & 0x002) boundedCopy(out, capacity, "XYZ");
  if (fvf & 0x004) boundedCopy(out, capacity, "XYZRHW");
  if (fvf & 0x040) boundedAppend(out, capacity, "+DIFFUSE");
  if (fvf & 0x010) boundedAppend(out, capacity, "+NORMAL");
  if (fvf & 0x080) boundedAppend(out, capacity, "+SPECULAR");
  // Bits 8 to 11 count the texture coordinate sets: 0x144 gives 1, hence XYZRHW+DIFFUSE+TEX1.
  const std::uint32_t sets = (fvf >> 8) & 0xF;
  if (sets > 0) {
    char tex[16];
    std::snprintf(tex, sizeof tex, "+TEX%u", sets);
    boundedAppend(out, capacity, tex);
  }
}
