#pragma once
// The indirector: an invisible state variable of a screen whose states each name a screen,
// the one GotoScreenIndirect goes to. Scripts step, set, copy and disable it; every step or
// change runs its change list. It posts no game messages.
#include "FrontEnd/FrontEnd.h"

#include <vector>

class frontendelement_indirector : public frontendelement, public FEScreenIndirection {
 public:
  void Load(CBlock* block, std::int32_t pass) override;
  std::int32_t GetState() override { return CurrentState; }
  // A state outside -1 .. NumStates - 1 is reported and refused.
  void SetState(std::int32_t state) override;
  std::int32_t GetNumStates() override { return NumStates; }
  void Message(std::int32_t code, std::int32_t fromScreen, std::int32_t fromElement, float value,
               std::int32_t flag) override;
  bool Supported(std::int32_t code) override {
    return code == FE_INCREMENT || code == FE_DECREMENT || code == FE_SET || code == FE_CLONE || code == FE_DISABLE;
  }
  std::int32_t ScreenForCurrentState() const override;

  std::vector<std::int32_t> Value;  // the screen of each state, -1 where it was not found
  std::int32_t DefaultState = 0;
  std::int32_t CurrentState = 0;
  std::int32_t NumStates = 1;
  bool Clamp = true;
  FECommandList CommandList;
  // Read (and their faults reported) but not applied: the indirector maps nothing.
  std::vector<std::int32_t> InMap, OutMap;

 private:
  void Change(std::int32_t state);
};
