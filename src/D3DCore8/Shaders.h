#pragma once
// The vertex- and pixel-shader tables of the device wrapper: shader files found along
// the game path, assembled, created on the device and shared by file among the materials
// that name them; deleted when the device is lost and made again, in the same slots,
// after a reset.
//
//   std::uint32_t slot = D3DCore.VertexShaderTable.Load("water.vsh", gm, nullptr);  // 0: none
//   DWORD handle = D3DCore.VertexShaderTable.Slots[slot].Handle;
#include "platform/d3d8/D3D8.h"

#include <cstdint>
#include <vector>

class GMaterial;
struct FVFFormat;

constexpr std::uint32_t MAXSHADERS = 32;  // slot 0 is never used: 0 means no shader
constexpr std::uint32_t MAXDECLARATIONTOKENS = 4096;  // a declaration longer than this is refused

struct ShaderSlot {
  DWORD Handle = 0;  // 0: the slot is free
  std::int32_t RefCount = 0;
  char* Name = nullptr;    // the path the file was found under; the key for sharing
  char* Source = nullptr;  // the whole text, for rebuilding
  std::uint32_t SourceLength = 0;
  std::uint8_t Lost = 0;  // deleted for a lost device, to be made again
  std::vector<DWORD> Declaration;  // vertex shaders: up to and including the end token
  DWORD Usage = 0;                 // vertex shaders: 0 or D3DUSAGE_SOFTWAREPROCESSING
};

class ShaderTable {
 public:
  ShaderTable(const ShaderTable&) = delete;
  ShaderTable& operator=(const ShaderTable&) = delete;
  ~ShaderTable() { Clear(); }

  // One reference less on the slot with this device handle; the last one deletes it.
  void Release(DWORD handle);
  // The same by slot number (what a material keeps).
  void ReleaseSlot(std::uint32_t slot);
  void Invalidate();
  void Restore();
  // Every slot freed without device calls (the device is gone).
  void Clear();
  std::uint32_t SlotsInUse() const;

  ShaderSlot Slots[MAXSHADERS];

 protected:
  explicit ShaderTable(bool vertex) : vertex_(vertex) {}
  std::uint32_t LoadShader(const char* fileName, const GMaterial* GM, const DWORD* declaration);

 private:
  HRESULT Create(ShaderSlot& slot, const DWORD* code, const char* materialName);
  const bool vertex_;
};

class VertexShaderTable : public ShaderTable {
 public:
  VertexShaderTable() : ShaderTable(true) {}
  // Slot 1..31, or 0 when the file is missing, fails to assemble or create, or no slot is free.
  std::uint32_t Load(const char* fileName, const GMaterial* GM, const DWORD* declaration) {
    return LoadShader(fileName, GM, declaration);
  }
};

class PixelShaderTable : public ShaderTable {
 public:
  PixelShaderTable() : ShaderTable(false) {}
  std::uint32_t Load(const char* fileName, const GMaterial* GM) { return LoadShader(fileName, GM, nullptr); }
};

// The declaration for a vertex format: stream 0, then position, normal, diffuse,
// specular and each texture set in its register, then the end token.
std::vector<DWORD> DeclarationFromFormat(const FVFFormat& format);
// Tokens of a declaration up to and including its end token; 0 when no end token comes
// within `limit` tokens.
std::size_t DeclarationLength(const DWORD* declaration, std::size_t limit);
