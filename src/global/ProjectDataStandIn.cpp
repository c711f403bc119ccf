// Stand-in game logic (see the header).
#include "global/ProjectDataStandIn.h"

#include "R3Adudez/SceneCore.h"
#include "weapons/Weapon.h"

#include <cmath>

#include <vector>

namespace {
std::uint32_t g_hudResets = 0;
std::vector<TDebugTextLine> g_debugText;
}  // namespace

void CGameLogic::startWeapons() { startWeaponSystem(); }

CGameLogic::~CGameLogic() { stopWeaponSystem(); }

bool g_suppressRender = false;

void HudResetAll() { ++g_hudResets; }
std::uint32_t hudResets() { return g_hudResets; }

void drawDebugText(const char* text, std::int32_t x, std::int32_t y) {
  // Drawn every frame in a running game: only the latest lines are kept.
  constexpr std::size_t MAX_LINES = 256;
  // Each new line beyond 256 pushes out the oldest, so the lines stay in drawing order but every
  // index moves down by one.
  if (g_debugText.size() >= MAX_LINES) g_debugText.erase(g_debugText.begin());
  // Null text is kept as an empty line, because a std::string must not be built from a null
  // pointer.
  g_debugText.push_back({text ? text : "", x, y});
}

const std::vector<TDebugTextLine>& drawnDebugText() { return g_debugText; }

void resetProjDataStandIns() {
  g_hudResets = 0;
  g_debugText.clear();
  g_suppressRender = false;
}

// --- the game logic's players and view (stand-in) ---
void CGameLogic::setupPlayers(std::int32_t players, std::int32_t gameType, const std::int32_t controllers[MAX_PLAYERS]) {
  // Clamped to 1..MAX_PLAYERS: 0 becomes 1 and 7 becomes 4, so the loop below cannot read past the
  // four controller entries.
  numPlayers = static_cast<std::uint32_t>(players < 1 ? 1 : (players > MAX_PLAYERS ? MAX_PLAYERS : players));
  multiplayerGameType = gameType;
  CGlobal* proj = getProjData();
  // Both directions are cleared first, so no pairing from an earlier setup survives for a player
  // or slot now unused.
  for (int i = 0; i < MAX_PLAYERS; ++i) proj->controllerPlayer[i] = proj->playerController[i] = NO_CONTROLLER;
  for (std::uint32_t p = 0; p < numPlayers; ++p) {
    const std::int32_t slot = controllers[p];
    // A slot outside 0..3 leaves this player at NO_CONTROLLER. When two players name the same
    // slot, both keep it, but controllerPlayer holds the later one.
    if (slot < 0 || slot >= MAX_PLAYERS) continue;
    proj->playerController[p] = slot;
    proj->controllerPlayer[slot] = static_cast<std::int32_t>(p);
  }
}

void CGameLogic::applyCurrentPlayerCamera() {
  ++cameraApplications;
  // currentPlayer starts at 0xFFFF, which must not index players; the call has been counted by
  // then.
  if (currentPlayer >= MAX_PLAYERS) return;
  const CPlayerRecord& player = players[currentPlayer];
  // The overview camera looks from its position at its target, the world's z up.
  Vector3 forward = player.overviewTarget - player.overviewCamera;
  const float length = std::sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z);
  // A camera placed on its target has no direction, so the x axis stands in and the division by
  // zero is avoided.
  forward = length > 0.0f ? forward * (1.0f / length) : Vector3(1.0f, 0.0f, 0.0f);
  // This is world up crossed with forward: forward (1, 0, 0) gives left (0, 1, 0) and then up (0,
  // 0, 1).
  Vector3 left(-forward.y, forward.x, 0.0f);
  const float leftLength = std::sqrt(left.x * left.x + left.y * left.y);
  // Looking straight up or down leaves left without length, so the y axis is taken to keep the
  // three axes perpendicular.
  left = leftLength > 1e-6f ? left * (1.0f / leftLength) : Vector3(0.0f, 1.0f, 0.0f);
  const Vector3 up(forward.y * left.z - forward.z * left.y, forward.z * left.x - forward.x * left.z,
                   forward.x * left.y - forward.y * left.x);
  Matrix3x3 orientation;
  const float rows[9] = {forward.x, forward.y, forward.z, left.x, left.y, left.z, up.x, up.y, up.z};
  for (int i = 0; i < 9; ++i) orientation.M[i] = rows[i];
  players[currentPlayer].viewOrientation.position = player.overviewCamera;
  SetCameraPositionOrientation(player.overviewCamera, orientation);
}

