// The end of a scene: delayed objects become sort nodes (one per vertex list, or one per
// triangle of a polygon-sorted list), are ordered far to near by a two-pass radix sort on
// their 16-bit keys, and are drawn in that order. Consecutive triangles of one object go
// through one lock of the dynamic buffer.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/DisplayList.h"
#include "D3DCore8/SortedObjects.h"
#include "D3DCore8/StageAnimation.h"

#include "utility/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Asked twice for an object, when its nodes are made and when they are drawn; both places skip it
// when GetSB gives no block. A choice index beyond the table gives NO_STATEBLOCK instead of
// reading past it.
std::uint32_t handleOf(const DelayedObject& o) {
  const DisplayListEntry* p = o.Entry;
  if (o.AutoTransparent) return TransparentChoice(p);
  return o.Mat < MAXSTATEBLOCKCHOICES ? p->MultiBlock.StateBlock[o.Mat] : NO_STATEBLOCK;
}

// The index n of a list's index copy, whatever the index size.
std::uint32_t indexAt(const VertexList& v, std::uint32_t n) {
  if (v.IndexSize == 4) {
    std::uint32_t i;
    std::memcpy(&i, v.SysIndexBuffer + 4 * static_cast<std::size_t>(n), sizeof i);
    return i;
  }
  std::uint16_t i;
  std::memcpy(&i, v.SysIndexBuffer + 2 * static_cast<std::size_t>(n), sizeof i);
  return i;
}

void position(const std::uint8_t* vertex, float p[3]) { std::memcpy(p, vertex, 3 * sizeof(float)); }

}  // namespace

// Keys are whole units: 1234.9 gives 1234, so surfaces less than a unit apart may share a key and
// are then drawn in the order their nodes were made. A distance that the bias takes to zero or
// below gives 0, the nearest key.
std::uint32_t SortKeyFor(float distanceWithBias) {
  // Truncation toward zero, then held to the key's range (a NaN counts as near).
  if (!(distanceWithBias > 0.0f)) return 0;
  if (distanceWithBias >= 65535.0f) return 65535;
  return static_cast<std::uint32_t>(distanceWithBias);
}

