#pragma once
// The level's kill warnings: civilians killed by the player's machine or by the enemy side
// and allies killed by the player's machine are counted against the level's allowances
// (WARNINGS section). The radio warns as an allowance runs down, at most once in 5 s, and an
// allowance used up ends the level as failed 5 s after the game-over message when the level
// says so.
#include <cstdint>

class CGameObject;
class CIniManager;

class CKillWarnings {
 public:
  static constexpr std::uint32_t MAX_VICTIMS = 50;  // remembered per kind
  static constexpr std::uint32_t GAME_OVER_DELAY_MS = 5000;
  static constexpr std::uint32_t WARNING_GAP_MS = 5001;

  enum Kind : std::uint32_t { MECH_CIVILIANS = 0, MECH_ALLIES = 1, EF_CIVILIANS = 2, NUM_KINDS = 3 };

  struct TLimits {
    std::int32_t track = 0;
    std::int32_t limit = 0;
    std::int32_t gameOver = 0;
  };

  // Counters, timers and victim tables back to a level's start; with an ini manager the
  // WARNINGS keys are bound to it too.
  void resetWarnings(CIniManager* pIniMgr);
  // The player machine's allowances count double.
  void doubleMechLimits();
  void reportKill(CGameObject* victim, CGameObject* killer);
  // True once the game-over time has passed: the level ends as failed.
  bool checkGameOver(std::uint32_t nowMs) const { return d_gameOverTime != 0 && nowMs > d_gameOverTime; }

  // The radio text of a remaining fraction: "Low" above 0.75, "Med" above 0.5, "High" above
  // 0.25, none (null) at 0.25 or below; offset receives the text id offset.
  static const char* warningLevel(float fraction, std::int32_t* offset);

  TLimits d_limits[NUM_KINDS];
  std::int32_t d_counters[NUM_KINDS] = {};
  std::uint32_t d_lastWarningTime = 0;
  std::uint32_t d_gameOverTime = 0;
  std::uint32_t d_victims[NUM_KINDS][MAX_VICTIMS] = {};
  std::uint32_t d_numVictims[NUM_KINDS] = {};
  std::int32_t d_variant = 1;

 private:
  void warn(Kind kind, float fraction);
  void startGameOver(Kind kind);
};
