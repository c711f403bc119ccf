#pragma once
// One keyframe animation read from a text animation file: a named node hierarchy whose
// nodes carry scale, position and rotation tracks. It keeps a normalised playback position
// (0..1), advances it by step times at a speed, forwards or backwards, once or looping, and
// on every update evaluates each node's local transform at the current time.
//
//   CAnimation anim("data\\anims\\walk.txt");
//   anim.loopMode = 0;           // play once
//   anim.Update(stepMs);         // advance and evaluate
#include "utility/LList.h"
#include "utility/vectormath.h"

#include <cstdint>

class CAnimController;

constexpr std::uint32_t ANIM_NODE_NAME_SIZE = 256;
constexpr std::uint32_t ANIM_LINE_SIZE = 16384;  // a line holds at most 16383 characters

// Load results.
constexpr std::uint32_t ANIM_LOAD_OK = 0;
constexpr std::uint32_t ANIM_LOAD_BAD_FILE = 2;    // cannot open, no "#HIERARCHY", no "#NAME" after it
constexpr std::uint32_t ANIM_LOAD_BAD_BLOCK = 3;   // a node-block line that is neither "#NAME" nor a known track
constexpr std::uint32_t ANIM_LOAD_NAME_TOO_LONG = 4;  // a node name that does not fit its buffer
constexpr std::uint32_t ANIM_LOAD_NO_BLOCKS = 5;   // the file ends right after the hierarchy

// Controller kinds of a node.
constexpr std::int32_t ANIM_CONTROLLER_CAPTURED = 0;
constexpr std::int32_t ANIM_CONTROLLER_LINEAR = 1;
constexpr std::int32_t ANIM_CONTROLLER_UNKNOWN = -1;

class CAnimationNode {
 public:
  CAnimationNode(std::uint16_t nodeId, CAnimationNode* parentNode);
  ~CAnimationNode();
  CAnimationNode(const CAnimationNode&) = delete;
  CAnimationNode& operator=(const CAnimationNode&) = delete;

  // Scale, translation and rotation at t (ms), local to the node; a node without tracks
  // keeps its rest pose.
  void Evaluate(float timeMs, bool interpolate, bool loop);

  CAnimationNode* FirstChild() const;
  // The next node of a depth-first pre-order walk that stays inside the subtree of top.
  CAnimationNode* NextInWalk(const CAnimationNode* top) const;

  std::uint16_t id;
  LList ChildNodes;  // owned children in file order
  char name[ANIM_NODE_NAME_SIZE] = {};
  CAnimController* ControllerData = nullptr;
  float maxKeyTime = 0.0f;
  std::uint8_t dummy = 0;
  Matrix3x3 rotation;
  Vector3 translation{0.0f, 0.0f, 0.0f};
  Vector3 scale{1.0f, 1.0f, 1.0f};
  Quaternion orientation{0.0f, 0.0f, 0.0f, 1.0f};
  float blendWeight = 0.0f;
  float blendRate = 1.0f;
  std::int32_t controllerType = ANIM_CONTROLLER_UNKNOWN;
  float rate = 0.0f;  // seconds per frame of a captured node

  // Links for walks without recursion or allocation: the parent and this node's element
  // in the parent's ChildNodes.
  CAnimationNode* parent;
  LListElement* siblingLink = nullptr;
};

class CAnimation {
 public:
  explicit CAnimation(const char* fileName);
  ~CAnimation();
  CAnimation(const CAnimation&) = delete;
  CAnimation& operator=(const CAnimation&) = delete;

  void Reset();
  void Update(std::uint32_t stepMs);
  bool IsFinished() const;
  void SetDirection(std::uint32_t newDirection);
  void SetTime(float seconds);
  std::int32_t GetPlayTimeMs(float offsetMs) const;
  void Pause();
  void Resume();
  void AddTime(std::uint32_t ms) { ownClock += ms; }
  std::uint32_t GetClock() const;
  float GetMaxKeyTime() const;
  bool IsLoaded() const { return loaded != 0; }

  CAnimationNode* FindNode(std::uint16_t nodeId) const;
  CAnimationNode* FindNodeByName(const char* nodeName) const;
  // Depth-first pre-order; the callback returns false to stop, and the walk then returns false.
  using NodeCallback = bool (*)(CAnimationNode* node, void* context);
  bool ForEachNode(NodeCallback callback, void* context) const;
  // This hierarchy and a second one in step: children paired by position, the pairing
  // ending at the shorter list. A node whose partner has no children is not descended.
  using NodePairCallback = bool (*)(CAnimationNode* node, CAnimationNode* second, void* context);
  bool ForEachNodePair(CAnimationNode* secondRoot, NodePairCallback callback, void* context) const;

  float WrapPosition(float position) const;
  void EvaluateNodes(float timeMs);

  std::uint32_t loadResult = ANIM_LOAD_OK;
  float length = 0.0f;
  float AnimFileSpeedModifier = 1.0f;
  std::uint32_t NumNodes = 0;
  CAnimationNode* RootNode = nullptr;
  std::uint8_t empty = 1;
  float CurrentFrame = 0.0f;
  std::uint32_t elapsed = 0;
  std::uint32_t lastClock = 0;
  std::uint8_t loaded = 0;
  std::uint8_t paused = 0;
  std::uint8_t interpolate = 1;
  float speed = 1.0f;
  std::uint32_t loopMode = 1;
  std::uint32_t direction = 0;
  std::int32_t sign = 1;
  float Duration = 0.0f;
  std::uint32_t ownClock = 0;
  std::int32_t NumFrames = 0;
  std::uint8_t useOwnClock = 0;

 private:
  friend class CAnimationFileReader;
  std::uint32_t Load(const char* fileName);
  void DeleteHierarchy();
};
