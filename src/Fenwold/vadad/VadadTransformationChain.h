#pragma once
// ===========================================================================================
// The walker-to-plane and plane-to-walker sequences of the player machine, as a state chain
// driven by the control's request code (the runner's input). The base state waits for code
// 6 (to plane), 7 (to walker) or 9 (hover pose); each sequence plays its legs and torso
// animations from time 0, judges its end on the legs animation, and raises the events that
// switch the motion object's modes. The states reach the control through their context.
// ===========================================================================================
#include "Fenwold/vadad/StateChain.h"

#include <cstdint>

class CVadadAnimControl;

class CTransformationChain {
 public:
  enum StateId : std::uint16_t { BASE = 0, PREPARATION = 1, TO_PLANE = 2, TO_WALKER = 3, HOVER_POSE = 4, LANDING = 5 };

  CTransformationChain();
  ~CTransformationChain();
  CTransformationChain(const CTransformationChain&) = delete;
  CTransformationChain& operator=(const CTransformationChain&) = delete;

  CStateChain* base() { return states[BASE]; }
  CStateChain* state(StateId id) { return states[id]; }

 private:
  CStateChain* states[6] = {};
};

// The control a chain state was handed as context.
CVadadAnimControl* controlOf(std::intptr_t context);
