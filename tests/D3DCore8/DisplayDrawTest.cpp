// Drawing display lists, read from what the device was sent: passes and lists, the
// absent device, the unique index, highlight, global alpha, statistics, fog, fades,
// stage animations, the prominent-light fallback and the camera setters.
#include "DisplayListFixture.h"

#include <array>
#include <cmath>
#include <limits>

namespace display_draw_test {

using testing_support::AssertCapture;

// Draws small display lists on the recorded device and compares the calls it received, or the
// state it ended up with, against hand-worked values. A typical test makes a material, wraps its
// handle in a MultiBlock, adds triangles, begins a scene, clears the record and then draws.
// Clearing after BeginScene matters, because otherwise the calls made while the scene was set up
// would mix with those of the draw. The tests share the one D3DCore object, so switches such as
// HighlightEnabled and GlobalAlphaEnabled stay on until the fixture's TearDown resets them.
class DrawTest : public ListTest {
 protected:
  // Keeps indexed and plain draws alike, in the order they were sent, since both call names begin
  // with "Draw".
  std::vector<std::string> draws() { return only({"Draw"}); }

  // One triangle of material h drawn in a scene fogged with colour (10, 20, 30); the device's
  // calls are recorded from the draw on.
  void drawOneTriangleInFog(std::uint32_t h) {
    MultiBlock b;
    block(b, {h});
    DisplayList* dl = newList();
    // A failed ASSERT leaves this helper alone, so the calling test carries on and reports its own
    // mismatches too.
    ASSERT_NE(addTriangles(dl, b, 1, at(0)), nullptr);
    D3DCore.BeginScene(false, false);
    // The fog is set inside the scene but before the record is cleared, so a fog colour found
    // later in the record comes from the draw itself.
    D3DCore.SetFog(10.0f, 100.0f, 10, 20, 30);
    calls().clear();
    D3DCore.DrawDisplayList(dl, 0);
  }
};

// The pass is the outer loop and the lists the inner one: the material's states are sent once for
// a pass, then both lists are drawn with them. Drawing each list through its three passes would
// give the same calls in another order, which the comparison of whole sequences rejects.
TEST_F(DrawTest, EachPassAppliesTheMaterialOnceAndDrawsEveryList) {
  const std::uint32_t h = material("three", SORT_NONE, 3);
  // Gives each pass its own alpha reference (10, 11, 12), so the recorded value tells which pass
  // was applied.
  for (int pass = 0; pass < 3; ++pass)
    materials::recordRenderState(materials::material(h), pass, D3DRS_ALPHAREF, 10 + pass);
  MultiBlock b;
  block(b, {h});
  DisplayList* dl = newList();
  ASSERT_NE(addTriangles(dl, b, 1, at(0)), nullptr);
  ASSERT_NE(addTriangles(dl, b, 2, at(0), true), nullptr);
  D3DCore.BeginScene(false, false);
  calls().clear();
  AssertCapture asserts;
  D3DCore.DrawDisplayList(dl, 0);
  std::vector<std::string> expected;
  for (int pass = 0; pass < 3; ++pass) {
    expected.push_back("SetRenderState 24 " + std::to_string(10 + pass));
    expected.push_back("DrawPrimitive 4 0 1");
    // The arguments are the triangle list type, lowest index 0, 6 vertices, first index 0 and 2
    // triangles: the second list has 2 triangles, hence 3 * 2 vertices and as many indices.
    expected.push_back("DrawIndexedPrimitive 4 0 6 0 2");
  }
  EXPECT_EQ(only({"SetRenderState 24", "Draw"}), expected);
  EXPECT_EQ(asserts.count(), 0u);
}

// The list holds one entry drawn at once and one that is delayed, so the absent device is checked
// on both routes: nothing may reach the device and nothing may be queued in Sorted.
TEST_F(DrawTest, NoDeviceDrawsNothingAndTheUniqueIndexKeepsNineBits) {
  const std::uint32_t h = material("m");
  const std::uint32_t sorted = material("s", SORT_LAST);
  MultiBlock b, s;
  block(b, {h});
  block(s, {sorted});
  DisplayList* dl = newList();
  ASSERT_NE(addTriangles(dl, b, 1, at(0)), nullptr);
  ASSERT_NE(addTriangles(dl, s, 1, at(0)), nullptr);
  D3DCore.BeginScene(false, false);
  calls().clear();
  D3DCore.DeviceActive = 0;
  D3DCore.DrawDisplayList(dl, 515);
  D3DCore.DeviceActive = 1;
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(D3DCore.Sorted->DelayedObjects, 0u);
  // Nine bits hold 0 to 511, so 515 becomes 515 - 512 = 3, both in D3DCore and in the object
  // queued for later.
  D3DCore.DrawDisplayList(dl, 515);
  EXPECT_EQ(D3DCore.UniqueIndex, 3u);
  EXPECT_EQ(D3DCore.Sorted->DelayedObjects, 1u);
  EXPECT_EQ(D3DCore.Sorted->Objects[0].UniqueIndex, 3u);
}

// The three entries are told apart by their draws: the first is one plain triangle, the
// polygon-sorted one is indexed and the last has two triangles. A single "DrawPrimitive 4 0 1"
// therefore means that the walk ended at the second entry, which was neither drawn nor queued.
TEST_F(DrawTest, HighlightDrawsWithItsBlockAndStopsAtAPolygonSortedEntry) {
  const std::uint32_t first = material("first"), poly = material("poly", SORT_POLY), last = material("last");
  const std::uint32_t highlight = material("highlight");
  // Starts the highlight material with a vertex format that differs from the lists', so the later
  // check can see that drawing replaced it with the format of the entry drawn.
  materials::material(highlight)->FVFFormat.D3DFlags = D3DFVF_XYZRHW;
  materials::material(highlight)->TextureFactor = 0x00ABCDEF;
  MultiBlock a, p, c;
  block(a, {first});
  block(p, {poly});
  block(c, {last});
  DisplayList* dl = newList();
  ASSERT_NE(addTriangles(dl, a, 1, at(0)), nullptr);
  ASSERT_NE(addTriangles(dl, p, 1, at(0), true), nullptr);
  ASSERT_NE(addTriangles(dl, c, 2, at(0)), nullptr);
  D3DCore.HighlightEnabled = 1;
  D3DCore.HighlightBlock = highlight;
  D3DCore.BeginScene(false, false);
  calls().clear();
  D3DCore.DrawDisplayList(dl, 0);
  EXPECT_EQ(draws(), std::vector<std::string>{"DrawPrimitive 4 0 1"});
  EXPECT_EQ(count("SetRenderState 60 11259375"), 1);  // the highlight's factor
  EXPECT_EQ(materials::material(highlight)->FVFFormat.D3DFlags, kFVF);
  EXPECT_EQ(D3DCore.Sorted->DelayedObjects, 0u);
}

// The block offers one choice and names no transparent one, so the draw asserts and falls back to
// the active material. The global alpha still takes effect.
TEST_F(DrawTest, GlobalAlphaWithoutATransparentChoiceDrawsTheActiveOne) {
  const std::uint32_t h = material("single");
  materials::material(h)->TextureFactor = 0x80102030;
  MultiBlock b;
  block(b, {h});
  DisplayList* dl = newList();
  ASSERT_NE(addTriangles(dl, b, 1, at(0)), nullptr);
  D3DCore.GlobalAlphaEnabled = 1;
  D3DCore.GlobalAlpha = 0x40;
  D3DCore.BeginScene(false, false);
  calls().clear();
  AssertCapture asserts;
  D3DCore.DrawDisplayList(dl, 0);
  EXPECT_TRUE(asserts.sawMessage("Can't set auto-transparency - Multi-material required\nMaterial: single"));
  EXPECT_TRUE(asserts.sawExpression("p->MultiBlock.TransparentBlock != 0xffffffff"));
  EXPECT_EQ(draws(), std::vector<std::string>{"DrawPrimitive 4 0 1"});
  // The global alpha replaces the alpha byte and is not multiplied into it: 0x80102030 becomes
  // 0x40102030, with the colour untouched.
  EXPECT_EQ(count("SetRenderState 60 " + std::to_string(0x40102030u)), 1);
}

// One draw of the list gives 10 + 10 + 3 = 23 triangles from 30 + 8 + 5 = 43 vertices in 3 calls.
// It is drawn twice, so those totals double, while the format counts as changed once because all
// three entries share it.
TEST_F(DrawTest, StatisticsCountByListType) {
  const std::uint32_t h = material("m");
  MultiBlock b;
  block(b, {h});
  DisplayList* dl = newList();
  ASSERT_NE(addTriangles(dl, b, 10, at(0)), nullptr);  // 30 vertices, 10 list triangles
  AddTrisConfig strip;
  strip.Vertices = 8;
  strip.Indices = 12;
  strip.ListType = D3DPT_TRIANGLESTRIP;
  void* vertices = nullptr;
  std::uint16_t* indices = nullptr;
  VertexList* v = D3DCore.AddTris(dl, b, strip, &vertices, &indices, nullptr);
  ASSERT_NE(v, nullptr);
  // A vertex is 16 bytes here: three floats and a 32-bit colour. The memory AddTris hands out is
  // filled before EndAddTris finishes the entry.
  std::memset(vertices, 0, 8 * 16);
  // The remainder keeps the 12 indices within the strip's 8 vertices. The strip adds 10 triangles
  // a draw, two fewer than its indices.
  for (int i = 0; i < 12; ++i) indices[i] = static_cast<std::uint16_t>(i % 8);
  v->Strips = 2;
  D3DCore.EndAddTris();
  AddTrisConfig fan;
  // No indices are asked for, so the fan's 5 vertices alone give 5 - 2 = 3 triangles.
  fan.Vertices = 5;
  fan.ListType = D3DPT_TRIANGLEFAN;
  ASSERT_NE(D3DCore.AddTris(dl, b, fan, &vertices, nullptr, nullptr), nullptr);
  std::memset(vertices, 0, 5 * 16);
  D3DCore.EndAddTris();
  D3DCore.BeginScene(false, false);
  D3DCore.DrawDisplayList(dl, 0);
  D3DCore.DrawDisplayList(dl, 0);
  const FrameCounters& c = D3DCore.Counters;
  EXPECT_EQ(c.DrawCalls, 6u);
  EXPECT_EQ(c.Triangles, 2u * 23u);
  EXPECT_EQ(c.ListTriangles, 20u);
  EXPECT_EQ(c.StripTriangles, 20u);
  EXPECT_EQ(c.FanTriangles, 6u);
  EXPECT_EQ(c.Blocks, 4u);
  EXPECT_EQ(c.Vertices, 2u * 43u);
  EXPECT_EQ(c.FVFChanges, 1u);
  EXPECT_EQ(c.LastFVF, kFVF);
}

TEST_F(DrawTest, BlackFogDrawsWithOpaqueBlackAndPutsTheFogColourBack) {
  const std::uint32_t h = material("dark");
  materials::material(h)->BlackFog = 1;
  // Must follow the write to BlackFog, since it brings the material's SetsNothingPerEntry flag
  // into line with the settings as they now stand.
  materials::material(h)->NoteEntrySettings();
  drawOneTriangleInFog(h);
  // 4278190080 is 0xFF000000, opaque black. The colour put back is the scene's (10, 20, 30) in
  // hexadecimal, 0A 14 1E, under a full alpha.
  const std::vector<std::string> expected = {"SetRenderState 34 4278190080", "DrawPrimitive 4 0 1",
                                             "SetRenderState 34 " + std::to_string(0xFF0A141Eu)};
  EXPECT_EQ(only({"SetRenderState 34", "Draw"}), expected);
  DWORD fog = 0;
  real->GetRenderState(D3DRS_FOGCOLOR, &fog);
  EXPECT_EQ(fog, 0xFF0A141Eu);
}

#ifndef NDEBUG
// A writer that forgets NoteEntrySettings leaves the material's flag saying "nothing per
// entry": debug builds report it where the entry is drawn, and draw the entry with its
// setting all the same.
TEST_F(DrawTest, ASettingWrittenWithoutItsNoteIsReportedAndStillDrawn) {
  const std::uint32_t h = material("dark");
  // The test depends on the flag starting out true: only then does the write below leave it stale.
  ASSERT_TRUE(materials::material(h)->SetsNothingPerEntry);
  materials::material(h)->BlackFog = 1;
  // Has to exist before the draw, as the report is raised while the entry is being drawn.
  AssertCapture asserts;
  drawOneTriangleInFog(h);
  EXPECT_TRUE(asserts.sawExpression("a per-entry setting of a material changed without NoteEntrySettings"));
  EXPECT_EQ(count("SetRenderState 34 4278190080"), 1);
}
#endif

// Modulating multiplies each colour channel by alpha / 256 and rounds down: with alpha 128, 255
// gives 127 (7F), 64 gives 32 (20) and 32 gives 16 (10). The second call works on that result and
// copies the alpha over the three colour channels.
TEST(FadeColour, ModulateScalesByAlphaAndFadeSpreadsAlpha) {
  std::uint32_t c = 0x80FF4020;
  AddFadeModulateColour(&c);
  EXPECT_EQ(c, 0x807F2010u);
  AddFadeColour(&c);
  EXPECT_EQ(c, 0x80808080u);
}

TEST_F(DrawTest, FadesApplyToTheTextureFactorOfAnImmediateDraw) {
  const std::uint32_t h = material("fade");
  materials::material(h)->TextureFactor = 0x80FF4020;
  materials::material(h)->AddFadeModulate = 1;
  materials::material(h)->NoteEntrySettings();
  MultiBlock b;
  block(b, {h});
  DisplayList* dl = newList();
  ASSERT_NE(addTriangles(dl, b, 1, at(0)), nullptr);
  D3DCore.BeginScene(false, false);
  calls().clear();
  D3DCore.DrawDisplayList(dl, 0);
  // The fade is already in the factor sent to the device: 0x80FF4020 scaled by its own alpha.
  EXPECT_EQ(count("SetRenderState 60 " + std::to_string(0x807F2010u)), 1);
}

// Runs ApplyStageAnimation directly on a material, without a display list, and reads the resulting
// matrix and states back from the real device.
class StageTest : public DrawTest {
 protected:
  // A material whose stage 1 animation gives constants for the blocks named.
  GMaterial* animated(std::uint32_t uvType, std::initializer_list<std::pair<std::uint32_t, float>> constants) {
    const std::uint32_t h = material("animated");
    GMaterial* gm = materials::material(h);
    // The order is fixed: the stage's animation must exist before it is fetched, and a block needs
    // its instruction allocated before a constant can be stored in slot 0.
    gm->NewAnimation(1);
    StageAnimation* anim = gm->Animation[1];
    anim->UVType = static_cast<std::int32_t>(uvType);
    for (const auto& [blockType, value] : constants) {
      anim->AllocInstructions(blockType, 1);
      anim->SetConst(blockType, 0, value);
    }
    return gm;
  }
  Matrix4x4 deviceTexture(int stage) {
    D3DMATRIX m{};
    real->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), &m);
    Matrix4x4 out;
    std::memcpy(out.M, &m, sizeof out.M);
    return out;
  }
};

