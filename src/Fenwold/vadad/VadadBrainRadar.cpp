// The player machine brain's radar: the world objects gathered around the machine each step
// and the contacts the HUD radar shows.
#include "Fenwold/vadad/VadadBrain.h"

void CVadadBrain::readRadarSettings(const char* configFile, std::uint32_t ownHandle) {
  d_radarBuffer.readSettings(configFile, ownHandle);
  radarList.readSettings(configFile, ownHandle, &d_radarBuffer);
}

void CVadadBrain::updateRadar() {
  // The contacts first: the radar list lags the buffer by one step.
  radarList.gather();
  if (d_radarBuffer.getOwner() != 0) d_radarBuffer.update();
}
