// The DXT decoder used where the context offers no S3TC textures.
#include "platform/d3d8gl/GlFormats.h"

#include <gtest/gtest.h>

#include <cstring>

namespace gl_formats_test {

namespace {

TEST(GlFormatsTest, DxtBlocksDecodeToTheirEndpointColours) {
  // One DXT1 block: colour 0 pure red (0xF800), colour 1 pure blue (0x001F); the first
  // row uses colour 0, every other row colour 1. A 4 x 2 image keeps the first two rows.
  const std::uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0x55, 0x55};
  const auto rgba = d3d8gl::decodeDxt(D3DFMT_DXT1, block, 4, 2);
  ASSERT_EQ(rgba.size(), 4u * 2 * 4);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(rgba[x * 4 + 0], 255);
    EXPECT_EQ(rgba[x * 4 + 2], 0);
    EXPECT_EQ(rgba[(4 + x) * 4 + 0], 0);
    EXPECT_EQ(rgba[(4 + x) * 4 + 2], 255);
    EXPECT_EQ(rgba[(4 + x) * 4 + 3], 255);
  }
}

TEST(GlFormatsTest, DxtFallsBackToDecodingWithoutS3tc) {
  EXPECT_TRUE(d3d8gl::glTextureFormat(D3DFMT_DXT5, true).compressed);
  const d3d8gl::GlTextureFormat f = d3d8gl::glTextureFormat(D3DFMT_DXT5, false);
  EXPECT_FALSE(f.compressed);
  EXPECT_TRUE(f.decoded);
  EXPECT_FALSE(d3d8gl::glTextureFormat(D3DFMT_V8U8, true).supported);
}

}  // namespace

}  // namespace gl_formats_test