// Fills S.Nodes from the start and threads each node into the bucket of its key's low byte, which
// is the first radix pass. The buckets and NextEntry must have been emptied before. The push
// helper does not test for room, so each loop checks NextEntry against MAXSORTEDOBJECTS first.
void D3DCore::MakeSortNodes() {
  SortedObjectStore& S = *Sorted;
  auto push = [&](DelayedObject* o, VertexList* v, std::uint32_t key) -> SortNode* {
    SortNode& node = S.Nodes[S.NextEntry++];
    node.Object = o;
    node.List = v;
    node.SortKey = key;
    node.Next = S.LowBuckets[key & 255];
    S.LowBuckets[key & 255] = &node;
    return &node;
  };
  for (std::uint32_t k = 0; k < S.DelayedObjects; ++k) {
    DelayedObject* o = &S.Objects[k];
    const StateBlock* SB = GetSB(handleOf(*o));
    if (SB == nullptr || SB->GMaterial == nullptr) continue;
    const GMaterial* GM = SB->GMaterial;
    ASSERT(GM->DelayedSort);
    const Matrix4x4& m = o->WorldMatrix;
    if (GM->DelayedSort == SORT_MATERIAL) {
      // The centre is taken to world space, with the translation in the matrix's fourth row, and
      // the bias is added to its distance from the camera: distance 100 with a bias of 50 sorts as
      // 150 and is drawn before a list at 120.
      for (VertexList* v = o->Entry->FirstList; v != nullptr && S.NextEntry < MAXSORTEDOBJECTS; v = v->Next) {
        const float* c = v->Centre;
        float d[3];
        for (int a = 0; a < 3; ++a)
          d[a] = c[0] * m(0, a) + c[1] * m(1, a) + c[2] * m(2, a) + m(3, a) - CameraPosition[a];
        const float s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        const float distance = s == 0.0f ? 0.0f : fastSqrt(s);
        push(o, v, SortKeyFor(distance + GM->SortBias));
      }
    } else if (GM->DelayedSort == SORT_LAST) {
      // Key 0 comes last in the drawing order, after all larger keys, whatever the distance.
      for (VertexList* v = o->Entry->FirstList; v != nullptr && S.NextEntry < MAXSORTEDOBJECTS; v = v->Next)
        push(o, v, 0);
    } else if (GM->DelayedSort == SORT_POLY) {
      // The camera in the object's space; scaled rows are divided back out.
      float L[3], camera[3], rows[3][3];
      // Dividing a scaled row by its squared length gives the inverse's row, provided the rows are
      // at right angles. At scale 2 the row (2, 0, 0) has L = 4 and becomes (0.5, 0, 0), so a
      // camera 10 units from the object along x stands at 5 in its space.
      for (int r = 0; r < 3; ++r) {
        L[r] = m(r, 0) * m(r, 0) + m(r, 1) * m(r, 1) + m(r, 2) * m(r, 2);
        const float divisor = GM->SortScale == SORTSCALE_UNIFORM ? L[0] : GM->SortScale == SORTSCALE_INDEPENDENT ? L[r] : 1.0f;
        for (int a = 0; a < 3; ++a) rows[r][a] = m(r, a) / divisor;
      }
      for (int r = 0; r < 3; ++r) {
        camera[r] = 0.0f;
        for (int a = 0; a < 3; ++a) camera[r] += rows[r][a] * (CameraPosition[a] - m(3, a));
      }
      for (VertexList* v = o->Entry->FirstList; v != nullptr; v = v->Next) {
        ASSERT(v->Indices != 0);
        ASSERT(v->ListType == D3DPT_TRIANGLELIST);
        if (v->SysIndexBuffer == nullptr || v->SysVertexBuffer == nullptr || v->ListType != D3DPT_TRIANGLELIST)
          continue;
        for (std::uint32_t t = 0; t < v->Indices / 3; ++t) {
          const std::uint32_t i[3] = {indexAt(*v, 3 * t), indexAt(*v, 3 * t + 1), indexAt(*v, 3 * t + 2)};
          // An index beyond the list's vertices would read outside its copy.
          if (i[0] >= v->Vertices || i[1] >= v->Vertices || i[2] >= v->Vertices) continue;
          if (S.NextEntry >= MAXSORTEDOBJECTS) {
            if (GM->SortScale != SORTSCALE_NONE)
              assertFailedMsg("Too many delayed sorted objects!", "NextEntry < MAXSORTEDOBJECTS", __FILE__, __LINE__);
            continue;
          }
          const std::uint8_t* vertex[3];
          float p[3][3];
          for (int n = 0; n < 3; ++n) {
            vertex[n] = v->SysVertexBuffer + static_cast<std::size_t>(i[n]) * v->FVFSize;
            position(vertex[n], p[n]);
          }
          float d[3];
          for (int a = 0; a < 3; ++a) d[a] = (p[0][a] + p[1][a] + p[2][a]) * 0.33333334f - camera[a];
          float distance;
          // The object-space length is brought back to world units, so that keys compare with
          // those of other objects: at uniform scale 2 a distance of 5 gives sqrt(25 * 4) = 10.
          if (GM->SortScale == SORTSCALE_UNIFORM)
            distance = std::sqrt((d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) * L[0]);
          else if (GM->SortScale == SORTSCALE_INDEPENDENT)
            distance = std::sqrt(d[0] * d[0] * L[0] + d[1] * d[1] * L[1] + d[2] * d[2] * L[2]);
          else
            distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
          SortNode* node = push(o, v, SortKeyFor(distance + GM->SortBias));
          // These point into the list's system-memory copy, which must stay as it is until
          // DrawSortedNode has read the vertices.
          for (int n = 0; n < 3; ++n) node->Vertex[n] = vertex[n];
        }
      }
    }
  }
}

// Matrices lie eight to a pass, so pass 1, stage 2 is entry 10. Stages without a saved matrix are
// left alone. The transform stays enabled after a call with on set, so each one needs its partner
// after the draw.
void D3DCore::SetSavedTextureMatrices(const DelayedObject& o, std::uint32_t pass, bool on) {
  if (o.MatrixSet == nullptr || pass >= MAXPASSES) return;
  for (std::uint32_t stage = 0; stage < MAXSTAGES; ++stage) {
    const Matrix4x4* m = o.MatrixSet->Matrix[pass * 8 + stage];
    if (m == nullptr) continue;
    if (on) {
      SetTextureTransform(stage, *m, D3DTTFF_COUNT2);
      ++Counters.MaterialChanges;
    } else {
      SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }
  }
}

void D3DCore::DrawSortedObjects() {
  SortedObjectStore& S = *Sorted;
  if (S.DelayedObjects == 0) return;
  // The buckets may still point at nodes of an earlier scene, which are about to be overwritten.
  std::fill(std::begin(S.LowBuckets), std::end(S.LowBuckets), nullptr);
  std::fill(std::begin(S.HighBuckets), std::end(S.HighBuckets), nullptr);
  S.NextEntry = 0;
  MakeSortNodes();

  // The second pass, by high byte. Both passes insert at the front, so low bytes end up descending
  // and equal keys return to the order they were made in: 0x0105, 0x0203, 0x0201 come out as
  // 0x0203, 0x0201, 0x0105.
  for (SortNode* low : S.LowBuckets)
    for (SortNode* node = low; node != nullptr;) {
      SortNode* next = node->Next;
      node->Next = S.HighBuckets[node->SortKey >> 8];
      S.HighBuckets[node->SortKey >> 8] = node;
      node = next;
    }
  // One chain in drawing order, so that a run of one object's triangles may cross buckets.
  SortNode* head = nullptr;
  SortNode** tail = &head;
  for (int b = 255; b >= 0; --b)
    if (S.HighBuckets[b]) {
      *tail = S.HighBuckets[b];
      while (*tail) tail = &(*tail)->Next;
    }

  const DelayedObject* previous = nullptr;
  for (SortNode* node = head; node != nullptr;) node = DrawSortedNode(node, previous);
  EnableFog(false);
}

