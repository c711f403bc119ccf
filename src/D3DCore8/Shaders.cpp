// Shader files: found, shared by path, assembled and created; deleted for a lost device
// and made again after the reset in the same slots.
#include "D3DCore8/Shaders.h"

#include "D3DCore8/D3DCore.h"
#include "D3DCore8/StateBlocks.h"
#include "DXSetup8/DXSetup.h"
#include "platform/crt/Crt.h"
#include "platform/d3dx8/D3DX8.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"

#include <cstdio>
#include <cstring>

namespace {

IDirect3DDevice8* shadersDevice() { return DXInterface.ID3DDevice; }

struct Texts {
  const char* kind;       // "Vertex Shader" / "Pixel Shader"
  const char* folder;     // sub-folder on the game path
  const char* full;       // "vertex-shaders" / "pixel-shaders"
  const char* errorKind;  // "VertexShader" / "PixelShader"
};
constexpr Texts kVertex{"Vertex Shader", "VertexShaders", "vertex-shaders", "VertexShader"};
constexpr Texts kPixel{"Pixel Shader", "PixelShaders", "pixel-shaders", "PixelShader"};

// Assembles text into a buffer of tokens; on failure reports the first line of the
// assembler's errors and gives null.
ID3DXBuffer* assemble(const char* source, std::uint32_t length, const char* errorKind, const char* path) {
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* errors = nullptr;
  const HRESULT Err = D3DXAssembleShader(source, length, 0, nullptr, &code, &errors);
  if (Err != D3D_OK) {
    char firstLine[256] = {};
    if (errors) {
      const char* text = static_cast<const char*>(errors->GetBufferPointer());
      // Only the text before the first line break is kept, at most 255 characters, which leaves
      // room for the terminator in firstLine.
      const std::size_t n = std::strcspn(text, "\n");
      std::snprintf(firstLine, sizeof firstLine, "%.*s", static_cast<int>(n < 255 ? n : 255), text);
    }
    char message[GAMEPATH_SIZE + 320];
    std::snprintf(message, sizeof message, "Error in %s\n%s\n%s", errorKind, path, firstLine);
    assertFailedMsg(message, "Err == D3D_OK", __FILE__, __LINE__);
    if (code) code->Release();
    code = nullptr;
  }
  if (errors) errors->Release();
  return code;
}

// Frees the texts and resets each field, so the pointers become null and a second call on the slot
// does no harm. The device shader is not deleted here; that has to happen first, while the handle
// is still known.
void freeSlot(ShaderSlot& slot) {
  delete[] slot.Name;
  delete[] slot.Source;
  slot = ShaderSlot{};
}

}  // namespace

// Walks from token to token. A stream token, a register token, a constant token for one register
// with its 4 data words, and the end token give 1 + 1 + 5 + 1 = 8. A skip may carry i past the
// limit, which ends the loop with 0.
std::size_t DeclarationLength(const DWORD* declaration, std::size_t limit) {
  if (declaration == nullptr) return 0;
  std::size_t i = 0;
  while (i < limit) {
    const DWORD token = declaration[i];
    if (token == D3DVSD_END()) return i + 1;
    const DWORD type = token >> D3DVSD_TOKENTYPESHIFT;
    // Constant and extension tokens carry their data after them: it is skipped unread,
    // so a data word that looks like the end token does not end the declaration.
    if (type == D3DVSD_TOKEN_CONSTMEM)
      i += 1 + 4 * ((token >> 25) & 0xF);
    else if (type == D3DVSD_TOKEN_EXT)
      i += 1 + ((token >> 24) & 0x1F);
    else
      ++i;
  }
  return 0;
}