TEST_F(StageTest, ScaleAboutACentreGivesTheTranslationOfTheCentrePlusOffsets) {
  GMaterial* gm = animated(UVTYPE_EXPLICIT, {{ANIM_SCALEU, 2.0f},
                                              {ANIM_SCALEV, 2.0f},
                                              {ANIM_SCALEUORIG, 0.5f},
                                              {ANIM_SCALEVORIG, 0.5f},
                                              {ANIM_OFFSETU, 0.25f},
                                              {ANIM_OFFSETV, 0.125f}});
  D3DCore.ApplyStageAnimation(gm, 1);
  const Matrix4x4 m = deviceTexture(1);
  EXPECT_FLOAT_EQ(m(0, 0), 2.0f);
  EXPECT_FLOAT_EQ(m(1, 1), 2.0f);
  EXPECT_FLOAT_EQ(m(0, 1), 0.0f);
  // Scaling about a centre moves the origin by centre - scale * centre = 0.5 - 2 * 0.5 = -0.5, and
  // the offset is added unscaled. For explicit two-dimensional coordinates this translation sits
  // in row 2.
  EXPECT_FLOAT_EQ(m(2, 0), -0.5f + 0.25f);
  EXPECT_FLOAT_EQ(m(2, 1), -0.5f + 0.125f);
  EXPECT_FLOAT_EQ(m(2, 2), 1.0f);
  DWORD flags = 0;
  real->GetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
  EXPECT_EQ(flags, D3DTTFF_COUNT2);

  // Generated coordinates take the translation in row 3; a rotation turns about its axis.
  GMaterial* turned = animated(UVTYPE_AUTOGENERATED, {{ANIM_ROTATE, 90.0f}, {ANIM_ROTATEUAXIS, 0.5f},
                                                      {ANIM_ROTATEVAXIS, 0.5f}});
  D3DCore.ApplyStageAnimation(turned, 1);
  const Matrix4x4 r = deviceTexture(1);
  EXPECT_NEAR(r(0, 0), 0.0f, 1e-6);
  EXPECT_NEAR(r(0, 1), -1.0f, 1e-6);
  EXPECT_NEAR(r(1, 0), 1.0f, 1e-6);
  // (0, 0) turned a quarter about (0.5, 0.5): c*du + s*dv + ru, c*dv - s*du + rv.
  EXPECT_NEAR(r(3, 0), 0.0f, 1e-6);
  // With c = 0, s = 1 and du = dv = -0.5, u is -0.5 + 0.5 = 0 and v is 0.5 + 0.5 = 1.
  EXPECT_NEAR(r(3, 1), 1.0f, 1e-6);
  EXPECT_FLOAT_EQ(r(2, 3), 1.0f);
}

