// STAND-IN: see FrontEndSettingsStandIn.h.
#include "Fenwold/FrontEndSettingsStandIn.h"

namespace {
FELinkSettings g_settings;
}

FELinkSettings& feLinkSettings() { return g_settings; }

void resetFELinkSettings() { g_settings = FELinkSettings{}; }
