// HUD overlay pages (see the header).
#include "Fenwold/hud/HudOverlayPage.h"

#include "FEGameLink/FEGameLink.h"
#include "Fenwold/hud/HudManager.h"
#include "MatCore8/MatCore.h"
#include "global/ProjectData.h"
#include "winfile/PackFile.h"

#include <cstdio>

// Loads HUD overlay pages through MatCore, either from paths built for the current language or
// from full paths given by the caller. Both take the global HUD scale at the moment of loading, so
// HudLevelInit's choice of scale has to be made before a page is loaded.
std::int32_t loadHudOverlayPage(const char* folder, const char* /*texture*/, const char* material, const char* layout,
                                const char* extraTexture) {
  // Set before the load and cleared right after it, so that the language variants are added for
  // this folder's files only.
  PackFile::SetAddCallback(folder, reinterpret_cast<std::uintptr_t>(&feLink()), &CFEGameLink::AddLanguageVariants);
  const char* language = getProjData()->Language;
  char texturePath[300], materialPath[300], layoutPath[300], extraPath[300];
  // Paths have the form folder\language\file; one longer than 299 characters is cut off rather
  // than written past the buffer.
  std::snprintf(texturePath, sizeof texturePath, "%s\\%s\\%s", folder, language,
                hudIsMultiplayerGame() ? "hud1_mp.tga" : "hud1.tga");
  std::snprintf(materialPath, sizeof materialPath, "%s\\%s\\%s", folder, language, material);
  std::snprintf(layoutPath, sizeof layoutPath, "%s\\%s\\%s", folder, language, layout);
  if (extraTexture) std::snprintf(extraPath, sizeof extraPath, "%s\\%s\\%s", folder, language, extraTexture);
  // extraPath is filled only when an extra texture is named, so null is passed otherwise instead
  // of an unset buffer.
  const std::int32_t page = MatCore.LoadOverlayPage(texturePath, materialPath, layoutPath, false,
                                                    extraTexture ? extraPath : nullptr, hudGlobalScale());
  PackFile::ClearAddCallback();
  return page;
}

std::int32_t loadHudPage(const char* texture, const char* material, const char* layout, bool font) {
  return MatCore.LoadOverlayPage(texture, material, layout, font, nullptr, hudGlobalScale());
}