TEST_F(StageTest, CubeMapsTakeTheRotationFromTheViewAndColourProgramsTheFactor) {
  // Turns the camera first, so the rotation taken from the view is not the identity and a matrix
  // left unset would be noticed.
  D3DCore.SetCameraEuler(0.3f, 0.2f, 0.1f, 1, 2, 3);
  GMaterial* gm = animated(UVTYPE_CUBEMAP, {{ANIM_RFACTOR, 300.0f}, {ANIM_AFACTOR, 16.5f}});
  // Channels without a program keep what the current factor holds, so it needs a known value
  // before the animation is applied.
  D3DCore.SetRenderState(D3DRS_TEXTUREFACTOR, 0x11223344);
  D3DCore.ApplyStageAnimation(gm, 1);
  const Matrix4x4 m = deviceTexture(1);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m.M[i], D3DCore.CameraRotationFromView.M[i]);
  DWORD flags = 0, factor = 0;
  real->GetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
  EXPECT_EQ(flags, D3DTTFF_COUNT3);
  real->GetRenderState(D3DRS_TEXTUREFACTOR, &factor);
  EXPECT_EQ(factor, 0x10FF3344u);  // red clamped to 255, alpha truncated, the rest kept
}

// Each scene draws the list twice but expects one report, and the second scene expects one again,
// so the once-only mark must not outlive its scene. A fresh AssertCapture for each round keeps the
// counts apart.
TEST_F(DrawTest, TheProminentLightFallbackIsReportedOncePerScene) {
  const std::uint32_t h = material("bumped");
  materials::material(h)->BumpMapType[0] = BUMP_DOT3TFACTOR;
  materials::material(h)->NoteEntrySettings();
  MultiBlock b;
  block(b, {h});
  DisplayList* dl = newList();
  ASSERT_NE(addTriangles(dl, b, 1, at(0)), nullptr);
  for (int scene = 0; scene < 2; ++scene) {
    AssertCapture asserts;
    D3DCore.BeginScene(false, false);
    D3DCore.DrawDisplayList(dl, 0);
    D3DCore.DrawDisplayList(dl, 1);
    D3DCore.EndScene(true);
    EXPECT_EQ(asserts.count(), 1u);
    EXPECT_TRUE(asserts.sawExpression("false"));
  }
  // With the world's identity, the light along -Z of the object packs to (127, 127, 0).
  DWORD factor = 0;
  real->GetRenderState(D3DRS_TEXTUREFACTOR, &factor);
  EXPECT_EQ(factor, 0xFF7F7F00u);
}

