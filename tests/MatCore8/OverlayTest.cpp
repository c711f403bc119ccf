// Overlay pages, sprites and text from what the headless device records: pages built
// from hand-made materials, sprite and font files, batches of 128 sprites, and the
// vertices a sprite writes.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/TGAFile.h"
#include "MatCoreFixture.h"
#include "support/AssertCapture.h"

#include <cstdlib>
#include <cstring>

namespace overlay_test {

namespace {

// Runs the overlay page code against a headless device and checks what it leaves behind. The
// fixture installs its own page material loader, which compiles the material and stamps the two
// sizes below on each texture, so texture coordinates can be worked out by hand. A test writes a
// sprite file and loads it through page(), then opens a batch with begin() and draws. Vertices and
// indices are read from the batch buffers before EndOverlay, while draw calls are read from the
// device's records. The last test loads the shipped debug font instead.
std::uint32_t gTextureWidth = 256, gTextureHeight = 128;

// Stands where the material system's load will be: a state block with the compiled
// material and its texture names, the first texture of the fixture's size.
bool loadPageMaterial(const char* material, const TextureNames& names, std::uint32_t* handle) {
  const float white[3] = {1, 1, 1};
  if (!D3DCore.StateBlocks.Acquire(material, names, white, white, handle)) return false;
  StateBlock* SB = GetSB(*handle);
  // Compiles only when the block holds no material yet, so a block that already has one keeps it.
  if (SB->GMaterial == nullptr) {
    bool lit = false, vsLit = false;
    HRESULT err = D3D_OK;
    GMaterial* gm = nullptr;
    MatCore.CompileMaterial(material, &gm, &lit, &vsLit, &err, nullptr);
    SB->GMaterial = gm;
  }
  // The texture load would read the sizes from the files.
  for (std::uint32_t i = 0; i < SB->NumDiskTextures; ++i) {
    DiskTexture* t = D3DCore.Textures.GetDiskTexture(SB->DiskTextures[i]);
    t->SizeX = gTextureWidth;
    t->SizeY = gTextureHeight;
  }
  return true;
}

// Only the fvf text varies, so page1 and page2 differ just in how many texture coordinate sets a
// vertex has.
std::string pageMaterial(const char* fvf) {
  return std::string("shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf ") + fvf +
         "\n[pass]\nstages 1\nsetrenderstate ALPHABLENDENABLE TRUE\n[end]\n[end]\n";
}

// The vertex of a one-texture page, laid over MatCore.OverlayVertices by the tests below. Field
// order and size must match what the sprite code writes: 16 bytes of position, 4 of colour and 8
// of texture coordinates make 28.
struct Vertex1 {
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};
static_assert(sizeof(Vertex1) == 28);

class Overlay : public MatCoreTest {
 protected:
  void SetUp() override {
    MatCoreTest::SetUp();
    // These are globals shared by all tests of the program, so each test starts from 256 x 128
    // again.
    gTextureWidth = 256, gTextureHeight = 128;
    MatCore.PageMaterialLoader = loadPageMaterial;
    dir.writeFile("data/materials/page1.mtl", pageMaterial("xyzrhw|diffuse|tex1"));
    dir.writeFile("data/materials/page2.mtl", pageMaterial("xyzrhw|diffuse|tex2"));
  }

  void TearDown() override {
    // A scene still open from begin() is ended before the pages are freed, and both happen before
    // the base fixture is torn down.
    if (D3DCore.BegunScene) D3DCore.EndScene(false);
    MatCore.FreeOverlayPages();
    MatCoreTest::TearDown();
  }

  // A page of one texture from the sprite file text.
  std::int32_t page(const std::string& sprites, bool font = false, float scale = 1.0f) {
    dir.writeFile("data/sprites.txt", sprites);
    return MatCore.LoadOverlayPage("data\\page.tga", "data\\materials\\page1.mtl", "data\\sprites.txt", font,
                                   nullptr, scale);
  }

  // The lines use commas where other tests use blanks, and a comment comes before the count, so
  // the reader has to accept both.
  static std::string squares(int count) {
    std::string s = "; sprite sheet\n" + std::to_string(count) + "\n";
    for (int i = 0; i < count; ++i) s += "0, 0, 16, 16\n";
    return s;
  }

