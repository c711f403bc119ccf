#pragma once
// One pass of play: the typed debug keys, the logic in fixed steps that catch up with the
// real clock (at most three a pass; time owed beyond that is dropped), each player's view
// drawn into its viewport, the overlays, and the pacing sleep. Rendering may skip passes
// (skipFrames) without changing the logic's pace.
#include "Fenwold/flow/GameStartup.h"
#include "R3Adudez/SceneCore.h"

#include <cstdint>

// False only when the debug Escape key asks to leave the level.
bool InGameFrame();
// Draws what play draws (each player's view, the lens flare, the HUD and the other overlays)
// once into the back buffer, which is not presented, and leaves the views as they were. The
// level's load calls it: a renderer that prepares each kind of drawing when it is first drawn
// (the OpenGL one compiles and links a program per state combination, its driver builds code
// for it) does so while the level loads instead of stalling the first passes of play.
void WarmUpLevelDrawing();
// Computes player's viewport for that many players and applies it.
void SetPlayerViewport(std::uint32_t player, std::uint32_t numPlayers);

// The audio listener's front and top from the camera's view matrix (its first and third rows,
// second components negated); (0, 0, 1) and (0, 1, 0) when any of them is not finite.
void listenerOrientationFromView(const Matrix4x4& view, float front[3], float top[3]);


// The debug switches and counters of the in-game frame.
struct InGameFrameState {
  bool debugKeyMode = false;
  std::uint32_t renderCountdown = 1;
  std::uint32_t lastLightEffectsTime = 0;
  bool lightEffectsTimed = false;
  bool drawObjects = true;
  bool hudShown = true;
  bool landHighlight = false;
  bool collisionDebug = false;
  bool gameCameraSwitch = true;
  bool playerActiveSwitch = true;
  bool sixViewCapture = false;
  bool collisionCountRequested = false;
  bool brainDebug = false;
  bool godCamFreeFly = true;
  std::uint32_t textMode = 0;
  // What the passes did, for tests and the debug display.
  std::uint32_t passes = 0;
  std::uint32_t stepsRun = 0;
  std::uint32_t passesRendered = 0;
  std::uint32_t screenshots = 0;
};
InGameFrameState& inGameFrameState();
void resetInGameFrameState();
