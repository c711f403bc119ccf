/*
 * Gives tests dynamic sub-meshes with known contents and ways to read them back. A test fills a
 * loose sub-mesh through source, works on it or on a mesh object from object, and then compares
 * either the sub-mesh's own data or the bytes in the device buffers with what it put in. The
 * fixture owns the sub-meshes and objects it hands out and frees them in TearDown, so returned
 * pointers are good only within the test.
 */
#pragma once
// Dynamic meshes on the recorded 640 x 480 device: a hand-made material of the format
// XYZ | NORMAL | DIFFUSE | TEX1, loose sub-meshes filled by the test, and a read-back of
// what the device buffers hold.
#include "DisplayListFixture.h"
#include "MatCore8/BufferAllocator.h"
#include "MatCore8/HWDynamicMeshObject.h"
#include "MatCore8/HWDynamicSubMesh.h"
#include "utility/LList.h"

#include <cstring>
#include <memory>
#include <vector>

// Mirrors the vertex layout of kDsmFVF byte for byte, so the member order must not change.
// Comparison is exact, which suits data that is only copied.
struct DsmVertex {
  float x, y, z;
  float nx, ny, nz;
  std::uint32_t colour;
  float u, v;
  bool operator==(const DsmVertex&) const = default;
};
// Position 12, normal 12, colour 4 and texture coordinates 8 bytes. The raw copies below use this
// size as their stride, so padding would shift every vertex after the first.
static_assert(sizeof(DsmVertex) == 36);

class DynamicMeshTest : public ListTest {
 protected:
  static constexpr DWORD kDsmFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

  void SetUp() override {
    ListTest::SetUp();
    // The pool is global and outlives a single test, so it is made only if none exists yet.
    if (!pElementMem) initListElementPool();
    handle = dsmMaterial("dsm");
    block(mb, {handle}, kDsmFVF);
  }

  // Sub-meshes and mesh objects go first, while the buffer allocator and the base fixture's state
  // still exist for their destructors.
  void TearDown() override {
    sources.clear();
    for (HWDynamicMeshObject* o : objects) delete o;
    objects.clear();
    resetBufferAllocator();
    ListTest::TearDown();
  }

  std::uint32_t dsmMaterial(const char* name) {
    const std::uint32_t h = material(name);
    materials::material(h)->FVFFormat.D3DFlags = kDsmFVF;
    // Analyse must follow the change of flags, as it works from them.
    materials::material(h)->FVFFormat.Analyse();
    return h;
  }

  // Vertex n of a recognisable pattern.
  static DsmVertex vertex(std::uint32_t n, std::uint32_t colour = 0x80102030u) {
    // Vertex 3, for instance, has position 3 6 9, normal 0 0 1 and texture coordinates 0.3 0.15,
    // so a misplaced vertex shows which one it was.
    const float f = static_cast<float>(n);
    return {f, 2 * f, 3 * f, 0, 0, 1, colour, f / 10, f / 20};
  }

  // A loose sub-mesh (no owner) holding exactly these vertices and indices, as a
  // loader leaves one.
  HWDynamicSubMesh* source(const std::vector<DsmVertex>& vertices, const std::vector<std::uint16_t>& indices,
                           std::uint32_t listType = D3DPT_TRIANGLELIST, std::uint32_t numDegen = 0,
                           const MultiBlock* withBlock = nullptr) {
    // Held by a unique_ptr until stored, so a failed Init frees it and the caller gets null.
    auto s = std::make_unique<HWDynamicSubMesh>();
    const auto nv = static_cast<std::uint32_t>(vertices.size());
    const auto ni = static_cast<std::uint32_t>(indices.size());
    if (!s->Init(nullptr, nv, ni, 2, withBlock ? *withBlock : mb, listType, numDegen)) return nullptr;
    void* v = s->LockVertices(DSM_LOCK_WRITE);
    void* i = s->LockIndices(DSM_LOCK_WRITE);
    // The data pointer of an empty vector may be null, which memcpy must not be given even for
    // zero bytes.
    if (!vertices.empty()) std::memcpy(v, vertices.data(), vertices.size() * sizeof(DsmVertex));
    if (!indices.empty()) std::memcpy(i, indices.data(), indices.size() * 2);
    // The counts are set separately from the capacities given to Init; the read-back helpers size
    // their results by them.
    s->SetNumVertices(nv);
    s->SetNumIndices(ni);
    s->UnlockIndices();
    s->UnlockVertices();
    sources.push_back(std::move(s));
    // The pointer stays valid when the vector grows, because only the unique_ptr moves, not the
    // sub-mesh.
    return sources.back().get();
  }