  // One pair of vertex count and triangle count for each recorded draw; a sprite adds 4 vertices
  // and 2 triangles.
  std::vector<std::pair<UINT, UINT>> drawn() const {
    std::vector<std::pair<UINT, UINT>> out;
    for (const auto& d : device()->draws()) out.push_back({d.call.numVertices, d.call.primitiveCount});
    return out;
  }

  // The records are cleared after BeginScene, so what drawn() returns comes from the overlay
  // alone.
  void begin(std::int32_t p) {
    D3DCore.BeginScene(false, false);
    device()->clearRecords();
    MatCore.BeginOverlay(p);
  }

  d3d8::HeadlessDevice* device() const { return d3d8::headless().lastDevice(); }
};

// The scale multiplies the file's texel numbers before they are divided by the texture size, and
// the sprite's size with them. At 0.5 the left edge 10 becomes 5 / 256, the right edge 42 becomes
// 21 / 256, and the width 42 - 10 = 32 becomes 16.
TEST_F(Overlay, SpriteLinesBecomeTextureRectanglesAtTheirScale) {
  struct Case {
    float scale;
    SpriteRect expect;
  } cases[] = {
      {1.0f, {0.0390625f, 0.15625f, 0.1640625f, 0.40625f, 32, 32}},
      {0.5f, {5 / 256.0f, 10 / 128.0f, 21 / 256.0f, 26 / 128.0f, 16, 16}},
  };
  for (const Case& c : cases) {
    const std::int32_t p = page("// comment\n\n1\n10 20 42 52\n", false, c.scale);
    ASSERT_GE(p, 0);
    const SpriteRect& r = MatCore.OverlayPage[p].SpriteRects[0];
    EXPECT_FLOAT_EQ(r.u0, c.expect.u0) << c.scale;
    EXPECT_FLOAT_EQ(r.v0, c.expect.v0) << c.scale;
    EXPECT_FLOAT_EQ(r.u1, c.expect.u1) << c.scale;
    EXPECT_FLOAT_EQ(r.v1, c.expect.v1) << c.scale;
    EXPECT_EQ(r.Width, c.expect.Width) << c.scale;
    EXPECT_EQ(r.Height, c.expect.Height) << c.scale;
    MatCore.FreeOverlayPage(p);
  }
}

TEST_F(Overlay, FontLinesFillTheMapAndBadCodesAreSkippedWithAReport) {
  testing_support::AssertCapture asserts;
  // The count is 5 but seven lines follow: the two with codes -1 and 9000 do not use up the count,
  // so the line for 66 is still read, as sprite 4. Codes 8364 and 376 are Unicode values that land
  // on their Windows-1252 places, 128 and 159.
  const std::int32_t p = page(
      "5\n"
      "65 0 0 0 8 10 9\n"
      "8364 0 8 0 8 10 7\n"
      "376 0 16 0 8 10 7\n"
      "-1 0 24 0 8 10 7\n"
      "9000 0 24 0 8 10 7\n"
      "255 0 24 0 8 10 5\n"
      "66 0 32 0 8 10 6\n",
      true);
  ASSERT_GE(p, 0);
  const OverlayPageInfo& Op = MatCore.OverlayPage[p];
  EXPECT_EQ(Op.FontMap['A'], 0);
  EXPECT_EQ(Op.FontMap[128], 1);
  EXPECT_EQ(Op.FontMap[159], 2);
  EXPECT_EQ(Op.FontMap[255], 3);  // the skipped lines took no sprite
  EXPECT_EQ(Op.FontMap['B'], 4);
  EXPECT_EQ(Op.Widths[3], 5);
  EXPECT_EQ(Op.SpriteRects[3].Width, 8);
  EXPECT_FLOAT_EQ(Op.SpriteRects[3].u0, 24 / 256.0f);
  int reports = 0;
  for (const auto& f : asserts.failures())
    if (f.message.find("character code outside 0..255") != std::string::npos) ++reports;
  EXPECT_EQ(reports, 2);
}

TEST_F(Overlay, AFontOfMoreThan256SpritesSkipsTheGlyphsTheMapCannotName) {
  testing_support::AssertCapture asserts;
  std::string text = "300\n";
  // Codes start again after 255, so sprite 256 claims code 0 a second time and sprite 299 claims
  // code 43.
  for (int i = 0; i < 300; ++i) text += std::to_string(i % 256) + " 0 0 0 4 4 4\n";
  const std::int32_t p = page(text, true);
  ASSERT_GE(p, 0);
  EXPECT_EQ(MatCore.OverlayPage[p].FontMap[0], 0);  // not overwritten by sprite 256
  EXPECT_EQ(MatCore.OverlayPage[p].FontMap[255], 255);
  EXPECT_TRUE(asserts.sawMessage(std::string("data\\sprites.txt: sprite 256 skipped (a glyph map entry holds "
                                             "sprites 0..255 only)")));
}

TEST_F(Overlay, TwoHundredSpritesDrawAsAFullBatchThenTheRest) {
  const std::int32_t p = page(squares(200));
  begin(p);
  for (int i = 0; i < 200; ++i) MatCore.DrawSprite(i, 10.0f * (i % 50), 20.0f, 1, 1, 0xFFFFFFFF);
  // The first 128 sprites have gone out before EndOverlay: 128 x 4 = 512 vertices and 128 x 2 =
  // 256 triangles. EndOverlay then draws the other 72 as 288 vertices and 144 triangles.
  EXPECT_EQ(drawn(), (std::vector<std::pair<UINT, UINT>>{{512, 256}}));
  MatCore.EndOverlay();
  EXPECT_EQ(drawn(), (std::vector<std::pair<UINT, UINT>>{{512, 256}, {288, 144}}));
  EXPECT_EQ(device()->draws()[1].state.vertexShader, OVERLAY_FVF1);
}

TEST_F(Overlay, BatchesThatCannotDrawDrawNothing) {
  testing_support::AssertCapture asserts;
  const std::int32_t p = page(squares(3));
  // A missing sprite file does not fail the load: the page gets a valid number and holds no
  // sprites.
  const std::int32_t empty = MatCore.LoadOverlayPage("data\\page.tga", "data\\materials\\page1.mtl",
                                                     "data\\missing.txt", true, nullptr, 1.0f);
  ASSERT_GE(empty, 0);
  EXPECT_EQ(MatCore.OverlayPage[empty].Sprites, 0);

  // Nothing drawn; numbers outside the page.
  begin(p);
  // The page has sprites 0 to 2, so these are one below the range, the first past its end and one
  // far beyond.
  for (std::int32_t n : {-1, 3, 1000}) {
    MatCore.DrawSprite(n, 0, 0, 1, 1, 0);
    MatCore.DrawSpriteCentred(n, 0, 0, 1, 1, 0);
    MatCore.DrawSpriteRotated(n, 1.0f, 0, 0, 1, 1, 0);
  }
  EXPECT_EQ(MatCore.NextOverlayVertex, 0u);
  MatCore.EndOverlay();
  EXPECT_TRUE(drawn().empty());

  // A page whose sprite file was missing.
  char text[] = "AB";
  begin(empty);
  MatCore.DrawOverlayText(text, 0, 0, 1, 1, 0);
  MatCore.DrawSprite(0, 0, 0, 1, 1, 0);
  MatCore.EndOverlay();
  EXPECT_TRUE(drawn().empty());

  // A batch whose index lock was refused.
  const std::uint32_t room = D3DCore.DynamicIndexBuffer8.MaxIndices;
  // One index short of a full batch, so the lock in BeginOverlay cannot succeed. The limit is put
  // back right after begin(), which leaves the later batches unaffected.
  D3DCore.DynamicIndexBuffer8.MaxIndices = OVERLAYINDICES - 1;
  begin(p);
  D3DCore.DynamicIndexBuffer8.MaxIndices = room;
  MatCore.DrawSprite(0, 0, 0, 1, 1, 0);
  MatCore.EndOverlay();
  EXPECT_TRUE(drawn().empty());
  // The vertex buffer it had locked was given back: the next batch draws.
  begin(p);
  MatCore.DrawSprite(0, 0, 0, 1, 1, 0);
  MatCore.EndOverlay();
  EXPECT_EQ(drawn(), (std::vector<std::pair<UINT, UINT>>{{4, 2}}));
}

TEST_F(Overlay, AMaterialFormatThatDoesNotFitTheTextureCountIsRefused) {
  testing_support::AssertCapture asserts;
  dir.writeFile("data/sprites.txt", squares(1));
  // A refused load has to give back the state block it acquired, so the count is compared again
  // after both refusals.
  const std::uint32_t blocks = D3DCore.StateBlocks.SlotsUsed;
  EXPECT_EQ(MatCore.LoadOverlayPage("data\\page.tga", "data\\materials\\page1.mtl", "data\\sprites.txt", false,
                                    "data\\second.tga", 1.0f),
            -1);
  EXPECT_EQ(MatCore.LoadOverlayPage("data\\page.tga", "data\\materials\\page2.mtl", "data\\sprites.txt", false,
                                    nullptr, 1.0f),
            -1);
  // The flags are sums of Direct3D vertex format bits: XYZRHW 4 + DIFFUSE 64 + TEX2 512 = 580 for
  // two textures, and with TEX1 256 instead, 324 for one.
  EXPECT_TRUE(asserts.sawExpression("SB->GMaterial->FVFFormat.D3DFlags == 580"));
  EXPECT_TRUE(asserts.sawExpression("SB->GMaterial->FVFFormat.D3DFlags == 324"));
  EXPECT_EQ(D3DCore.StateBlocks.SlotsUsed, blocks);
  EXPECT_FALSE(MatCore.OverlayPage[0].Used);

  const std::int32_t dual = MatCore.LoadOverlayPage("data\\page.tga", "data\\materials\\page2.mtl",
                                                    "data\\sprites.txt", false, "data\\second.tga", 1.0f);
  ASSERT_GE(dual, 0);
  EXPECT_EQ(MatCore.OverlayPage[dual].Textures, 2);
}

TEST_F(Overlay, ASpriteWritesItsQuadAndRotationByZeroEqualsCentred) {
  const std::int32_t p = page("1\n10 20 42 52\n");
  begin(p);
  MatCore.DrawSprite(0, 100, 50, 2.0f, 1.0f, 0x80FF0000);
  const auto* v = reinterpret_cast<const Vertex1*>(MatCore.OverlayVertices);
  // The sprite is 32 x 32 texels, drawn at (100, 50) with scales 2 and 1, so it spans 64 x 32
  // pixels. Half a pixel is added to every corner: x runs from 100.5 to 164.5 and y from 50.5 to
  // 82.5.
  const float xs[4] = {100.5f, 164.5f, 100.5f, 164.5f}, ys[4] = {50.5f, 50.5f, 82.5f, 82.5f};
  const float us[4] = {10 / 256.0f, 42 / 256.0f, 10 / 256.0f, 42 / 256.0f};
  const float vs[4] = {20 / 128.0f, 20 / 128.0f, 52 / 128.0f, 52 / 128.0f};
  for (int c = 0; c < 4; ++c) {
    EXPECT_FLOAT_EQ(v[c].x, xs[c]) << c;
    EXPECT_FLOAT_EQ(v[c].y, ys[c]) << c;
    EXPECT_FLOAT_EQ(v[c].z, 0.01f);
    EXPECT_FLOAT_EQ(v[c].rhw, 100.0f);
    EXPECT_EQ(v[c].colour, 0x80FF0000u);
    EXPECT_FLOAT_EQ(v[c].u, us[c]) << c;
    EXPECT_FLOAT_EQ(v[c].v, vs[c]) << c;
  }
  // Corners are numbered top left, top right, bottom left, bottom right; the two triangles share
  // the edge between 1 and 2.
  EXPECT_EQ((std::vector<std::uint16_t>(MatCore.OverlayIndices, MatCore.OverlayIndices + 6)),
            (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3}));

