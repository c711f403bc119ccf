// Rebuilding a convex solid's faces from its planes for the collision debug display.
#include "GameObjects/CollisionDebugMesh.h"

#include "D3DCore8/D3DCore.h"
#include "D3DCore8/DisplayList.h"
#include "D3DCore8/StateBlocks.h"
#include "MatCore8/MatCore.h"
#include "utility/Assert.h"
#include "utility/collision.h"

#include <cmath>
#include <cstring>

namespace {
// Distance from a plane within which a point counts as on it. Without this band, rounding on
// vertices that already lie on a plane would produce needless cuts.
constexpr float CLIP_EPSILON = 1e-6f;
// Fan triangles no larger than this (squared cross product) add nothing to a face's size,
// and a face smaller than it is dropped.
constexpr float SLIVER_SIZE = 1e-6f;
const char* const DEBUG_MESH_MATERIAL = "data\\collision.mtl";

enum Side { ON_PLANE, IN_FRONT, BEHIND };

// In front means outside the solid, as the normals point outwards. With n = (0,0,1) and d = -2, z
// = 3 is in front and z = 2 on the plane.
Side classify(const Vector3& v, const Vector3& n, float d) {
  const float s = n.dot(v) + d;
  if (s > CLIP_EPSILON) return IN_FRONT;
  if (s < -CLIP_EPSILON) return BEHIND;
  return ON_PLANE;
}

Vector3 crossing(const Vector3& a, const Vector3& b, const Vector3& n, float d) {
  float t = 0.0f;
  segmentPlaneParameter(a, b, n, d, t);
  return a + (b - a) * t;
}

// The reference axis only decides where each face's vertex sequence starts.
Vector3 referenceAxis(const Vector3& n) {
  // Each branch picks a world axis other than the one n leans on most, so the cross product taken
  // with it cannot vanish.
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  if (ax > ay) {
    if (ax > az) return Vector3(0, n.x >= 0 ? 1.0f : -1.0f, 0);
    return Vector3(n.y >= 0 ? 1.0f : -1.0f, 0, 0);
  }
  if (ay > az) return Vector3(0, 0, n.y >= 0 ? 1.0f : -1.0f);
  return Vector3(n.z >= 0 ? 1.0f : -1.0f, 0, 0);
}

// Not an area: it sums half the squared cross products, so a 1 by 1 square gives 1 and a 2 by 2
// square 16. Fewer than three vertices give 0.
float faceSize(const std::vector<Vector3>& polygon) {
  float size = 0.0f;
  for (std::size_t k = 1; k + 1 < polygon.size(); ++k) {
    const float twice = (polygon[k] - polygon[0]).cross(polygon[k + 1] - polygon[k]).lengthSquared();
    if (twice > SLIVER_SIZE) size += 0.5f * twice;
  }
  return size;
}
}  // namespace

// The front and back vectors must not be the polygon itself, as they are cleared before it is
// read. Each edge is handled once, starting with the closing one from last vertex to first.
// Cutting a square from x = 0 to 2 at x = 1 leaves four vertices on each side.
void clipPolygonByPlane(const std::vector<Vector3>& polygon, const Vector3& n, float d, std::vector<Vector3>* front,
                        std::vector<Vector3>* back) {
  front->clear();
  back->clear();
  if (polygon.empty()) return;
  Vector3 previous = polygon.back();
  Side previousSide = classify(previous, n, d);
  for (const Vector3& current : polygon) {
    const Side side = classify(current, n, d);
    if (side == IN_FRONT) {
      // No cut is made after a vertex on the plane, since that vertex is already in both halves.
      if (previousSide == BEHIND) {
        const Vector3 p = crossing(previous, current, n, d);
        front->push_back(p);
        back->push_back(p);
      }
      front->push_back(current);
    } else if (side == BEHIND) {
      if (previousSide == IN_FRONT) {
        const Vector3 p = crossing(previous, current, n, d);
        back->push_back(p);
        front->push_back(p);
      }
      back->push_back(current);
    } else {
      front->push_back(current);
      back->push_back(current);
    }
    previous = current;
    previousSide = side;
  }
}

std::uint32_t debugMeshColour(std::uint32_t vertexNumber) {
  static const std::uint32_t COLOURS[6] = {0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF, 0xFF0000FF, 0xFFFF00FF};
  return COLOURS[vertexNumber % 6];
}

