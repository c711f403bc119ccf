// The drawing records through the render core on the headless device: what the device
// receives (one indexed list of 4 vertices per character for text, one 4-vertex strip for
// an image) is what the records' layout wrote, with the material's state applied.
#include "FrontEnd/FEDrawRecords.h"
#include "FrontEnd/FEImage.h"
#include "FrontEnd/FrontEnd.h"
#include "MatCoreFixture.h"
#include "utility/Strings.h"
#include "utility/blockFile.h"

#include <cstring>
#include <vector>

namespace fe_draw_headless_test {

namespace {

// Draws text and image records on the headless device and checks the recorded vertices against
// those the records write into ordinary memory. The fixture first writes a texture, a material and
// a glyph file to disk, then sets the view mapping and loads the font. A test fills in a record,
// takes its expected vertices from WriteVertices, and passes it to drawsOf, whose captured draw is
// unpacked by drawnVertices. The last test draws nothing: it loads a script and parses two blocks,
// then checks the fields the records end up with.
const char* const TEXT_MATERIAL =
    "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyz|tex1\n"
    "textureformat 0 8888 565\n[pass]\nstages 1\nsettexture 0 0\nsetrenderstate zenable false\n"
    "setrenderstate cullmode none\nsetrenderstate alphablendenable false\nsettexturestagestate 0 colorop selectarg1\n"
    "settexturestagestate 0 alphaop selectarg1\nsettexturestagestate 0 alphaarg1 texture\n[end]\n[end]\n";

// A 64 x 64 TGA of 32-bit grey pixels, top row first.
std::string fontTexture() {
  std::string file(18, '\0');
  file[2] = 2;
  file[12] = 64;
  file[14] = 64;
  file[16] = 32;
  // The low four bits give 8 alpha bits per pixel and bit 5 puts the origin at the top left. Width
  // and height are 16-bit little-endian, so 64 fits in their low bytes and the high bytes stay
  // zero.
  file[17] = 0x28;
  file.append(64 * 64 * 4, '\x80');
  return file;
}

class FEDrawHeadlessTest : public MatCoreTest {
 protected:
  void SetUp() override {
    MatCoreTest::SetUp();
    dir.writeFile("data/fe/font.tga", fontTexture());
    dir.writeFile("data/fe/text.mtl", TEXT_MATERIAL);
    // The first line is the glyph count. In a row the first number is the code, the third the x
    // texel, and the last three are width, height and advance, so 'A' (65) starts at texel 16 and
    // is 10 wide.
    dir.writeFile("data/fe/font.pos", "3\n0, 0, 0, 0, 8, 16, 9\n32, 0, 8, 0, 5, 16, 5\n65, 0, 16, 0, 10, 16, 10\n");
    // These values make input and view units differ and turn y over: input (100, 51) maps to x =
    // 100 * 0.5 - 100 = -50 and y = 51 * -0.5 + 80 = 54.5, at depth 5.
    fe.ZPlane = 5;
    fe.ScaleXFactor = 0.5f;
    fe.OffsetX = -100;
    fe.ScaleYFactor = -0.5f;
    fe.OffsetY = 80;
    font = fe.LoadFont("data\\fe\\font.pos", 64.0f);
    ASSERT_GE(font, 0);
  }
  void TearDown() override {
    // TearDown also runs when the assertion in SetUp has failed, so the handle is tested before it
    // is released.
    if (font >= 0) fe.ReleaseFont(font);
    if (fe.IsInitialised()) fe.Unload();
    MatCoreTest::TearDown();
  }

  std::int32_t material() {
    TextureNames names;
    // The post-increment fills slot 0 and leaves the count at 1; the material's "settexture 0 0"
    // needs that one name.
    boundedCopy(names.Name[names.TotalNames++], MAXTEXTURENAME, "data\\fe\\font.tga");
    std::uint32_t handle = NO_STATEBLOCK_HANDLE;
    EXPECT_TRUE(MatCore.LoadMaterial("data\\fe\\text.mtl", names, &handle));
    // A failed load is only recorded here, so callers assert that the handle is not negative
    // before they draw with it.
    return static_cast<std::int32_t>(handle);
  }

