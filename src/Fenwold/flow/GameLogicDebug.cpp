// The game logic's debug overlay: the game's kind and state, the score table, where the
// game runs and the current player's camera.
#include "Fenwold/flow/GameLogic.h"

#include "GameManagement/GameObjectManager.h"
#include "ai/WorldMgr.h"
#include "global/DebugText.h"
#include "utility/Assert.h"

#include <cstdio>

namespace {
// The kinds are tested in order and the first match wins, so info answering yes to both deathmatch
// and team play reads "Deathmatch game". With no match the result is null, which drawDebugInfo
// tests before drawing.
const char* gameKindText(const GameInfo& info) {
  if (info.isDeathmatch()) return "Deathmatch game";
  if (info.isCooperative()) return "Cooperative game";
  if (info.isCaptureTheFlag()) return "Capture the flag game";
  if (info.isTeamPlay()) return "TeamPlay game";
  ASSERTMSG(false, "0");
  return nullptr;
}

const char* serverStateText(const GameInfo& info) {
  if (info.isServerWaiting()) return "Server Waiting";
  if (info.isServerQuitting()) return "Server Quitting";
  if (info.isServerRunning()) return "Server Running";
  if (info.isServerIntermission()) return "Server Intermission";
  ASSERTMSG(false, "0");
  return nullptr;
}
}  // namespace

// Each line has its own fixed row, 10 apart from y 240 to 280, so a skipped line leaves a gap and
// the others keep their places.
void CGameLogic::drawDebugInfo() {
  CGlobal* proj = getProjData();
  if (gameInfo) {
    if (const char* kind = gameKindText(*gameInfo)) drawDebugText(kind, 10, 240);
    if (const char* state = serverStateText(*gameInfo)) drawDebugText(state, 10, 250);
    gameInfo->render();
  }
  // The server question is asked only when there is a network; without one the answer is "single
  // player".
  const char* where = !proj->hasNetwork() ? "single player" : (proj->isServer() ? "Running on server" : "Running on client");
  drawDebugText(where, 10, 260);

  ASSERTMSG(currentPlayer != NO_PLAYER, "currentPlayer != 0xffff");
  // Shared by the two formatted lines below; snprintf cuts text at 127 characters, which very
  // large coordinates could reach.
  char line[128];
  // NO_PLAYER (0xFFFF) also fails this bound, which keeps it from indexing the four player
  // records.
  if (currentPlayer < MAX_PLAYERS) {
    const Vector3 at = players[currentPlayer].viewPosition();
    std::snprintf(line, sizeof line, "Camera position = %f, %f, %f", static_cast<double>(at.x),
                  static_cast<double>(at.y), static_cast<double>(at.z));
    drawDebugText(line, 10, 270);
  }
  if (CWorldMgr* world = proj->peekWorldMgr()) {
    std::snprintf(line, sizeof line, "TotalWeaponElementCost %d", world->d_totalWeaponElementCost);
    drawDebugText(line, 10, 280);
  }
  // The machine's lines (orientation, fuel, energy, weapon and aim marks) come with the
  // player machine.
  if (theObjectManager) theObjectManager->renderObjects();
}
