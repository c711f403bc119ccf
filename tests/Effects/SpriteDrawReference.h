#pragma once
// The sprite draw as it was written first: one record per sprite filled from the tracks
// themselves, the whole records sorted, then six vertices per record. Kept beside the
// faster draw so that tests can show both put out the same bytes and draws.
#include "Effects/SpriteParticles.h"

// Draws `kind`'s sprites for interpolation fraction t the old way, through the render core
// as the kind's own Render does.
void DrawSpritesTheReferenceWay(SpriteParticles& kind, float t);
