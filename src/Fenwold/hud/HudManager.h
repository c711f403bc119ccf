#pragma once
// The HUD module: one head-up display per local player (up to MAX_NUM_HUDS), laid out over
// the used part of each player's viewport, plus three text displays shared by all of them
// (the message pool, the scrolling bar and the message bar). Level load creates the HUDs,
// the in-game frame hands in the game time and each player's viewport every drawn frame,
// and the device wrapper's overlay pass lays out and draws everything, only through MatCore
// overlay pages. Everything runs on the main thread.
//
//   HudLevelInit(2, refs);                         // level load: refs to the players' machine handles
//   HudUpdate(gameTime);  HudSetViewport(&info, player);   // every drawn frame
//   HudFree();                                     // level unload
#include "D3DCore8/D3DCore.h"
#include "Fenwold/hud/HudLayout.h"

#include <cstdint>

constexpr std::uint32_t MAX_NUM_HUDS = 4;

class CHud;
class HudMessageBar;
class HudMessagePool;
class HudScrollingBar;
struct HudFrame;

void HudLevelInit(std::uint32_t numHuds, const std::uint32_t* const* machineReferences);
void HudResetAll();
void HudUpdate(std::uint32_t gameTime);
void HudSetViewport(const ViewportInfo* info, std::uint32_t hudId);
// The record last handed in for the player; an empty record for an id of 4 or more.
ViewportInfo HudGetViewport(std::uint32_t playerId);
// The overlay pass the device wrapper runs once per presented frame.
void HudRenderPass();
// Draws every HUD and the shared displays once with no time passing, even while a game camera
// holds control (which hides them in play): the level's load does it off screen, so that the
// renderer prepares their drawing before play.
void HudWarmUpDraw();
void HudFree();
void HudFadeOut(std::uint32_t hudId);
void HudFadeIn(std::uint32_t hudId);
void HudSetInhibit();
void HudClearInhibit();
bool HudIsInhibited();
// Shows the weapon banner on every HUD that follows the machine.
void HudShowWeaponBanner(std::uint32_t machineHandle);
HudMessageBar* HudGetMessageBar();
HudMessagePool* HudGetMessagePool();
HudScrollingBar* HudGetScrollingBar();
// The debug key's switch: the overlay pass draws nothing while it is off.
void HudToggleDrawSwitch();
// The in-game menu's screens show over the level without the HUD: the overlay pass draws
// nothing while a menu is shown. The game flow sets it each frame of its menu state and
// clears it each frame of play; a level's start and HudFree clear it.
void HudSetMenuShown(bool shown);
bool HudMenuShown();

// Read by the elements and the text displays.
float hudGlobalScale();
bool hudIsMultiplayerGame();
const HudLayout& hudLayout();
std::uint32_t hudCount();
CHud* hudAt(std::uint32_t i);
HudFrame* hudSharedFrame();
bool hudPassRegistered();

// Everything back to its start-up state (test fixtures).
void resetHudModule();
