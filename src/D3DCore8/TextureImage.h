#pragma once
// Image work of the texture loader: box-filter resampling of 4-byte pixels, and writing
// an image into a surface in the pixel layout of a texture format record.
#include "DXSetup8/DXSetup.h"
#include "platform/d3d8/D3D8.h"

#include <cstdint>

// Resamples a srcW x srcH image of 4-byte pixels (blue, green, red, alpha) into dstW x
// dstH: each destination pixel is the area-weighted mean of the source box it covers,
// truncated.
void ScaleImage(const std::uint8_t* source, std::uint8_t* dest, std::uint32_t srcW, std::uint32_t srcH,
                std::uint32_t dstW, std::uint32_t dstH);

// Writes width x height pixels (index bytes for P8, else 4-byte pixels) into the
// surface in the record's layout; only the part that both image and surface hold.
void CopyImageToSurface(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                        const TextureFormat* format, IDirect3DSurface8* surface);
