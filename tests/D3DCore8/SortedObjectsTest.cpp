// Sorted drawing at the end of a scene: keys from distances, far-to-near order with ties
// in recording order, polygon-sorted triangles copied in runs through the dynamic
// buffer, and the limits of the per-scene stores.
#include "DisplayListFixture.h"

#include <algorithm>
#include <numeric>
#include <random>

namespace sorted_objects_test {

using testing_support::AssertCapture;

// Objects are told apart by their triangle count, which is the last number in a recorded draw
// call. A test gives each list its own count and reads the drawing order back through drawnPrims.
class SortTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    // With the camera at the origin an object's distance is simply the x it is drawn at.
    for (float& c : D3DCore.CameraPosition) c = 0.0f;
  }
  // A display list of `triangles` zero-sized triangles at the origin in one material.
  DisplayList* object(std::uint32_t h, std::uint32_t triangles) {
    // All vertices sit at the origin, so the distance comes from the world matrix alone.
    MultiBlock b;
    block(b, {h});
    DisplayList* dl = newList();
    EXPECT_NE(addTriangles(dl, b, triangles, at(0)), nullptr);
    return dl;
  }
  void drawAt(DisplayList* dl, float x) {
    Matrix4x4 world;
    // The same list can be drawn several times at different distances, because the position is set
    // for each call.
    world.setTranslation(Vector3(x, 0, 0));
    D3DCore.SetWorldMatrix(world);
    D3DCore.DrawDisplayList(dl, 0);
  }
  // The primitive counts of the draws, in order.
  std::vector<int> drawnPrims() {
    std::vector<int> out;
    // The text after the last space is the primitive count: "DrawPrimitive 4 0 100" gives 100.
    for (const std::string& call : only({"DrawPrimitive"})) out.push_back(std::stoi(call.substr(call.rfind(' ') + 1)));
    return out;
  }
};

TEST(SortKey, TruncatesAndClamps) {
  EXPECT_EQ(SortKeyFor(10.9f), 10u);
  // Keys have 16 bits, so everything beyond 65535 shares the greatest key.
  EXPECT_EQ(SortKeyFor(70000.0f), 65535u);
  EXPECT_EQ(SortKeyFor(-3.5f), 0u);
  // Converting NaN to an integer is undefined in C++, so the function must catch it before the
  // cast.
  EXPECT_EQ(SortKeyFor(std::numeric_limits<float>::quiet_NaN()), 0u);
}

TEST_F(SortTest, FartherObjectsFirstAndLastOnesAfterInRecordingOrder) {
  const std::uint32_t glass = material("glass", SORT_MATERIAL);
  const std::uint32_t biased = material("biased", SORT_MATERIAL);
  // The bias is added to the distance before the key is made: 20 - 50 = -30, which clamps to key
  // 0.
  materials::material(biased)->SortBias = -50.0f;
  const std::uint32_t last = material("last", SORT_LAST);
  DisplayList* near = object(glass, 1);
  DisplayList* far = object(glass, 2);
  DisplayList* l[3] = {object(last, 3), object(last, 4), object(last, 5)};
  DisplayList* pulled = object(biased, 6);
  DisplayList* beyond = object(glass, 7);
  D3DCore.BeginScene(false, false);
  // The SORT_LAST objects are recorded first, as nodes 0 to 2, so their place near the end of the
  // result is not owed to recording order.
  for (DisplayList* dl : l) drawAt(dl, 0);
  drawAt(near, 10.2f);
  drawAt(far, 300.9f);
  drawAt(pulled, 20.0f);
  drawAt(beyond, 70000.0f);
  // Clears what recording logged, so the draws seen below come from EndScene alone.
  calls().clear();
  AssertCapture asserts;
  D3DCore.EndScene(true);
  // Keys 65535, 300 and 10 put the lists of 7, 2 and 1 triangles first. The biased list with key 0
  // was recorded after the three last ones and is drawn after them.
  EXPECT_EQ(drawnPrims(), (std::vector<int>{7, 2, 1, 3, 4, 5, 6}));
  // Nodes stay in recording order even after the scene is drawn, so 3 to 6 are near, far, pulled
  // and beyond.
  const SortNode* nodes = D3DCore.Sorted->Nodes;
  EXPECT_EQ(nodes[3].SortKey, 10u);
  EXPECT_EQ(nodes[4].SortKey, 300u);
  EXPECT_EQ(nodes[5].SortKey, 0u);
  EXPECT_EQ(nodes[6].SortKey, 65535u);
  EXPECT_EQ(asserts.count(), 0u);
  // Drawing leaves fog off.
  EXPECT_FALSE(D3DCore.FogEnabled);
}

