#pragma once
// The collision hierarchy builder: turns the collision chunks a model file carries into
// collision objects. Chunk id 1 on the model bounds the whole model; chunk id 2 on model
// elements gives the shapes of the parts. A chunk is a sphere, a cylinder or a convex hull:
//
//   u32 kind (1 sphere, 2 cylinder, 5 convex hull), f32 centre[3] (element frame), then
//   sphere:   f32 radius                                                    (20 bytes)
//   cylinder: f32 rotation[9] (row-major), f32 radius, f32 length           (60 bytes)
//   hull:     f32 bounding radius, u32 n (1..255), n x {f32 normal[3], f32 d}  (24 + 16n)
//
// Hull face data of element chunks is made once per model and shared by all its instances
// through the collision manager's hull cache. A chunk that is short, of an unsupported kind
// or with an impossible plane count is refused with a report naming the model.
#include "utility/vectormath.h"

#include <cstdint>

class CCollisionObject;
class CCollisionSimpleHierarchy;
class CModel;
class CModelElement;
class CModelInst;

constexpr std::uint32_t COLLISION_CHUNK_MODEL = 1;
constexpr std::uint32_t COLLISION_CHUNK_ELEMENT = 2;

// A simple hierarchy for the instance: the root from the model's chunk 1 (the model's
// bounding sphere without one), a child for each element chunk 2 of level of detail 0,
// placed in the model's space or attached to its element's animation node. The owner attaches
// it with setTransform. False, with nothing kept, when chunk 1 cannot be made, when the
// model has no level-of-detail-0 tree or when a pool is exhausted; callers then make their
// own sphere.
bool buildCollisionHierarchy(CModelInst* pModelInst, CCollisionSimpleHierarchy** out, Vector3* position,
                             const Matrix3x3* orientation);

// One shape from the model's first chunk 1 or 2, else from the first chunk 2 of the root
// element of level of detail lod, attached directly to the given position and orientation.
// False when there is no usable chunk.
bool createCollisionObjectForModel(CModelInst* pModelInst, CCollisionObject** out, Vector3* position,
                                   const Matrix3x3* orientation, std::uint32_t lod);

// One shape from one chunk of size bytes. element is null for the model's own chunks. With
// nodeSources the two sources are the per-animation-node frame arrays, and a chunk of an
// animated element hangs on its node's entry; otherwise the chunk is placed by the element's
// model-space frame (R, T).
bool createCollisionObjectFromChunk(CModel* model, CModelElement* element, CModelInst* pModelInst,
                                    const std::uint8_t* data, std::uint32_t size, CCollisionObject** out,
                                    Vector3* position, const Matrix3x3* orientation, bool nodeSources,
                                    const Matrix3x3& R, const Vector3& T);
