// The compiled material record: its life and reference count, and the per-record texture
// matrices and stage names of the state blocks that share it.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/StageAnimation.h"
#include "D3DCore8/StateBlocks.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"

#include <cmath>

GMaterial::GMaterial() {
  // Reset frees nothing, so every owned pointer starts null first.
  Name = MatID = nullptr;
  StreamVertexSize = nullptr;
  for (auto& pass : StageID)
    for (auto& id : pass) id = nullptr;
  for (auto& a : Animation) a = nullptr;
  AnimatedStages = 0;
  for (auto& pass : TexMatrix)
    for (auto& m : pass) m = nullptr;
  // Reset does not touch ShaderUsed, Lit, Stages or BumpMapType, so they get their first values
  // here. A record emptied by FreeContents keeps its old ones.
  ShaderUsed = 0;
  Lit = 0;
  for (auto& s : Stages) s = 0;
  for (auto& b : BumpMapType) b = BUMP_NONE;
  SetsNothingPerEntry = 0;
  Reset();
  RefCount = 1;
  ++D3DCore.GenericMaterials;
}

// FreeContents has to come first, because it needs the shader handles and the pass count. The rest
// clears pointers held by D3DCore that would otherwise lead into this record after it is gone.
GMaterial::~GMaterial() {
  FreeContents();
  --D3DCore.GenericMaterials;
  EndStates.Free();
  // FreeContents stops at Passes, while this covers the whole array. Lists below Passes are freed
  // twice, so Free must stand a repeated call.
  for (StateList& list : PassStates) list.Free();
  // A record call after the recording closed still goes to its last list: never to a freed one.
  class StateBlocks& table = D3DCore.StateBlocks;
  if (table.GM == this) table.GM = nullptr;
  if (table.RecRenderStates == &EndStates) table.RecRenderStates = nullptr;
  for (StateList& list : PassStates)
    if (table.RecRenderStates == &list) table.RecRenderStates = nullptr;
  // A later material made at this address must not pass for the pass applied last.
  for (const StateList& list : PassStates)
    if (D3DCore.LastPassStates == &list) D3DCore.LastPassStates = nullptr;
}

// The constructor starts the count at 1 for its creator, so a record nobody else took a reference
// to is deleted by the first Release. The caller must not touch it afterwards.
void GMaterial::Release() {
  ASSERT(RefCount >= 1);
  if (RefCount < 1) return;
  if (--RefCount == 0) delete this;
}

// Frees what the record owns and leaves it empty but usable; the reference count is not changed.
void GMaterial::FreeContents() {
  delete[] Name;
  delete[] StreamVertexSize;
  delete[] MatID;
  Name = MatID = nullptr;
  StreamVertexSize = nullptr;
  for (auto& a : Animation) {
    if (a) a->Clear();
    delete a;
    a = nullptr;
  }
  AnimatedStages = 0;
  for (std::uint32_t p = 0; p < MAXPASSES; ++p)
    for (std::uint32_t s = 0; s < MAXSTAGES; ++s) {
      delete[] StageID[p][s];
      StageID[p][s] = nullptr;
      delete TexMatrix[p][s];
      TexMatrix[p][s] = nullptr;
    }
  if (VertexShader != 0) D3DCore.VertexShaderTable.ReleaseSlot(VertexShader);
  if (PixelShader != 0) D3DCore.PixelShaderTable.ReleaseSlot(PixelShader);
  for (std::uint32_t p = 0; p < Passes && p < MAXPASSES; ++p) PassStates[p].Free();
  EndStates.Free();
  // Must come last: it sets the shader handles and Passes to 0, and the steps above need them to
  // release the slots and the pass lists.
  Reset();
}