TEST_F(SortTest, RandomScenesMatchAStableSortByDescendingKey) {
  const std::uint32_t glass = material("glass", SORT_MATERIAL);
  constexpr int kObjects = 150;
  std::vector<DisplayList*> objects;
  // Object i has i + 1 triangles, so a draw's count gives back the object's index.
  for (int i = 0; i < kObjects; ++i) objects.push_back(object(glass, static_cast<std::uint32_t>(i + 1)));
  // A fixed seed keeps a failing scene repeatable.
  std::mt19937 random(20);
  for (int scene = 0; scene < 4; ++scene) {
    SCOPED_TRACE(scene);
    std::vector<float> distance(kObjects);
    for (float& d : distance) {
      // Many ties among small keys, and a spread up to beyond the key range.
      d = random() % 3 == 0 ? static_cast<float>(random() % 8) + 0.5f
                            : std::uniform_real_distribution<float>(0.0f, 80000.0f)(random);
    }
    D3DCore.BeginScene(false, false);
    for (int i = 0; i < kObjects; ++i) drawAt(objects[i], distance[i]);
    calls().clear();
    D3DCore.EndScene(true);
    std::vector<std::uint32_t> keys(kObjects);
    for (int i = 0; i < kObjects; ++i) {
      // The expected order is built from the keys really stored, so small errors in the distance
      // cannot blur the ordering check. The keys are checked separately, with a tolerance that
      // grows with distance: at 1000 it is 1 + 2 = 3.
      keys[i] = D3DCore.Sorted->Nodes[i].SortKey;
      // The key is the distance, truncated (within the fast square root's error).
      EXPECT_NEAR(static_cast<double>(keys[i]), std::min(65535.0, std::floor(double(distance[i]))),
                  1.0 + distance[i] * 0.002);
    }
    std::vector<int> order(kObjects);
    std::iota(order.begin(), order.end(), 0);
    // Comparing with > sorts far to near, and a stable sort keeps equal keys in recording order,
    // which is the rule the drawing must follow.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] > keys[b]; });
    std::vector<int> expected;
    for (int i : order) expected.push_back(i + 1);
    EXPECT_EQ(drawnPrims(), expected);
  }
}

class PolyTest : public SortTest {
 protected:
  // A polygon-sorted list of triangles, triangle t at x = first + t.
  DisplayList* strip(std::uint32_t h, std::uint32_t triangles, float first) {
    MultiBlock b;
    block(b, {h});
    DisplayList* dl = newList();
    // The integer division n / 3 gives all three corners of a triangle the same x. With first =
    // 10.5, vertex 4 belongs to triangle 1 and lies at 11.5, so that triangle's key is 11. The
    // half keeps distances away from whole numbers, where a tiny error would change the key.
    EXPECT_NE(addTriangles(
                  dl, b, triangles, [first](std::uint32_t n) { return ColouredVertex{first + n / 3, 0, 0, n}; }, true),
              nullptr);
    return dl;
  }
};

