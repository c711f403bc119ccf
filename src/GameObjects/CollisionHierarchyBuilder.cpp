// The collision hierarchy builder: shapes from model collision chunks.
#include "GameObjects/CollisionHierarchyBuilder.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionConvexHull.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/CollisionDebugMesh.h"
#include "GameObjects/CollisionHullCache.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionSimpleHierarchy.h"
#include "GameObjects/CollisionSphere.h"
#include "GameObjects/ModelObjectResourceManager.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelExtensionChunks.h"
#include "R3Adudez/ModelInst.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr std::uint32_t KIND_SPHERE = 1;
constexpr std::uint32_t KIND_CYLINDER = 2;
constexpr std::uint32_t KIND_HULL = 5;
// A sphere chunk is the kind (4 bytes), the centre (12) and the radius (4).
constexpr std::uint32_t SPHERE_CHUNK_SIZE = 20;
// A cylinder chunk is the kind (4), the centre (12), a 3x3 rotation (36), the radius (4) and the
// height (4).
constexpr std::uint32_t CYLINDER_CHUNK_SIZE = 60;
// The hull header is the kind (4), the centre (12), the radius (4) and the plane count (4). Each
// plane that follows is a normal (12) and its distance value (4).
constexpr std::uint32_t HULL_HEADER_SIZE = 24;
constexpr std::uint32_t HULL_PLANE_SIZE = 16;
constexpr std::uint32_t MAX_HULL_PLANES = 255;

