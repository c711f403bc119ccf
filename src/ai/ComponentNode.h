#pragma once
// CComponentNode: the tree node every level component carries as its first base. A node has
// a position parent (it is carried along with the parent's transform) or a control parent (it
// wakes and sleeps with the parent), its transform relative to that parent, and the record it
// moves (the model instance's transform of a generic static object, the spawner's own).
//
//   child->d_pParent = parent; parent->d_children.push_back(child);   // done by linkToParents
//   parent->wakeChildren(false);   // wakes the control-linked children only
//
// The children list does not own its nodes; every walk goes in the order the children were
// linked, which is the order of the level's object lists.
#include "utility/vectormath.h"

#include <cstdint>
#include <vector>

class CComponent;

// The transform a component moves: rotation (row-major, rows forward, side, up), position and scale.
struct TTransformRecord {
  Matrix3x3 rotation;
  Vector3 position{0.0f, 0.0f, 0.0f};
  Vector3 scale{1.0f, 1.0f, 1.0f};
};

class CComponentNode {
 public:
  explicit CComponentNode(CComponent* owner) : d_pMyComponent(owner) {}
  // Empties the children list without touching the children.
  virtual ~CComponentNode() { d_children.clear(); }
  CComponentNode(const CComponentNode&) = delete;
  CComponentNode& operator=(const CComponentNode&) = delete;

  virtual void wakeUp(bool force);
  // Stays awake while the owning component is kept awake.
  virtual void goToSleep(bool force);
  virtual void wakeChildren(bool force);
  virtual void sleepChildren(bool force);
  virtual void destroy(bool immediate) = 0;

  TTransformRecord* getRealNode() const { return d_pRealNode; }
  bool getIsPositionLinked() const { return d_isPositionLinked; }
  CComponent* getMyComponent() const { return d_pMyComponent; }
  // Takes child out of d_children; false when it is not there.
  bool removeChild(CComponentNode* child);

  std::vector<CComponentNode*> d_children;
  CComponentNode* d_pParent = nullptr;
  Matrix3x3 d_localRotation;
  Vector3 d_localOffset{0.0f, 0.0f, 0.0f};
  Vector3 d_localScale{1.0f, 1.0f, 1.0f};
  TTransformRecord* d_pRealNode = nullptr;
  std::int32_t d_updateStamp = -1;
  bool d_isControlLinked = true;
  bool d_isPositionLinked = true;
  bool d_isAwake = false;
  bool d_childrenAwake = false;
  char d_positionParentName[64] = {};

 protected:
  CComponent* d_pMyComponent;
};