  // The vertices of the last draw as the device reads them (indexed or not), 5 floats each.
  static std::vector<float> drawnVertices(const d3d8::RecordedDraw& draw) {
    std::vector<float> out;
    const d3d8::StreamBinding& stream = draw.state.streams[0];
    auto vertexAt = [&](UINT i) {
      float v[5];
      // The step between vertices is the stream's own stride, while the copy takes 5 floats:
      // position, then one texture coordinate pair.
      std::memcpy(v, stream.data + static_cast<std::size_t>(i) * stream.stride, sizeof v);
      out.insert(out.end(), v, v + 5);
    };
    if (draw.call.kind == d3d8::DrawKind::IndexedPrimitive) {
      const auto* idx = reinterpret_cast<const std::uint16_t*>(draw.state.indexData.data);
      // An index is relative to the base vertex, so both that base and the draw's start index have
      // to be applied to reach the right place in a shared dynamic buffer.
      for (UINT k = 0; k < draw.call.indexCount; ++k) vertexAt(draw.state.baseVertexIndex + idx[draw.call.startIndex + k]);
    } else {
      for (UINT k = 0; k < draw.call.vertexCount; ++k) vertexAt(draw.call.startVertex + k);
    }
    return out;
  }

  // The draws a record makes inside a scene (the frame's own overlays left out).
  template <typename Record>
  std::vector<d3d8::RecordedDraw> drawsOf(Record& record) {
    d3d8::HeadlessDevice* device = d3d8::headless().lastDevice();
    D3DCore.BeginScene(true, false);
    // Clearing after BeginScene drops what the scene's start drew, and copying the list before
    // EndScene keeps out what its end adds. Moving either step would break the tests' draw counts.
    device->clearRecords();
    record.Draw(&fe);
    std::vector<d3d8::RecordedDraw> out(device->draws().begin(), device->draws().end());
    D3DCore.EndScene(true);
    return out;
  }

