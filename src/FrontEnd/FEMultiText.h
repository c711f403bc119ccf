#pragma once
// The multitext: a choice shown as text, one text record per state, the current state's
// drawn. Scripts step, set, copy and disable the state; a change runs the change list, and
// with the Message flag every handled message posts a game message. The state (or its
// text) can be saved to and the state read back from the user's settings block.
#include "FrontEnd/FEDrawRecords.h"
#include "FrontEnd/FrontEnd.h"

#include <memory>
#include <string>
#include <vector>

class frontendelement_multitext : public frontendelement {
 public:
  ~frontendelement_multitext() override;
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
    return (code >= FE_INCREMENT && code <= FE_SET) || code == FE_CLONE || code == FE_DISABLE;
  }

  // For the front-end link: the one-line record of a state gets a fresh buffer of size
  // bytes (zeroed) for the caller to fill; null when the state or record does not allow it.
  void* AllocStateText(std::int32_t state, std::size_t size);
  // The state's first line (8-bit records), null for a bad state or a 16-bit record.
  const char* GetStateText(std::int32_t state) const;
  FETextAtom* GetStateAtom(std::int32_t state);

  std::int32_t NumStates = 1;
  std::int32_t DefaultState = 0;
  std::int32_t CurrentState = 0;
  std::unique_ptr<FETextAtom[]> Atom;
  bool Clamp = false;
  std::int32_t MinClamp = 0, MaxClamp = 0;  // the armoury screen lowers MaxClamp directly
  std::vector<std::int32_t> InMap, OutMap;
  std::string SaveStateText, SaveStateIndex, LoadStateIndex;
  FECommandList CommandList;

 private:
  void RestartAnimation();
  CFrontEnd* Engine = nullptr;  // kept for the font releases at destruction
};