// Register tokens consume the vertex in the order they are listed, so the pushes must follow the
// order of the fields in the vertex. Position, normal and one texture set give stream 0, registers
// 0, 2 and 6, and the end token: 5 tokens describing 32 bytes.
std::vector<DWORD> DeclarationFromFormat(const FVFFormat& format) {
  const DWORD flags = format.D3DFlags;
  std::vector<DWORD> tokens{D3DVSD_STREAM(0)};
  const DWORD position = flags & D3DFVF_POSITION_MASK;
  if (position != 0 && position != D3DFVF_XYZRHW) tokens.push_back(D3DVSD_REG(0, D3DVSDT_FLOAT3));
  if (flags & D3DFVF_NORMAL) tokens.push_back(D3DVSD_REG(2, D3DVSDT_FLOAT3));
  if (flags & D3DFVF_DIFFUSE) tokens.push_back(D3DVSD_REG(4, D3DVSDT_D3DCOLOR));
  if (flags & D3DFVF_SPECULAR) tokens.push_back(D3DVSD_REG(5, D3DVSDT_D3DCOLOR));
  const DWORD sets = (flags & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  for (DWORD t = 0; t < sets; ++t) tokens.push_back(D3DVSD_REG(6 + t, D3DVSDT_FLOAT2));
  tokens.push_back(D3DVSD_END());
  return tokens;
}

// Finds the file first, because the path it was found under is the key for sharing. Only when no
// slot holds that path is the source read, assembled and created, in a local slot that enters the
// table last; a failure on the way leaves the table as it was and gives 0.
std::uint32_t ShaderTable::LoadShader(const char* fileName, const GMaterial* GM, const DWORD* declaration) {
  const Texts& texts = vertex_ ? kVertex : kPixel;
  // Pixel shaders have no fallback, unlike vertex shaders, which are created for software
  // processing when the device lacks them.
  if (!vertex_) {
    const bool supported = D3DCore.CurrentDevice && D3DCore.CurrentDevice->PixelShaders;
    ASSERTMSG(supported, "Can't load pixel shader\nPixel shaders not supported");
    if (!supported) return 0;
  }
  if (fileName == nullptr) return 0;

  CBaseFile file;
  char path[GAMEPATH_SIZE] = {};
  const bool FileOK = D3DCore.FindOnGamePath(&file, fileName, D3DCore.GamePath, texts.folder, FILE_READ, path, true);
  if (!FileOK) {
    char message[GAMEPATH_SIZE + 64];
    std::snprintf(message, sizeof message, "Failed to find %s: %s on game path", texts.kind, fileName);
    assertFailedMsg(message, "FileOK", __FILE__, __LINE__);
    return 0;
  }

  std::int32_t FirstFree = -1;
  // The search runs on past the first free slot, since a later one may already hold this path. A
  // slot awaiting its rebuild still matches, as its handle stays non-zero, and a shared slot keeps
  // the declaration it was first made with.
  for (std::uint32_t i = 1; i < MAXSHADERS; ++i) {
    ShaderSlot& slot = Slots[i];
    if (slot.Handle != 0 && slot.Name != nullptr && crt::stricmp(slot.Name, path) == 0) {
      ++slot.RefCount;
      file.Close();
      return i;
    }
    if (slot.Handle == 0 && FirstFree == -1) FirstFree = static_cast<std::int32_t>(i);
  }
  if (FirstFree == -1) {
    char message[64];
    std::snprintf(message, sizeof message, "Max Number of %s exceeded", texts.full);
    assertFailedMsg(message, "FirstFree != -1", __FILE__, __LINE__);
    file.Close();
    return 0;
  }

  const std::uint32_t FileSize = file.GetSize();
  char* source = new char[FileSize + 1];
  std::uint32_t BytesRead = 0;
  if (FileSize > 0) file.Read(source, FileSize, &BytesRead);
  // The terminator goes after the bytes really read; the extra byte in the allocation makes room
  // for it after a full read and for an empty file.
  source[BytesRead] = 0;
  file.Close();
  ASSERT(FileSize == BytesRead);

  ID3DXBuffer* code = assemble(source, BytesRead, texts.errorKind, path);
  if (code == nullptr) {
    delete[] source;
    return 0;
  }

  ShaderSlot fresh;
  // ShaderSlot has no destructor that frees its texts, so each early return from here on must
  // delete the source itself or call freeSlot.
  fresh.Source = source;
  fresh.SourceLength = BytesRead;
  const char* materialName = GM && GM->Name ? GM->Name : "";
  if (vertex_) {
    if (declaration) {
      const std::size_t length = DeclarationLength(declaration, MAXDECLARATIONTOKENS);
      ASSERTMSG(length != 0, "Vertex declaration has no end token");
      if (length == 0) {
        code->Release();
        delete[] source;
        return 0;
      }
      // Copied, because Restore needs the declaration again when the caller's array may be long
      // gone.
      fresh.Declaration.assign(declaration, declaration + length);
    } else {
      const bool rhw = GM && (GM->FVFFormat.D3DFlags & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
      if (rhw) {
        char message[320];
        std::snprintf(message, sizeof message, "Error in %s\nXYZRHW not allowed for vertex shaders", materialName);
        assertFailedMsg(message, "!(GM->FVFFormat.D3DFlags & D3DFVF_XYZRHW)", __FILE__, __LINE__);
        code->Release();
        delete[] source;
        return 0;
      }
      fresh.Declaration = DeclarationFromFormat(GM ? GM->FVFFormat : FVFFormat{});
    }
    fresh.Usage = D3DCore.CurrentDevice && D3DCore.CurrentDevice->VertexShaders ? 0 : D3DUSAGE_SOFTWAREPROCESSING;
  }

  const bool software = vertex_ && declaration != nullptr && fresh.Usage == D3DUSAGE_SOFTWAREPROCESSING;
  if (software) {
    const HRESULT err = D3DCore.SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, TRUE);
    ASSERT(err == D3D_OK);
  }
  const HRESULT Err = Create(fresh, static_cast<const DWORD*>(code->GetBufferPointer()), materialName);
  // Switched back before the result is looked at, so a failed creation does not leave software
  // processing on.
  if (software) D3DCore.SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, FALSE);
  code->Release();
  if (Err != D3D_OK) {
    freeSlot(fresh);
    return 0;
  }

  ShaderSlot& slot = Slots[FirstFree];
  ASSERT_TEXT(slot.Handle == 0, "Handle[FirstFree] == 0");
  ASSERT_TEXT(slot.RefCount == 0, "RefCount[FirstFree] == 0");
  ASSERT_TEXT(slot.Name == nullptr, "Name[FirstFree] == NULL");
  freeSlot(slot);
  // The move merely copies the raw text pointers: the table's slot now owns Source, and fresh must
  // not be given to freeSlot any more.
  slot = std::move(fresh);
  slot.Name = heapCopy(path);
  slot.RefCount = 1;
  return static_cast<std::uint32_t>(FirstFree);
}

