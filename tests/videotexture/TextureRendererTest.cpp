// The renderer filter alone: the types it takes, the texture it makes and the frame copy,
// fed with samples made here.
#include "MatCoreFixture.h"
#include "platform/dshow/MediaSample.h"
#include "support/AssertCapture.h"
#include "videotexture/TextureRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace texture_renderer_test {

namespace {

// Zero gives 1 and not 0, so a picture side that halves to nothing still gets a usable texture
// side. 0x80000000 is the highest power of two 32 bits can hold, so it is the largest input here.
TEST(NextPowerOfTwo, IsTheSmallestPowerNotBelow) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {0, 1}, {1, 1}, {2, 2}, {3, 4}, {160, 256}, {256, 256}, {257, 512}, {0x80000000u, 0x80000000u}};
  for (auto [v, want] : cases) EXPECT_EQ(NextPowerOfTwo(v), want) << v;
}

// The type a source offers for video of the given size, with changes made by the caller.
struct OfferedType {
  VIDEOINFOHEADER info{};
  CMediaType type;
  OfferedType(LONG width, LONG height) {
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = 24;
    type.majortype = MEDIATYPE_Video;
    type.subtype = MEDIASUBTYPE_RGB24;
    type.formattype = FORMAT_VideoInfo;
    // The header is filled in first and then handed over as the format block. Tests that change
    // `info` afterwards, or want another block length, call SetFormat again.
    type.SetFormat(reinterpret_cast<const BYTE*>(&info), sizeof info);
  }
};

