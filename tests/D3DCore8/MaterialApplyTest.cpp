// Applying a material pass, read from what the device was sent: incremental states, end
// states, the processing switch, constant uploads, register matrices, palettes, and
// validation with probe textures.
#include "FrameFixture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace material_apply_test {

using testing_support::AssertCapture;

namespace {

const char* const kVertexText = "vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, v4\n";
const char* const kPixelText = "ps.1.1\ntex t0\nmov r0, t0\n";

// One state to record. Type 0 is a render state, whose stage is ignored; another type is a texture
// stage state.
struct Rec {
  int pass;  // -1: end states
  std::uint32_t type, stage, state, value;
};

// Records the lists of a material, each list opened once.
void record(GMaterial* gm, std::initializer_list<Rec> records) {
  // The outer loop walks the lists from the end states at -1 up to the last pass, so records may
  // be given in any order, while those of one list keep theirs. For {rs(0, ...), rs(1, ...),
  // rs(-1, ...)} the end states are recorded first, then pass 0, then pass 1. A pass without
  // records is never opened.
  for (int list = -1; list < static_cast<int>(MAXPASSES); ++list) {
    bool open = false;
    for (const Rec& r : records) {
      if (r.pass != list) continue;
      if (!open) {
        if (list < 0)
          D3DCore.StateBlocks.BeginRecordEndStates(gm);
        else
          D3DCore.StateBlocks.BeginRecordPass(gm, static_cast<std::uint32_t>(list));
        open = true;
      }
      if (r.type == 0)
        D3DCore.StateBlocks.RecordRenderState(r.state, r.value);
      else
        D3DCore.StateBlocks.RecordTextureStageState(r.stage, r.state, r.value);
    }
    if (open) D3DCore.StateBlocks.EndRecord();
  }
}

Rec rs(int pass, std::uint32_t state, std::uint32_t value) { return {pass, 0, 0, state, value}; }
Rec tss(int pass, std::uint32_t stage, std::uint32_t state, std::uint32_t value) {
  return {pass, 1, stage, state, value};
}

}  // namespace