  CFrontEnd fe;
  std::int32_t font = -1;
};

TEST_F(FEDrawHeadlessTest, TextIsOneIndexedListOfItsCharactersQuads) {
  d3d8::HeadlessDevice* device = d3d8::headless().lastDevice();
  // drawsOf uses the device pointer without a check, so the test has to stop here if there is
  // none.
  ASSERT_NE(device, nullptr);
  {
    FETextAtom atom;
    atom.Material = material();
    ASSERT_GE(atom.Material, 0);
    // The vertex format has to agree with the material's "xyz|tex1" and with the 5 floats that
    // drawnVertices reads.
    atom.DynamicBuffer = D3DCore.GetDynamicVB(D3DFVF_XYZ | D3DFVF_TEX1);
    atom.FontHandle = font;
    atom.Alignment = FE_ALIGN_CENTRED;
    const float box[4] = {100, 51, 200, 80};
    std::memcpy(atom.Box, box, sizeof box);
    // The bar splits the text into two lines and is not drawn, but the blank is: 4 + 1 = 5
    // characters, hence 5 quads and 10 triangles.
    atom.SetText("AA A|A");
    // The layout has to be computed after the box, font, alignment and text are set, since
    // WriteVertices places the quads from its results.
    atom.ComputeLayout(&fe);
    std::vector<float> expected(4 * 5 * atom.TotalChars());
    float pen[3];
    atom.WriteVertices(&fe, fe.GetFont(font), expected.data(), pen);

    const std::vector<d3d8::RecordedDraw> draws = drawsOf(atom);
    ASSERT_EQ(draws.size(), 1u);
    const d3d8::RecordedDraw& draw = draws.back();
    EXPECT_EQ(draw.call.kind, d3d8::DrawKind::IndexedPrimitive);
    EXPECT_EQ(draw.call.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(draw.call.primitiveCount, 2u * 5);
    // Each character's two triangles: b+2, b, b+3 and b+3, b, b+1 of its quad.
    const std::vector<float> drawn = drawnVertices(draw);
    ASSERT_EQ(drawn.size(), 6u * 5 * 5);
    // Maps a corner of the two triangles to a quad vertex. For q = 1 and k = 3, drawn vertex 9
    // must equal written vertex 1 * 4 + 3 = 7.
    const int order[6] = {2, 0, 3, 3, 0, 1};
    for (std::size_t q = 0; q < 5; ++q)
      for (int k = 0; k < 6; ++k)
        for (int f = 0; f < 5; ++f)
          EXPECT_FLOAT_EQ(drawn[(q * 6 + static_cast<std::size_t>(k)) * 5 + static_cast<std::size_t>(f)],
                          expected[(q * 4 + static_cast<std::size_t>(order[k])) * 5 + static_cast<std::size_t>(f)])
              << "character " << q << " index " << k << " field " << f;
    // Hidden draws nothing.
    atom.Hidden = true;
    // drawsOf clears the records on entry, so the earlier visible draw cannot show up in this
    // list.
    EXPECT_TRUE(drawsOf(atom).empty());
  }
}

TEST_F(FEDrawHeadlessTest, ImageIsOneStripOfFourVertices) {
  d3d8::HeadlessDevice* device = d3d8::headless().lastDevice();
  ASSERT_NE(device, nullptr);
  {
    FEImageAtom image;
    image.Material = material();
    ASSERT_GE(image.Material, 0);
    image.DynamicBuffer = D3DCore.GetDynamicVB(D3DFVF_XYZ | D3DFVF_TEX1);
    // Passing false asks for an absolute point with offset and depth: (10, 20) becomes x = -95, y
    // = 70.
    fe.MapPoint(10, 20, image.Corner[0], false);
    fe.MapPoint(110, 70, image.Corner[1], false);
    const float uv[4] = {0.0f, 0.25f, 0.8f, 0.75f};
    std::memcpy(image.UVSet[0], uv, sizeof uv);
    float expected[4][5];
    // One texture coordinate set gives 3 + 2 = 5 floats a vertex, which is why the array has 5
    // columns.
    image.WriteVertices(&fe, 1, &expected[0][0]);

    const std::vector<d3d8::RecordedDraw> draws = drawsOf(image);
    ASSERT_EQ(draws.size(), 1u);
    const d3d8::RecordedDraw& draw = draws.back();
    EXPECT_EQ(draw.call.type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(draw.call.primitiveCount, 2u);
    const std::vector<float> drawn = drawnVertices(draw);
    ASSERT_EQ(drawn.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(drawn[static_cast<std::size_t>(i)], expected[i / 5][i % 5]) << i;
  }
}

// A script's image element and a text record read from blocks: materials and glyph files
// found beside the script (texts in the language folder), the box, texels and corners.
TEST_F(FEDrawHeadlessTest, RecordsLoadFromTheirBlocks) {
  testing_support::AssertCapture capture;
  for (const char* folder : {"data/fe/Languages/english/", "data/fe/"}) {
    dir.writeFile(std::string(folder) + "font.tga", fontTexture());
    dir.writeFile(std::string(folder) + "text.mtl", TEXT_MATERIAL);
  }
  // Unlike the fixture's own glyph file, this one has 'B' (66) and no blank, which suits the two
  // lines of HELLO.
  dir.writeFile("data/fe/Languages/english/font.pos", "3\n0, 0, 0, 0, 8, 16, 9\n65, 0, 16, 0, 10, 16, 10\n66, 0, 32, 0, 6, 16, 8\n");
  dir.writeFile("data/fe/Languages/english/pics.txt", "HELLO AAAAAAAAA|BB\n");
  dir.writeFile("data/fe/pics.fe",
                "FrontEnd\n{\n\tstartscreen\tPics\n\tinputspacex\t640\n\tinputspacey\t480\n\tnearplane\t1\n"
                "\tfarplane\t1000\n\tzplane\t10\n\tviewportx\t2\n\tviewporty\t1.5\n\ttexturesize\t64\n"
                "\tlanguage\tpics.txt\n\tScreen\n\t{\n\t\tID\tPics\n\t\tstartelement\tpic\n"
                "\t\tElement\n\t\t{\n\t\t\tID\tpic\n\t\t\tType\timage\n\t\t\tmaterial\ttext.mtl\n"
                "\t\t\ttextures\t1\n\t\t\ttexture0\tfont.tga\n\t\t\tuvset0\t0, 16, 32, 64\n"
                "\t\t\tposition\t10, 20, 110, 70\n\t\t\tWideScreenUAdj\tTRUE\n\t\t}\n\t}\n}\n");
  ASSERT_TRUE(fe.Load("data\\fe\\pics.fe", nullptr));
  auto* pic = dynamic_cast<frontendelement_image*>(fe.GetScreen(0)->GetElement(0));
  ASSERT_NE(pic, nullptr);
  const FEImageAtom& image = pic->Image;
  EXPECT_GE(image.Material, 0);
  EXPECT_TRUE(image.WideScreenUAdj);
  EXPECT_FALSE(image.WideScreenAdjust);
  // The script gives texels 0, 16, 32, 64 and a texture size of 64, so 16 / 64 = 0.25 and 32 / 64
  // = 0.5.
  const float uv[4] = {0, 0.25f, 0.5f, 1};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(image.UVSet[0][i], uv[i]);
  float corner[3];
  fe.MapPoint(110, 70, corner, false);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(image.Corner[1][i], corner[i]);

  // A text record hosted by the image, its keys split between its block and the defaults.
  const char* blocks = "Text\n{\n\tposition\t100, 50, 199, 80\n\ttextid\tHELLO\n\talignment\tCentred\n}\n"
                       "Defaults\n{\n\tmaterial\ttext.mtl\n\tfont\tfont.tga\n\tposfile\tFONT.pos\n"
                       "\tvalignment\ttop\n\tvgap\t2\n}\n";
  std::string copy = blocks;
  char* at = copy.data();
  CBlock* own = nullptr;
  CBlock* defaults = nullptr;
  // The first call moves the cursor past the Text block, so the second one reads Defaults; the
  // order of the calls must follow the string.
  ASSERT_TRUE(parseBlock(&at, &own, 0, 8));
  ASSERT_TRUE(parseBlock(&at, &defaults, 0, 8));
  {
    FETextAtom text;
    // Drops reports left from loading the script, so that the loop below sees just those of
    // LoadTextAtom.
    capture.clear();
    LoadTextAtom(pic, own, &text, defaults);
    // (The material system's own warnings reach the log through the loading screen.)
    for (const auto& f : capture.failures())
      EXPECT_EQ(f.message.find("ront"), std::string::npos) << f.message;
    EXPECT_GE(text.Material, 0);
    ASSERT_GE(text.FontHandle, 0);
    EXPECT_EQ(text.NumLines(), 2);
    EXPECT_EQ(text.Text[1], "BB");
    EXPECT_EQ(text.Alignment, FE_ALIGN_CENTRED);
    EXPECT_EQ(text.VAlignment, FE_VALIGN_TOP);
    // The script's position is 100, 50, 199, 80; loading adds one to top and right, giving 51 and
    // 200.
    EXPECT_FLOAT_EQ(text.Box[1], 51);
    EXPECT_FLOAT_EQ(text.Box[2], 200);
    // Laid out at load: top of the box, nine 'A's centred 5 pixels in.
    float origin[3];
    fe.MapPoint(100, 51, origin, false);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(text.Origin[i], origin[i]);
    // Nine advances of 10 make 90 in a box 100 wide, and (100 - 90 + 1) / 2 = 5.5 is rounded down
    // to 5.
    EXPECT_FLOAT_EQ(text.LineX[0], fe.ScaleX(5));
    // The glyph height of 16 plus the vgap of 2 from the defaults makes 18.
    EXPECT_FLOAT_EQ(text.LineStep, fe.ScaleY(18));
    EXPECT_EQ(fe.GetFont(text.FontHandle).RefCount, 1);
    // Loading the record took a font reference that TearDown does not know of, so it is given back
    // here.
    fe.ReleaseFont(text.FontHandle);
  }
  // The test owns both parsed blocks and frees them once the record loaded from them is gone.
  delete own;
  delete defaults;
}

}  // namespace

}  // namespace fe_draw_headless_test