std::uint32_t collisionHierarchyBuilderReadU32(const std::uint8_t* p) {
  // Assembling the value byte by byte reads little-endian data at any alignment and on any host:
  // 01 02 00 00 gives 513.
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
float collisionHierarchyBuilderReadF32(const std::uint8_t* p) {
  const std::uint32_t bits = collisionHierarchyBuilderReadU32(p);
  float f;
  // Copying the bits avoids reading an integer through a float pointer, which the language does
  // not allow.
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
Vector3 readVector(const std::uint8_t* p) { return Vector3(collisionHierarchyBuilderReadF32(p), collisionHierarchyBuilderReadF32(p + 4), collisionHierarchyBuilderReadF32(p + 8)); }

bool debugDisplayOn() { return getProjData()->ShowCollisionSpheres != 0; }

// The file the model was loaded from, when the model manager of the level knows it.
void describeModel(const CModel* model, char* out, std::size_t size) {
  // A linear search through all definitions, acceptable because it runs only when a chunk is
  // refused. If there is no object manager, no model manager or no match, the text falls back to
  // the model's id, or 0 for a null model.
  if (theObjectManager) {
    auto* models = dynamic_cast<CModelObjectResourceManager*>(
        theObjectManager->getResourceManager(CModelObjectResourceManager::MANAGER_ID));
    if (models) {
      for (std::uint32_t i = 0; i < models->getNumDefinitions(); ++i) {
        TObjectDefinition definition;
        models->getDefinition(&definition, i);
        if (models->getModel(definition.typeId) == model) {
          std::snprintf(out, size, "\"%s\"", definition.name);
          return;
        }
      }
    }
  }
  std::snprintf(out, size, "(model id %u)", model ? model->id : 0u);
}

void refuseChunk(const CModel* model, const char* why, const char* expression) {
  char name[160];
  describeModel(model, name, sizeof name);
  char message[320];
  std::snprintf(message, sizeof message, "Collision chunk of model %s refused: %s", name, why);
  assertFailedMsg(message, expression, __FILE__, __LINE__);
}

// The chunk's kind when its size holds what the kind needs; 0 (reported) otherwise.
std::uint32_t checkedKind(const CModel* model, const std::uint8_t* data, std::uint32_t size) {
  // The size is tested before each read: 4 bytes before the kind, then the full header before the
  // plane count. A chunk longer than its kind needs is accepted.
  if (size < 4) {
    refuseChunk(model, "shorter than its kind", "size >= 4");
    return 0;
  }
  const std::uint32_t kind = collisionHierarchyBuilderReadU32(data);
  char why[96];
  switch (kind) {
    case KIND_SPHERE:
      if (size >= SPHERE_CHUNK_SIZE) return kind;
      std::snprintf(why, sizeof why, "a sphere of %u bytes (needs 20)", size);
      refuseChunk(model, why, "size >= 20");
      return 0;
    case KIND_CYLINDER:
      if (size >= CYLINDER_CHUNK_SIZE) return kind;
      std::snprintf(why, sizeof why, "a cylinder of %u bytes (needs 60)", size);
      refuseChunk(model, why, "size >= 60");
      return 0;
    case KIND_HULL: {
      if (size < HULL_HEADER_SIZE) {
        std::snprintf(why, sizeof why, "a convex hull of %u bytes (needs at least 24)", size);
        refuseChunk(model, why, "size >= 24");
        return 0;
      }
      const std::uint32_t n = collisionHierarchyBuilderReadU32(data + 20);
      // Capping the count first keeps the size computation below from overflowing: 255 planes need
      // 24 + 16 * 255 = 4104 bytes.
      if (n == 0 || n > MAX_HULL_PLANES) {
        std::snprintf(why, sizeof why, "a convex hull of %u planes (1 to 255)", n);
        refuseChunk(model, why, "n > 0 && n < 256");
        return 0;
      }
      if (size < HULL_HEADER_SIZE + HULL_PLANE_SIZE * n) {
        std::snprintf(why, sizeof why, "a convex hull of %u planes in %u bytes (needs %u)", n, size,
                      HULL_HEADER_SIZE + HULL_PLANE_SIZE * n);
        refuseChunk(model, why, "size >= 24 + 16 * n");
        return 0;
      }
      return kind;
    }
    default:
      std::snprintf(why, sizeof why, "kind %u is not a sphere (1), cylinder (2) or convex hull (5)", kind);
      refuseChunk(model, why, "0");
      return 0;
  }
}

// A shape made with its class allocator gets a slot of the manager; without one it is given back.
template <typename Shape>
Shape* withHandle(Shape* shape, const char* expression) {
  if (!shape) return nullptr;
  CCollisionObjectResourceManager* manager = CCollisionObject::getResourceManager();
  // The caller receives either a shape registered with the manager or null. On failure the shape
  // is deleted here, so the pointer passed in must not be used again.
  if (manager && manager->reserveUnusedResourceHandle(shape)) return shape;
  ASSERT_TEXT(false, expression);
  delete shape;
  return nullptr;
}

void releaseShape(CCollisionObject* shape) {
  if (!shape) return;
  CCollisionObjectResourceManager* manager = CCollisionObject::getResourceManager();
  // A registered shape has to leave through the manager, which holds its handle; one without a
  // handle is simply deleted.
  if (manager && shape->getResourceHandle())
    manager->releaseResource(shape->getResourceHandle());
  else
    delete shape;
}

// The shared face data of an element's hull chunk, made on the first instance of the model.
HullElementNode* hullElementNode(CModel* model, const std::uint8_t* data, const Matrix3x3& R, const Vector3& T) {
  CCollisionObjectResourceManager* manager = CCollisionObject::getResourceManager();
  if (!manager) return nullptr;
  CHullCacheNode* cache = nullptr;
  HullElementNode* node = nullptr;
  // The lookup goes by model, then by the address of the chunk data, so that data must stay where
  // it is while the node is cached. R and T matter only when the node is first made; a cached node
  // is returned as it is.
  if (manager->findHullCache(model, &cache) && cache->getElementNode(data, &node)) return node;

  const std::uint32_t n = collisionHierarchyBuilderReadU32(data + 20);
  node = new (std::nothrow) HullElementNode;
  if (!node) return nullptr;
  node->pHullData = data;
  node->numPlanes = n;
  node->pNormals = new (std::nothrow) Vector3[n];
  node->pD = new (std::nothrow) float[n];
  ASSERT_TEXT(node->pNormals && node->pD, "pNewHull->pNormals");
  // Either array may have failed alone, so the node is released with whatever it got.
  if (!node->pNormals || !node->pD) {
    releaseHullElementNode(node);
    return nullptr;
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    node->pNormals[i] = readVector(data + HULL_HEADER_SIZE + HULL_PLANE_SIZE * i);
    node->pD[i] = collisionHierarchyBuilderReadF32(data + HULL_HEADER_SIZE + HULL_PLANE_SIZE * i + 12);
  }
  node->radius = collisionHierarchyBuilderReadF32(data + 16);
  node->centre = readVector(data + 4).multiplyByMatrix(R) + T;
  // The mesh is built only if the display is on when the node is made. Hulls made later from the
  // cached node share whatever mesh it has, even if the display has been switched on since.
  if (debugDisplayOn()) {
    const TCollisionPlaneSet planes{n, node->pNormals, node->pD};
    buildCollisionDebugMesh(planes, &node->debugMesh);
  }
  // cache is still null when the model has no cache entry yet. If the model was found but this
  // chunk was not, the new node joins the existing entry instead.
  if (!cache) {
    cache = new (std::nothrow) CHullCacheNode;
    ASSERT_TEXT(cache, "pcachenode");
    if (!cache) {
      // The node has not been handed to a cache yet, so it has to be released here.
      releaseHullElementNode(node);
      return nullptr;
    }
    cache->addElementNode(node);
    manager->insertHullCache(model, cache);
  } else {
    cache->addElementNode(node);
  }
  return node;
}

CCollisionConvexHull* hullFromCachedElement(const HullElementNode* node) {
  auto* hull = withHandle(new CCollisionConvexHull, "CCollisionObject::getResourceManager()->reserveUnusedResourceHandle( pNewHull )");
  if (!hull) return nullptr;
  hull->pPlaneNormals = node->pNormals;
  hull->pPlaneD = node->pD;
  hull->numPlanes = node->numPlanes;
  // The plane arrays belong to the cached node and serve every hull made from it. Marking them as
  // not owned keeps one hull from freeing them for the others, and it means the node must outlive
  // its hulls.
  hull->ownsPlanes = false;
  hull->radius = node->radius;
  hull->offset = node->centre;
  if (debugDisplayOn()) hull->debugDisplayList = node->debugMesh;
  return hull;
}

// The element chunks 2 of the element, its following siblings and their children, in
// that order.
void addElementCollisionObjects(CModel* model, CModelElement* element, CModelInst* inst,
                                std::vector<CCollisionObject*>* shapes, Vector3* position,
                                const Matrix3x3* orientation, bool nodeSources, const Matrix3x3& Rp,
                                const Vector3& Tp) {
  if (CModelElement* e = element) {
    // R and T take the element's space to model space, the local transform first and then the
    // parent's. Without rotation, a parent at (10, 0, 0) and a local translation of (0, 2, 0) give
    // T = (10, 2, 0).
    const Matrix3x3 R = e->local.rotation.multiply(Rp);
    const Vector3 T = e->local.translation.multiplyByMatrix(Rp) + Tp;
    if (CModelExtensionChunks* chunks = e->GetExtensionChunks()) {
      for (std::uint32_t i = 0; i < chunks->GetNumChunks(); ++i) {
        std::uint32_t id = 0;
        const std::uint8_t* data = chunks->GetChunk(i, &id);
        if (id != COLLISION_CHUNK_ELEMENT || !data) continue;
        CCollisionObject* shape = nullptr;
        // A chunk that cannot be turned into a shape is left out, and the walk goes on with the
        // rest.
        if (createCollisionObjectFromChunk(model, e, inst, data, chunks->GetChunkSize(i), &shape, position,
                                           orientation, nodeSources, R, T) &&
            shape)
          shapes->push_back(shape);
      }
    }
    // Siblings share this element's parent, so they get Rp and Tp, while the children get R and T.
    // If A has child C and sibling B, and B has child D, the shapes come out as A, B, D, C.
    addElementCollisionObjects(model, e->nextSibling, inst, shapes, position, orientation, nodeSources, Rp, Tp);
    addElementCollisionObjects(model, e->firstChild, inst, shapes, position, orientation, nodeSources, R, T);
  }
}

// The first chunk with one of the ids, by index.
bool findChunk(const CModelExtensionChunks* chunks, std::uint32_t idA, std::uint32_t idB, std::uint32_t* index) {
  if (!chunks) return false;
  for (std::uint32_t i = 0; i < chunks->GetNumChunks(); ++i) {
    std::uint32_t id = 0;
    // A chunk without data is passed over even if its id matches, so a found index has data behind
    // it. A caller looking for a single id passes it twice.
    if (!chunks->GetChunk(i, &id)) continue;
    if (id == idA || id == idB) {
      *index = i;
      return true;
    }
  }
  return false;
}

}  // namespace

bool createCollisionObjectFromChunk(CModel* model, CModelElement* element, CModelInst*, const std::uint8_t* data,
                                    std::uint32_t size, CCollisionObject** out, Vector3* position,
                                    const Matrix3x3* orientation, bool nodeSources, const Matrix3x3& R,
                                    const Vector3& T) {
  // The shape keeps the position and orientation pointers it is given, so what they point to must
  // outlive it. With nodeSources set, both must be arrays with an entry for each animation node of
  // the model.
  ASSERT(data);
  if (!data || !out) return false;
  const std::uint32_t kind = checkedKind(model, data, size);
  if (kind == 0) return false;

  // Where the shape hangs: an animated element's node frame, else the owner with the
  // element's model-space frame folded into the offset.
  const Vector3 centre = readVector(data + 4);
  // An element without a node, or with a node number the model does not have, falls back to the
  // owner's frame, which keeps the array indexing below in range.
  const bool animated = nodeSources && element && element->animNodeId != CModelElement::NO_ANIM_NODE &&
                        model && element->animNodeId < model->GetNumAnimNodes();
  Vector3* pos = animated ? position + element->animNodeId : position;
  const Matrix3x3* orient = animated ? orientation + element->animNodeId : orientation;
  // An animated node's frame is applied through the pointers, so folding in R and T as well would
  // place the shape twice. Otherwise a centre of (1, 0, 0) with no rotation and T = (10, 2, 0)
  // gives (11, 2, 0).
  const Vector3 offset = animated ? centre : centre.multiplyByMatrix(R) + T;

  switch (kind) {
    case KIND_SPHERE: {
      auto* sphere = withHandle(new CCollisionSphere,
                                "CCollisionObject::pCollisionResourceManager->reserveUnusedResourceHandle( pNewSphere )");
      ASSERT_TEXT(sphere, "pNewSphere");
      if (!sphere) return false;
      sphere->position = pos;
      sphere->orientation = orient;
      sphere->offset = offset;
      sphere->radius = collisionHierarchyBuilderReadF32(data + 16);
      if (debugDisplayOn()) sphere->checkDebugRender();
      *out = sphere;
      return true;
    }
    case KIND_CYLINDER: {
      auto* cylinder = withHandle(
          new CCollisionCylinder,
          "CCollisionObject::pCollisionResourceManager->reserveUnusedResourceHandle( pNewCylinder )");
      ASSERT_TEXT(cylinder, "pNewCylinder");
      if (!cylinder) return false;
      Matrix3x3 rotation;
      // The nine rotation values fill bytes 16 to 51, just ahead of the radius at 52 and the
      // height at 56.
      for (int i = 0; i < 9; ++i) rotation.M[i] = collisionHierarchyBuilderReadF32(data + 16 + 4 * i);
      cylinder->position = pos;
      cylinder->orientation = orient;
      cylinder->offset = offset;
      // Follows the same choice as the offset: the element's rotation is folded in only when no
      // animated node supplies it.
      cylinder->localOrientation = animated ? rotation : rotation.multiply(R);
      cylinder->radius = collisionHierarchyBuilderReadF32(data + 52);
      cylinder->height = collisionHierarchyBuilderReadF32(data + 56);
      if (debugDisplayOn()) cylinder->checkDebugRender();
      *out = cylinder;
      return true;
    }
    // Only a hull gets this far, since checkedKind lets through no other kinds than the three.
    default: break;
  }

  CCollisionConvexHull* hull = nullptr;
  // Hulls of an element share their planes through the cache. A chunk of the model itself arrives
  // without an element, and its hull gets plane arrays of its own.
  if (element && model) {
    const HullElementNode* node = hullElementNode(model, data, R, T);
    if (!node) return false;
    hull = hullFromCachedElement(node);
    ASSERT_TEXT(hull, "pNewHull");
    if (!hull) return false;
  } else {
    hull = withHandle(new CCollisionConvexHull,
                      "CCollisionObject::pCollisionResourceManager->reserveUnusedResourceHandle( pNewHull )");
    ASSERT_TEXT(hull, "pNewHull");
    if (!hull) return false;
    // checkedKind has already matched this count against the chunk's size, so the plane loop stays
    // inside the data.
    const std::uint32_t n = collisionHierarchyBuilderReadU32(data + 20);
    hull->allocatePlanes(n);
    if (!hull->pPlaneNormals || !hull->pPlaneD) {
      // The hull already has its handle, so it must go back through releaseShape rather than a
      // plain delete.
      releaseShape(hull);
      return false;
    }
    for (std::uint32_t i = 0; i < n; ++i)
      hull->setPlane(i, readVector(data + HULL_HEADER_SIZE + HULL_PLANE_SIZE * i),
                     collisionHierarchyBuilderReadF32(data + HULL_HEADER_SIZE + HULL_PLANE_SIZE * i + 12));
    hull->radius = collisionHierarchyBuilderReadF32(data + 16);
    if (debugDisplayOn()) hull->checkDebugRender();
  }
  hull->position = pos;
  hull->orientation = orient;
  // Replaces the centre copied from the cached node, so the hull follows the frame chosen in this
  // call.
  hull->offset = offset;
  *out = hull;
  return true;
}

bool buildCollisionHierarchy(CModelInst* pModelInst, CCollisionSimpleHierarchy** out, Vector3* position,
                             const Matrix3x3* orientation) {
  // The result is a root shape on the owner's frame plus one shape for each usable element chunk
  // of the first level of detail. Everything made on the way is released again if a later step
  // fails, and out is then left unwritten.
  ASSERT(pModelInst);
  CModel* pModel = pModelInst ? pModelInst->GetModel() : nullptr;
  ASSERT(pModel);
  if (!pModel || !out) return false;
  const Matrix3x3 I;
  const Vector3 Z(0.0f, 0.0f, 0.0f);

  // The root: chunk 1, or the model's bounding sphere when the model has none.
  CCollisionObject* pNewRootObject = nullptr;
  std::uint32_t index = 0;
  CModelExtensionChunks* chunks = pModel->GetExtensionChunks();
  if (findChunk(chunks, COLLISION_CHUNK_MODEL, COLLISION_CHUNK_MODEL, &index)) {
    std::uint32_t id = 0;
    // Unlike an element chunk, a refused root chunk fails the whole build; the bounding sphere
    // stands in only when there is no such chunk.
    if (!createCollisionObjectFromChunk(pModel, nullptr, pModelInst, chunks->GetChunk(index, &id),
                                        chunks->GetChunkSize(index), &pNewRootObject, position, orientation, false, I,
                                        Z)) {
      ASSERT_TEXT(false, "0");
      return false;
    }
  } else {
    auto* sphere = withHandle(new CCollisionSphere,
                              "CCollisionObject::pCollisionResourceManager->reserveUnusedResourceHandle( pNewSphere )");
    ASSERT_TEXT(sphere, "pNewSphere");
    if (!sphere) return false;
    sphere->position = position;
    sphere->orientation = orientation;
    sphere->offset = pModel->centre;
    sphere->radius = pModel->radius;
    pNewRootObject = sphere;
  }

  CModelElement* lod0 = pModel->GetRootLodModel(0);
  if (!lod0) {
    releaseShape(pNewRootObject);
    return false;
  }

  const std::uint32_t n = pModel->GetNumAnimNodes();
  Matrix3x3* tmp_Matrix = nullptr;
  Vector3* tmp_Vector = nullptr;
  // Animated models need a frame for each node. These arrays live on the heap because the child
  // shapes keep pointers into them after this function returns.
  if (n > 0) {
    tmp_Matrix = new (std::nothrow) Matrix3x3[n];
    ASSERT(tmp_Matrix);
    tmp_Vector = new (std::nothrow) Vector3[n];
    ASSERT(tmp_Vector);
    if (!tmp_Matrix || !tmp_Vector) {
      delete[] tmp_Matrix;
      delete[] tmp_Vector;
      releaseShape(pNewRootObject);
      return false;
    }
    for (std::uint32_t i = 0; i < n; ++i) tmp_Vector[i] = Z;
  }
  // Without animation nodes the children hang on the owner's frame, just like the root, and both
  // arrays stay null.
  Vector3* childPosition = n > 0 ? tmp_Vector : position;
  const Matrix3x3* childOrientation = n > 0 ? tmp_Matrix : orientation;

  std::vector<CCollisionObject*> shapes;
  addElementCollisionObjects(pModel, lod0, pModelInst, &shapes, childPosition, childOrientation, n > 0, I, Z);

  // Usable only while this function still owns the shapes and arrays. The shapes go first because
  // they may point into the arrays.
  auto giveBack = [&] {
    releaseShape(pNewRootObject);
    for (CCollisionObject* shape : shapes) releaseShape(shape);
    delete[] tmp_Matrix;
    delete[] tmp_Vector;
  };
  auto* pNewHierarchy = new CCollisionSimpleHierarchy;
  ASSERT(pNewHierarchy);
  if (!pNewHierarchy) {
    giveBack();
    return false;
  }
  CCollisionObject** children = nullptr;
  if (!shapes.empty()) {
    children = new (std::nothrow) CCollisionObject*[shapes.size()];
    ASSERT_TEXT(children, "pChildCollisionObjects");
  }
  CCollisionObjectResourceManager* manager = CCollisionObject::getResourceManager();
  // A model without element shapes needs no child array, so a null one counts as a failure only
  // when there are shapes to store.
  const bool handled = (shapes.empty() || children) && manager && manager->reserveUnusedResourceHandle(pNewHierarchy);
  if (!handled) {
    // The condition is true when the child array could not be allocated, which was reported above,
    // so this reports only a failure to get a handle.
    ASSERT_TEXT(!children && !shapes.empty(),
                "CCollisionObject::pCollisionResourceManager->reserveUnusedResourceHandle( pNewHierarchy )");
    // The hierarchy's fields have not been filled yet, so deleting it does not touch the shapes
    // and arrays that giveBack releases next.
    delete pNewHierarchy;
    delete[] children;
    giveBack();
    return false;
  }
  // From here on the hierarchy holds the arrays and shapes, and no later step can fail. Without
  // animation nodes its model instance and node arrays are left as constructed.
  if (n > 0) {
    pNewHierarchy->pModelInst = pModelInst;
    pNewHierarchy->pNodeMatrices = tmp_Matrix;
    pNewHierarchy->pNodePositions = tmp_Vector;
  }
  pNewHierarchy->pRootCollisionObject = pNewRootObject;
  for (std::size_t i = 0; i < shapes.size(); ++i) children[i] = shapes[i];
  pNewHierarchy->pChildCollisionObjects = children;
  pNewHierarchy->numChildCollisionObjects = static_cast<std::uint32_t>(shapes.size());
  *out = pNewHierarchy;
  return true;
}

bool createCollisionObjectForModel(CModelInst* pModelInst, CCollisionObject** out, Vector3* position,
                                   const Matrix3x3* orientation, std::uint32_t lod) {
  ASSERT(pModelInst);
  CModel* pModel = pModelInst ? pModelInst->GetModel() : nullptr;
  ASSERT(pModel);
  if (!pModel || !out) return false;
  const Matrix3x3 I;
  const Vector3 Z(0.0f, 0.0f, 0.0f);
  std::uint32_t index = 0;
  std::uint32_t id = 0;
  // The first chunk in index order with either id wins, so a chunk 2 ahead of a chunk 1 is the one
  // used. A model without chunks falls through to the element search.
  if (CModelExtensionChunks* chunks = pModel->GetExtensionChunks();
      findChunk(chunks, COLLISION_CHUNK_ELEMENT, COLLISION_CHUNK_MODEL, &index))
    return createCollisionObjectFromChunk(pModel, nullptr, pModelInst, chunks->GetChunk(index, &id),
                                          chunks->GetChunkSize(index), out, position, orientation, false, I, Z);
  // A level of detail past the limit gives no element and so no shape. Only the root element of
  // the level is looked at; its siblings and children are not searched.
  CModelElement* element = lod < CModel::MAX_LODS ? pModel->GetRootLodModel(lod) : nullptr;
  if (!element) return false;
  CModelExtensionChunks* chunks = element->GetExtensionChunks();
  if (!findChunk(chunks, COLLISION_CHUNK_ELEMENT, COLLISION_CHUNK_ELEMENT, &index)) return false;
  // The element's own local transform is not applied: the shape hangs on the instance.
  return createCollisionObjectFromChunk(pModel, element, pModelInst, chunks->GetChunk(index, &id),
                                        chunks->GetChunkSize(index), out, position, orientation, false, I, Z);
}