  MatCore.DrawSpriteCentred(0, 300, 200, 1.5f, 0.5f, 1);
  MatCore.DrawSpriteRotated(0, 0.0f, 300, 200, 1.5f, 0.5f, 1);
  // Sprite 1 is the centred one and sprite 2 the rotated one. The bytes are compared, so a
  // rotation by zero may not add even a rounding difference.
  EXPECT_EQ(std::memcmp(v + 4, v + 8, 4 * sizeof(Vertex1)), 0);
  // Six indices a sprite put the third sprite's first index at 12, and four vertices a sprite make
  // it 8.
  EXPECT_EQ(MatCore.OverlayIndices[12], 8);
  MatCore.EndOverlay();
}

TEST_F(Overlay, TextAdvancesByTheGlyphWidthsAndTurnsCharacter146IntoAnApostrophe) {
  const std::int32_t p = page("3\n39 0 0 0 8 10 9\n65 0 8 0 8 10 7\n200 0 16 0 8 10 5\n", true);
  begin(p);
  // Codes 146 and 200 are negative where char is signed, so the lookup has to treat them as
  // unsigned.
  char text[] = {'A', static_cast<char>(146), static_cast<char>(200), 'Z', 0};
  MatCore.DrawOverlayText(text, 10, 5, 2.0f, 1.0f, 0xFFFFFFFF);
  EXPECT_EQ(text[1], 39);
  const auto* v = reinterpret_cast<const Vertex1*>(MatCore.OverlayVertices);
  // A, apostrophe, the glyph of 200, then Z (not in the map) as sprite 0.
  const float left[4] = {10.5f, 24.5f, 42.5f, 52.5f};
  const float u0[4] = {8 / 256.0f, 0, 16 / 256.0f, 0};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(v[4 * k].x, left[k]) << k;
    EXPECT_FLOAT_EQ(v[4 * k].y, 5.5f) << k;
    EXPECT_FLOAT_EQ(v[4 * k].u, u0[k]) << k;
  }
  MatCore.EndOverlay();
}

