// The player machine brain's radar: the world objects gathered around the machine each step,
// the contacts the HUD radar shows and what the radar tells the machine.
#include "Fenwold/vadad/VadadBrain.h"

#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "GameObjects/GameObjectBase.h"
#include "global/ProjectData.h"
#include "utility/Log.h"

namespace {

// The HUD's settings give the radar's missile warning its reach.
constexpr char RADAR_WARNING_SETTINGS[] = "data\\hudii\\hud.ini";

}  // namespace

void CVadadBrain::readRadarSettings(const char* configFile, std::uint32_t ownHandle) {
  d_radarBuffer.readSettings(configFile, ownHandle);
  radarList.readSettings(configFile, ownHandle, &d_radarBuffer);
  radarFindings.readSettings(RADAR_WARNING_SETTINGS);
}

void CVadadBrain::updateRadar() {
  // The contacts first: the radar list lags the buffer by one step.
  radarList.gather();
  // A radar never set up gathers and finds nothing: what the machine was told stays.
  if (d_radarBuffer.getOwner() == 0) return;
  d_radarBuffer.update();

  // Only a player's machine has a radar on a HUD and a warning to sound.
  CGameObject* body = getOurGameObject();
  if (!body || !tracesPlay()) return;
  Vector3 centre;
  if (motion)
    centre = motion->getReferencePoint();
  else if (!body->GetCurrentPosition(centre))
    return;
  const float stepSeconds = static_cast<float>(getProjData()->getFrameTime()) / 1000.0f;
  const TVadadRadarFindings found = radarFindings.find(radarList, d_radarBuffer, body->d_team, centre, stepSeconds);
  // QUARNEL_TRACE: "missile warning on" / "off" as it changes, to compare runs step by step;
  // on, with where the missile and the machine are (the side and height it comes from).
  if (found.missileClose != (d_enemyCloseInJet != 0) && traceEnabled()) {
    const CGameLogic* logic = getProjData()->getGameLogic();
    const std::uint32_t step = logic ? logic->stepsRun : 0u;
    if (found.missileClose) {
      const Vector3& m = found.closingMissileAt;
      trace("missile warning on at step %u: missile at %.0f %.0f %.0f, machine at %.0f %.0f %.0f", step, m.x, m.y, m.z,
            centre.x, centre.y, centre.z);
    } else {
      trace("missile warning off at step %u", step);
    }
  }
  setEnemyCloseInJet(found.missileClose);
  setReEnergiserHandle(found.reEnergiser);
  setPickupInRange(found.ammunitionSource);
}