// Each plane starts as a large square that the other planes cut down to the face. Faces share no
// vertices, so a cube gives 24 vertices and 36 indices.
void collectDebugMeshFaces(const TCollisionPlaneSet& planes, std::vector<Vector3>* vertices,
                           std::vector<std::uint32_t>* indices) {
  vertices->clear();
  indices->clear();
  std::vector<Vector3> polygon, front, back;
  for (std::uint32_t i = 0; i < planes.numPlanes; ++i) {
    const Vector3& n = planes.normals[i];
    const Vector3 u = n.cross(referenceAxis(n));
    const Vector3 v = u.cross(n);
    const Vector3 U = u * DEBUG_FACE_HALF_SIZE, V = v * DEBUG_FACE_HALF_SIZE;
    const Vector3 p = n * -planes.distances[i];
    // Counter-clockwise about U x V, which is -n: the triangles face into the solid.
    polygon = {p - U - V, p + U - V, p + U + V, p - U + V};
    bool kept = true;
    for (std::uint32_t j = 0; j < planes.numPlanes && kept; ++j) {
      if (j == i) continue;
      clipPolygonByPlane(polygon, planes.normals[j], planes.distances[j], &front, &back);
      // The back half is the part inside the solid. A plane that contributes no face is cut away
      // to nothing here, which ends the loop and adds no vertices.
      polygon.swap(back);
      kept = polygon.size() >= 3 && faceSize(polygon) >= SLIVER_SIZE;
    }
    if (!kept) continue;
    const auto base = static_cast<std::uint32_t>(vertices->size());
    vertices->insert(vertices->end(), polygon.begin(), polygon.end());
    // A fan from the first vertex works because cutting a square by planes leaves it convex; four
    // vertices give (0,1,2) and (0,2,3), each plus base.
    for (std::uint32_t k = 1; k + 1 < polygon.size(); ++k) {
      indices->push_back(base);
      indices->push_back(base + k);
      indices->push_back(base + k + 1);
    }
  }
  ASSERT_TEXT(indices->size() % 3 == 0, "(indexList.HowManyItems() % 3) == 0");
}

// The out pointer is already set when false is returned, so the caller still holds what
// CreateDisplayList gave, without triangles.
bool fillCollisionDebugDisplayList(const std::vector<Vector3>& vertices, const std::vector<std::uint32_t>& indices,
                                   DisplayList** out) {
  *out = D3DCore.CreateDisplayList();
  // Wrapped 16-bit indices would draw garbage: such a solid is shown as nothing.
  if (vertices.size() > MAX_DEBUG_MESH_VERTICES) {
    ASSERT_TEXT(false, "collision debug mesh has more than 65535 vertices");
    return false;
  }
  TextureNames names;
  names.TotalNames = 0;
  static const float WHITE[3] = {255.0f, 255.0f, 255.0f};
  MultiBlock block;
  RetMatInfo info;
  if (!MatCore.LoadMultiMaterialEx(DEBUG_MESH_MATERIAL, names, WHITE, WHITE, &block, &info)) {
    if (block.StateBlock[0] != NO_STATEBLOCK) block.Release();
    return false;
  }
  if (!vertices.empty() && !indices.empty()) {
    AddTrisConfig config;
    config.Vertices = static_cast<std::uint32_t>(vertices.size());
    config.Indices = static_cast<std::uint32_t>(indices.size());
    config.ListType = D3DPT_TRIANGLELIST;
    void* vertexData = nullptr;
    std::uint16_t* indexData = nullptr;
    if (VertexList* list = D3DCore.AddTris(*out, block, config, &vertexData, &indexData, nullptr)) {
      // The material decides the vertex layout, so stride and offsets are read at run time.
      const FVFFormat& format = block.MainFVF;
      auto* bytes = static_cast<std::uint8_t*>(vertexData);
      for (std::size_t i = 0; bytes && format.Size && i < vertices.size(); ++i) {
        std::uint8_t* vertex = bytes + i * format.Size;
        const float xyz[3] = {vertices[i].x, vertices[i].y, vertices[i].z};
        std::memcpy(vertex + format.XYZOffset, xyz, sizeof(xyz));
        if (format.Diffuse) {
          const std::uint32_t colour = debugMeshColour(static_cast<std::uint32_t>(i));
          std::memcpy(vertex + format.DiffuseOffset, &colour, sizeof(colour));
        }
      }
      // The vertex limit checked above keeps each index within 16 bits.
      for (std::size_t i = 0; indexData && i < indices.size(); ++i)
        indexData[i] = static_cast<std::uint16_t>(indices[i]);
      D3DCore.EndAddTris();
      const StateBlock* sb = GetSB(block.StateBlock[0]);
      // Runs after EndAddTris has ended the fill; a missing state block or material counts as not
      // sorted by polygon.
      if (!(sb && sb->GMaterial && sb->GMaterial->DelayedSort == SORT_POLY)) list->Optimise();
    }
  }
  block.Release();
  return true;
}

bool buildCollisionDebugMesh(const TCollisionPlaneSet& planes, DisplayList** out) {
  std::vector<Vector3> vertices;
  std::vector<std::uint32_t> indices;
  collectDebugMeshFaces(planes, &vertices, &indices);
  return fillCollisionDebugDisplayList(vertices, indices, out);
}

// A null list draws nothing, but the alpha flag and world matrix are changed all the same.
void renderDebugDisplayList(DisplayList* list, const Matrix4x4& world) {
  D3DCore.GlobalAlphaEnabled = 0;
  D3DCore.SetWorldMatrix(world);
  if (list) D3DCore.DrawDisplayList(list, 0);
}