// The matrix is applied as a sprite is written, so clearing it affects only later sprites of the
// same batch. The far corner has u = 128 / 256 and v = 64 / 128, both 0.5; the matrix turns them
// into 2 x 0.5 + 0.25 = 1.25 and 0.5 + 0.5 = 1.
TEST_F(Overlay, TextureMatricesTransformEachCorner) {
  const std::int32_t p = page("1\n0 0 128 64\n");
  begin(p);
  Matrix3x3 m;
  m.M[0] = 2, m.M[4] = 1, m.M[6] = 0.25f, m.M[7] = 0.5f;  // u' = 2u + 0.25, v' = v + 0.5
  MatCore.SetOverlayTextureMatrix(0, m);
  MatCore.DrawSprite(0, 0, 0, 1, 1, 0);
  MatCore.ClearOverlayTextureMatrix(0);
  MatCore.DrawSprite(0, 0, 0, 1, 1, 0);
  const auto* v = reinterpret_cast<const Vertex1*>(MatCore.OverlayVertices);
  EXPECT_FLOAT_EQ(v[3].u, 1.25f);
  EXPECT_FLOAT_EQ(v[3].v, 1.0f);
  EXPECT_FLOAT_EQ(v[7].u, 0.5f);
  EXPECT_FLOAT_EQ(v[7].v, 0.5f);
  MatCore.EndOverlay();
}

}  // namespace

