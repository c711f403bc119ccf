#pragma once
// The keyboard-and-mouse style's aim through the virtual cursor: the ray from the player's
// game camera through the cursor's point of the picture. It is worked out from the camera's
// own position, orientation and zoom as the logic step left them and from the picture's
// shape the settings give the views (the one they are projected with), never from the
// window or from what the last drawn frame applied, so a demo aims the same at every screen
// size and however many frames are drawn.
#include "utility/vectormath.h"

class CGameCamera;

// The ray through the cursor (cursorX, cursorY in halves of the picture, -1 to 1, right and
// down positive) from the camera's position; direction of unit length. False (nothing
// written) without a camera or with a camera whose view is not a frame.
bool cursorAimRay(const CGameCamera* camera, float cursorX, float cursorY, Vector3* start, Vector3* direction);
