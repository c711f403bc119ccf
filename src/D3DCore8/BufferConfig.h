#pragma once
// The sizes of the device wrapper's dynamic vertex buffers (one per vertex format) and
// of its dynamic index buffer, read from "data\VBIBConfig.txt" after each device creation.
#include <cstdint>

constexpr int MAXDYNAMICVERTEXBUFFERS = 16;
constexpr std::int32_t DEFAULT_DYNAMIC_IB_SIZE = 32768;   // indices
constexpr std::int32_t DEFAULT_DYNAMIC_VB_SIZE = 12000;   // vertices, for a format without an entry

struct DynamicVBSize {
  std::uint32_t FVF = 0;
  std::int32_t Size = 0;  // vertices
};

struct BufferConfig {
  DynamicVBSize DynamicVB8Size[MAXDYNAMICVERTEXBUFFERS];
  std::int32_t DynamicIB8Size = DEFAULT_DYNAMIC_IB_SIZE;

  // Reads the "[PC]" statements of the file; a missing file leaves the defaults.
  void ReadBufferConfig(const char* FileName);
  // The configured vertex count of a format, 12000 when it has no entry.
  std::int32_t VertexCountFor(std::uint32_t FVF) const;
};

// FVF bits of one format component ("xyz", "normal", "tex2", ...), compared without
// regard to case; false for an unknown component. "tex0" is known and adds nothing.
bool fvfComponentBits(const char* component, std::uint32_t* bits);
