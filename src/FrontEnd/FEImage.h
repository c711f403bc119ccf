#pragma once
// The image: a picture without behaviour, one image record drawn unless the element is
// invisible. It accepts no message and has one state.
#include "FrontEnd/FEDrawRecords.h"
#include "FrontEnd/FrontEnd.h"

class frontendelement_image : public frontendelement {
 public:
  void Load(CBlock* block, std::int32_t pass) override;
  void Render() override;
  void SetState(std::int32_t state) override;
  void Message(std::int32_t code, std::int32_t fromScreen, std::int32_t fromElement, float value,
               std::int32_t flag) override;

  FEImageAtom Image;
};
