#pragma once
// Blob shadows: square grids of shadow texture laid on the ground under the player machine.
// Level load builds both grids, the player machine re-places one every frame, level unload
// frees them.
#include "D3DCore8/FVFFormat.h"
#include "utility/vectormath.h"

#include <cstdint>

struct DisplayList;

// The two grids, live from LoadShadowTextures to FreeShadowTextures (null otherwise).
extern DisplayList* PlaneShadowList;  // "plane shadow.tga"
extern DisplayList* MechShadowList;   // "MechShad.tga"
// The shadow material's vertex format, taken when a grid is built.
extern FVFFormat ShadowFVFFormat;

// Builds both grids with 4 cells a side.
void LoadShadowTextures();
// Deletes both grids.
void FreeShadowTextures();
// A grid of cells x cells squares drawn with "data\models\shadow\shadow.mtl" and the given
// texture: texture coordinates and indices filled, positions left to RenderMechShadow.
// size does not shape the grid; the half size given each frame does.
DisplayList* CreateShadowDisplayList(const char* textureName, std::int32_t cells, float size);
// Turns the grid with the machine (angles in radians), drops it onto the ground around
// position (whose z is not used), lifts it 3.5 units along the ground normal and draws it.
void RenderMechShadow(DisplayList* list, const Vector3& position, float angleZ, float angleY, float angleX,
                      std::int32_t cells, float halfSize);

// The roll angle the grid is turned by: brought into (-pi, pi] and kept pi/8 away from
// +-pi/2, where the grid would fold to a line.
float ShadowRollAngle(float angleX);
// An angle brought into (-pi, pi] by whole turns.
float ShadowWrapAngle(float angle);
