// One material load: the texture files chosen, a state block found or made, the material
// compiled (or a fallback in its place) and its textures loaded and bound.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/TextureFiles.h"
#include "MatCore8/MatCore.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"

#include <cstdio>
#include <cstring>

namespace {

// Gives the caller a state block for one material and a set of texture names. BuildMaterial
// resolves the names, acquires a block under them, and for a block that others already hold merely
// reports the lighting flags. Otherwise it compiles the material if the block has none, falling
// back to a stock one on failure, and then has bindTextures load and attach the textures. Binding
// must follow compiling, because the texture indices and formats are read from the GMaterial.
const float MATERIAL_LOAD_WHITE[3] = {1.0f, 1.0f, 1.0f};

// The fallback for a material that did not compile, chosen by the vertex format it
// declared before failing.
const char* fallbackFor(const FVFFormat& format) {
  // Tested first, so a format without texture sets gets vc.mtl whatever its Diffuse says. With
  // TexSets 2 and Diffuse set the choice is t1_vc.mtl.
  if (format.TexSets == 0) return "data\\fallbackmaterials\\vc.mtl";
  if (format.Diffuse) return "data\\fallbackmaterials\\t1_vc.mtl";
  return "data\\fallbackmaterials\\t1.mtl";
}

// Each texture name replaced by the file the load will really request.
void resolveTextureNames(const TextureNames& in, TextureNames* out, const char* material) {
  *out = TextureNames{};
  // The total is copied as given although the loop stops at MAXMATERIALTEXTURES, which is why
  // bindTextures checks an index against both limits.
  out->TotalNames = in.TotalNames;
  for (std::uint32_t i = 0; i < in.TotalNames && i < MAXMATERIALTEXTURES; ++i) {
    char chosen[MIPNAME_SIZE];
    if (!ChooseTextureFile(in.Name[i], D3DCore.GamePath, chosen)) {
      char warning[MAXTEXTURENAME * 3];
      std::snprintf(warning, sizeof warning, "Warning: Unused texture <%s> requested for use with material <%s>",
                    in.Name[i], material);
      MatCore::Warning(warning);
    }
    // Runs after the warning as well, so ChooseTextureFile has to leave a terminated name in
    // chosen even when it returns false.
    boundedCopy(out->Name[i], MAXTEXTURENAME, chosen);
  }
}

void bindTextures(StateBlock* SB, const TextureNames& TexNames, const char* material) {
  GMaterial* GM = SB->GMaterial;
  for (std::uint32_t Pass = 0; Pass < GM->Passes && Pass < MAXPASSES; ++Pass) {
    for (std::uint32_t Stage = 0; Stage < MAXSTAGES; ++Stage) {
      // The index selects the name as well as the format, mipmap, cube map and alpha settings; -1
      // marks a stage without a texture.
      const std::int32_t Assigned = GM->TextureIndex[Pass][Stage];
      if (Assigned == -1) continue;
      // A texture the caller did not supply, or one without a format, leaves the stage
      // untextured: there is no name or format to read.
      ASSERTMSG(Assigned >= 0 && Assigned < (int) TexNames.TotalNames, concatStrings("Texture ", intToString(Assigned), " not available in\nMaterial: ", material,
                                        "\nMaterial only has ", intToString(static_cast<std::int32_t>(TexNames.TotalNames)),
                                        " textures assigned", D3DCore.GetDebugRSMText()));
      // With TotalNames 2, indices 0 and 1 pass and index 2 is skipped.
      if (Assigned < 0 || Assigned >= static_cast<std::int32_t>(TexNames.TotalNames) ||
          Assigned >= static_cast<std::int32_t>(MAXMATERIALTEXTURES))
        continue;
      TextureFormat* format = GM->TexFormat[Assigned];
      ASSERTMSG(format != nullptr, concatStrings("Material ", material, "not supported. No suitable texture formats",
                                                 D3DCore.GetDebugRSMText()));
      if (format == nullptr) continue;
      // Stays 0 for a texture without mipmaps; with them the material's own minimum applies, which
      // is expected to be at least 1.
      std::int32_t minMip = 0;
      if (GM->UseMipMaps[Assigned]) {
        minMip = static_cast<std::int32_t>(GM->MinMipSize[Assigned]);
        ASSERT(minMip >= 1);
      }
      std::uint32_t VidHandle = NO_TEXTURE;
      const bool added = D3DCore.Textures.AddTexture(TexNames.Name[Assigned], format, Stage, minMip,
                                                     GM->CubeMap[Assigned] != 0, GM->IgnoreAlpha[Assigned] != 0,
                                                     &VidHandle, material);
      ASSERT(VidHandle != 0xffffffff);
      // Full tables: the stage stays untextured rather than using a handle it never got.
      if (!added || VidHandle == NO_TEXTURE) continue;
      // The texture is loaded before its hardware object is fetched. If there is none, a null
      // texture is bound, yet the handle is still recorded for the stage.
      D3DCore.Textures.LoadTexture(VidHandle);
      HWTexture* hw = D3DCore.Textures.GetHWTexture(VidHandle);
      D3DCore.SetBlockTexture(*SB, Pass, Stage, hw ? hw->ITexture : nullptr);
      SB->TextureHandle[Pass][Stage] = VidHandle;
      ASSERT_TEXT(SB->Texture[Pass][Stage] != NULL, "SB->Texture[Pass][Stage] != NULL");
    }
  }
}

}  // namespace