TEST_F(PolyTest, AnObjectsTrianglesAreOneLockAndOneDrawPerPass) {
  const std::uint32_t h = material("poly", SORT_POLY, 2);
  DisplayList* dl = strip(h, 100, 10.5f);
  D3DCore.BeginScene(false, false);
  drawAt(dl, 0);
  calls().clear();
  D3DCore.EndScene(true);
  // The numbers after the call name are the primitive type, the first vertex and the triangle
  // count. Both passes start at vertex 0, so the second draws the vertices already copied for the
  // first.
  EXPECT_EQ(only({"DrawPrimitive"}), (std::vector<std::string>{"DrawPrimitive 4 0 100", "DrawPrimitive 4 0 100"}));
  const DynamicVB* vb = D3DCore.DynamicVBFor(materials::material(h)->FVFFormat.SortVB);
  ASSERT_NE(vb, nullptr);
  // 100 triangles of 3 vertices went into the buffer as one block.
  EXPECT_EQ(vb->LastVertices, 300u);
  EXPECT_EQ(vb->LastStart, 0u);
}

TEST_F(PolyTest, AnotherObjectsTriangleBetweenSplitsTheRun) {
  const std::uint32_t h = material("poly", SORT_POLY);
  DisplayList* a = strip(h, 100, 10.5f);  // keys 10 .. 109
  DisplayList* b = strip(h, 1, 50.5f);    // key 50, after a's key-50 triangle
  D3DCore.BeginScene(false, false);
  drawAt(a, 0);
  drawAt(b, 0);
  calls().clear();
  D3DCore.EndScene(true);
  // Far to near, a's keys 109 to 50 make 60 triangles. Then b's single triangle follows at vertex
  // 60 * 3 = 180, and a's keys 49 to 10 make the last 40 from vertex 183. On the tie at key 50 the
  // triangle recorded first is drawn first.
  EXPECT_EQ(only({"DrawPrimitive"}), (std::vector<std::string>{"DrawPrimitive 4 0 60", "DrawPrimitive 4 180 1",
                                                                "DrawPrimitive 4 183 40"}));
}

TEST_F(PolyTest, RunsWithoutABufferAndTrianglesOutsideTheListAreSkipped) {
  const std::uint32_t h = material("poly", SORT_POLY);
  DisplayList* dl = strip(h, 3, 10.5f);
  VertexList* v = dl->First->FirstList;
  v->SysIndexBuffer[2 * 4] = 200;  // triangle 1 names vertex 200 of 9
  D3DCore.BeginScene(false, false);
  drawAt(dl, 0);
  calls().clear();
  D3DCore.EndScene(true);
  // Only the bad triangle is lost. The two on either side of it, with keys 12 and 10, still form
  // one run from vertex 0.
  EXPECT_EQ(only({"DrawPrimitive"}), std::vector<std::string>{"DrawPrimitive 4 0 2"});

  // No dynamic buffer belongs to this handle, so there is nowhere to copy the triangles and the
  // whole run is dropped with a report.
  materials::material(h)->FVFFormat.SortVB = -1;
  AssertCapture asserts;
  D3DCore.BeginScene(false, false);
  drawAt(dl, 0);
  calls().clear();
  D3DCore.EndScene(true);
  EXPECT_TRUE(only({"DrawPrimitive"}).empty());
  EXPECT_TRUE(asserts.sawExpression("TotalDynamicVertexBuffers8 > Handle"));
}