// Writes the two shader texts under the game path, has state calls recorded, and offers tests a
// shader material, its application and a search through the calls. Materials, shader tables and
// the wrapper's last-pass pointers outlive a single test, so TearDown empties them.
class ApplyTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    boundedCopy(D3DCore.GamePath, GAMEPATH_SIZE, "data\\game");
    dir.writeFile("data/game/VertexShaders/light.vsh", kVertexText);
    dir.writeFile("data/game/PixelShaders/light.psh", kPixelText);
    recorder->recordStates = true;
    D3DCore.EmptyShaderConstRanges();
  }
  void TearDown() override {
    // Both pointers can lead into materials that releaseAll is about to drop, so they are cleared
    // first.
    D3DCore.LastStateBlock = nullptr;
    D3DCore.LastPassStates = nullptr;
    D3DCore.NoteVertexProcessing(0, D3DCore.HardwareVertexProcessing);
    D3DCore.ForceValidate = 0;
    std::memset(D3DCore.ForcedStageStates, 0, sizeof D3DCore.ForcedStageStates);
    // Materials name their shaders by table slot, so they are released before the tables are
    // cleared.
    materials::releaseAll();
    D3DCore.VertexShaderTable.Clear();
    D3DCore.PixelShaderTable.Clear();
    D3DCore.GamePath[0] = 0;
    FrameTest::TearDown();
  }
  // A material drawn by the vertex (and, when asked, pixel) shader above.
  std::uint32_t shaderMaterial(const char* name, bool pixel = false) {
    const std::uint32_t h = materials::acquire(name);
    GMaterial* gm = materials::material(h);
    gm->FVFFormat.D3DFlags = D3DFVF_XYZ | D3DFVF_DIFFUSE;
    gm->VertexShader = D3DCore.VertexShaderTable.Load("materials\\light.vsh", gm, nullptr);
    if (pixel) gm->PixelShader = D3DCore.PixelShaderTable.Load("materials\\light.psh", gm);
    return h;
  }
  void apply(std::uint32_t h, std::uint32_t pass = 0) { D3DCore.ApplyStateBlock(GetSB(h), pass, 0); }
  // Position of the first call with exactly this text, or -1; comparing two positions shows which
  // call came first.
  int index(const std::string& call) {
    for (std::size_t i = 0; i < calls().size(); ++i)
      if (calls()[i] == call) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(ApplyTest, TheSamePassTwiceSendsItsStatesOnce) {
  const std::uint32_t a = materials::acquire("a");
  record(materials::material(a), {rs(0, D3DRS_ALPHABLENDENABLE, 1), tss(0, 0, D3DTSS_COLOROP, D3DTOP_MODULATE)});
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(D3DCore.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  D3DCore.SetBlockTexture(*GetSB(a), 0, 0, texture);

  calls().clear();
  apply(a);
  // Recorded calls show Direct3D's numbers: render state 27 is alpha blending, and in "0 1 4"
  // stage 0's state 1, the colour operation, is set to 4, modulate.
  EXPECT_EQ(count("SetRenderState 27 1"), 1);
  EXPECT_EQ(count("SetTextureStageState 0 1 4"), 1);
  EXPECT_EQ(count("SetTexture 0 texture"), 1);
  const std::uint32_t changes = D3DCore.StateChangeCount;

  // With the caches forgotten, only the list skip keeps the states away.
  D3DCore.InvalidateStateCaches();
  calls().clear();
  apply(a);
  EXPECT_EQ(count("SetRenderState 27 1"), 0);
  EXPECT_EQ(count("SetTextureStageState 0 1 4"), 0);
  EXPECT_EQ(count("SetTexture 0 texture"), 0);  // the texture cache still holds it
  EXPECT_EQ(D3DCore.StateChangeCount, changes);
  EXPECT_EQ(D3DCore.LastPassStates, &materials::material(a)->PassStates[0]);

  // The block's slot and stage 0 let go of the texture before the test drops its own reference, so
  // neither keeps a pointer to a freed one.
  D3DCore.SetBlockTexture(*GetSB(a), 0, 0, nullptr);
  D3DCore.SetTexture(0, nullptr);
  texture->Release();

  // Once the material is gone, no later one can pass for its pass.
  D3DCore.StateBlocks.Release(a);
  EXPECT_EQ(D3DCore.LastPassStates, nullptr);
}

TEST_F(ApplyTest, EndStatesOfTheLastMaterialComeBeforeTheNextOnesPassZero) {
  const std::uint32_t a = materials::acquire("a", {}, 1, 3);
  const std::uint32_t b = materials::acquire("b", {}, 2, 3);
  // Both materials have three stages, but b's pass 1 uses just one, which leaves stages 1 and 2 to
  // switch off when it follows pass 0.
  materials::material(b)->Stages[1] = 1;
  record(materials::material(a), {rs(0, D3DRS_ALPHABLENDENABLE, 1), rs(-1, D3DRS_ALPHABLENDENABLE, 0)});
  record(materials::material(b),
         {rs(0, D3DRS_FOGENABLE, 1), rs(1, D3DRS_ZWRITEENABLE, 0), rs(-1, D3DRS_FOGENABLE, 0)});

  apply(a);
  EXPECT_EQ(D3DCore.LastStateBlock, GetSB(a));
  calls().clear();
  apply(b);
  const int end = index("SetRenderState 27 0"), pass = index("SetRenderState 28 1");
  // A missing call gives -1, which could pass the order check below, so its presence is asserted
  // first.
  ASSERT_GE(end, 0);
  EXPECT_LT(end, pass);
  EXPECT_EQ(D3DCore.LastStateBlock, GetSB(b));
  EXPECT_EQ(D3DCore.ActiveStages, 3u);

  // Pass 1 of the same material: no end states, the stages pass 1 does not use go off.
  D3DCore.InvalidateStateCaches();
  calls().clear();
  apply(b, 1);
  EXPECT_EQ(count("SetRenderState 28 0"), 0);
  EXPECT_EQ(count("SetRenderState 14 0"), 1);
  // Going from three active stages to one touches stages 1 and 2 only. Each has its colour
  // operation (1) and alpha operation (4) set to disable (1), and its coordinate index (11)
  // returned to the saved default, here the stage's own number.
  const std::vector<std::string> off = {"SetTextureStageState 1 1 1", "SetTextureStageState 1 4 1",
                                        "SetTextureStageState 1 11 1", "SetTextureStageState 2 1 1",
                                        "SetTextureStageState 2 4 1", "SetTextureStageState 2 11 2"};
  EXPECT_EQ(only({"SetTextureStageState"}), off);
  EXPECT_EQ(D3DCore.ActiveStages, 1u);
  EXPECT_EQ(D3DCore.LastStateBlock, GetSB(b));  // still pass 0's block

  // The scene end applies the outstanding end states once.
  D3DCore.BeginScene(false, true);
  calls().clear();
  D3DCore.EndScene(false);
  EXPECT_EQ(count("SetRenderState 28 0"), 1);
  EXPECT_EQ(D3DCore.LastStateBlock, nullptr);
  EXPECT_EQ(D3DCore.LastPassStates, nullptr);
}

// The game's defaults give every stage coordinate index 0, and a compiled list leaves out a
// state at its default: a two-stage material that reads set 0 at stage 1 (as the pond's does)
// names nothing there. A stage switched off by a one-stage material, or set to index s by a
// vertex-shader material, is put back to the default, so that the material draws with the
// index it names whichever came before it (left at 1, it read a coordinate set its vertices
// do not have, and the renderer made a program of its own for that).
TEST_F(ApplyTest, AStageLeftByAnotherMaterialHoldsTheDefaultCoordinateIndex) {
  const std::uint32_t stages = D3DCore.CurrentDevice ? D3DCore.CurrentDevice->Stages : 0;
  ASSERT_GE(stages, 2u);
  std::uint32_t saved[CACHED_STAGES][CACHED_STAGESTATES];
  // SaveRenderStates overwrites the saved defaults that are put back between materials, so the
  // test keeps a copy and restores it at its end.
  std::memcpy(saved, D3DCore.SavedStageStates, sizeof saved);
  for (std::uint32_t s = 0; s < stages && s < CACHED_STAGES; ++s)
    D3DCore.ForceTextureStageState(s, D3DTSS_TEXCOORDINDEX, 0);
  D3DCore.SaveRenderStates();  // as the render defaults leave them
  const std::uint32_t two = materials::acquire("two", {}, 1, 2);
  const std::uint32_t one = materials::acquire("one", {}, 1, 1);
  const std::uint32_t shaded = shaderMaterial("shaded");
  record(materials::material(two), {tss(0, 1, D3DTSS_COLOROP, D3DTOP_MODULATE)});
  record(materials::material(one), {tss(0, 0, D3DTSS_COLOROP, D3DTOP_MODULATE)});
  record(materials::material(shaded), {tss(0, 0, D3DTSS_COLOROP, D3DTOP_MODULATE)});
  for (const std::uint32_t before : {one, shaded}) {
    SCOPED_TRACE(before == one ? "after a one-stage material" : "after a vertex-shader material");
    calls().clear();
    apply(two);
    apply(before);
    apply(two);
    // What the device was last sent for stage 1's index, if anything, and what the cache holds.
    std::string sent = "SetTextureStageState 1 11 0";
    // Later matches overwrite earlier ones, so the last call counts: index 1 sent for one material
    // and 0 for the next gives 0. With no match the starting text stands, and the cache check
    // below has to tell.
    for (const std::string& call : calls())
      if (call.rfind("SetTextureStageState 1 11 ", 0) == 0) sent = call;
    EXPECT_EQ(sent, "SetTextureStageState 1 11 0");
    EXPECT_EQ(D3DCore.StageStateCache[1][D3DTSS_TEXCOORDINDEX], 0u);
  }
  std::memcpy(D3DCore.SavedStageStates, saved, sizeof saved);
}

TEST_F(ApplyTest, AMixedDeviceSwitchesProcessingOnlyWhenTheMaterialClassChanges) {
  // The first argument makes the device a mixed one, the second says it processes in hardware now,
  // so the first shader material has to switch it.
  D3DCore.NoteVertexProcessing(1, 1);
  const std::uint32_t shaded = shaderMaterial("shaded");
  const std::uint32_t shaded2 = shaderMaterial("shaded2");
  const std::uint32_t fixed = materials::acquire("fixed");
  materials::material(fixed)->FVFFormat.D3DFlags = D3DFVF_XYZ | D3DFVF_TEX1;
  ASSERT_NE(materials::material(shaded)->VertexShader, 0u);
  // Both shaded materials load the same file, so one handle serves both and changing between them
  // sends no shader.
  const DWORD handle = D3DCore.VertexShaderTable.Slots[materials::material(shaded)->VertexShader].Handle;

  calls().clear();
  apply(shaded);
  apply(shaded2);
  apply(shaded);
  // State 153 is software vertex processing: 1 goes out for the first shader material, and the
  // next two applications find it set. The handle is printed in upper-case hexadecimal to match
  // the recorded text.
  EXPECT_EQ(count("SetRenderState 153 1"), 1);
  EXPECT_EQ(only({"SetVertexShader"}), (std::vector<std::string>{"SetVertexShader " + [&] {
                                          char hex[16];
                                          std::snprintf(hex, sizeof hex, "%lX", static_cast<unsigned long>(handle));
                                          return std::string(hex);
                                        }()}));
  EXPECT_TRUE(D3DCore.ShaderTexCoordsSet);
  EXPECT_FALSE(D3DCore.HardwareVertexProcessing);

  calls().clear();
  apply(fixed);
  apply(fixed);
  EXPECT_EQ(count("SetRenderState 153 0"), 1);
  // Hexadecimal 102 is the material's own format: D3DFVF_XYZ is 2 and D3DFVF_TEX1 is 100.
  EXPECT_EQ(only({"SetVertexShader"}), (std::vector<std::string>{"SetVertexShader 102"}));
  EXPECT_FALSE(D3DCore.ShaderTexCoordsSet);
  EXPECT_TRUE(D3DCore.HardwareVertexProcessing);

  // Back to a shader material: the texture-coordinate indices are set again.
  D3DCore.InvalidateStateCaches();
  calls().clear();
  apply(shaded);
  EXPECT_EQ(count("SetRenderState 153 1"), 1);
  // Stage s reads coordinate set s, as in "SetTextureStageState 2 11 2". The caches were forgotten
  // first, so an index already in place is sent again too.
  for (int s = 0; s < 4; ++s) EXPECT_EQ(count("SetTextureStageState " + std::to_string(s) + " 11 " + std::to_string(s)), 1);
}

TEST_F(ApplyTest, ChangedConstantsGoUpAsOneRangePerShaderType) {
  const std::uint32_t h = shaderMaterial("lit", true);
  ASSERT_NE(materials::material(h)->PixelShader, 0u);
  D3DCore.SetVShaderConst(5, 1, 2, 3, 4);
  D3DCore.SetVShaderConst(40, 5, 6, 7, 8);
  D3DCore.SetPShaderConst(2, 0.5f, 0, 0, 1);
  D3DCore.SetPShaderConst(6, 0.25f, 0, 0, 1);
  calls().clear();
  apply(h);
  // One range runs from the lowest to the highest changed register, taking along the untouched
  // ones in between: 5 and 40 give 40 - 5 + 1 = 36 registers, 2 and 6 give 5. Pixel constants go
  // up before vertex constants.
  EXPECT_EQ(only({"SetVertexShaderConstant", "SetPixelShaderConstant"}),
            (std::vector<std::string>{"SetPixelShaderConstant 2 5", "SetVertexShaderConstant 5 36"}));
  float got[4];
  real->GetVertexShaderConstant(40, got, 1);
  EXPECT_EQ(got[3], 8.0f);
  real->GetPixelShaderConstant(6, got, 1);
  EXPECT_EQ(got[0], 0.25f);
  // The empty range is kept as a minimum of 1000 and a maximum of -1000: any register used here
  // lies below the one and above the other.
  EXPECT_EQ(D3DCore.MinUpdatedVShaderConst, 1000);
  EXPECT_EQ(D3DCore.MaxUpdatedPShaderConst, -1000);
  // Nothing changed since: nothing goes up.
  calls().clear();
  apply(h);
  EXPECT_TRUE(only({"SetVertexShaderConstant", "SetPixelShaderConstant"}).empty());
}

namespace {

using Mat = std::vector<double>;  // row-major 4x4

Mat toDouble(const Matrix4x4& m) { return Mat(m.M, m.M + 16); }

Mat multiply(const Mat& a, const Mat& b) {
  Mat out(16, 0.0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) out[4 * i + j] += a[4 * i + k] * b[4 * k + j];
  return out;
}

Mat transpose(const Mat& a) {
  Mat out(16);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[4 * i + j] = a[4 * j + i];
  return out;
}

// Gauss-Jordan inverse with partial pivoting.
Mat inverse(Mat a) {
  Mat inv(16, 0.0);
  for (int i = 0; i < 4; ++i) inv[5 * i] = 1.0;
  for (int c = 0; c < 4; ++c) {
    // The row with the largest value in column c becomes the pivot row, which keeps the divisor as
    // far from zero as it can be; the matrix must be invertible, as the scaled rotations used here
    // are.
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[4 * r + c]) > std::fabs(a[4 * pivot + c])) pivot = r;
    for (int k = 0; k < 4; ++k) {
      std::swap(a[4 * c + k], a[4 * pivot + k]);
      std::swap(inv[4 * c + k], inv[4 * pivot + k]);
    }
    // Held in a variable because the loop overwrites the pivot itself: once k has reached c the
    // element is 1, and later columns would be divided by that.
    const double d = a[4 * c + c];
    for (int k = 0; k < 4; ++k) a[4 * c + k] /= d, inv[4 * c + k] /= d;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = a[4 * r + c];
      for (int k = 0; k < 4; ++k) a[4 * r + k] -= f * a[4 * c + k], inv[4 * r + k] -= f * inv[4 * c + k];
    }
  }
  return inv;
}