namespace {

// Double-precision rotations for row vectors, as the maths library defines them.
using M4 = std::array<std::array<double, 4>, 4>;
M4 identity() {
  M4 m{};
  for (int i = 0; i < 4; ++i) m[i][i] = 1;
  return m;
}
// The two other axes follow in cyclic order, so axis 0 turns Y towards Z, axis 1 turns Z towards X
// and axis 2 turns X towards Y for a positive angle.
M4 rot(int axis, double a) {
  M4 m = identity();
  const double c = std::cos(a), s = std::sin(a);
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  m[i][i] = c;
  m[i][j] = s;
  m[j][i] = -s;
  m[j][j] = c;
  return m;
}
// With row vectors the left factor acts first: mul(a, b) applies a, then b. The sum relies on r
// starting at zero.
M4 mul(const M4& a, const M4& b) {
  M4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}
// The inverse of a rotation with translation: transpose, and the translation turned back.
M4 inverseRigid(const M4& m) {
  M4 r = identity();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[j][i];
  // Reads the rotation already transposed into r, so it has to come after the loop above. It holds
  // for a pure rotation with translation; a scale would need dividing out.
  for (int j = 0; j < 3; ++j) r[3][j] = -(m[3][0] * r[0][j] + m[3][1] * r[1][j] + m[3][2] * r[2][j]);
  return r;
}

}  // namespace

