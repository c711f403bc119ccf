#pragma once
// Overlay pages: sprite sheets of one or two textures drawn with one material, and fonts
// whose sprites are glyphs picked by character code. Sprites are queued between
// MatCore::BeginOverlay and MatCore::EndOverlay and drawn in batches of 128.
#include "D3DCore8/StateBlocks.h"

#include <cstdint>

constexpr std::int32_t MAXOVERLAYPAGES = 130;
constexpr std::uint32_t OVERLAYVERTICES = 512;
constexpr std::uint32_t OVERLAYINDICES = 768;
// More sprites than this in one file is taken for a damaged count.
constexpr std::int32_t MAXOVERLAYSPRITES = 65536;
constexpr std::uint32_t OVERLAY_FVF1 = 324;  // XYZRHW|DIFFUSE|TEX1
constexpr std::uint32_t OVERLAY_FVF2 = 580;  // XYZRHW|DIFFUSE|TEX2

struct SpriteRect {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  std::int32_t Width = 0, Height = 0;
};

struct OverlayPageInfo {
  std::uint8_t Used = 0;
  std::uint8_t Font = 0;
  std::uint32_t StateBlock = NO_STATEBLOCK_HANDLE;
  std::int32_t Sprites = 0;
  SpriteRect* SpriteRects = nullptr;
  std::int32_t* Widths = nullptr;     // font pages only
  std::uint8_t* FontMap = nullptr;    // font pages only: 256 sprite indices
  std::int32_t VertexBuffer = -1;
  std::int32_t Textures = 1;
};

// How pages and the debug font get their materials: the material system's load of a
// material with its texture names. False when the material could not be had.
using OverlayMaterialLoader = bool (*)(const char* material, const TextureNames& names, std::uint32_t* handle);
