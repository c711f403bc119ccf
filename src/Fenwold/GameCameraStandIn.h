#pragma once
// ===========================================================================================
// STAND-IN for the camera placements not built yet: the start spin, the plane placements and
// the death camera. The start spin ends at once, the plane placements use the rest placement
// and the death camera holds still. Replaced by the plane, death and start-spin camera files
// when they are built.
// ===========================================================================================
#include "Fenwold/GameCameraPlacements.h"

// Ends the spin on its first step (the camera gives the player back control) and stands
// at the rest placement.
void placeStartSpinCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out);
// The plane placement for move modes 1 and 3 (raised or not), and the sub-placement recorded
// last: both the rest placement.
void placePlaneCamera(TPlacementContext& c, Vector3& T, bool raised, TCameraPlacement& out);
void placePlaneSubPlacement(TPlacementContext& c, Vector3& T, TCameraPlacement& out);
// Stays where the camera is, looking the way it looks; no later mode change.
void placeDeathCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out);