Matrix4x4 affine(float yaw, float pitch, float scale, float tx, float ty, float tz) {
  Matrix4x4 m, r;
  matrixRotationY(m, yaw);
  matrixRotationX(r, pitch);
  // The result is written over the left operand, so matrixMultiply has to cope with that. Vectors
  // are rows here: yaw applies first, then pitch.
  matrixMultiply(m, m, r);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m(i, j) *= scale;
  m(3, 0) = tx, m(3, 1) = ty, m(3, 2) = tz;
  return m;
}

}  // namespace

TEST_F(ApplyTest, RegisterMatricesMatchDoublePrecisionProducts) {
  D3DCore.WorldMatrix = affine(0.7f, -0.3f, 1.5f, 10, -4, 25);
  D3DCore.ViewMatrix = affine(-1.1f, 0.2f, 1.0f, -3, 2, 40);
  Matrix4x4 projection;
  const float p[16] = {1.3f, 0, 0, 0, 0, 1.7f, 0, 0, 0, 0, 1.001f, 1, 0, 0, -0.1f, 0};
  std::copy(p, p + 16, projection.M);
  D3DCore.ProjectionMatrix = projection;
  matrixMultiply(D3DCore.ViewProjectionMatrix, D3DCore.ViewMatrix, D3DCore.ProjectionMatrix);
  D3DCore.CameraRotation = affine(0.4f, 0.1f, 1.0f, 0, 0, 0);
  D3DCore.CameraRotationFromView = affine(-0.9f, 0.5f, 1.0f, 0, 0, 0);

  const std::uint32_t h = shaderMaterial("matrices");
  GMaterial* gm = materials::material(h);
  // Blocks of four registers are packed from 0, except that the one at 24 takes three, leaving 27
  // as a gap before 28. The last, at 32, ends at 35, so the upload is one range of 36.
  gm->WVPMatrixRegister = 0;
  gm->WMatrixRegister = 4;
  gm->VMatrixRegister = 8;
  gm->PMatrixRegister = 12;
  gm->VPMatrixRegister = 16;
  gm->WVMatrixRegister = 20;
  gm->PSCubeMatrixRegister = 24;
  gm->WVIMatrixRegister = 28;
  gm->CubeMatrixRegister = 32;
  calls().clear();
  apply(h);
  EXPECT_EQ(only({"SetVertexShaderConstant"}), (std::vector<std::string>{"SetVertexShaderConstant 0 36"}));
  float regs[36][4];
  real->GetVertexShaderConstant(0, regs, 36);

  const Mat W = toDouble(D3DCore.WorldMatrix), V = toDouble(D3DCore.ViewMatrix), P = toDouble(projection),
            R = toDouble(D3DCore.CameraRotation), C = toDouble(D3DCore.CameraRotationFromView);
  const Mat VP = multiply(V, P);
  auto expectBlock = [&](const char* what, int first, const Mat& m) {
    SCOPED_TRACE(what);
    // Element i sits in component i % 4 of register first + i / 4: element 6 of the block at 4 is
    // register 5, component 2. The tolerance is absolute up to 1 and relative above, 0.0025 for a
    // value of 25.
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(regs[first + i / 4][i % 4], m[i], 1e-4 * std::max(1.0, std::fabs(m[i]))) << i;
  };
  // The shader's m4x4 takes a dot product with each register, so a register holds a matrix column
  // and the blocks are transposed.
  expectBlock("wvp", 0, transpose(multiply(W, VP)));
  expectBlock("w", 4, transpose(W));
  expectBlock("v", 8, transpose(V));
  expectBlock("p", 12, transpose(P));
  expectBlock("vp", 16, transpose(VP));
  expectBlock("wv", 20, transpose(multiply(W, V)));
  // The inverse goes up as it is: the registers then hold the columns of the inverse transpose, by
  // which normals are transformed.
  expectBlock("wvi", 28, inverse(multiply(W, V)));
  expectBlock("cube", 32, transpose(C));
  auto w = [&](int i, int j) { return W[4 * i + j]; };
  auto r = [&](int i, int j) { return R[4 * i + j]; };
  // Each register holds a world column and one element of the camera rotation's first row: column
  // 1 negated, then column 2, then column 0. The rotation element is negated in the last two
  // registers but not in the first.
  const double pscube[12] = {-w(0, 1), -w(1, 1), -w(2, 1), r(0, 1), w(0, 2), w(1, 2),
                             w(2, 2),  -r(0, 2), w(0, 0),  w(1, 0), w(2, 0), -r(0, 0)};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(regs[24 + i / 4][i % 4], pscube[i], 1e-5) << "pscube " << i;
  // Exactly three registers: the fourth after it is untouched.
  EXPECT_EQ(regs[27][0], 0.0f);

  // A register block reaching past the last register is refused, and nothing written.
  gm->WMatrixRegister = 94;
  AssertCapture asserts;
  apply(h);
  EXPECT_TRUE(asserts.sawExpression("EndRegister >= 0 && EndRegister <= 95"));
}

