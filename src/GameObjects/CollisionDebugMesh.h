#pragma once
// The collision debug mesh: a convex solid is stored only as planes, so its faces are
// rebuilt for the debug display. Each plane's face is cut out of a huge square lying in
// that plane by clipping it against every other plane; the surviving polygons become one
// display list of coloured triangles drawn with "data\collision.mtl". Built once at set-up
// while the debug display is on; it does not need to be fast.
#include "utility/vectormath.h"

#include <cstdint>
#include <vector>

struct DisplayList;

// Planes in a solid's own frame: unit outward normals, the solid is n.x + d <= 0 for all.
struct TCollisionPlaneSet {
  std::uint32_t numPlanes = 0;
  const Vector3* normals = nullptr;
  const float* distances = nullptr;
};

// Half the side of the square each face is cut from.
constexpr float DEBUG_FACE_HALF_SIZE = 100000.0f;
// 16-bit indices address no more vertices than this.
constexpr std::uint32_t MAX_DEBUG_MESH_VERTICES = 65535;

// Splits a convex polygon by the plane n.x + d = 0: front gets what lies outside (s > 1e-6),
// back what lies inside; vertices on the plane go to both. Vertex order is kept.
void clipPolygonByPlane(const std::vector<Vector3>& polygon, const Vector3& n, float d, std::vector<Vector3>* front,
                        std::vector<Vector3>* back);

// Vertex colour by running number: red, yellow, green, cyan, blue, magenta, repeating.
std::uint32_t debugMeshColour(std::uint32_t vertexNumber);

// The faces of the plane set, face after face, with three indices per triangle (a fan per
// face, wound so that (b - a) x (c - a) points into the solid).
void collectDebugMeshFaces(const TCollisionPlaneSet& planes, std::vector<Vector3>* vertices,
                           std::vector<std::uint32_t>* indices);

// Creates the display list (handed to *out before anything can fail) and fills it with the
// mesh. False when the material cannot be loaded, or, with a report and nothing added, when
// the mesh has more vertices than 16-bit indices reach.
bool fillCollisionDebugDisplayList(const std::vector<Vector3>& vertices, const std::vector<std::uint32_t>& indices,
                                   DisplayList** out);

// collectDebugMeshFaces then fillCollisionDebugDisplayList.
bool buildCollisionDebugMesh(const TCollisionPlaneSet& planes, DisplayList** out);

// Draws a debug mesh under the world matrix without automatic transparency; nothing for null.
void renderDebugDisplayList(DisplayList* list, const Matrix4x4& world);