// Rebuilds the camera in double precision apart from the code under test, then compares the view,
// the rotation and what the device holds for both angle orders.
TEST_F(DrawTest, EulerCamerasMatchDoublePrecisionProducts) {
  // The game's axes to the device's: rows (0, -1, 0), (0, 0, 1), (1, 0, 0).
  M4 conversion{};
  conversion[0][1] = -1;
  conversion[1][2] = 1;
  conversion[2][0] = 1;
  conversion[3][3] = 1;
  const double a1 = 0.4, a2 = -0.7, a3 = 1.1;
  for (int order = 0; order < 2; ++order) {
    SCOPED_TRACE(order == 0 ? "XYZ" : "ZYX");
    // Taken anew for each order, so the check at the end of the round shows that this very setter
    // changed the derived rotation.
    const Matrix4x4 before = D3DCore.CameraRotationFromView;
    M4 rotation;
    if (order == 0) {
      D3DCore.SetCameraEuler(float(a1), float(a2), float(a3), 5, -6, 7);
      // The first angle belongs to the axis applied first, and the angle about Y enters negated.
      rotation = mul(mul(rot(0, a1), rot(1, -a2)), rot(2, a3));
    } else {
      D3DCore.SetCameraEulerZYX(float(a1), float(a2), float(a3), 5, -6, 7);
      // The arguments keep their place but change axes: a1 now turns about Z and a3 about X.
      rotation = mul(mul(rot(2, a1), rot(1, -a2)), rot(0, a3));
    }
    // The axis conversion acts before the rotation. The position is written in afterwards, so it
    // is neither converted nor turned.
    M4 camera = mul(conversion, rotation);
    camera[3][0] = 5;
    camera[3][1] = -6;
    camera[3][2] = 7;
    const M4 view = inverseRigid(camera);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(D3DCore.ViewMatrix(i, j), view[i][j], 2e-5) << i << "," << j;
        // CameraRotation is compared with the rotation alone, without the axis conversion that the
        // view includes.
        EXPECT_NEAR(D3DCore.CameraRotation(i, j), rotation[i][j], 2e-6) << i << "," << j;
      }
    EXPECT_EQ(D3DCore.CameraPosition[2], 7.0f);
    D3DMATRIX onDevice{};
    real->GetTransform(D3DTS_VIEW, &onDevice);
    // Compares bit for bit: the device must have received the very matrix that D3DCore keeps.
    EXPECT_EQ(std::memcmp(&onDevice, D3DCore.ViewMatrix.M, sizeof onDevice), 0);
    // The Euler setters derive the cube-map rotation from the new view.
    EXPECT_NE(std::memcmp(before.M, D3DCore.CameraRotationFromView.M, sizeof before.M), 0);
  }
  // SetViewMatrix leaves the derived rotation as it was.
  const Matrix4x4 derived = D3DCore.CameraRotationFromView;
  Matrix4x4 camera;
  matrixRotationZ(camera, 0.9f);
  D3DCore.SetViewMatrix(camera);
  EXPECT_EQ(std::memcmp(derived.M, D3DCore.CameraRotationFromView.M, sizeof derived.M), 0);
}