class TextureRendererTest : public MatCoreTest {
 protected:
  // `hr` starts as E_FAIL, so the check passes only if the constructor writes S_OK itself. The
  // reference taken here belongs to the fixture, and tests must not release the renderer.
  CTextureRenderer* make(bool half) {
    HRESULT hr = E_FAIL;
    auto* r = new CTextureRenderer(nullptr, &hr, half);
    EXPECT_EQ(hr, S_OK);
    r->AddRef();
    held.push_back(r);
    return r;
  }
  void TearDown() override {
    // The renderers, and the textures they hold, go before the base fixture takes down what it set
    // up.
    for (CTextureRenderer* r : held) r->Release();
    MatCoreTest::TearDown();
  }
  // Every byte of the texture set to `value`, to see what a copy leaves alone.
  static void fill(CTextureRenderer* r, std::uint8_t value) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(r->GetTexture()->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Rows lie `Pitch` bytes apart, which may be more than width * 4. Only the pixels are set, not
    // any padding between rows.
    for (std::uint32_t y = 0; y < r->GetTextureHeight(); ++y)
      std::memset(static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch, value,
                  r->GetTextureWidth() * 4);
    r->GetTexture()->UnlockRect(0);
  }
  // The texture's bytes, row after row without padding.
  static std::vector<std::uint8_t> pixels(CTextureRenderer* r) {
    IDirect3DTexture8* t = r->GetTexture();
    D3DLOCKED_RECT locked{};
    // EXPECT and not ASSERT, because gtest's ASSERT macros can only leave a function that returns
    // void.
    EXPECT_EQ(t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<std::uint8_t> out;
    for (std::uint32_t y = 0; y < r->GetTextureHeight(); ++y) {
      const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch;
      out.insert(out.end(), row, row + r->GetTextureWidth() * 4);
    }
    t->UnlockRect(0);
    return out;
  }
  std::vector<CTextureRenderer*> held;
};

// A wrong format type gives E_INVALIDARG even when everything else is wrong too, so it must be
// tested first. Major type and subtype both fail with E_FAIL.
TEST_F(TextureRendererTest, TypesAreCheckedFormatFirstThenMajorTypeThenSubtype) {
  CTextureRenderer* r = make(false);
  struct Case {
    bool formatOk, majorOk, subtypeOk;
    HRESULT want;
  };
  const Case cases[] = {
      {true, true, true, S_OK},         {false, false, false, E_INVALIDARG}, {false, true, true, E_INVALIDARG},
      {true, false, false, E_FAIL},     {true, true, false, E_FAIL},
  };
  for (const Case& c : cases) {
    OfferedType offered(320, 240);
    if (!c.formatOk) offered.type.formattype = FORMAT_WaveFormatEx;
    if (!c.majorOk) offered.type.majortype = MEDIATYPE_Audio;
    // Any GUID that is not an RGB24 subtype would do here; a major type is at hand.
    if (!c.subtypeOk) offered.type.subtype = MEDIATYPE_Video;
    EXPECT_EQ(r->CheckMediaType(&offered.type), c.want) << c.formatOk << c.majorOk << c.subtypeOk;
  }
  CLSID id{};
  EXPECT_EQ(r->GetClassID(&id), S_OK);
  EXPECT_EQ(id, CLSID_TextureRenderer);
  EXPECT_EQ(r->Name(), "Texture Renderer");
}

// The picture is the header's size without the height's sign, each side halved with integer
// division in half mode, and each texture side is the next power of two. So 321 x 241 halves to
// 160 x 120 and gets 256 x 128, while 1 x 1 halves to 0 x 0 and still gets a 1 x 1 texture.
TEST_F(TextureRendererTest, TheTextureIsAPowerOfTwoOfThePictureAndAReconnectionReplacesIt) {
  struct Case {
    LONG width, height;
    bool half;
    std::int32_t pictureWidth, pictureHeight;
    std::uint32_t textureWidth, textureHeight;
  };
  const Case cases[] = {
      {320, 240, false, 320, 240, 512, 256}, {320, 240, true, 160, 120, 256, 128},
      {640, -480, true, 320, 240, 512, 256},  // a top-down header counts by its size
      {321, 241, true, 160, 120, 256, 128},   {1, 1, true, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    CTextureRenderer* r = make(c.half);
    OfferedType offered(c.width, c.height);
    ASSERT_EQ(r->SetMediaType(&offered.type), S_OK);
    EXPECT_EQ(r->GetVideoWidth(), c.pictureWidth);
    EXPECT_EQ(r->GetVideoHeight(), c.pictureHeight);
    EXPECT_EQ(r->GetTextureWidth(), c.textureWidth);
    EXPECT_EQ(r->GetTextureHeight(), c.textureHeight);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(r->GetTexture()->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(r->GetTexture()->GetLevelCount(), 1u);
  }
  // Connected again: one texture alive for the renderer, not two.
  CTextureRenderer* r = make(false);
  OfferedType first(320, 240), second(64, 32);
  // Counted after the renderer is made and while the renderers of the cases above still hold their
  // textures, so the difference is this renderer's texture alone.
  const long before = d3d8::liveObjectCount();
  ASSERT_EQ(r->SetMediaType(&first.type), S_OK);
  ASSERT_EQ(r->SetMediaType(&second.type), S_OK);
  EXPECT_EQ(d3d8::liveObjectCount(), before + 1);
  EXPECT_EQ(r->GetTextureWidth(), 64u);
}

TEST_F(TextureRendererTest, FormatBlocksTooShortOrSizesOutOfRangeAreRefused) {
  CTextureRenderer* r = make(false);
  OfferedType shortBlock(320, 240);
  // One byte less than a whole VIDEOINFOHEADER, with the size inside still valid, so the length
  // alone causes the refusal.
  shortBlock.type.SetFormat(reinterpret_cast<const BYTE*>(&shortBlock.info), sizeof(VIDEOINFOHEADER) - 1);
  EXPECT_EQ(r->SetMediaType(&shortBlock.type), E_INVALIDARG);
  // A negative width is refused although a negative height is allowed, since only the height's
  // sign has a meaning (top-down rows). 70000 is refused before the device is asked; 65536, in the
  // next test, gets as far as the device.
  for (auto [w, h] : {std::pair<LONG, LONG>{0, 240}, {-320, 240}, {320, 0}, {70000, 2}}) {
    OfferedType bad(w, h);
    EXPECT_EQ(r->SetMediaType(&bad.type), E_INVALIDARG) << w << "x" << h;
  }
  EXPECT_EQ(r->GetTexture(), nullptr);
}

TEST_F(TextureRendererTest, TheDeviceRefusingTheTextureIsReportedWithItsResult) {
  CTextureRenderer* r = make(false);
  OfferedType huge(65536, 65536);  // past the device's largest texture
  // Must exist before SetMediaType, which raises the assertion it records.
  testing_support::AssertCapture asserts;
  const HRESULT hr = r->SetMediaType(&huge.type);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_TRUE(asserts.sawMessage("Failed to create d3d texture"));
  EXPECT_EQ(r->GetTexture(), nullptr);
  // Without a texture a frame is refused, not copied.
  auto* sample = new platform::dshow::MediaSample(std::vector<std::uint8_t>(16), 0, 0);
  EXPECT_EQ(r->DoRenderSample(sample), E_FAIL);
  sample->Release();
}

// Frames of 321 x 241 (pitch 964, rows bottom-up) with a distinct value in every byte.
std::vector<std::uint8_t> oddFrame() {
  // 321 pixels take 963 bytes, rounded up to a multiple of four: 964, with one byte of padding per
  // row.
  std::vector<std::uint8_t> bytes(964 * 241);
  // Neighbouring bytes differ by 7, and the same column one row on differs by 93 (964 * 7 + 1
  // modulo 256), so a copy off by a byte, a pixel or a row does not match.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 964);
  return bytes;
}

TEST_F(TextureRendererTest, FullSizeCopiesEveryPixelWithOpaqueAlphaAndLeavesTheRest) {
  CTextureRenderer* r = make(false);
  OfferedType offered(321, 241);
  ASSERT_EQ(r->SetMediaType(&offered.type), S_OK);
  ASSERT_EQ(r->GetTextureWidth(), 512u);
  ASSERT_EQ(r->GetTextureHeight(), 256u);
  // Done before the frame arrives, so whatever still holds 0x5A afterwards was not written by the
  // copy.
  fill(r, 0x5A);
  const std::vector<std::uint8_t> frame = oddFrame();
  auto* sample = new platform::dshow::MediaSample(frame, 0, 0);
  ASSERT_EQ(r->DoRenderSample(sample), S_OK);
  // Gives back the reference the sample was created with; no AddRef is needed after `new`.
  sample->Release();
  const std::vector<std::uint8_t> tex = pixels(r);
  const std::uint8_t untouched[4] = {0x5A, 0x5A, 0x5A, 0x5A};
  for (std::size_t y = 0; y < 256; ++y) {
    for (std::size_t x = 0; x < 512; ++x) {
      const std::uint8_t* t = &tex[(y * 512 + x) * 4];
      if (y < 241 && x < 321) {
        // Texture row y is compared with frame row y: the copy keeps the bottom-up order and does
        // not flip the picture. The source steps by 964 bytes a row and 3 a pixel, the target by
        // 2048 and 4.
        const std::uint8_t* s = &frame[y * 964 + x * 3];
        ASSERT_EQ(t[0], s[0]);
        ASSERT_EQ(t[1], s[1]);
        ASSERT_EQ(t[2], s[2]);
        ASSERT_EQ(t[3], 0xFF);
      } else {
        ASSERT_EQ(std::memcmp(t, untouched, 4), 0) << x << "," << y;
      }
    }
  }
}

// A bottom-up RGB24 frame of w x h with a distinct value in (nearly) every byte.
std::vector<std::uint8_t> frameOf(int w, int h) {
  // Rows are padded to four bytes, as RGB24 bitmaps require: 257 * 3 = 771 becomes 772.
  const std::size_t pitch = static_cast<std::size_t>((w * 3 + 3) & ~3);
  std::vector<std::uint8_t> bytes(pitch * h);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / pitch);
  return bytes;
}

TEST_F(TextureRendererTest, HalfSizeOfAnOddFrameStaysInsideTheTextureAndPointSamples) {
  struct Case {
    LONG w, h;
    std::uint32_t textureWidth, textureHeight;
  };
  // 257 halves to 128, a texture side with no room for a 129th pixel or row.
  for (const Case& c : {Case{321, 241, 256, 128}, Case{257, 257, 128, 128}}) {
    CTextureRenderer* r = make(true);
    OfferedType offered(c.w, c.h);
    ASSERT_EQ(r->SetMediaType(&offered.type), S_OK);
    ASSERT_EQ(r->GetTextureWidth(), c.textureWidth);
    ASSERT_EQ(r->GetTextureHeight(), c.textureHeight);
    fill(r, 0x5A);
    const std::vector<std::uint8_t> frame = frameOf(c.w, c.h);
    // Recovers the padded row length, for example 772 * 257 / 257 = 772.
    const std::size_t pitch = frame.size() / c.h;
    auto* sample = new platform::dshow::MediaSample(frame, 0, 0);
    ASSERT_EQ(r->DoRenderSample(sample), S_OK);
    sample->Release();
    const std::vector<std::uint8_t> tex = pixels(r);
    const std::size_t columns = static_cast<std::size_t>(c.w / 2), rows = static_cast<std::size_t>(c.h / 2);
    for (std::size_t y = 0; y < c.textureHeight; ++y) {
      for (std::size_t x = 0; x < c.textureWidth; ++x) {
        const std::uint8_t* t = &tex[(y * c.textureWidth + x) * 4];
        if (y < rows && x < columns) {
          // Point sampling takes the first pixel of each 2 x 2 block, with no averaging. At width
          // 257 the last texel, x = 127, reads column 254, and column 256 is never used.
          const std::uint8_t* s = &frame[(2 * y) * pitch + (2 * x) * 3];
          ASSERT_EQ(std::memcmp(t, s, 3), 0) << x << "," << y;
          ASSERT_EQ(t[3], 0xFF);
        } else {
          // Alpha is enough to tell: a written pixel has 0xFF there.
          ASSERT_EQ(t[3], 0x5A) << x << "," << y;  // past (w / 2) x (h / 2): not written
        }
      }
    }
  }
}

TEST_F(TextureRendererTest, ASampleShorterThanTheFrameIsRefused) {
  // Half size reads no further than row 238 of 241, yet the same short sample must be refused, so
  // the length is checked against the whole frame in both modes.
  for (bool half : {false, true}) {
    CTextureRenderer* r = make(half);
    OfferedType offered(321, 241);
    ASSERT_EQ(r->SetMediaType(&offered.type), S_OK);
    fill(r, 0x5A);
    std::vector<std::uint8_t> frame = oddFrame();
    // The byte removed is only the padding of the last row, and that already makes the sample too
    // short.
    frame.resize(frame.size() - 1);
    auto* sample = new platform::dshow::MediaSample(frame, 0, 0);
    EXPECT_EQ(r->DoRenderSample(sample), E_FAIL);
    sample->Release();
    // The refusal comes before any copying, so not even the first rows may have changed.
    for (std::uint8_t b : pixels(r)) ASSERT_EQ(b, 0x5A);
  }
}

}  // namespace

}  // namespace texture_renderer_test
