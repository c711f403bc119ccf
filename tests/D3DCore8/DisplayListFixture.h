#pragma once
// Display lists on the recorded 640 x 480 device: hand-made materials of the format
// XYZ | DIFFUSE, blocks of their handles, and lists of triangles placed by the test.
#include "FrameFixture.h"
#include "D3DCore8/DisplayList.h"
#include "D3DCore8/StageAnimation.h"

#include <cstring>
#include <functional>
#include <vector>

struct ColouredVertex {
  float x, y, z;
  std::uint32_t colour;
};

class ListTest : public FrameTest {
 protected:
  static constexpr DWORD kFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

  void TearDown() override {
    if (real) DXInterface.ID3DDevice = real;
    if (D3DCore.BegunScene) D3DCore.EndScene(false);
    for (DisplayList* dl : lists) D3DCore.DeleteDisplayList(dl);
    lists.clear();
    D3DCore.NoteVertexProcessing(0, D3DCore.HardwareVertexProcessing);
    D3DCore.HighlightEnabled = 0;
    D3DCore.GlobalAlphaEnabled = 0;
    D3DCore.GlobalAlpha = 255;
    D3DCore.ProminentLight = nullptr;
    D3DCore.Sorted->Clear();
    for (GMaterial* gm : made)
      for (auto& row : gm->TexMatrix)
        for (Matrix4x4*& m : row) {
          delete m;
          m = nullptr;
        }
    made.clear();
    FrameTest::TearDown();
  }

  // A material of `passes` passes sorted as asked; the handle of its state block.
  std::uint32_t material(const char* name, std::uint32_t sort = SORT_NONE, std::uint32_t passes = 1) {
    const std::uint32_t h = materials::acquire(name, {}, passes);
    GMaterial* gm = materials::material(h);
    gm->FVFFormat.D3DFlags = kFVF;
    gm->FVFFormat.Analyse();
    gm->DelayedSort = sort;
    made.push_back(gm);
    return h;
  }

  static void block(MultiBlock& b, std::initializer_list<std::uint32_t> choices, DWORD fvf = kFVF) {
    b.Blocks = static_cast<std::uint32_t>(choices.size());
    std::uint32_t i = 0;
    for (std::uint32_t h : choices) b.StateBlock[i++] = h;
    b.MainFVF.D3DFlags = fvf;
    b.MainFVF.Analyse();
  }

  DisplayList* newList() {
    DisplayList* dl = D3DCore.CreateDisplayList();
    lists.push_back(dl);
    return dl;
  }

  // A triangle list of `triangles` triangles, vertex n at place(n), indexed 0, 1, 2, ...
  // when asked; the list is finished.
  VertexList* addTriangles(DisplayList* dl, const MultiBlock& b, std::uint32_t triangles,
                           std::function<ColouredVertex(std::uint32_t)> place, bool indexed = false,
                           AddTrisConfig config = {}) {
    config.Vertices = 3 * triangles;
    config.Indices = indexed ? 3 * triangles : 0;
    config.ListType = D3DPT_TRIANGLELIST;
    void* vertices = nullptr;
    std::uint16_t* indices = nullptr;
    VertexList* v = D3DCore.AddTris(dl, b, config, &vertices, &indices, nullptr);
    if (v == nullptr) return nullptr;
    auto* out = static_cast<ColouredVertex*>(vertices);
    for (std::uint32_t n = 0; n < config.Vertices; ++n) out[n] = place(n);
    for (std::uint32_t n = 0; indexed && n < config.Indices; ++n) indices[n] = static_cast<std::uint16_t>(n);
    D3DCore.EndAddTris();
    return v;
  }

  // Every vertex at x along the X axis (a triangle of zero size).
  static std::function<ColouredVertex(std::uint32_t)> at(float x) {
    return [x](std::uint32_t) { return ColouredVertex{x, 0, 0, 0xFFFFFFFF}; };
  }

  std::vector<DisplayList*> lists;
  std::vector<GMaterial*> made;
};