// The expected rotation takes the second angle about Y, negated, and the first about Z. The scale
// of 2 multiplies the 3 x 3 part only, so the position stays at 1 and 3 instead of becoming 2 and
// 6.
TEST_F(DrawTest, WorldTransformTurnsScalesAndPlaces) {
  D3DCore.SetWorldTransform(0.5f, 0.25f, 1, 2, 3, 2.0f);
  Matrix4x4 expected;
  matrixRotationY(expected, -0.25f);
  matrixRotateZ(expected, 0.5f);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(D3DCore.WorldMatrix(r, c), 2.0f * expected(r, c));
  EXPECT_EQ(D3DCore.WorldMatrix(3, 0), 1.0f);
  EXPECT_EQ(D3DCore.WorldMatrix(3, 2), 3.0f);
}

// A texture matrix or a bump light on the second pass alone is set for that pass and no
// other, even though the first pass has nothing of the kind to set.
TEST_F(DrawTest, PassSettingsOfTheSecondPassAloneAreAppliedWithIt) {
  const std::string bumpFactor = "SetRenderState 60 " + std::to_string(0xFF7F7F00u);  // light along -Z
  struct Case {
    const char* name;
    bool matrix, bump;
    std::vector<std::string> secondPass;
  };
  // The second pass's own settings are expected before its render states and its draw. For the
  // matrix, the stage's transform flags go to 2 ahead of the draw and back to 0 after it, so later
  // draws don't inherit the transform.
  const Case cases[] = {
      {"matrix", true, false,
       {"SetTextureStageState 0 24 2", "SetTransform 16", "SetRenderState 24 11", "DrawPrimitive 4 0 1",
        "SetTextureStageState 0 24 0"}},
      {"bump", false, true, {bumpFactor, "SetRenderState 24 11", "DrawPrimitive 4 0 1"}},
  };
  recorder->recordStates = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t h = material(c.name, SORT_NONE, 2);
    GMaterial* gm = materials::material(h);
    for (int pass = 0; pass < 2; ++pass) materials::recordRenderState(gm, pass, D3DRS_ALPHAREF, 10 + pass);
    if (c.matrix) {
      gm->NumTexMatrices = 1;
      // The first index is the pass, the second the matrix within it. The fixture's TearDown
      // deletes it, as it frees the matrices of the materials made through material().
      gm->TexMatrix[1][0] = new Matrix4x4;
    }
    if (c.bump) gm->BumpMapType[1] = BUMP_DOT3TFACTOR;
    gm->NoteEntrySettings();
    MultiBlock b;
    block(b, {h});
    DisplayList* dl = newList();
    ASSERT_NE(addTriangles(dl, b, 1, at(0)), nullptr);
    D3DCore.BeginScene(false, false);
    calls().clear();
    AssertCapture asserts;  // the bump light's stand-in direction is reported
    D3DCore.DrawDisplayList(dl, 0);
    D3DCore.EndScene(true);
    // The first pass is the same in both cases: its alpha reference and its draw, with no texture
    // transform or light factor before them.
    std::vector<std::string> expected = {"SetRenderState 24 10", "DrawPrimitive 4 0 1"};
    expected.insert(expected.end(), c.secondPass.begin(), c.secondPass.end());
    // Both cases use the same filter, so a light factor sent in the matrix case, or a texture
    // transform in the bump case, would appear as an extra call and fail the comparison.
    EXPECT_EQ(only({"SetRenderState 24", bumpFactor.c_str(), "SetTransform 16", "SetTextureStageState 0 24", "Draw"}),
              expected);
  }
}

}  // namespace display_draw_test
