#pragma once
// The multi-image: one image record per state, the current state's drawn (nothing while
// disabled). Scripts step, set, copy and disable it; with WideScreenSelect it follows the
// engine's wide-screen selection (state 0 narrow, 1 wide). With its Message flag it posts
// every message it receives; a step or change runs its change list.
#include "FrontEnd/FEDrawRecords.h"
#include "FrontEnd/FrontEnd.h"

#include <memory>
#include <vector>

class frontendelement_multiimage : public frontendelement {
 public:
  void Load(CBlock* block, std::int32_t pass) override;
  void Render() override;
  std::int32_t GetState() override { return CurrentState; }
  // A state outside -1 .. NumStates - 1 is reported and refused.
  void SetState(std::int32_t state) override;
  std::int32_t MapIn(std::int32_t value) override;
  std::int32_t MapOut(std::int32_t value) override;
  std::int32_t GetNumStates() override { return NumStates; }
  void Message(std::int32_t code, std::int32_t fromScreen, std::int32_t fromElement, float value,
               std::int32_t flag) override;
  bool Supported(std::int32_t code) override {
    return (code >= FE_INCREMENT && code <= FE_SET) || code == FE_CLONE || code == FE_DISABLE || code == FE_WIDESCREEN;
  }

  std::int32_t DefaultState = 0;
  std::int32_t NumStates = 1;
  std::int32_t CurrentState = 0;
  std::unique_ptr<FEImageAtom[]> Image;
  bool Clamp = true;
  FECommandList CommandList;
  std::vector<std::int32_t> InMap, OutMap;

 private:
  void RestartImage();
};
