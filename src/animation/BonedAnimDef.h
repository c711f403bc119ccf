#pragma once
// Definition of one boned animation, read from the "BONED_ANIM" section of an animation
// script: the model to animate, its animation file and the transition frame.
#include "animation/ScriptReader.h"

#include <cstdint>

constexpr int MAX_ANIMS = 43;  // animations one boned group holds
constexpr int BONED_ANIM_NAME_SIZE = 512;

struct TTweenPair {
  std::int32_t transitionTime;
  std::int32_t transitionDuration;
};

struct TTweenInfo {
  TTweenPair pairs[MAX_ANIMS];
  std::int32_t MaxTweenData;  // pairs in use, 0..MAX_ANIMS
};

class CBonedAnimDef : public CScriptReader {
 public:
  CBonedAnimDef();
  void attach(CIniManager* iniManager) override;
  void finish() override {}

  TTweenInfo TweenInfo;
  char modelName[BONED_ANIM_NAME_SIZE];
  char animFileName[BONED_ANIM_NAME_SIZE];
  std::uint32_t transitionFrame;
};