// Draws one node, or a whole run of one object's triangles for a polygon-sorted material, and
// returns the node to go on with. Each path must return a node further down the chain, failures
// included, or the loop in DrawSortedObjects would not end.
SortNode* D3DCore::DrawSortedNode(SortNode* node, const DelayedObject*& previous) {
  const DelayedObject& o = *node->Object;
  if (&o != previous) SetWorldMatrix(o.WorldMatrix);
  previous = &o;
  if (o.VSCount) {
    float* registers = GetVShaderConstRange(o.VSFirst, o.VSCount);
    ASSERT_TEXT(registers != nullptr, "RegType->VertexShaderRegisters != NULL");
    if (registers) std::memcpy(registers, o.VSConsts, sizeof(float) * 4 * o.VSCount);
  }
  if (o.PSCount) {
    float* registers = GetPShaderConstRange(o.PSFirst, o.PSCount);
    ASSERT_TEXT(registers != nullptr, "RegType->PixelShaderRegisters != NULL");
    if (registers) std::memcpy(registers, o.PSConsts, sizeof(float) * 4 * o.PSCount);
  }
  StateBlock* SB = GetSB(handleOf(o));
  if (SB == nullptr || SB->GMaterial == nullptr) return node->Next;
  GMaterial* GM = SB->GMaterial;
  const std::uint32_t passes = std::min(GM->Passes, MAXPASSES);
  std::uint32_t colour = o.Colour;
  if (GM->AddFade) AddFadeColour(&colour);
  if (GM->AddFadeModulate) AddFadeModulateColour(&colour);

  if (GM->DelayedSort == SORT_POLY) {
    // The run ends at the first triangle of another object, which keeps the far-to-near order
    // between objects: A A B A is drawn in three batches.
    std::uint32_t run = 0;
    SortNode* after = node;
    while (after != nullptr && after->Object == &o) {
      ++run;
      after = after->Next;
    }
    DynamicVB* vb = DynamicVBFor(GM->FVFFormat.SortVB);
    if (vb == nullptr || vb->VB == nullptr) return after;
    auto* out = static_cast<std::uint8_t*>(vb->Lock(3 * run));
    if (out == nullptr) return after;
    for (SortNode* n = node; n != after; n = n->Next) {
      // Never more than a vertex of the list's copy, nor of the buffer.
      const std::uint32_t size = std::min({GM->FVFFormat.Size, vb->VertexSize, n->List->FVFSize});
      for (int k = 0; k < 3; ++k) {
        std::memcpy(out, n->Vertex[k], size);
        out += vb->VertexSize;
      }
    }
    vb->Unlock();
    SetRenderState(D3DRS_TEXTUREFACTOR, colour);
    for (std::uint32_t pass = 0; pass < passes; ++pass) {
      SetSavedTextureMatrices(o, pass, true);
      // Format 0 stands for the material's own vertex format, since these triangles come from the
      // dynamic buffer and not from the list's.
      ApplyStateBlock(SB, pass, 0);
      vb->DrawTriList(-1);
      SetSavedTextureMatrices(o, pass, false);
    }
    return after;
  }

  VertexList* v = node->List;
  SetRenderState(D3DRS_TEXTUREFACTOR, colour);
  if (GM->Lighting) SetMaterialColours(SB);
  if (o.FogEnabled != FogEnabled) EnableFog(o.FogEnabled != 0);
  if (GM->BlackFog) SetRenderState(D3DRS_FOGCOLOR, 0xFF000000);
  for (std::uint32_t pass = 0; pass < passes; ++pass) {
    if (pass == 0) {
      UniqueIndex = o.UniqueIndex;
      for (std::uint32_t stage = 0; stage < MAXSTAGES; ++stage)
        if (GM->Animation[stage]) ApplyStageAnimation(GM, stage);
    }
    SetSavedTextureMatrices(o, pass, true);
    ApplyStateBlock(SB, pass, v->FVF);
    DrawVertexList(v, *GM);
    // Packs the scene's fog colour as opaque ARGB, each channel held to a byte: 255, 128, 0 gives
    // 0xFFFF8000.
    if (GM->BlackFog)
      SetRenderState(D3DRS_FOGCOLOR, 0xFF000000u | (FogColour[0] & 255) << 16 | (FogColour[1] & 255) << 8 |
                                         (FogColour[2] & 255));
    // Stage animations are applied in the first pass only, so the texture transforms they use are
    // switched off right after it, before the next pass or object is drawn.
    if (pass == 0)
      for (std::uint32_t stage = 0; stage < MAXSTAGES; ++stage)
        if (GM->Animation[stage] && GM->Animation[stage]->UVType != static_cast<std::int32_t>(UVTYPE_NOMATRIX))
          SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    SetSavedTextureMatrices(o, pass, false);
  }
  return node->Next;
}
