// The drawing records through the render core on the headless device: what the device
// receives (one indexed list of 4 vertices per character for text, one 4-vertex strip for
// an image) is what the records' layout wrote, with the material's state applied.
#include "FrontEnd/FEDrawRecords.h"
#include "FrontEnd/FrontEnd.h"
#include "MatCoreFixture.h"
#include "utility/Strings.h"

#include <cstring>
#include <vector>

namespace {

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
    dir.writeFile("data/fe/font.pos", "3\n0, 0, 0, 0, 8, 16, 9\n32, 0, 8, 0, 5, 16, 5\n65, 0, 16, 0, 10, 16, 10\n");
    fe.ZPlane = 5;
    fe.ScaleXFactor = 0.5f;
    fe.OffsetX = -100;
    fe.ScaleYFactor = -0.5f;
    fe.OffsetY = 80;
    font = fe.LoadFont("data\\fe\\font.pos", 64.0f);
    ASSERT_GE(font, 0);
  }
  void TearDown() override {
    if (font >= 0) fe.ReleaseFont(font);
    MatCoreTest::TearDown();
  }

  std::int32_t material() {
    TextureNames names;
    boundedCopy(names.Name[names.TotalNames++], MAXTEXTURENAME, "data\\fe\\font.tga");
    std::uint32_t handle = NO_STATEBLOCK_HANDLE;
    EXPECT_TRUE(MatCore.LoadMaterial("data\\fe\\text.mtl", names, &handle));
    return static_cast<std::int32_t>(handle);
  }

  // The vertices of the last draw as the device reads them (indexed or not), 5 floats each.
  static std::vector<float> drawnVertices(const d3d8::RecordedDraw& draw) {
    std::vector<float> out;
    const d3d8::StreamBinding& stream = draw.state.streams[0];
    auto vertexAt = [&](UINT i) {
      float v[5];
      std::memcpy(v, stream.data + static_cast<std::size_t>(i) * stream.stride, sizeof v);
      out.insert(out.end(), v, v + 5);
    };
    if (draw.call.kind == d3d8::DrawKind::IndexedPrimitive) {
      const auto* idx = reinterpret_cast<const std::uint16_t*>(draw.state.indexData.data);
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
  ASSERT_NE(device, nullptr);
  {
    FETextAtom atom;
    atom.Material = material();
    ASSERT_GE(atom.Material, 0);
    atom.DynamicBuffer = D3DCore.GetDynamicVB(D3DFVF_XYZ | D3DFVF_TEX1);
    atom.FontHandle = font;
    atom.Alignment = FE_ALIGN_CENTRED;
    const float box[4] = {100, 51, 200, 80};
    std::memcpy(atom.Box, box, sizeof box);
    atom.SetText("AA A|A");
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
    const int order[6] = {2, 0, 3, 3, 0, 1};
    for (std::size_t q = 0; q < 5; ++q)
      for (int k = 0; k < 6; ++k)
        for (int f = 0; f < 5; ++f)
          EXPECT_FLOAT_EQ(drawn[(q * 6 + static_cast<std::size_t>(k)) * 5 + static_cast<std::size_t>(f)],
                          expected[(q * 4 + static_cast<std::size_t>(order[k])) * 5 + static_cast<std::size_t>(f)])
              << "character " << q << " index " << k << " field " << f;
    // Hidden draws nothing.
    atom.Hidden = true;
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
    fe.MapPoint(10, 20, image.Corner[0], false);
    fe.MapPoint(110, 70, image.Corner[1], false);
    const float uv[4] = {0.0f, 0.25f, 0.8f, 0.75f};
    std::memcpy(image.UVSet[0], uv, sizeof uv);
    float expected[4][5];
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

}  // namespace
