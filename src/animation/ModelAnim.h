#pragma once
// A keyframe animation bound to one model instance: node names are matched to the model
// class's element names once, then every update writes the evaluated local transforms into
// the instance's animation-node table. PlayBlend mixes a second animation of the same
// hierarchy into the written pose.
#include "animation/Animation.h"

class CModelClass;
class CModelInst;

class CModelAnim : public CAnimation {
 public:
  explicit CModelAnim(const char* fileName) : CAnimation(fileName) {}

  // False when the file did not load, either argument is null, or a non-dummy node has no
  // element of its name in the class (reported; nodes after it keep their creation ids).
  bool Attach(CModelClass* pClass, CModelInst* pInst);
  // Advances and evaluates, then writes every node into the bound instance.
  void Update(std::uint32_t stepMs);
  // Plays this animation and other by one step and writes their mix: distance 0 shows the
  // other's pose, 1 this one's own.
  void PlayBlend(std::uint32_t stepMs, CModelAnim* other, float distance);
  void WriteNode(CAnimationNode* node);

  CModelClass* modelClass = nullptr;
  CModelInst* modelInst = nullptr;
};

// Mixes other's evaluated pose into target's nodes by the weight distance (0: other's pose).
// Blending is not re-entrant: the distance is held module-wide while the pair walk runs.
bool blendAnimations(CAnimation* other, CAnimation* target, float distance);