TEST_F(SortTest, ObjectsWhoseTextureMatricesDoNotFitAreLeftOut) {
  // Each row fills one store before the other: with one matrix per object the sets run out first,
  // with three per object the matrices do.
  struct Row {
    const char* what;
    std::uint32_t passes;  // one matrix per pass
    std::uint32_t kept;
    const char* expression;
  } rows[] = {
      {"sets", 1, MAXDELAYEDMATBLOCKS, "DelayMatBlocks < MAXDELAYEDMATBLOCKS"},
      {"matrices", 3, MAXDELAYEDMATRICES / 3, "DelayMatrices < MAXDELAYEDMATRICES"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::uint32_t h = material(row.what, SORT_MATERIAL, row.passes);
    GMaterial* gm = materials::material(h);
    gm->NumTexMatrices = row.passes;
    for (std::uint32_t p = 0; p < row.passes; ++p) gm->TexMatrix[p][0] = new Matrix4x4;
    DisplayList* dl = object(h, 1);
    AssertCapture asserts;
    D3DCore.BeginScene(false, false);
    // One more draw than there are sets, so both rows pass their limit while recording.
    for (std::uint32_t n = 0; n < MAXDELAYEDMATBLOCKS + 1; ++n) drawAt(dl, 5.0f);
    // An object is kept whole or not at all: with three matrices each, the matrix store has room
    // for a third as many objects.
    EXPECT_EQ(D3DCore.Sorted->DelayedObjects, row.kept);
    EXPECT_LE(D3DCore.Sorted->DelayMatrices, MAXDELAYEDMATRICES);
    EXPECT_TRUE(asserts.sawExpression(row.expression));
    calls().clear();
    D3DCore.EndScene(true);
    // Every kept object is drawn once per pass, and the ones left out leave no draws behind.
    EXPECT_EQ(static_cast<std::uint32_t>(only({"DrawPrimitive"}).size()), row.kept * row.passes);
  }
}

TEST_F(SortTest, ADelayedObjectIsDrawnWithWhatWasCurrentWhenItWasRecorded) {
  const std::uint32_t h = material("glass", SORT_MATERIAL);
  GMaterial* gm = materials::material(h);
  // The material uses registers 5 and 6, and these are the values that must be saved with the
  // object.
  gm->VSMinRegister = 5;
  gm->VSMaxRegister = 6;
  gm->NumTexMatrices = 1;
  gm->TexMatrix[0][2] = new Matrix4x4;
  (*gm->TexMatrix[0][2])(3, 0) = 0.75f;
  DisplayList* dl = object(h, 1);
  // State changes are normally left out of the log; the fog and stage checks below need them.
  recorder->recordStates = true;
  D3DCore.BeginScene(false, false);
  D3DCore.SetVShaderConst(5, 1, 2, 3, 4);
  D3DCore.SetVShaderConst(6, 5, 6, 7, 8);
  D3DCore.EnableFog(true);
  drawAt(dl, 7.0f);
  // Unlike the first draw this passes 600, of which the nine low bits are kept: 600 & 511 = 88.
  D3DCore.DrawDisplayList(dl, 600);
  // Everything changes before the end of the scene.
  D3DCore.SetVShaderConst(5, 9, 9, 9, 9);
  (*gm->TexMatrix[0][2])(3, 0) = 0.5f;
  D3DCore.EnableFog(false);
  D3DCore.SetWorldMatrix(D3DCore.IdentityMatrix);
  calls().clear();
  D3DCore.EndScene(true);

  EXPECT_EQ(only({"DrawPrimitive"}).size(), 2u);
  // The value is 1 again and not 9, so the recorded registers were put back before drawing.
  EXPECT_EQ(D3DCore.VShaderConst[5][0], 1.0f);
  EXPECT_EQ(D3DCore.VShaderConst[6][3], 8.0f);
  EXPECT_EQ(D3DCore.UniqueIndex, 600u & 511u);
  // The world matrix was reset to identity after recording, so the 7 can only come from the
  // recorded object.
  EXPECT_EQ(D3DCore.WorldMatrix(3, 0), 7.0f);
  D3DMATRIX texture{};
  // Read from the device itself, which shows that the saved 0.75 was sent and not the material's
  // present 0.5.
  real->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + 2), &texture);
  EXPECT_EQ(texture.m[3][0], 0.75f);
  // Fog as it was at the draw call, and off once the sorted objects are drawn.
  const std::vector<std::string> fog = only({"SetRenderState 28"});
  // Both objects were recorded with fog on, so it is switched on once and not again between them.
  EXPECT_EQ(fog, (std::vector<std::string>{"SetRenderState 28 1", "SetRenderState 28 0"}));
  // The saved matrix is switched on for the pass and off after it.
  const std::vector<std::string> stage = only({"SetTextureStageState 2 24", "Draw"});
  // Three calls for each of the two objects: transform on, draw, transform off.
  ASSERT_EQ(stage.size(), 6u);
  EXPECT_EQ(stage[0], "SetTextureStageState 2 24 2");
  EXPECT_EQ(stage[2], "SetTextureStageState 2 24 0");
}

}  // namespace sorted_objects_test
