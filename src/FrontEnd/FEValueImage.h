#pragma once
// The value image: one image record whose material is handed the current state as its
// user value (GMaterial::FEState) on every draw, so that one material shows any number of
// states. Scripts step, set, force, copy and disable the state; a change runs the change
// list, and with the Message flag every message posts a game message. The state can be
// saved to and read back from the user's settings block.
#include "FrontEnd/FEDrawRecords.h"
#include "FrontEnd/FrontEnd.h"

#include <string>
#include <vector>

class frontendelement_valueimage : public frontendelement {
 public:
  void Load(CBlock* block, std::int32_t pass) override;
  void Render() override;
  std::int32_t GetState() override { return CurrentState; }
  // A state outside -1 .. NumStates - 1 is reported and refused.
  void SetState(std::int32_t state) override;
  std::int32_t MapIn(std::int32_t value) override;
  std::int32_t MapOut(std::int32_t value) override;
  void ExportValue(CBlock* settings) override;
  void ImportValue(CBlock* settings) override;
  std::int32_t GetNumStates() override { return NumStates; }
  void Message(std::int32_t code, std::int32_t fromScreen, std::int32_t fromElement, float value,
               std::int32_t flag) override;
  bool Supported(std::int32_t code) override {
    return (code >= FE_INCREMENT && code <= FE_SET) || code == FE_FORCESET || code == FE_CLONE || code == FE_DISABLE;
  }

  std::int32_t DefaultState = 0;
  std::int32_t CurrentState = 0;
  std::int32_t NumStates = 0;
  std::int32_t MinClamp = 0, MaxClamp = 0;  // the armoury screen lowers MaxClamp directly
  FEImageAtom Atom;
  bool Clamp = true;
  FECommandList CommandList;
  std::vector<std::int32_t> InMap, OutMap;
  std::string SaveStateIndex, LoadStateIndex;

 private:
  void RestartAnimation();
};