// Only overwrites pointers and handles. Calling it on a filled record without FreeContents leaks
// the strings, animations, matrices and shader slots.
void GMaterial::Reset() {
  Name = nullptr;
  MatID = nullptr;
  // An empty range, with the minimum above the maximum, so that the first register noted, say 5,
  // can replace both ends.
  VSMinRegister = PSMinRegister = 1000;
  VSMaxRegister = PSMaxRegister = -1000;
  TextureFactorUsed = 0;
  FVFFormat = ::FVFFormat{};
  VertexShader = PixelShader = 0;
  Streams = 0;
  StreamVertexSize = nullptr;
  Lighting = 0;
  VSLit = 0;
  Passes = 0;
  DelayedSort = SORT_NONE;
  SortScale = SORTSCALE_NONE;
  SortBias = 0.0f;
  for (std::uint32_t i = 0; i < MAXSTAGES; ++i) UVSource[i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 3; ++i) Ambient[i] = Diffuse[i] = 0.0f;
  BlackFog = AddFade = AddFadeModulate = 0;
  WVPMatrixRegister = WMatrixRegister = VMatrixRegister = PMatrixRegister = WVMatrixRegister = VPMatrixRegister =
      WVIMatrixRegister = PSCubeMatrixRegister = CubeMatrixRegister = -1;
  NumTexMatrices = 0;
  StartTime = 0.0f;
  FEState = 0;
  TextureFactor = 0;
  for (auto& pass : StageID)
    for (auto& id : pass) id = nullptr;
  for (auto& a : Animation) a = nullptr;
  AnimatedStages = 0;
  for (auto& r : TMatrixRegister) r = -1;
  for (auto& pass : TexMatrix)
    for (auto& m : pass) m = nullptr;
  for (auto& pass : TextureIndex)
    for (auto& t : pass) t = -1;
  for (std::uint32_t t = 0; t < MAXMATERIALTEXTURES; ++t) {
    MinMipSize[t] = 1;
    UseMipMaps[t] = IgnoreAlpha[t] = CubeMap[t] = 0;
    TexFormat[t] = nullptr;
  }
  NoteEntrySettings();
}

void GMaterial::NewAnimation(std::uint32_t Stage) {
  ASSERT(Stage < MAXSTAGES);
  if (Stage >= MAXSTAGES) return;
  delete Animation[Stage];
  Animation[Stage] = new StageAnimation;
  // One bit per stage: stage 3 sets 0x08. FreeContents and Reset clear the mask together with the
  // pointers.
  AnimatedStages |= static_cast<std::uint8_t>(1u << Stage);
  NoteEntrySettings();
}

// The handle has the form GetIDHandle returns, pass in the upper bits and stage in the low byte:
// 0x102 is pass 1, stage 2. The matrix is stored in the GMaterial, so the change shows in every
// state block that shares it. A bad handle leaves everything as it was.
void StateBlock::SetTextureMatrix(std::uint32_t IDHandle, const Matrix3x3& M) {
  ASSERT(IDHandle != 0xffffffff);
  ASSERT(GMaterial != NULL);
  if (IDHandle == 0xffffffff || GMaterial == nullptr) return;
  const std::uint32_t Pass = IDHandle >> 8, Stage = IDHandle & 255;
  ASSERT(Pass < GMaterial->Passes);
  if (Pass >= GMaterial->Passes || Pass >= MAXPASSES) return;
  ASSERT(Stage < GMaterial->Stages[Pass]);
  if (Stage >= GMaterial->Stages[Pass] || Stage >= MAXSTAGES) return;

  Matrix4x4*& slot = GMaterial->TexMatrix[Pass][Stage];
  // Allocated on the first use of a stage and overwritten by later calls, so NumTexMatrices counts
  // stages with a matrix, not calls. FreeContents deletes it.
  if (slot == nullptr) {
    slot = new Matrix4x4;
    ++GMaterial->NumTexMatrices;
    GMaterial->NoteEntrySettings();
  }
  Matrix4x4& m = *slot;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m(r, c) = M(r, c);
    m(r, 3) = 0.0f;
  }
  m(3, 0) = m(3, 1) = m(3, 2) = 0.0f;
  m(3, 3) = 1.0f;
  // The offsets are kept in [0, 1) so that long scrolls keep their precision.
  for (int c = 0; c < 2; ++c) {
    // Drops whole texture widths, which look the same under wrapped addressing: 3.25 becomes 0.25
    // and -0.25 becomes 0.75.
    m(2, c) -= std::floor(m(2, c));
    if (m(2, c) >= 1.0f) m(2, c) = 0.0f;  // a tiny negative offset rounds up to 1 in float
  }
}

// Ignores case and returns the first match, going through the stages of pass 0 before pass 1, so a
// name used twice finds only the earlier stage.
std::uint32_t StateBlock::GetIDHandle(const char* name) const {
  ASSERT_TEXT(name != NULL, "IdHandle != NULL");
  if (name == nullptr || GMaterial == nullptr) return NO_IDHANDLE;
  for (std::uint32_t p = 0; p < GMaterial->Passes && p < MAXPASSES; ++p)
    for (std::uint32_t s = 0; s < MAXSTAGES; ++s) {
      const char* id = GMaterial->StageID[p][s];
      if (id != nullptr && crt::stricmp(id, name) == 0) return p << 8 | s;
    }
  return NO_IDHANDLE;
}
