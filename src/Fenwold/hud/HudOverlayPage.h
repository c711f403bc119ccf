#pragma once
// Overlay pages of the HUD: the sprite pages in the language folder under a HUD folder,
// loaded at the global HUD scale. The texture is the multiplayer sheet "hud1_mp.tga" in a
// multiplayer game, else "hud1.tga"; a pack being built meanwhile gets every file of the
// folder in each language.
#include <cstdint>

// The page id, or -1. The texture name is not used (the sheet follows the game type).
std::int32_t loadHudOverlayPage(const char* folder, const char* texture, const char* material, const char* layout,
                                const char* extraTexture);
// The font pages and others outside the language folder: full paths, the global HUD scale.
std::int32_t loadHudPage(const char* texture, const char* material, const char* layout, bool font);