// Each return gives true, so a caller learns that it got no state block only from Handle staying
// at NO_STATEBLOCK_HANDLE.
bool MatCore::BuildMaterial(const char* name, const TextureNames& TexNames, const float Ambient[3],
                            const float Diffuse[3], std::uint32_t* Handle, bool* Lit, bool* VSLit,
                            HRESULT* errorCode, CBaseFile* file) {
  *Handle = NO_STATEBLOCK_HANDLE;
  *Lit = false;
  *VSLit = false;
  *errorCode = D3D_OK;
  // Set for the duration of the build; every return path has to clear it again.
  D3DCore.SetDebugMaterialName(name);
  TextureNames resolved;
  resolveTextureNames(TexNames, &resolved, name);

  std::uint32_t handle = NO_STATEBLOCK_HANDLE;
  const bool OK = D3DCore.StateBlocks.Acquire(name, resolved, Ambient, Diffuse, &handle);
  ASSERT(OK);
  StateBlock* SB = OK ? GetSB(handle) : nullptr;
  if (SB == nullptr) {
    // No state block to be had (the table is full): the caller gets none.
    if (file) file->Close();
    D3DCore.SetDebugMaterialName("");
    return true;
  }
  *Handle = handle;

  // The count already includes this Acquire, so 2 or more means another holder exists. Compiling
  // and binding are skipped, and the flags come from the material if there is one.
  if (SB->RefCount >= 2) {
    ASSERT(file == NULL);
    if (SB->GMaterial) {
      *Lit = SB->GMaterial->Lit != 0;
      *VSLit = SB->GMaterial->VSLit != 0;
    }
    D3DCore.SetDebugMaterialName("");
    return true;
  }

  if (SB->GMaterial == nullptr) {
    if (!CompileMaterial(name, &SB->GMaterial, Lit, VSLit, errorCode, file)) {
      if (file) file->Close();
      GMaterial* failed = SB->GMaterial;
      FVFFormat format;
      // The flags must be copied before Release, which may destroy the failed material. Analyse
      // then derives from them the fields that fallbackFor tests; with no material at all the
      // flags are 0.
      format.D3DFlags = failed ? failed->FVFFormat.D3DFlags : 0;
      format.Analyse();
      if (failed) failed->Release();
      SB->GMaterial = nullptr;
      // The file belongs to the material that failed, so the fallback is compiled by name with a
      // null file. Its results replace Lit, VSLit and errorCode.
      const bool MaterialOK = CompileMaterial(fallbackFor(format), &SB->GMaterial, Lit, VSLit, errorCode, nullptr);
      ASSERTMSG(MaterialOK, concatStrings("Material ", name, " failed to validate\nError: ", DXErrorText(*errorCode),
                                          D3DCore.GetDebugRSMText()));
    }
  } else {
    // Here the block has no other holder but its material is already compiled, so only the
    // textures remain to be bound.
    ASSERT(file == NULL);
    *Lit = SB->GMaterial->Lit != 0;
    *VSLit = SB->GMaterial->VSLit != 0;
  }

  // GMaterial can still be null if the fallback failed to compile too.
  if (SB->GMaterial && SB->GMaterial->Passes > 0) bindTextures(SB, resolved, name);
  D3DCore.SetDebugMaterialName("");
  return true;
}

bool MatCore::LoadMaterial(const char* name, const TextureNames& TexNames, std::uint32_t* Handle, CBaseFile* file) {
  ASSERT_TEXT(std::strstr(name, "\\\\") == NULL, "strstr(Material, \"\\\\\\\\\") == NULL");
  bool lit = false, vsLit = false;
  HRESULT err = D3D_OK;
  // The lighting flags and the error code are dropped here; callers that need them use
  // BuildMaterial.
  return BuildMaterial(name, TexNames, MATERIAL_LOAD_WHITE, MATERIAL_LOAD_WHITE, Handle, &lit, &vsLit, &err, file);
}
