// STAND-IN: see GameFlowLaterStandIn.h.
#include "Fenwold/GameFlowLaterStandIn.h"

std::uint32_t spawnPlayerMachine(std::uint32_t) { return 0; }
