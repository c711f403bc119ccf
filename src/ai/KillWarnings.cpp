// Kill warnings and the game-over timer (see KillWarnings.h).
#include "ai/KillWarnings.h"
#include "ai/LevelKeys.h"
#include "ai/WorldMgr.h"

#include "GameObjects/GameObjectBase.h"
#include "Fenwold/hud/ComsManager.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::int32_t TEAM_EF = 0;
constexpr std::int32_t TEAM_ISC = 1;
constexpr std::int32_t TEAM_PLAYER = 3;
constexpr std::int32_t KILL_WARNINGS_TEAM_CIVILIAN = 7;

// The pattern takes the level word first and the variant number second, in the order warn passes
// them to snprintf.
struct TKindMessages {
  const char* warningPattern;  // level word, variant
  std::int32_t textBase;
  const char* gameOverSample;
  std::int32_t gameOverText;
};

// The rows are indexed by Kind, so their order must stay MECH_CIVILIANS, MECH_ALLIES,
// EF_CIVILIANS.
constexpr TKindMessages KIND_MESSAGES[CKillWarnings::NUM_KINDS] = {
    {"civWarning%s%i.wav", 190, "civWarningGameOver.wav", 189},
    {"allyWarning%s%i.wav", 170, "allyWarningGameOver.wav", 169},
    {"civProtect%s%i.wav", 180, "civProtectGameOver.wav", 179},
};

void requestVital(std::int32_t textId, const char* sample, float second) {
  char path[512];
  std::snprintf(path, sizeof path, "data\\coms\\samples\\%s\\%s", getProjData()->comsSampleFolder, sample);
  ComsRequest request;
  request.type = ComsRequest::TYPE_VITAL;
  request.textId = textId;
  request.samplePath = path;
  request.x = 0.5f;
  request.y = second;
  RequestMessage(&request);
}

}  // namespace

// With a null manager only the counters, victim tables, timers and variant are reset; d_limits
// keeps its values.
void CKillWarnings::resetWarnings(CIniManager* pIniMgr) {
  for (std::int32_t& c : d_counters) c = 0;
  for (std::uint32_t& n : d_numVictims) n = 0;
  d_gameOverTime = 0;
  d_lastWarningTime = 0;
  d_variant = 1;
  if (!pIniMgr) return;
  LevelKeys keys(pIniMgr, "WARNINGS");
  keys.integer("trackmechcivdeath", &d_limits[MECH_CIVILIANS].track);
  keys.integer("mechcivdeathlimit", &d_limits[MECH_CIVILIANS].limit);
  keys.integer("mechcivgameover", &d_limits[MECH_CIVILIANS].gameOver);
  keys.integer("trackefcivdeath", &d_limits[EF_CIVILIANS].track);
  keys.integer("efcivdeathlimit", &d_limits[EF_CIVILIANS].limit);
  keys.integer("efcivgameover", &d_limits[EF_CIVILIANS].gameOver);
  keys.integer("trackmechallydeath", &d_limits[MECH_ALLIES].track);
  keys.integer("mechallydeathlimit", &d_limits[MECH_ALLIES].limit);
  keys.integer("mechallygameover", &d_limits[MECH_ALLIES].gameOver);
}

// This doubles whatever limits are in place, so it must run after they have their values, and once
// only: 5 becomes 10, a second call makes it 20.
void CKillWarnings::doubleMechLimits() {
  d_limits[MECH_CIVILIANS].limit *= 2;
  d_limits[MECH_ALLIES].limit *= 2;
}

// All bounds are strict: exactly 0.75 is "Med" and exactly 0.25 gives null, in which case offset
// is left unwritten.
const char* CKillWarnings::warningLevel(float fraction, std::int32_t* offset) {
  if (fraction > 0.75f) return *offset = 3, "Low";
  if (fraction > 0.5f) return *offset = 6, "Med";
  if (fraction > 0.25f) return *offset = 0, "High";
  return nullptr;
}

void CKillWarnings::reportKill(CGameObject* victim, CGameObject* killer) {
  if (!victim || !killer) return;
  const std::int32_t v = victim->d_team, k = killer->d_team;
  Kind kind;
  // The tests exclude each other by team, so at most one kind applies; a kind whose track value is
  // 0 falls through and the kill is ignored.
  if (d_limits[EF_CIVILIANS].track && v == KILL_WARNINGS_TEAM_CIVILIAN && k == TEAM_EF) kind = EF_CIVILIANS;
  else if (d_limits[MECH_CIVILIANS].track && v == KILL_WARNINGS_TEAM_CIVILIAN && k == TEAM_PLAYER) kind = MECH_CIVILIANS;
  else if (d_limits[MECH_ALLIES].track && v == TEAM_ISC && k == TEAM_PLAYER) kind = MECH_ALLIES;
  else return;

  ASSERT_TEXT(kind < NUM_KINDS, "type<3");
  const std::uint32_t handle = victim->getResourceHandle();
  // A victim can be reported more than once, so its handle is looked for first and a known one is
  // not counted again.
  for (std::uint32_t i = 0; i < d_numVictims[kind]; ++i)
    if (d_victims[kind][i] == handle) return;
  // A full table still counts the victim; only a second report of it can no longer be told.
  if (d_numVictims[kind] < MAX_VICTIMS) d_victims[kind][d_numVictims[kind]++] = handle;

  ++d_counters[kind];
  const TLimits& limits = d_limits[kind];
  const std::int32_t remaining = limits.limit - d_counters[kind];
  // The game over comes before the warning gap is tested, so a recent warning cannot hold it back.
  if (remaining <= 0 && limits.gameOver) {
    startGameOver(kind);
    return;
  }
  const std::uint32_t now = getProjData()->getTime();
  // The kill is already counted at this point; the gap only keeps it from being announced. The
  // unsigned difference also stays right when the clock wraps.
  if (now - d_lastWarningTime < WARNING_GAP_MS) return;
  // Without an allowance there is nothing to count down from.
  if (limits.limit <= 0) return;
  // With a limit of 10, the third kill leaves 7, a fraction of 0.7 and so "Med"; the eighth leaves
  // 0.2 and no warning.
  warn(kind, static_cast<float>(remaining) / static_cast<float>(limits.limit));
}

void CKillWarnings::warn(Kind kind, float fraction) {
  std::int32_t offset = 0;
  const char* level = warningLevel(fraction, &offset);
  if (!level) return;
  char sample[128];
  std::snprintf(sample, sizeof sample, KIND_MESSAGES[kind].warningPattern, level, d_variant);
  // The first variant has to land on the base itself, hence the minus 1: a "Med" civilian warning
  // with variant 1 gives 190 + 6 + 1 - 1 = 196.
  requestVital(KIND_MESSAGES[kind].textBase + offset + d_variant - 1, sample, 0.35f);
  d_lastWarningTime = getProjData()->getTime();
}

void CKillWarnings::startGameOver(Kind kind) {
  // Damage goes off at once, while the level itself ends only when checkGameOver sees the time set
  // below pass.
  getWorldMgr()->d_damageEnabled = false;
  requestVital(KIND_MESSAGES[kind].gameOverText, KIND_MESSAGES[kind].gameOverSample, 0.3f);
  d_gameOverTime = getProjData()->getTime() + GAME_OVER_DELAY_MS;
}
