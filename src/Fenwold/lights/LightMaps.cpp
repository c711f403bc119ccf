// Loading, unloading and the begin and end calls of the lightmaps.
#include "Fenwold/lights/LightMaps.h"

#include "D3DCore8/D3DCore.h"
#include "Fenwold/lights/LightMapList.h"
#include "MatCore8/MatCore.h"
#include "utility/Assert.h"
#include "utility/Strings.h"

#include <new>

CLightMaps LightMaps;

// Fills the arrays from the list file's lines.
class LightMapLoader final : public LightMapListSink {
 public:
  explicit LightMapLoader(CLightMaps* maps) : m_maps(maps) {}

  void Declared(std::uint32_t count) override {
    // Leaves both arrays null and the count 0, so Entry turns every index away.
    if (count == 0) return;
    m_maps->m_pVertexBuffers = new (std::nothrow) std::int32_t[count];
    m_maps->m_pMaterials = new (std::nothrow) std::uint32_t[count];
    ASSERT(m_maps->m_pVertexBuffers && m_maps->m_pMaterials);
    if (!m_maps->m_pVertexBuffers || !m_maps->m_pMaterials) {
      // One allocation may have succeeded; freeArrays deletes it and keeps the count at 0, so the
      // entries that follow are dropped instead of written through null.
      m_maps->freeArrays();
      return;
    }
    // Lines the file never gives leave their lightmap without a material.
    for (std::uint32_t i = 0; i < count; ++i) {
      m_maps->m_pVertexBuffers[i] = -1;
      m_maps->m_pMaterials[i] = NO_LIGHTMAP_HANDLE;
    }
    // Set last, so an index below the count has both array elements allocated and initialised.
    m_maps->m_numLightMaps = count;
  }

  void Entry(std::uint32_t index, const char* texturePath, const char* materialPath) override {
    if (index >= m_maps->m_numLightMaps) return;
    TextureNames names;
    names.TotalNames = 1;
    boundedCopy(names.Name[0], MAXTEXTURENAME, texturePath);
    std::uint32_t i = NO_LIGHTMAP_HANDLE;
    const bool OK = MatCore.LoadMaterial(materialPath, names, &i);
    ASSERT(OK);
    ASSERT(i != 0xffffffff);
    if (!OK || i == NO_LIGHTMAP_HANDLE) {
      // A failed load may still have produced a handle. It is not stored in m_pMaterials, so
      // UnloadLightMaps could not release it later.
      if (i != NO_LIGHTMAP_HANDLE) D3DCore.StateBlocks.Release(i);
      return;
    }
    const StateBlock* SB = GetSB(i);
    const GMaterial* material = SB ? SB->GMaterial : nullptr;
    const FVFFormat* format = material ? &material->FVFFormat : nullptr;
    // A differing format is only reported; the material is kept and the lightmap stays usable.
    ASSERT_TEXT(format && format->D3DFlags == (D3DFVF_XYZ | D3DFVF_TEX1),
                "FVFFormat->D3DFlags == (D3DFVF_XYZ | D3DFVF_TEX1)");
    m_maps->m_pMaterials[index] = i;
    // The vertices are always written in the lightmap format, whatever the material says.
    m_maps->m_pVertexBuffers[index] = D3DCore.GetDynamicVB(LIGHTMAP_FVF);
  }

 private:
  CLightMaps* m_maps;
};

// Frees the arrays only. The state blocks they refer to are released by UnloadLightMaps, which has
// to run earlier.
CLightMaps::~CLightMaps() { freeArrays(); }

void CLightMaps::freeArrays() {
  delete[] m_pVertexBuffers;
  delete[] m_pMaterials;
  m_pVertexBuffers = nullptr;
  m_pMaterials = nullptr;
  m_numLightMaps = 0;
}

void CLightMaps::LoadLightMaps() {
  ASSERT(!m_initialised);
  ASSERT(!m_begunLightMapping);
  // A second load would overwrite the array pointers and lose the handles in them, so it is
  // refused until UnloadLightMaps has run.
  if (m_initialised || m_begunLightMapping) return;
  LightMapLoader loader(this);
  ReadLightMapList("data\\lights\\lightmaps.txt", &loader);
  m_texMatrixActive = 0;
  m_initialised = 1;
}

void CLightMaps::UnloadLightMaps() {
  ASSERT(m_initialised);
  ASSERT(!m_begunLightMapping);
  if (!m_initialised || m_begunLightMapping) return;
  for (std::uint32_t i = 0; i < m_numLightMaps; ++i) {
    // The handles live in the array, so they are released before freeArrays deletes it. Entries
    // that never loaded hold NO_LIGHTMAP_HANDLE and are passed over.
    if (m_pMaterials[i] != NO_LIGHTMAP_HANDLE) D3DCore.StateBlocks.Release(m_pMaterials[i]);
    m_pMaterials[i] = NO_LIGHTMAP_HANDLE;
  }
  freeArrays();
  m_initialised = 0;
}

void CLightMaps::BeginLightMapping() {
  ASSERT_TEXT(m_initialised, "Initialised");
  ASSERT_TEXT(!m_begunLightMapping, "!BegunLightMapping");
  ASSERT_TEXT(!m_texMatrixActive, "!TexMatrixActive");
  if (!m_initialised || m_begunLightMapping) return;
  D3DCore.SetWorldMatrix(Matrix4x4());
  m_begunLightMapping = 1;
}

void CLightMaps::EndLightMapping() {
  ASSERT_TEXT(m_initialised, "Initialised");
  ASSERT_TEXT(m_begunLightMapping, "BegunLightMapping");
  if (!m_initialised || !m_begunLightMapping) return;
  // The transform flag belongs to texture stage 0 of the device, not to the lightmaps, so leaving
  // it on would affect whatever is drawn next.
  if (m_texMatrixActive) disableTextureTransform();
  m_begunLightMapping = 0;
}

void CLightMaps::disableTextureTransform() {
  D3DCore.SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  m_texMatrixActive = 0;
}

void CLightMaps::Reset() {
  // The device is touched only while it is active; the flags below are cleared either way.
  if (m_texMatrixActive && D3DCore.DeviceActive) disableTextureTransform();
  // Must come before the unload, since UnloadLightMaps refuses to run while this flag is set and
  // the materials would stay held.
  m_begunLightMapping = 0;
  m_texMatrixActive = 0;
  if (m_initialised) UnloadLightMaps();
  freeArrays();
  m_initialised = 0;
}

void ResetLightMaps() { LightMaps.Reset(); }