TEST_F(ApplyTest, TheFirstPalettedStageChoosesThePalette) {
  PALETTEENTRY entries[256] = {};
  for (UINT p : {5u, 9u}) real->SetPaletteEntries(p, entries);
  HWTexture* textures = D3DCore.Textures.HWTextures;
  for (std::uint32_t i : {500u, 501u, 502u}) textures[i].RefCount = 1;
  // -1 means no palette. Stage 0 is therefore passed over, stage 1 supplies 5, and stage 2's 9
  // comes too late.
  textures[500].Palette = -1;
  textures[501].Palette = 5;
  textures[502].Palette = 9;
  const std::uint32_t h = materials::acquire("paletted", {}, 1, 3);
  StateBlock* sb = GetSB(h);
  sb->TextureHandle[0][0] = 500;
  sb->TextureHandle[0][1] = 501;
  sb->TextureHandle[0][2] = 502;

  calls().clear();
  apply(h);
  EXPECT_EQ(only({"SetCurrentTexturePalette"}), (std::vector<std::string>{"SetCurrentTexturePalette 5"}));
  EXPECT_EQ(D3DCore.CurrentPalette, 5);

  // The handles are taken out before the slots are blanked, so releasing the material does not
  // reach the made-up textures.
  for (std::uint32_t p = 0; p < 3; ++p) sb->TextureHandle[0][p] = NO_TEXTURE;
  for (std::uint32_t i : {500u, 501u, 502u}) textures[i] = HWTexture{};
}

