// Creating the Direct3D texture of a texture entry: square, at most the device's size,
// as many levels as the smallest wanted mip size allows, in the managed pool.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/Textures.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cstdio>

namespace {

// Counts the sizes from minMip up to edge by doubling: minMip 4 and edge 256 give 4, 8, 16, 32,
// 64, 128, 256, so 7 levels. minMip must not be zero, or size would stay at zero and the loop
// would not end; PlanTextureShape returns before that. The 64-bit size keeps the last doubling
// from wrapping.
std::uint32_t countLevels(std::uint32_t minMip, std::uint32_t edge) {
  std::uint32_t levels = 0;
  for (std::uint64_t size = minMip; size <= edge; size *= 2) ++levels;
  return std::max<std::uint32_t>(levels, 1);
}

bool isTexturePow2(std::uint32_t size) {
  for (std::uint32_t p = 4; p <= 4096; p *= 2)
    if (size == p) return true;
  return false;
}

void reportSize(const char* name, const char* fault) {
  char message[512];
  std::snprintf(message, sizeof message,
                "Texture <%s> is %s. Textures must be square and power-of-2 size. Size 4x4 - 4096x4096", name, fault);
  ASSERTMSG(false, message);
}

}  // namespace

// The wanted mip size is checked against the image, not the clamped edge: size 1024, mip size 512
// and a device limit of 256 still yield one level, through the minimum in countLevels. A mip size
// above the image is lowered in the caller's variable, which for CreateBaseTexture is the entry's
// own member.
TextureShape PlanTextureShape(std::uint32_t SizeX, std::int32_t* MinMipSize, std::uint32_t maxEdge) {
  TextureShape shape;
  shape.Edge = std::min(SizeX, maxEdge);
  if (*MinMipSize <= 0) return shape;
  if (static_cast<std::uint32_t>(*MinMipSize) > SizeX) {
    *MinMipSize = static_cast<std::int32_t>(SizeX);
    return shape;
  }
  shape.MipLevels = countLevels(static_cast<std::uint32_t>(*MinMipSize), shape.Edge);
  return shape;
}

bool HWTexture::CreateBaseTexture() {
  ASSERT_TEXT(ITexture == nullptr, "IBaseTexture == NULL");
  if (ITexture != nullptr) return true;
  ::DiskTexture* disk = D3DCore.Textures.GetDiskTexture(DiskTexture);
  if (disk == nullptr || D3DCore.CurrentDevice == nullptr) return false;

  const std::uint32_t maxEdge =
      std::min(D3DCore.CurrentDevice->MaxTextureWidth, D3DCore.CurrentDevice->MaxTextureHeight);
  const TextureShape shape = PlanTextureShape(disk->SizeX, &MinMipSize, maxEdge);

  // These reports do not stop the creation, and one size can raise several: 2 is both too small
  // and outside the accepted powers.
  if (disk->SizeX != disk->SizeY) reportSize(disk->Name, "not square");
  if (disk->SizeX < 4) reportSize(disk->Name, "too small");
  if (disk->SizeX > 4096) reportSize(disk->Name, "too large");
  if (!isTexturePow2(disk->SizeX)) reportSize(disk->Name, "not power-of-2 size");

  HRESULT Err;
  if (CubeMap) {
    IDirect3DCubeTexture8* cube = nullptr;
    Err = D3DCore.CreateCubeTexture(shape.Edge, shape.MipLevels, 0, Format->Format, D3DPOOL_MANAGED, &cube);
    ITexture = Err == D3D_OK ? cube : nullptr;
  } else {
    IDirect3DTexture8* plain = nullptr;
    Err = D3DCore.CreateTexture(shape.Edge, shape.Edge, shape.MipLevels, 0, Format->Format, D3DPOOL_MANAGED, &plain);
    ITexture = Err == D3D_OK ? plain : nullptr;
  }
  return ITexture != nullptr;
}