  // Numbering starts at first: a count of 3 from 5 gives vertices 5, 6 and 7, so several sources
  // can hold distinct data.
  static std::vector<DsmVertex> pattern(std::uint32_t count, std::uint32_t first = 0) {
    std::vector<DsmVertex> out;
    for (std::uint32_t n = 0; n < count; ++n) out.push_back(vertex(first + n));
    return out;
  }

  HWDynamicMeshObject* object(std::uint32_t maxVertices = 65535, std::uint32_t maxIndices = 65535) {
    objects.push_back(new HWDynamicMeshObject(maxVertices, maxIndices));
    return objects.back();
  }

  // The vertices a sub-mesh holds now: its block before the commit, its system copy after.
  static std::vector<DsmVertex> vertices(HWDynamicSubMesh* s) {
    // Starts out zeroed, so a failed lock shows up as zero vertices of the right count and not as
    // an empty result.
    std::vector<DsmVertex> out(s->GetNumVertices());
    const void* data = s->LockVertices(DSM_LOCK_READ);
    if (data != nullptr && !out.empty()) std::memcpy(out.data(), data, out.size() * sizeof(DsmVertex));
    if (s->committed)
      s->UnlockVertices(0, 0);
    else
      s->UnlockVertices();
    return out;
  }

  // Widens 16-bit indices to 32 bits, so tests compare both index sizes the same way. A failed
  // lock gives an empty result.
  static std::vector<std::uint32_t> indices(HWDynamicSubMesh* s) {
    std::vector<std::uint32_t> out;
    const void* data = s->LockIndices(DSM_LOCK_READ);
    for (std::uint32_t i = 0; data != nullptr && i < s->GetNumIndices(); ++i) {
      if (s->indexSize == 4) {
        std::uint32_t v;
        std::memcpy(&v, static_cast<const std::uint8_t*>(data) + 4 * i, 4);
        out.push_back(v);
      } else {
        std::uint16_t v;
        std::memcpy(&v, static_cast<const std::uint8_t*>(data) + 2 * i, 2);
        out.push_back(v);
      }
    }
    s->UnlockIndices();
    return out;
  }

  // What the device's vertex buffer of a committed sub-mesh holds.
  static std::vector<DsmVertex> deviceVertices(HWDynamicSubMesh* s) {
    std::vector<DsmVertex> out;
    VertexList* v = s->pVertexList;
    // An empty result means there is no device buffer or it could not be locked.
    if (v == nullptr || v->VertexBuffer == nullptr || v->VertexBuffer[0] == nullptr) return out;
    BYTE* bytes = nullptr;
    // Offset and size of zero lock the whole buffer in Direct3D 8.
    if (v->VertexBuffer[0]->Lock(0, 0, &bytes, 0) != D3D_OK) return out;
    out.resize(v->Vertices);
    std::memcpy(out.data(), bytes, out.size() * sizeof(DsmVertex));
    v->VertexBuffer[0]->Unlock();
    return out;
  }

  // Copies two bytes per index, so it suits only sub-meshes with 16-bit indices.
  static std::vector<std::uint16_t> deviceIndices(HWDynamicSubMesh* s) {
    std::vector<std::uint16_t> out;
    VertexList* v = s->pVertexList;
    if (v == nullptr || v->IndexBuffer == nullptr) return out;
    BYTE* bytes = nullptr;
    if (v->IndexBuffer->Lock(0, 0, &bytes, 0) != D3D_OK) return out;
    out.resize(v->Indices);
    std::memcpy(out.data(), bytes, out.size() * 2);
    v->IndexBuffer->Unlock();
    return out;
  }

  // Draws one whole frame, as Render has to run between BeginScene and EndScene.
  void draw(HWDynamicMeshObject* o) {
    D3DCore.BeginScene(false, false);
    o->Render(0);
    D3DCore.EndScene(false);
  }

  std::uint32_t handle = 0;
  MultiBlock mb;
  std::vector<std::unique_ptr<HWDynamicSubMesh>> sources;
  std::vector<HWDynamicMeshObject*> objects;
};