namespace {

// Read in binary mode so that the image bytes arrive unchanged; a file that cannot be opened gives
// an empty string.
std::string shipped(const std::string& name) {
  std::ifstream in(std::string(QUARNEL_GAME_DATA) + "/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST_F(Overlay, TheShippedDebugFontLoadsAsAGlyphSheetOfSixteenByEight) {
  dir.writeFile("data/font.mtl", shipped("font.mtl"));
  dir.writeFile("data/font.tga", shipped("font.tga"));
  testing_support::AssertCapture asserts;
  // Cleared first, so the 1 checked below must come from this LoadFont call.
  D3DCore.FontLoaded = 0;
  MatCore.LoadFont();
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_EQ(D3DCore.FontLoaded, 1);
  StateBlock* SB = GetSB(static_cast<std::uint32_t>(D3DCore.FontBlock));
  ASSERT_NE(SB, nullptr);
  EXPECT_EQ(SB->GMaterial->FVFFormat.D3DFlags, static_cast<std::uint32_t>(D3DFVF_XYZRHW | D3DFVF_TEX1));

  std::uint8_t* pixels = nullptr;
  std::uint32_t width = 0, height = 0;
  ASSERT_EQ(LoadTGA("data\\font.tga", false, &pixels, nullptr, &width, &height, nullptr, false), 32u);
  EXPECT_EQ(width, 128u);
  EXPECT_EQ(height, 64u);
  // Each printable cell has lit pixels; the control codes' cells are empty.
  auto lit = [&](int code) {
    int n = 0;
    for (std::uint32_t y = 0; y < 8; ++y)
      for (std::uint32_t x = 0; x < 8; ++x)
        n += pixels[(((code / 16) * 8 + y) * width + (code % 16) * 8 + x) * 4 + 3] != 0;
    return n;
  };
  for (char code : {'A', 'z', '0', '9', '?', ':'}) EXPECT_GT(lit(code), 4) << code;
  for (int code : {0, 10, 31, int{' '}}) EXPECT_EQ(lit(code), 0) << code;
  free(pixels);
  D3DCore.StateBlocks.Release(static_cast<std::uint32_t>(D3DCore.FontBlock));
  // The handle is dropped along with the block, so nothing can go on using a released block
  // through it.
  D3DCore.FontBlock = -1;
}

}  // namespace

}  // namespace overlay_test
