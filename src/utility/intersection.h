#pragma once
// Contact records of collision detection and the globals they live in.
//
// A CIntersection comes from the fixed pool `intersectionMemoryManager` and is
// linked into the global `intersectionList` for as long as it lives, so the
// collision manager can drop every record of a step at once. Tests that find
// several contacts also append their records to a list owned by the caller.
//
//   CIntersection* rec = createIntersectionRecord(point, normal, a, b);
//   if (rec) list->insertAfterCurrent(rec);   // null when the pool is exhausted
//   ...
//   deleteIntersectionList(list);
#include "utility/LList.h"
#include "utility/vectormath.h"

#include <cstdint>

class CGameMemoryManager;
class CGameObject;
class CCollisionObject;

constexpr std::uint32_t MAX_INTERSECTIONS = 1000;

class CIntersection {
 public:
  Vector3 point;
  Vector3 normal;
  CCollisionObject* objectA = nullptr;
  CCollisionObject* objectB = nullptr;
  LListElement* listNode = nullptr;  // this record's element in intersectionList

  CIntersection(const Vector3& pointIn, const Vector3& normalIn, CCollisionObject* a, CCollisionObject* b);
  ~CIntersection();
  CIntersection(const CIntersection&) = delete;
  CIntersection& operator=(const CIntersection&) = delete;

  // Null (after the message "Failed to allocate CIntersection object") when the
  // pool is missing or exhausted; a null result skips the constructor.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* obj) noexcept;
};

// Created by the collision-object resource manager, released by it.
extern CGameMemoryManager* intersectionMemoryManager;
// Every live record.
extern LList intersectionList;

// The pool's set-up and tear-down as the collision-object resource manager does
// them: one block type (id 0, the record's size), MAX_INTERSECTIONS blocks, no guards.
bool createIntersectionMemoryManager();
void destroyIntersectionMemoryManager();

// Takes a record from the pool; on exhaustion reports "pIntersection" and gives
// null so callers go on without that record.
CIntersection* createIntersectionRecord(const Vector3& point, const Vector3& normal, CCollisionObject* a,
                                        CCollisionObject* b);
// Deletes every record of the list and empties it; a null list is ignored.
void deleteIntersectionList(LList* list);
// Links a record in front of the list's first one, or after its last one.
void insertIntersectionAtHead(LList* list, CIntersection* record);
void insertIntersectionAtTail(LList* list, CIntersection* record);

// The pair of game objects whose collision is being processed. Collision
// handlers set both before they run pair tests; the object manager clears both
// at the start of its pass.
struct TContactPair {
  CGameObject* first = nullptr;
  CGameObject* second = nullptr;
};
extern TContactPair currentContactPair;
extern CGameObject*& collisionPairObject;  // currentContactPair.first
extern CGameObject*& collisionPairOther;   // currentContactPair.second

// Settling two objects stuck inside each other belongs to the game objects
// (CGameObject::crushWeakerObject); they install it here. Until then nothing
// is crushed. other is null when only one object of the pair is known: the
// rule then settles that object alone.
using CrushWeakerObjectHook = void (*)(CGameObject* object, CGameObject* other);
void setCrushWeakerObjectHook(CrushWeakerObjectHook hook);
// Hands the current pair to the crush rule: the first object with the second,
// or, without a first object, the second with none; with neither nothing
// happens. Called by the tests that meet a non-finite value they cannot resolve.
void crushCurrentContactPair();