// Writes slot.Handle only on success. A handle of 0 counts as a failure even with D3D_OK, because
// 0 marks a free slot, and a missing device fails with D3DERR_INVALIDCALL.
HRESULT ShaderTable::Create(ShaderSlot& slot, const DWORD* code, const char* materialName) {
  IDirect3DDevice8* d = shadersDevice();
  DWORD handle = 0;
  HRESULT Err = D3DERR_INVALIDCALL;
  if (d) {
    Err = vertex_ ? d->CreateVertexShader(slot.Declaration.data(), code, &handle, slot.Usage)
                  : d->CreatePixelShader(code, &handle);
  }
  if (Err != D3D_OK || handle == 0) {
    char message[GAMEPATH_SIZE + 512];
    if (vertex_)
      std::snprintf(message, sizeof message,
                    "Failed to create vertex shader\n%s in %s\nVertex register not defined in FVF?\nDXError: %s",
                    slot.Name ? slot.Name : "", materialName, DXErrorText(Err));
    else
      std::snprintf(message, sizeof message, "Failed to create pixel shader\n%s in %s\nDXError: %s",
                    slot.Name ? slot.Name : "", materialName, DXErrorText(Err));
    assertFailedMsg(message, "Err == D3D_OK", __FILE__, __LINE__);
    return Err != D3D_OK ? Err : D3DERR_INVALIDCALL;
  }
  slot.Handle = handle;
  return D3D_OK;
}

void ShaderTable::Release(DWORD handle) {
  if (vertex_)
    ASSERT_TEXT(handle != 0, "VHandle != NULL");
  else
    ASSERT_TEXT(handle != 0, "PHandle != NULL");
  if (handle == 0) return;
  for (std::uint32_t i = 1; i < MAXSHADERS; ++i) {
    ShaderSlot& slot = Slots[i];
    if (slot.Handle != handle) continue;
    if (--slot.RefCount > 0) return;
    // Invalidate has already deleted a lost shader on the device, so only the bookkeeping is left
    // to free.
    if (!slot.Lost && shadersDevice()) {
      const HRESULT err = vertex_ ? shadersDevice()->DeleteVertexShader(handle) : shadersDevice()->DeletePixelShader(handle);
      ASSERT(err == D3D_OK);
    }
    freeSlot(slot);
    return;
  }
  ASSERT(false);
}

// A slot number outlives a device reset, while the handle behind it may change in Restore, so the
// handle is looked up at the moment of release.
void ShaderTable::ReleaseSlot(std::uint32_t slot) {
  ASSERT(slot < MAXSHADERS);
  if (slot == 0 || slot >= MAXSHADERS || Slots[slot].Handle == 0) return;
  Release(Slots[slot].Handle);
}

// Only the device side goes: handle, reference count, source and declaration stay, so LoadShader
// does not give the slot to another shader. Slots already lost are passed over, so a repeated call
// deletes nothing twice.
void ShaderTable::Invalidate() {
  for (std::uint32_t i = 1; i < MAXSHADERS; ++i) {
    ShaderSlot& slot = Slots[i];
    if (slot.Handle == 0 || slot.Lost) continue;
    if (shadersDevice()) {
      const HRESULT err = vertex_ ? shadersDevice()->DeleteVertexShader(slot.Handle) : shadersDevice()->DeletePixelShader(slot.Handle);
      ASSERT(err == D3D_OK);
    }
    slot.Lost = 1;
  }
}

// Rebuilds from the source text kept in memory, without looking for the file again, and with the
// declaration and usage chosen at loading.
void ShaderTable::Restore() {
  const Texts& texts = vertex_ ? kVertex : kPixel;
  for (std::uint32_t i = 1; i < MAXSHADERS; ++i) {
    ShaderSlot& slot = Slots[i];
    if (slot.Handle == 0 || !slot.Lost) continue;
    ID3DXBuffer* code = assemble(slot.Source, slot.SourceLength, texts.errorKind, slot.Name);
    ASSERT(code != NULL);
    if (code == nullptr) continue;
    const DWORD old = slot.Handle;
    if (Create(slot, static_cast<const DWORD*>(code->GetBufferPointer()), "") == D3D_OK)
      slot.Lost = 0;
    else
      slot.Handle = old;  // still in use by its materials; tried again at the next reset
    code->Release();
  }
}

void ShaderTable::Clear() {
  for (ShaderSlot& slot : Slots) freeSlot(slot);
}

// Lost slots count too, since their handle stays non-zero.
std::uint32_t ShaderTable::SlotsInUse() const {
  std::uint32_t n = 0;
  for (std::uint32_t i = 1; i < MAXSHADERS; ++i) n += Slots[i].Handle != 0;
  return n;
}