TEST_F(ApplyTest, ForcedValidationAsksNothingOfTheDevice) {
  D3DCore.ForceValidate = 1;
  const std::uint32_t h = materials::acquire("forced", {}, 2, 1);
  GMaterial* gm = materials::material(h);
  gm->TexFormat[0] = D3DCore.CurrentModeType->TextureFormats.Head;
  gm->TextureIndex[0][0] = gm->TextureIndex[1][0] = 0;
  calls().clear();
  std::uint32_t passes = 0, devicePasses = 99;
  HRESULT result = E_FAIL;
  EXPECT_TRUE(ValidateMaterial(gm, &passes, &devicePasses, &result));
  EXPECT_EQ(passes, 2u);
  EXPECT_EQ(devicePasses, 2u);
  EXPECT_EQ(result, D3D_OK);
  EXPECT_TRUE(calls().empty());
}

TEST_F(ApplyTest, AValidationRuleFailsExactlyItsPass) {
  // The device refuses linear mip filtering on any stage.
  std::vector<HRESULT> answers;
  std::vector<bool> cubeOnStage1;
  // An accepted validation reports two device passes, which is where the total of 6 at the end of
  // the test comes from: three passes of two.
  d3d8::headless().faults.validatePasses = 2;
  // The rule sees the whole device state at each validation, so it logs per pass both its answer
  // and whether a cube probe was bound at stage 1. It refers to locals of the test and is
  // therefore removed before they go.
  d3d8::headless().faults.validateRule = [&](const d3d8::DeviceState& state) {
    HRESULT r = D3D_OK;
    for (const auto& stage : state.stageStates)
      if (stage[D3DTSS_MIPFILTER] == D3DTEXF_LINEAR) r = D3DERR_UNSUPPORTEDTEXTUREFILTER;
    answers.push_back(r);
    cubeOnStage1.push_back(state.textures[1] != nullptr &&
                           state.stageStates[1][D3DTSS_TEXTURETRANSFORMFLAGS] == D3DTTFF_COUNT3);
    return r;
  };
  // As the render defaults do: every stage's filter forced, and saved to come back after each pass.
  for (DWORD s = 0; s < 8; ++s) D3DCore.ForceTextureStageState(s, D3DTSS_MIPFILTER, D3DTEXF_NONE);
  D3DCore.SaveRenderStates();
  const std::uint32_t h = materials::acquire("filtered", {}, 3, 2);
  GMaterial* gm = materials::material(h);
  TextureFormat* format = D3DCore.CurrentModeType->TextureFormats.Head;
  gm->TexFormat[0] = gm->TexFormat[1] = format;
  // Texture 1 is a cube map, read by pass 1 at stage 1; texture 0 is flat, read by pass 0 at stage
  // 0. That makes one probe of each kind, as the creation counts below expect.
  gm->CubeMap[1] = 1;
  gm->TextureIndex[0][0] = 0;
  gm->TextureIndex[1][1] = 1;
  record(gm, {tss(0, 0, D3DTSS_MIPFILTER, D3DTEXF_POINT), tss(1, 1, D3DTSS_MIPFILTER, D3DTEXF_LINEAR),
              tss(2, 0, D3DTSS_MIPFILTER, D3DTEXF_POINT)});

  std::uint32_t passes = 0, devicePasses = 99;
  HRESULT result = E_FAIL;
  calls().clear();
  // The return value covers all passes, while result holds just the last answer, so the two can
  // disagree.
  EXPECT_FALSE(ValidateMaterial(gm, &passes, &devicePasses, &result));
  // Pass 0 filters by point and is accepted; pass 1 asks for linear at stage 1 and is refused.
  // Pass 2 is accepted only because stage 1's filter was put back to the saved value in between;
  // otherwise the rule would still see linear there. A refusal does not stop the remaining passes
  // from being asked.
  EXPECT_EQ(answers, (std::vector<HRESULT>{D3D_OK, D3DERR_UNSUPPORTEDTEXTUREFILTER, D3D_OK}));
  EXPECT_EQ(cubeOnStage1, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(passes, 3u);
  EXPECT_EQ(result, D3D_OK);       // the last pass's answer
  EXPECT_EQ(devicePasses, 99u);  // untouched after a failure
  EXPECT_EQ(count("ValidateDevice"), 3);
  EXPECT_EQ(count("CreateTexture 4 4"), 1);
  EXPECT_EQ(count("CreateCubeTexture 4"), 1);
  EXPECT_EQ(D3DCore.LastPassStates, nullptr);
  EXPECT_EQ(D3DCore.CurrentPalette, -1);
  // Every probe is gone from the device's stages.
  for (DWORD s = 0; s < 8; ++s) {
    IDirect3DBaseTexture8* bound = nullptr;
    real->GetTexture(s, &bound);
    // The device and the cache must agree on each stage, or a later SetTexture could be wrongly
    // taken for a repeat.
    EXPECT_EQ(bound, D3DCore.TextureCache[s]) << s;
    if (bound) bound->Release();
  }

  // Without the refused state every pass validates and the device's passes add up.
  answers.clear();
  cubeOnStage1.clear();
  // The old list is emptied first, so that the linear filter is gone rather than followed by a
  // point filter.
  gm->PassStates[1].Free();
  record(gm, {tss(1, 1, D3DTSS_MIPFILTER, D3DTEXF_POINT)});
  EXPECT_TRUE(ValidateMaterial(gm, &passes, &devicePasses, &result));
  EXPECT_EQ(devicePasses, 6u);
  EXPECT_EQ(result, D3D_OK);
  d3d8::headless().faults.validateRule = nullptr;
}

TEST_F(ApplyTest, ABoundTextureWhoseOwnerLetGoSurvivesValidation) {
  // A texture still bound through the cache after its owner released it lives only by the
  // device's binding; the probes take that binding away for a moment.
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(D3DCore.CreateTexture(8, 8, 1, 0, D3DCore.CurrentModeType->TextureFormats.Head->Format,
                                  D3DPOOL_MANAGED, &texture),
            D3D_OK);
  D3DCore.SetTexture(0, texture);
  texture->Release();

  const std::uint32_t h = materials::acquire("probed", {}, 1, 1);
  GMaterial* gm = materials::material(h);
  gm->TexFormat[0] = D3DCore.CurrentModeType->TextureFormats.Head;
  gm->TextureIndex[0][0] = 0;
  record(gm, {tss(0, 0, D3DTSS_MIPFILTER, D3DTEXF_POINT)});
  std::uint32_t passes = 0, devicePasses = 0;
  HRESULT result = E_FAIL;
  EXPECT_TRUE(ValidateMaterial(gm, &passes, &devicePasses, &result));

  IDirect3DBaseTexture8* bound = nullptr;
  real->GetTexture(0, &bound);
  EXPECT_EQ(bound, D3DCore.TextureCache[0]);
  ASSERT_NE(bound, nullptr);
  // Gives back the reference GetTexture added; the unbinding after it then ends the binding that
  // kept the texture alive.
  bound->Release();
  D3DCore.SetTexture(0, nullptr);
}

TEST_F(ApplyTest, TheDrawnFormatWinsAndAPassBeyondTheMaterialChangesNothing) {
  const std::uint32_t h = materials::acquire("plain", {}, 1, 1);
  materials::material(h)->FVFFormat.D3DFlags = D3DFVF_XYZ | D3DFVF_TEX1;
  record(materials::material(h), {rs(0, D3DRS_ALPHABLENDENABLE, 1)});
  calls().clear();
  D3DCore.ApplyStateBlock(GetSB(h), 0, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  // Hexadecimal 142 is the format passed in: 2 for the position, 40 for the diffuse colour and 100
  // for one coordinate set. The material's own would read 102.
  EXPECT_EQ(only({"SetVertexShader"}), (std::vector<std::string>{"SetVertexShader 142"}));

  // With no last pass and no cached values, nothing but the refusal can account for the lack of
  // calls.
  D3DCore.LastPassStates = nullptr;
  D3DCore.InvalidateStateCaches();
  calls().clear();
  AssertCapture asserts;
  apply(h, 1);
  D3DCore.ApplyStateBlock(nullptr, 0, 0);
  EXPECT_TRUE(asserts.sawExpression("Pass < GM->Passes"));
  EXPECT_TRUE(asserts.sawExpression("SB != NULL"));
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(D3DCore.LastPassStates, nullptr);
}

// Passes applied one after another with other passes, stray state changes, forgotten
// caches and colour edits between them: the device must be sent the same calls, and the
// wrapper left with the same bookkeeping, whether a list found to send nothing is skipped
// or every list is walked (a serial moved before each application forces the walk).
TEST_F(ApplyTest, SkippingListsThatSendNothingChangesNoCallOrCount) {
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(D3DCore.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  const std::uint32_t blend = materials::acquire("blend");
  const std::uint32_t fog = materials::acquire("fog");
  const std::uint32_t twoPass = materials::acquire("twopass", {}, 2, 2);
  // This list can never be one that sends nothing: with blending cached as 0 both writes go out,
  // and with it cached as 1 the second still does.
  const std::uint32_t twice = materials::acquire("twice");  // one state set twice
  const std::uint32_t bare = materials::acquire("bare");    // no lists at all
  record(materials::material(blend), {rs(0, D3DRS_ALPHABLENDENABLE, 1)});
  record(materials::material(fog),
         {rs(0, D3DRS_ALPHABLENDENABLE, 0), rs(0, D3DRS_FOGENABLE, 1), rs(-1, D3DRS_FOGENABLE, 0)});
  record(materials::material(twoPass), {rs(0, D3DRS_ZWRITEENABLE, 0), tss(0, 1, D3DTSS_COLOROP, D3DTOP_MODULATE),
                                        rs(1, D3DRS_ZWRITEENABLE, 1)});
  record(materials::material(twice), {rs(0, D3DRS_ALPHABLENDENABLE, 1), rs(0, D3DRS_ALPHABLENDENABLE, 0)});
  D3DCore.SetBlockTexture(*GetSB(blend), 0, 0, texture);
  // The factor lives in the material, not in a list, so an edit of it has to take effect even when
  // the list is skipped.
  materials::material(twoPass)->TextureFactorUsed = 1;
  const std::uint32_t blocks[] = {blend, fog, twoPass, twice, bare};

  auto run = [&](std::uint32_t seed, bool walkEveryList) {
    startWithNothingBound();
    materials::material(twoPass)->TextureFactor = 0x10203040;
    const std::uint32_t changesBefore = D3DCore.StateChangeCount;
    calls().clear();
    std::vector<std::string> trace;
    std::uint32_t state = seed;
    auto next = [&](std::uint32_t n) {
      // A linear congruential generator in wrapping 32-bit arithmetic, so a seed gives both runs
      // the same steps. The low bits of such a generator repeat quickly and are shifted away. Seed
      // 1 gives 1015568748, shifted 3967065, and modulo 100 the first operation, 65: a render
      // state change.
      state = state * 1664525u + 1013904223u;
      return (state >> 8) % n;
    };
    for (int step = 0; step < 600; ++step) {
      const std::uint32_t op = next(100);
      if (op < 55) {
        const std::uint32_t h = blocks[next(5)];
        const std::uint32_t pass = next(materials::material(h)->Passes);
        // Draws no number, so the two runs stay on the same sequence.
        if (walkEveryList) D3DCore.NoteStateChange();
        D3DCore.ApplyStateBlock(GetSB(h), pass, next(2) ? 0 : D3DFVF_XYZ | D3DFVF_DIFFUSE);
      } else if (op < 67) {
        const D3DRENDERSTATETYPE states[] = {D3DRS_ALPHABLENDENABLE, D3DRS_FOGENABLE, D3DRS_ZWRITEENABLE};
        D3DCore.SetRenderState(states[next(3)], next(2));
      } else if (op < 73) {
        D3DCore.SetTextureStageState(next(3), D3DTSS_COLOROP, next(2) ? D3DTOP_MODULATE : D3DTOP_DISABLE);
      } else if (op < 79) {
        D3DCore.SetTexture(next(2), next(2) ? texture : nullptr);
      } else if (op < 83) {
        D3DCore.InvalidateStateCaches();
      } else if (op < 87) {
        D3DCore.ApplyOutstandingEndStates();
      } else if (op < 91) {
        D3DCore.LastPassStates = nullptr;
      } else if (op < 95) {
        materials::material(twoPass)->TextureFactor = 0x10203040u + next(3);
      } else {
        D3DCore.NoteVertexShader(0);
      }
      char line[160];
      // The change count is taken relative to the run's start, because the counter carries on from
      // one run to the next. The pointers can be compared as text since both runs use the same
      // materials.
      std::snprintf(line, sizeof line, "%d: calls %zu, list %p, block %p, stages %u, counted %u", step,
                    calls().size(), static_cast<const void*>(D3DCore.LastPassStates),
                    static_cast<const void*>(D3DCore.LastStateBlock), D3DCore.ActiveStages,
                    D3DCore.StateChangeCount - changesBefore);
      trace.push_back(line);
    }
    trace.insert(trace.end(), calls().begin(), calls().end());
    return trace;
  };

  for (std::uint32_t seed : {1u, 7u, 42u, 1234u, 99991u}) {
    const std::vector<std::string> walked = run(seed, true);
    const std::vector<std::string> skipped = run(seed, false);
    ASSERT_EQ(skipped, walked) << "seed " << seed;
  }

  D3DCore.SetBlockTexture(*GetSB(blend), 0, 0, nullptr);
  D3DCore.SetTexture(0, nullptr);
  texture->Release();
}

// After a, b, a, b with nothing sent, a's list is skipped; any cached state that changes
// value, forgotten caches, a newly recorded list or outstanding end states make it walk
// again. A record edited in place (which moves no serial) shows whether it was walked.
TEST_F(ApplyTest, AListIsWalkedAgainOnlyWhenSomethingChangedSinceItSentNothing) {
  struct Case {
    const char* what;
    bool endStatesOnB;
    std::function<void()> change;
    bool walked;
  };
  std::uint32_t recorded = NO_STATEBLOCK_HANDLE;
  const Case cases[] = {
      {"nothing", false, [] {}, false},
      {"a state set to the value it holds", false, [] { D3DCore.SetRenderState(D3DRS_ZWRITEENABLE, 1); }, false},
      {"another state changed", false, [] { D3DCore.SetRenderState(D3DRS_ZWRITEENABLE, 0); }, true},
      {"a stage state changed", false, [] { D3DCore.SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_ADD); }, true},
      {"the caches forgotten", false, [] { D3DCore.InvalidateStateCaches(); }, true},
      {"a list recorded", false,
       [&recorded] {
         recorded = materials::acquire("c");
         materials::recordRenderState(materials::material(recorded), 0, D3DRS_FOGENABLE, 0);
       },
       true},
      {"b's end states outstanding", true, [] {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t a = materials::acquire("a");
    const std::uint32_t b = materials::acquire("b");
    record(materials::material(a), {rs(0, D3DRS_ALPHABLENDENABLE, 1)});
    if (c.endStatesOnB)
      record(materials::material(b), {rs(0, D3DRS_FOGENABLE, 1), rs(-1, D3DRS_LIGHTING, 0)});
    else
      record(materials::material(b), {rs(0, D3DRS_FOGENABLE, 1)});
    D3DCore.SetRenderState(D3DRS_ZWRITEENABLE, 1);
    // Without end states, the first round puts the states in place and the second finds them
    // there, so each list is seen to send nothing. Alternating a and b keeps either from being
    // merely the last pass applied again.
    for (int round = 0; round < 2; ++round) {
      apply(a);
      apply(b);
    }
    c.change();
    // The value goes from 1 to 7: a walk sends "27 7", a skip sends nothing.
    materials::material(a)->PassStates[0].First->Value = 7;  // moves no serial
    calls().clear();
    apply(a);
    EXPECT_EQ(count("SetRenderState 27 7"), c.walked ? 1 : 0);
    EXPECT_EQ(D3DCore.LastPassStates, &materials::material(a)->PassStates[0]);
    EXPECT_EQ(D3DCore.LastStateBlock, GetSB(a));
    D3DCore.LastStateBlock = nullptr;
    D3DCore.LastPassStates = nullptr;
    for (std::uint32_t h : {a, b, recorded})
      while (h != NO_STATEBLOCK_HANDLE && GetSB(h)) D3DCore.StateBlocks.Release(h);
    recorded = NO_STATEBLOCK_HANDLE;
    // A walked case leaves 7 in the cache, and the next case must not start from it.
    D3DCore.InvalidateStateCaches();
  }
}

}  // namespace material_apply_test
