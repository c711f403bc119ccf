#pragma once
// A recording element kind for the engine's tests, registered for every type until the real
// kinds land: it logs each message it receives as "name:code:fromScreen:fromElement:value"
// into one log shared by the test, keeps a state, and reads two keys of its block in pass 1
// ("list", else a button's "Select", into a command list queued on FE_SELECT, and "press"
// into one queued on FE_PRESS)
// so that scripts can drive the queue. Indirectors go to the screen the test sets.
#include "FrontEnd/FrontEnd.h"
#include "utility/blockFile.h"

#include <string>
#include <vector>

namespace fe_test {

std::vector<std::string>& messageLog();

class RecordingElement : public frontendelement, public FEScreenIndirection {
 public:
  explicit RecordingElement(std::int32_t type) : type_(type) {}

  void Load(CBlock* block, std::int32_t pass) override {
    if (pass != 1) return;
    if (!LoadCommandList(block, "list", &selectList)) LoadCommandList(block, "select", &selectList);
    LoadCommandList(block, "press", &pressList);
    char screen[256];
    if (block->parseString("screenid0", screen, sizeof screen)) GetFrontEnd()->FindScreen(screen, &indirectScreen);
  }
  std::int32_t GetState() override { return state; }
  void SetState(std::int32_t s) override {
    state = s;
    messageLog().push_back(std::string(GetName() ? GetName() : "?") + ":setstate:" + std::to_string(s));
  }
  std::int32_t GetNumStates() override { return 4; }
  void Message(std::int32_t code, std::int32_t fromScreen, std::int32_t fromElement, float value,
               std::int32_t) override {
    messageLog().push_back(std::string(GetName() ? GetName() : "?") + ":" + std::to_string(code) + ":" +
                           std::to_string(fromScreen) + ":" + std::to_string(fromElement) + ":" +
                           std::to_string(feTruncate(value)));
    if (code == FE_SET || code == FE_FORCESET) state = feTruncate(value);
    if (MessageFlag) {
      FEGameMessage m;
      m.Code = code;
      m.ElementID = Index;
      m.ScreenID = GetScreen()->Index;
      m.Value = feTruncate(value);
      GetFrontEnd()->WriteGameMessage(m);
    }
    if (code == FE_SELECT && selectList.NumCommands) GetFrontEnd()->QueueCommandList(&selectList);
    if (code == FE_PRESS && pressList.NumCommands) GetFrontEnd()->QueueCommandList(&pressList);
  }
  bool Supported(std::int32_t code) override {
    if (type_ == ET_BUTTON) return code <= FE_DOWN || code == FE_CLONE;
    if (type_ == ET_IMAGE) return false;
    if (type_ == ET_MULTIIMAGE && code == FE_WIDESCREEN) return true;  // as the multi-image kind
    return code >= FE_INCREMENT && code <= FE_DISABLE;
  }
  std::int32_t ScreenForCurrentState() const override { return state < 0 ? -1 : indirectScreen; }

  FECommandList selectList, pressList;
  std::int32_t state = 0;
  std::int32_t indirectScreen = -1;

 private:
  std::int32_t type_;
};

inline frontendelement* makeRecording(std::int32_t type) { return new RecordingElement(type); }

inline void registerRecordingKinds() {
  for (std::int32_t t = 0; t < ET_NUMTYPES; ++t) setFEElementConstructor(t, makeRecording);
}

}  // namespace fe_test
